#pragma once
// The UTM view (plot kind 10): each channel's UTM northing and easting, one
// dot per pixel on a grid of round steps, northing growing to the right
// along the bottom edge and easting growing downward along the left edge.
// The per-channel statistic records stay empty.

#include "plot/area_context.h"

namespace plot {

// Draws the area of the context into its canvas.
void drawUtmView(const AreaContext& ctx, AreaOutput& out);

}  // namespace plot
