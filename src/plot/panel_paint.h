#pragma once
// The painting steps the drawers share around their series, in the order a
// time-series drawer calls them: the grid, under the frame the epoch axis
// with its event marks and the caption of the last area, and last the title
// with the channel legend; and the statistics box painted over the view.
// The value axis is plot_axes' niceAxisStep and drawYTickLabels.

#include <string_view>

#include "platform/canvas.h"
#include "plot/area_context.h"
#include "plot/plot_axes.h"

namespace plot {

// Space between the end of a long title and the legend.
inline constexpr i32 kTitleLegendGap = 20;

// The title in the title font at (left, top - 15) without a text background
// (a drawer paints it last, over the top value label), then in the axis font the
// channel legend: at its usual place, or after the title's measured width
// and a gap when the title reaches that far. Returns the legend's left x.
i32 paintTitleAndLegend(const AreaContext& ctx, const AreaFrame& frame, std::string_view title);
// The same over a frame whose corner is (left, top); the legend also clears
// a heading drawn beside it that ends at `headingEnd`.
i32 paintTitleAndLegend(const AreaContext& ctx, i32 left, i32 top, std::string_view title, i32 headingEnd = 0);
// Ten vertical and ten horizontal lines with the grid pen over the frame;
// the outer ones are the frame.
void paintGrid(const AreaContext& ctx, const AreaFrame& frame);
// In the axis font, ten epoch labels under the frame counting from the
// range's first row in steps of a ninth of its rows, then the gap and
// excluded-epoch ticks of the range.
void paintEpochAxis(const AreaContext& ctx, const AreaFrame& frame, const EventRows& events, i32 firstRow,
                    i32 rowCount);
// "Epoch Counter" under the frame of the last area.
void paintEpochCaption(const AreaContext& ctx, const AreaFrame& frame);
// What a time-series area paints after its series: the epoch axis, the
// value labels of `axis` (none without one) in the decimals of the area's
// data type, the caption of the last area, and last the title with the
// legend (over the top value label and the markers near the frame).
void paintSeriesTexts(const AreaContext& ctx, const AreaOutput& out, i32 firstRow, i32 rowCount, const AxisScale* axis,
                      std::string_view title);
// The statistics box of an area in mode 1 with a valid channel result, on
// the window over the copied back buffer: a colour key per shown channel,
// then Max, Min, Mean and Stdev (RMS, 50 % and 99.9 % for the Horizontal
// View); an area in mode 2 without any sample gets a box that says so. The
// back buffer is left with the stock pen and brush.
void paintStatisticsBox(const AreaContext& ctx, const AreaFrame& frame, const PanelStats& stats,
                        platform::Canvas& window);

}  // namespace plot
