/*
 * Paints what surrounds a series in a plot area, and the statistics box beside it. Series points
 * go through PointLinePainter, while the grid, epoch axis, caption, title and legend are drawn on
 * the context's canvas and those steps return early when it has none. paintSeriesTexts runs the
 * text steps in sequence on that canvas, and they share its selected font, pen and brush, so a
 * step that selects none inherits what the previous one left. The statistics box goes to a
 * separate window canvas and only reads results, so computePanelStatistics must have run on the
 * records before.
 */
#include "plot/panel_paint.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <optional>
#include <span>
#include <string>

#include "model/data_type_catalog.h"
#include "model/data_type_ids.h"
#include "plot/plot_axes.h"

namespace plot {

// With kLinesFirst, `held` must not be null, because add() and finish() use it without a test.
// Equal pens are noted once here, so usePen() never has to switch between dots and lines.
PointLinePainter::PointLinePainter(platform::Canvas& dc, const PointLineStyle& style, std::vector<ScreenPoint>* held)
    : dc_(dc), style_(style), held_(held), samePens_(style.dotPen == style.linePen) {
    dc_.selectBrush(style_.brush);
    // Matches lineSelected_ starting as false: the first dot finds its pen already selected.
    dc_.selectPen(style_.dotPen);
    if (held_) held_->clear();
}

void PointLinePainter::line(ScreenPoint from, ScreenPoint to) {
    usePen(true);
    // A line that goes on from the last one continues its polyline.
    const bool continues = style_.order == PointLineOrder::kLinesFirst && lineOpen_ && lineEnd_ == from;
    // Points (0,0), (10,0), (20,0) need one moveTo and two lineTo calls. A short step breaks the
    // chain: after (10,0), a point at (12,0) draws no line, so the next line starts at (12,0),
    // differs from lineEnd_ and moves first.
    if (!continues) dc_.moveTo(from.x, from.y);
    dc_.lineTo(to.x, to.y);
    lineEnd_ = to;
    lineOpen_ = true;
}

// Call it once after the last add(). The held points are not emptied here, so a second call would
// paint the dots again; in the other orders add() has already drawn them.
void PointLinePainter::finish() {
    if (style_.order != PointLineOrder::kLinesFirst) return;
    for (const ScreenPoint& q : *held_) dot(q);
}

i32 paintTitleAndLegend(const AreaContext& ctx, const AreaFrame& frame, std::string_view title) {
    return paintTitleAndLegend(ctx, frame.left, frame.top, title);
}

i32 paintTitleAndLegend(const AreaContext& ctx, i32 left, i32 top, std::string_view title, i32 headingEnd) {
    platform::Canvas* dc = ctx.canvas;
    // Without a canvas nothing is drawn, yet the caller still gets a usable legend position.
    if (!dc) return kLegendLeft;
    dc->selectFont(ctx.gdi.fonts[PlotFont::kTitle]);
    // The title reaches a few pixels into the frame, where the top value
    // label stands: its glyphs only, no background box.
    dc->setTextBackground(false, platform::kWhite);
    dc->textOut(left, top - 15, title);
    dc->setTextBackground(true, platform::kWhite);
    // Measured while the title font is still selected; after the switch to the axis font the width
    // would be that of other glyphs. A title at left 60 that is 300 wide ends at 360, so the
    // legend starts at 380 unless one of the other two limits is larger.
    const i32 titleEnd = left + dc->textExtent(title).width;
    const i32 legendLeft = std::max({kLegendLeft, titleEnd + kTitleLegendGap, headingEnd + kTitleLegendGap});
    dc->selectFont(ctx.gdi.fonts[PlotFont::kAxis]);
    drawChannelLegend(ctx, top, legendLeft);
    return legendLeft;
}

void paintGrid(const AreaContext& ctx, const AreaFrame& frame) {
    platform::Canvas* dc = ctx.canvas;
    if (!dc) return;
    const i32 left = frame.left;
    const i32 top = frame.top;
    dc->selectPen(ctx.gdi.gridPen);
    for (int d = 0; d <= 9; ++d) {
        const int x = left + d * frame.plotWidth / 9;
        dc->moveTo(x, top);
        dc->lineTo(x, top + frame.plotHeight);
        const int y = top + d * frame.plotHeight / 9;
        dc->moveTo(left, y);
        dc->lineTo(left + frame.plotWidth, y);
    }
}

std::vector<EpochAxisLabel> epochAxisLabels(i32 firstRow, i32 rowCount, i32 width) {
    std::vector<EpochAxisLabel> labels;
    if (rowCount <= 0) return labels;
    // A ninth of the rows, rounded; a range of a few rows labels every row,
    // and a step that would give more than ten labels is widened.
    i32 step = std::max(1, static_cast<i32>(rowCount / 9.0 + 0.5));
    // For 13 rows the rounded ninth is 1, which would give 13 labels, so the step becomes (13 + 9)
    // / 10 = 2 and 7 labels remain. For 100 rows the step of 11 gives exactly ten and stays.
    if ((rowCount + step - 1) / step > kMaxEpochLabels) step = (rowCount + kMaxEpochLabels - 1) / kMaxEpochLabels;
    // The product needs 64 bits: offset 3,000,000 at a width of 1,000 is beyond an i32. As offset
    // stays below rowCount, x stays below the width.
    for (i32 offset = 0; offset < rowCount; offset += step)
        labels.push_back({firstRow + offset, static_cast<i32>(i64{offset} * width / rowCount)});
    return labels;
}

void paintEpochAxis(const AreaContext& ctx, const AreaFrame& frame, const EventRows& events, i32 firstRow,
                    i32 rowCount) {
    platform::Canvas* dc = ctx.canvas;
    if (!dc) return;
    const i32 bottom = frame.top + frame.plotHeight;
    dc->selectFont(ctx.gdi.fonts[PlotFont::kAxis]);
    char text[32];
    for (const EpochAxisLabel& label : epochAxisLabels(firstRow, rowCount, frame.plotWidth)) {
        // The text is the absolute row while x counts from the start of the range: with firstRow
        // 500 the label at the left edge reads 500.
        std::snprintf(text, sizeof text, "%d", label.row);
        dc->textOut(frame.left + label.x, bottom + 10, text);
    }
    drawEventMarks(ctx, events, frame.left, bottom, static_cast<f64>(frame.plotWidth), static_cast<u32>(rowCount));
    drawBreakMarks(ctx, frame.left, frame.top, bottom, static_cast<f64>(frame.plotWidth), static_cast<u32>(rowCount));
}

void paintEpochCaption(const AreaContext& ctx, const AreaFrame& frame) {
    platform::Canvas* dc = ctx.canvas;
    if (!dc || !ctx.lastArea()) return;
    // No font is selected here, so the caption appears in whichever one the step before left on
    // the canvas.
    dc->textOut(frame.left + frame.plotWidth / 2, frame.top + frame.plotHeight + 30, "Epoch Counter");
}

void paintSeriesTexts(const AreaContext& ctx, const AreaOutput& out, i32 firstRow, i32 rowCount, const AxisScale* axis,
                      std::string_view title) {
    const AreaFrame& frame = out.frame;
    paintEpochAxis(ctx, frame, out.events, firstRow, rowCount);
    if (axis) {
        TickFrame ticks{frame.plotHeight, frame.left, frame.top, model::dataTypeClass(ctx.settings.dataType)};
        drawYTickLabels(ctx, axis, &ticks);
    }
    paintEpochCaption(ctx, frame);
    paintTitleAndLegend(ctx, frame, title);
}

// ---- Statistics box ----------------------------------------------------------

namespace {

// A percentile of zero or more picks an entry of the result's percentiles and `field` may be null;
// with -1 the value is read through `field`, which must then be set.
struct BoxRow {
    const char* label;
    f64 PanelStatResult::*field;
    int percentile;  // -1: `field`
};

constexpr BoxRow kSeriesRows[] = {
    {"Max: ", &PanelStatResult::maximum, -1},
    {"Min: ", &PanelStatResult::minimum, -1},
    {"Mean: ", &PanelStatResult::mean, -1},
    {"Stdev: ", &PanelStatResult::stdev, -1},
};
constexpr BoxRow kHorizontalRows[] = {
    {"RMS: ", &PanelStatResult::rms, -1},
    {"50.0%: ", nullptr, Percentile::k50},
    {"99.9%: ", nullptr, Percentile::k999},
};

constexpr int kBoxLeft = 100;     // x of the row labels
constexpr int kValueOffset = 52;  // from the labels to the first channel's column
// Column j starts at 100 + 52 + 70 * j, so at 152, 222, 292. j counts the shown channels only, so
// a hidden channel leaves no gap.
constexpr int kColumnWidth = 70;

f64 rowValue(const BoxRow& row, const PanelStatResult& r) {
    return row.percentile >= 0 ? r.percentiles[static_cast<std::size_t>(row.percentile)] : r.*row.field;
}

std::string valueText(f64 v) {
    char text[64];
    // 1.5 becomes "1.5000". A value too wide for the buffer is cut at 63 characters.
    std::snprintf(text, sizeof text, "%.4f", v);
    return text;
}

constexpr std::string_view kNoSamples = "No samples";

// Any sample in the channels' records.
bool anySample(const PanelStats& stats, int channels) {
    for (int c = 0; c < channels; ++c)
        for (const PanelStatRecord& r : stats.records(c))
            if (!r.samples.empty()) return true;
    return false;
}

// A valid result of at least one channel's only record.
bool anyValidChannel(const PanelStats& stats, const PanelMathOptions& maths, int channels) {
    for (int c = 0; c < channels; ++c) {
        // There is no result for the delta reference channel or for a channel without exactly one
        // record, so neither can bring up the box.
        const std::optional<PanelStatResult> r = channelPanelStat(stats, maths, c);
        if (r && r->valid) return true;
    }
    return false;
}

// The shown channels, ascending.
struct ShownChannels {
    std::array<int, kChannelCount> list{};
    std::size_t count = 0;
    // The view points into this object, which must outlive it; paintStatisticsBox keeps it in a
    // local for that reason.
    std::span<const int> span() const { return {list.data(), count}; }
};

ShownChannels shownChannels(const ChannelFlagSet& flags) {
    ShownChannels out;
    for (int c = 0; c < kChannelCount; ++c)
        if (flags[static_cast<std::size_t>(c)] == ChannelShow::kShown) out.list[out.count++] = c;
    return out;
}

// The box of an area whose records hold no sample: one line that says so.
void paintEmptyStatisticsBox(const PlotGdiObjects& gdi, const AreaFrame& frame, platform::Canvas& window) {
    const int x = kBoxLeft;
    const int y = frame.top + 15;
    window.selectFont(gdi.fonts[PlotFont::kStatistics]);
    window.textOut(x, y, kNoSamples);
    const int width = window.textExtent(kNoSamples).width;
    // The text is already painted, so the frame must not fill its inside. A text 80 wide gets a
    // box from x 90 to 190.
    window.selectBrush(platform::kNullBrush);
    window.selectPen(gdi.boxPen);
    window.rectangle({x - 10, frame.top + 8, x + width + 10, y + 15});
}

// The colour key of each shown channel over its column; the line's y.
int paintChannelKeys(const AreaContext& ctx, const AreaFrame& frame, std::span<const int> shown,
                     platform::Canvas& window) {
    // paintStatisticRows selects no font of its own and relies on this one.
    window.selectFont(ctx.gdi.fonts[PlotFont::kStatistics]);
    const int y = frame.top + 15;
    window.selectPen(platform::kNullPen);
    for (std::size_t j = 0; j < shown.size(); ++j) {
        const int column = kBoxLeft + kValueOffset + kColumnWidth * static_cast<int>(j);
        window.selectBrush(ctx.gdi.channelBrushes[static_cast<std::size_t>(shown[j])]);
        window.rectangle({column, y + 2, column + 20, y + 8});
    }
    return y;
}

// One line per statistic under the keys, each shown channel's valid value
// in its column; the y of the last line.
int paintStatisticRows(const AreaContext& ctx, const PanelStats& stats, std::span<const int> shown, int y,
                       platform::Canvas& window) {
    // The Horizontal View shows spread rather than extremes.
    const std::span<const BoxRow> rows = ctx.settings.dataType == model::DataType::kHorizontalView
                                             ? std::span<const BoxRow>(kHorizontalRows)
                                             : kSeriesRows;
    for (const BoxRow& row : rows) {
        // Stepping first puts the first row under the keys: with keys at 55, four rows stand at
        // 70, 85, 100 and 115, and 115 is returned for the box's lower edge.
        y += 15;
        window.textOut(kBoxLeft, y, row.label);
        for (std::size_t j = 0; j < shown.size(); ++j) {
            const std::optional<PanelStatResult> r = channelPanelStat(stats, ctx.settings.maths, shown[j]);
            // The cell stays blank but its column is kept, so later values remain under their own
            // colour key.
            if (!r || !r->valid) continue;
            window.textOut(kBoxLeft + kValueOffset + kColumnWidth * static_cast<int>(j), y,
                           valueText(rowValue(row, *r)));
        }
    }
    return y;
}

}  // namespace

void paintStatisticsBox(const AreaContext& ctx, const AreaFrame& frame, const PanelStats& stats,
                        platform::Canvas& window) {
    const int inputs = ctx.inputs();
    if (platform::Canvas* back = ctx.canvas) {
        back->selectPen(platform::kBlackPen);
        back->selectBrush(platform::kWhiteBrush);
    }
    if (stats.mode == StatsMode::kPerSignal && !anySample(stats, inputs))
        paintEmptyStatisticsBox(ctx.gdi, frame, window);
    // A per-signal area that does have samples also ends here, without a box.
    if (stats.mode != StatsMode::kPerChannel || !anyValidChannel(stats, ctx.settings.maths, inputs)) return;
    const ShownChannels shown = shownChannels(ctx.channelFlags);
    const int keysY = paintChannelKeys(ctx, frame, shown.span(), window);
    const int lastY = paintStatisticRows(ctx, stats, shown.span(), keysY, window);
    window.selectBrush(platform::kNullBrush);
    window.selectPen(ctx.gdi.boxPen);
    // The right edge follows the number of shown channels: two give x 280, which is 58 pixels past
    // the start of the second column at 222.
    window.rectangle(
        {kBoxLeft - 10, frame.top + 8, kBoxLeft + kColumnWidth * static_cast<int>(shown.count) + 40, lastY + 15});
}

}  // namespace plot
