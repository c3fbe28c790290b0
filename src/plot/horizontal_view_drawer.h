#pragma once
// The horizontal view (plot kind 9): each channel's east and north offsets
// from its reference position, one dot per pixel on rings around the
// reference, the scale picked from a fixed list of half-widths. The
// horizontal distances go into one statistic record per channel.

#include "plot/plot_engine.h"

namespace plot {

// Draws area k of the engine into its back buffer.
void drawHorizontalView(PlotEngine& engine, int area);

}  // namespace plot
