#pragma once
// The receiver-level series (plot kind 0): one series per shown channel over
// the epoch rows of the range, of positions, DOPs, velocities, clock,
// satellite counts, ages of corrections and fields of receiver messages.
// The area keeps one statistics record per channel of (row, value) samples,
// registers every drawn point, and collects the gap and excluded rows for
// the ticks under the epoch axis. Steps: collect (the channels' rows on
// the task pool), scale (statistics and series maths), paint (grid, series
// with the registry beside it, the shared axis steps, heading).

#include "plot/area_context.h"

namespace plot {

// Draws the area of the context into its canvas.
void drawReceiverSeries(const AreaContext& ctx, AreaOutput& out);

}  // namespace plot
