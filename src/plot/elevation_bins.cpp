/*
 * Sorts samples into one bin per whole elevation key for each channel and plots the bins' sums
 * against 0 to 90 degrees. A pass is started first, which clears the panel statistics and sets the
 * frame and the rows to walk, and then its bin lists are filled. Scaling reads the filled bins
 * into the pass's extremes and derives the value axis. Painting takes that axis and also reads the
 * extremes, so it has to come after scaling.
 */
#include "plot/elevation_bins.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "model/data_type_catalog.h"
#include "plot/data_type_labels.h"
#include "plot/panel_paint.h"
#include "plot/series_steps.h"

namespace plot {

namespace {

constexpr int kMarkerRadius = 4;

// One channel's markers in ascending elevation by the point-and-line rule,
// in pens A and B, the walk starting on the frame's corner.
void paintChannelBins(const ElevationPass& pass, const AxisScale& axis, std::size_t c, platform::Canvas& dc) {
    const PlotGdiObjects& gdi = pass.ctx.gdi;
    const i32 x0 = pass.frame().left;
    const i32 y0 = pass.frame().top;
    const f64 w = pass.frame().plotWidth;
    const f64 h = pass.frame().plotHeight;
    // Pixels per unit of value; the span is not zero for flat data because scaleElevationBins
    // widens the extremes before it builds the axis.
    const f64 scale = h / (axis.top - axis.bottom);
    PointLinePainter painter(dc, {.brush = gdi.channelBrushes[c],
                                  .dotPen = gdi.channelPensA[c],
                                  .linePen = gdi.channelPensB[c],
                                  .dotRadius = kMarkerRadius});
    painter.startAtCorner({x0, y0});
    for (const ElevationBin& b : pass.bins[c].bins()) {
        // Key 0 falls at the left edge and key 90 at the right: with a plot width of 900, key 45
        // gives 450 - 1 + 0.5 = 449.5 before the pixel conversion.
        const int x = platform::clampToPixel(b.key * w / 90 - 1 + 0.5);
        // Canvas y grows downwards, so the height above the axis bottom is taken off h: with h
        // 300, an axis from 0 to 10 and a sum of 4, 300 - 4 * 30 + 0.5 = 180.5.
        const int y = platform::clampToPixel(h - std::fabs(b.sum - axis.bottom) * scale + 0.5);
        painter.add({x0 + x, y0 + y});
    }
    dc.selectPen(platform::kWhitePen);
    dc.selectBrush(platform::kWhiteBrush);
}

// Elevation labels 0, 10, ..., 90 under the grid lines and the axis caption.
void paintElevationAxis(const ElevationPass& pass, platform::Canvas& dc) {
    const AreaFrame& p = pass.frame();
    dc.selectFont(pass.ctx.gdi.fonts[PlotFont::kAxis]);
    char text[16];
    for (int i = 0; i <= 9; ++i) {
        std::snprintf(text, sizeof text, "%d", 10 * i);
        // Ninths of the width match the markers' scale: label 30 stands at 3/9, where key 30 is
        // drawn at 30/90.
        dc.textOut(p.left + i * p.plotWidth / 9, p.top + p.plotHeight + 10, text);
    }
    dc.textOut(p.left + p.plotWidth / 2, p.top + p.plotHeight + 30, "Elevation, deg");
}

}  // namespace

void BinList::add(i32 key, f64 sample) {
    // The key indexes slotOfKey_ directly, so a key out of range is dropped here.
    if (key < 0 || key > kMaxElevationKey) return;
    i32& slot = slotOfKey_[static_cast<std::size_t>(key)];
    // A negative entry means the key has no bin yet. Bins are appended in order of first arrival:
    // keys 37, 12, 37 use bins 0, 1, 0.
    if (slot < 0) {
        slot = static_cast<i32>(bins_.size());
        bins_.push_back({0, 0, key});
    }
    // Taken only after the append, which may move the bins in memory.
    ElevationBin& b = bins_[static_cast<std::size_t>(slot)];
    b.sum += sample;
    ++b.count;
}

ChannelElevationBins ElevationPass::finishedBins() const {
    ChannelElevationBins out;
    for (std::size_t c = 0; c < kChannelCount; ++c) out[c] = bins[c].bins();
    return out;
}

void startElevationPass(ElevationPass& pass) {
    clearPanelStats(pass.stats());
    pass.stats().mode = StatsMode::kByElevation;
    PanelFrame frame{kFrameLeft, kFrameTop, static_cast<f64>(pass.ctx.view.width - kFrameRightMargin), 0};
    layoutPanelFrame(pass.ctx, pass.out, &frame);
    pass.rows = drawnRows(pass.ctx);
}

std::optional<AxisScale> scaleElevationBins(ElevationPass& pass) {
    for (const BinList& list : pass.bins)
        for (const ElevationBin& b : list.bins()) pass.extremes.add(b.sum);
    MinMax& e = pass.extremes;
    if (e.empty()) return std::nullopt;
    // A nearly flat range is widened in the pass itself: sums all equal to 5 give 4 to 6.
    if (std::fabs(e.maximum - e.minimum) <= 5e-4) {
        e.maximum += 1;
        e.minimum -= 1;
    }
    AxisScale axis{e.maximum, e.minimum};
    if (!niceAxisStep(&axis)) return std::nullopt;
    return axis;
}

void paintElevationBins(ElevationPass& pass, const std::optional<AxisScale>& axis) {
    platform::Canvas* dc = pass.ctx.canvas;
    if (!dc) return;
    std::string title;
    dataTypeLabel(pass.type, title, pass.ws.settings);
    seriesSuffix(title, &pass.maths());
    // Samples without a usable axis leave only title and legend; with no samples at all, the grid
    // and elevation labels are still drawn.
    if (!axis && !pass.extremes.empty()) {
        paintTitleAndLegend(pass.ctx, pass.frame(), title);
        return;
    }
    paintGrid(pass.ctx, pass.frame());
    if (axis)
        for (int c = 0; c < pass.inputs; ++c)
            if (pass.shown(c)) paintChannelBins(pass, *axis, static_cast<std::size_t>(c), *dc);
    paintElevationAxis(pass, *dc);
    if (axis) {
        TickFrame ticks{pass.frame().plotHeight, pass.frame().left, pass.frame().top, model::dataTypeClass(pass.type)};
        drawYTickLabels(pass.ctx, &*axis, &ticks);
    }
    paintTitleAndLegend(pass.ctx, pass.frame(), title);
}

}  // namespace plot
