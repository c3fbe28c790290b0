#pragma once
// What every drawer shares around its series: a value axis of nine round
// steps, its tick labels, the channel legend, the ticks of gap and excluded
// epochs under the epoch axis, and the point registry of an area.

#include <array>
#include <optional>

#include "plot/plot_records.h"

namespace plot {

struct PlotEngine;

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
bool niceAxisStep(const PlotEngine& engine, AxisScale* scale);
// The ten value labels left of the frame, in the canvas's current font and colours.
bool drawYTickLabels(PlotEngine& engine, const AxisScale* scale, const TickFrame* frame);
// Where the channel legend starts when the title leaves room.
inline constexpr i32 kLegendLeft = 300;
// A colour box and the channel name per input of the project, on the line
// y - 15, from x on.
void drawChannelLegend(PlotEngine& engine, i32 y, i32 x = kLegendLeft);
// Red ticks for gap rows, light blue ones for excluded rows, under the epoch
// axis of an area whose N rows span `width` pixels from x0.
void drawEventMarks(PlotEngine& engine, i32 x0, i32 y0, f64 width, u32 rows);

// The registry of area k: one entry per row of the zoom range.
void buildPointRegistry(PlotEngine& engine, int area);
void freePointRegistry(PlotEngine& engine, int area);
// x and one channel's y of a row; rows outside the range are ignored.
void registerPoint(PlotEngine& engine, int area, u32 row, u8 channel, i16 x, i16 y);
// x of a row and one more label; the last row of the range takes none.
void registerLabeledPoint(PlotEngine& engine, int area, u32 row, u8 channel, i16 x, i16 y,
                          const std::array<u8, 3>& satKey, const std::array<u8, 3>* secondSatKey,
                          u16 slotCode);

}  // namespace plot
