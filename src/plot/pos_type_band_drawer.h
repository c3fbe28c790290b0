#pragma once
// The band of position types (plot kind 1, data type 85): for every shown
// channel one dot per epoch on the row of the epoch's position type, over an
// x axis of epoch rows. The rows are the types present in the range (hidden
// channels included), ascending from the bottom, each named on the right.
// The area keeps one record per channel of (row, type code) samples and
// registers every dot. Steps: gather, paint (grid, dots with the registry,
// labels through the shared epoch axis and caption).

#include "plot/area_context.h"

namespace plot {

// Draws the area of the context into its canvas.
void drawPosTypeBand(const AreaContext& ctx, AreaOutput& out);

}  // namespace plot
