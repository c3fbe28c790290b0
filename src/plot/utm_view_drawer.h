#pragma once
// The UTM view (plot kind 10): each channel's UTM northing and easting, one
// dot per pixel on a grid of round steps, northing growing to the right
// along the bottom edge and easting growing downward along the left edge.
// The per-channel statistic records stay empty.

#include "plot/plot_engine.h"

namespace plot {

// Draws area k of the engine into its back buffer.
void drawUtmView(PlotEngine& engine, int area);

}  // namespace plot
