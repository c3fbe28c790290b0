#pragma once
// The horizontal view (plot kind 9): each channel's east and north offsets
// from its reference position, one dot per pixel on rings around the
// reference, the scale picked from a fixed list of half-widths. The
// horizontal distances go into one statistic record per channel.

#include "plot/area_context.h"

namespace plot {

// Draws the area of the context into its canvas.
void drawHorizontalView(const AreaContext& ctx, AreaOutput& out);

}  // namespace plot
