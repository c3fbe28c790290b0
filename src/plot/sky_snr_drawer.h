#pragma once
// The SNR sky plots (plot kind 6): SNR dots at their azimuth with the SNR as
// radius (261), satellite paths (263) and one-degree sky cells coloured by
// their mean SNR class (264). Epochs pass the epoch filter.

#include "plot/sky_frame.h"

namespace plot {

// Each channel's dots and cells as the drawer of the area gathers them (the
// collect step alone).
SkySamples collectSkySnrSamples(const AreaContext& ctx, AreaOutput& out);

// Data types 261, 263, 264.
void drawSkySnr(const AreaContext& ctx, AreaOutput& out);

}  // namespace plot
