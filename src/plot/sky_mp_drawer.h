#pragma once
// The multipath sky plots (plot kind 7): one-degree sky cells coloured by
// the class of their code multipath RMS (265, 266) or Melbourne-Wübbena
// slip share (267). Signals pass the pseudorange filter.

#include "plot/sky_frame.h"

namespace plot {

// Each channel's cells as the drawer of the area gathers them (the collect
// step alone).
SkySamples collectSkyMpSamples(const AreaContext& ctx, AreaOutput& out);

// Data types 265..267.
void drawSkyMp(const AreaContext& ctx, AreaOutput& out);

}  // namespace plot
