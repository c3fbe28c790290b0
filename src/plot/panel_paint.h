#pragma once
// The painting steps the drawers share: the point-and-line rule of a series,
// and around the series, in the order a time-series drawer calls them, the
// grid, under the frame the epoch axis with its event marks and the caption
// of the last area, and last the title with the channel legend; and the
// statistics box painted over the view. The value axis is plot_axes'
// niceAxisStep and drawYTickLabels.

#include <cstdlib>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/canvas.h"
#include "plot/area_context.h"
#include "plot/plot_axes.h"

namespace plot {

// ---- Points and the lines between them ------------------------------------

// Points further apart than this in x or y are joined by a line; the dot of
// a point is a circle of this radius.
inline constexpr int kJoinDistance = 5;  // pixels
inline constexpr int kDotRadius = 3;     // the 6-pixel marker

struct ScreenPoint {
    int x;
    int y;
    bool operator==(const ScreenPoint&) const = default;
};

// When a series' lines are painted beside its dots.
enum class PointLineOrder : u8 {
    kLineThenDot,  // each point: the line to it, then its dot
    kDotThenLine,  // each point: its dot, then the line to it
    kLinesFirst,   // every line of the series, then every dot over them
};

struct PointLineStyle {
    platform::Brush brush;
    platform::Pen dotPen;   // pen A of a channel
    platform::Pen linePen;  // pen B of a channel
    int dotRadius = kDotRadius;
    PointLineOrder order = PointLineOrder::kLineThenDot;
};

// The point-and-line rule of the series drawers, one series at a time: a
// point on the pixel of the last one drawn draws nothing; a point more than
// kJoinDistance pixels from it in x or y is joined to it by a line in the
// line pen; every point drawn gets its dot in the dot pen and the brush.
class PointLinePainter {
public:
    // Selects the brush and the dot pen. kLinesFirst keeps the points for
    // their dots in `held` (emptied first; its buffer is reused).
    PointLinePainter(platform::Canvas& dc, const PointLineStyle& style, std::vector<ScreenPoint>* held = nullptr);

    // The walk starts on the frame's corner: a point on it draws nothing, and
    // the first jump, from the corner or from a later point, draws no line.
    void startAtCorner(ScreenPoint corner) {
        last_ = corner;
        started_ = true;
        skipJump_ = true;
    }

    void add(ScreenPoint q) {
        if (started_ && q == last_) return;
        const bool jump =
            started_ && (std::abs(q.x - last_.x) > kJoinDistance || std::abs(q.y - last_.y) > kJoinDistance);
        if (style_.order == PointLineOrder::kDotThenLine) dot(q);
        if (jump && !std::exchange(skipJump_, false)) line(last_, q);
        if (style_.order == PointLineOrder::kLineThenDot) dot(q);
        if (style_.order == PointLineOrder::kLinesFirst) held_->push_back(q);
        last_ = q;
        started_ = true;
    }

    // kLinesFirst: the dots of the series over its lines.
    void finish();

private:
    void usePen(bool linePen) {
        if (linePen == lineSelected_ || samePens_) return;
        dc_.selectPen(linePen ? style_.linePen : style_.dotPen);
        lineSelected_ = linePen;
    }
    void dot(ScreenPoint q) {
        usePen(false);
        const int r = style_.dotRadius;
        dc_.ellipse(platform::Rect{q.x - r, q.y - r, q.x + r, q.y + r});
    }
    void line(ScreenPoint from, ScreenPoint to);

    platform::Canvas& dc_;
    PointLineStyle style_;
    std::vector<ScreenPoint>* held_;
    bool samePens_;
    bool lineSelected_ = false;
    bool started_ = false;   // a point was drawn, or the walk starts on a corner
    bool skipJump_ = false;  // the next jump draws no line
    bool lineOpen_ = false;  // kLinesFirst: a line was drawn and ends at lineEnd_
    ScreenPoint last_{};
    ScreenPoint lineEnd_{};
};

// ---- Around the series -------------------------------------------------------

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
// An epoch label under the frame: its row and its x from the frame's left.
struct EpochAxisLabel {
    i32 row;
    i32 x;
};
inline constexpr i32 kMaxEpochLabels = 10;
// The labels of the epoch axis of a range of rows over `width` pixels:
// distinct rows of the range from its first one in steps of about a ninth of
// its rows (every row of a short range, never more than ten labels), each at
// the x where its row is drawn. None for an empty range.
std::vector<EpochAxisLabel> epochAxisLabels(i32 firstRow, i32 rowCount, i32 width);
// In the axis font, the epoch labels under the frame (epochAxisLabels),
// then the gap and excluded-epoch ticks of the range.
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
