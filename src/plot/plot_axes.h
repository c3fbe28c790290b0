#pragma once
// What every drawer shares around its series: a value axis of nine round
// steps, its tick labels, the channel legend and the ticks of gap and
// excluded epochs under the epoch axis.

#include <array>
#include <optional>

#include "plot/plot_records.h"

namespace plot {

struct AreaContext;
class EventRows;

// Request (maximum, minimum) and result (top, bottom, step); the axis spans
// exactly nine steps: top = bottom + 9 step.
struct AxisScale {
    f64 dataMax = 0;
    f64 dataMin = 0;
    f64 top = 0;
    f64 bottom = 0;
    f64 step = 0;
};

// Where the tick labels go.
struct TickFrame {
    i32 plotHeight = 0;
    i32 left = 0;
    i32 top = 0;
    u8 decimals = 0;  // 0 means 2, 255 means 3
};

// A round axis that holds the data with a margin; false for a null request,
// a non-finite bound or when no axis fits.
bool niceAxisStep(AxisScale* scale);
// The ten value labels left of the frame, in the canvas's current font and
// colours (none without a canvas); false for a null scale or frame.
bool drawYTickLabels(const AreaContext& ctx, const AxisScale* scale, const TickFrame* frame);
// Where the channel legend starts when the title leaves room.
inline constexpr i32 kLegendLeft = 300;
// A colour box and the channel name per input of the project, on the line
// y - 15, from x on.
void drawChannelLegend(const AreaContext& ctx, i32 y, i32 x = kLegendLeft);
// Red ticks for gap rows, light blue ones for excluded rows, under the epoch
// axis of an area whose N rows, from the zoom range's first, span `width`
// pixels from x0.
void drawEventMarks(const AreaContext& ctx, const EventRows& events, i32 x0, i32 y0, f64 width, u32 rows);
// The break rows of the epoch index (an empty stretch of the time grid folded
// to one row) among the N rows from the zoom range's first: a dotted line
// from y0 down to y1 and a longer tick under it, at the x of the row.
void drawBreakMarks(const AreaContext& ctx, i32 x0, i32 y0, i32 y1, f64 width, u32 rows);

}  // namespace plot
