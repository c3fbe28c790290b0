#pragma once
// The drawer of the per-satellite series (plot kind 2): one time series per
// channel, satellite and signal over the epochs of the drawn range. Every
// sample goes into the area's statistic records (keyed by satellite and
// signal), the area's series maths transform them, and the series are drawn
// from the records with markers, joining lines, grid, axes and legend; every
// drawn point is registered for the cursor read-out. The drawer runs in four
// steps: collect (the row walks, on the task pool), scale (statistics, maths
// and the value axis), paint (through the shared steps of panel_paint) and
// register (beside the painting, a task of the pool).

#include "plot/area_context.h"

namespace plot {

// Draws the area of the context into its canvas.
void drawSatSeries(const AreaContext& ctx, AreaOutput& out);

}  // namespace plot
