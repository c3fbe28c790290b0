#include "plot/receiver_series_drawer.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "model/data_type_catalog.h"
#include "platform/vector_state.h"
#include "plot/area_pass.h"
#include "plot/data_type_labels.h"
#include "plot/panel_math.h"
#include "plot/panel_paint.h"
#include "plot/plot_axes.h"
#include "plot/point_registry.h"
#include "plot/receiver_values.h"
#include "plot/series_steps.h"

namespace plot {

namespace {

// The rows of one channel that one task collects.
struct ChannelChunk {
    int channel = 0;
    i32 first = 0;
    i32 last = 0;
    std::vector<PanelSample> samples;
    std::vector<u32> gapRows;
    std::vector<u32> excludedRows;
    MinMax extremes;
};

// What the steps of one drawing share.
struct ReceiverPass : AreaPass {
    RowRange range;
    MinMax extremes;

    using AreaPass::AreaPass;
};

// Collect step of one task: the channel's value on each row of its share.
// Rows without an epoch of the channel are passed over; gap rows (while the
// redraw collects them) and excluded rows are noted; filtered epochs and
// epochs without a value give no sample.
void collectChunk(const ReceiverPass& pass, ChannelChunk& chunk) {
    const model::ChannelRecord& ch = pass.ws.channels[static_cast<std::size_t>(chunk.channel)];
    const std::size_t epochCount = model::channelEpochCount(ch);
    const auto& index = pass.ws.epochIndex.rows();
    for (i32 r = chunk.first; r < chunk.last; ++r) {
        const i32 e = index[static_cast<std::size_t>(r)].epoch[static_cast<std::size_t>(chunk.channel)];
        if (e < 0 || static_cast<std::size_t>(e) >= epochCount) continue;
        const model::EpochRecord& epoch = ch.epochs[static_cast<std::size_t>(e)];
        if (epoch.positionType == model::PositionType::kGap) {
            if (pass.out.events.collectGap) chunk.gapRows.push_back(static_cast<u32>(r));
            continue;
        }
        if (epoch.positionType == model::PositionType::kExcluded) {
            chunk.excludedRows.push_back(static_cast<u32>(r));
            continue;
        }
        if (pass.ctx.rejectsEpoch(&epoch)) continue;
        const std::optional<f64> v = receiverSeriesValue(pass.ctx, &epoch, pass.type, ch.sourceType);
        if (!v || !std::isfinite(*v)) continue;
        chunk.samples.push_back({r, SampleMark::kKept, *v});
        chunk.extremes.add(*v);
    }
}

// The tasks of the range: each shown channel's rows in shares of at least
// kMinRowsPerWalk rows, so that one channel still spreads over the threads.
std::vector<ChannelChunk> planChunks(const ReceiverPass& pass) {
    std::vector<ChannelChunk> chunks;
    const unsigned shares = seriesWalkCount(pass.range.count, pass.ctx.pool);
    for (int c = 0; c < pass.inputs; ++c) {
        if (!pass.shown(c)) continue;
        for (unsigned t = 0; t < shares; ++t) {
            ChannelChunk chunk;
            chunk.channel = c;
            chunk.first = pass.range.first + static_cast<i32>(static_cast<i64>(pass.range.count) * t / shares);
            chunk.last = pass.range.first + static_cast<i32>(static_cast<i64>(pass.range.count) * (t + 1) / shares);
            chunks.push_back(std::move(chunk));
        }
    }
    return chunks;
}

// Runs every chunk on this thread and the pool's idle workers.
void runChunks(const ReceiverPass& pass, std::vector<ChannelChunk>& chunks) {
    pass.ctx.pool.parallelFor(chunks.size(), [&](std::size_t i) { collectChunk(pass, chunks[i]); });
}

// Collect step: one record per channel of the project, filled in row order
// from the chunks; the event rows into the redraw's lists.
void collectSeries(ReceiverPass& pass) {
    std::vector<ChannelChunk> chunks = planChunks(pass);
    if (!chunks.empty()) runChunks(pass, chunks);
    preparePanelSingleStats(pass.stats(), pass.inputs);
    for (ChannelChunk& chunk : chunks) {
        std::span<PanelStatRecord> records = pass.stats().records(chunk.channel);
        if (!records.empty()) {
            std::vector<PanelSample>& samples = records[0].samples;
            samples.insert(samples.end(), chunk.samples.begin(), chunk.samples.end());
        }
        for (const u32 r : chunk.gapRows) pass.out.events.addGapRow(r);
        for (const u32 r : chunk.excludedRows) pass.out.events.addExcludedRow(r);
        pass.extremes.add(chunk.extremes);
    }
}

// Empty records in statistics mode 1, the frame and the range of rows.
void startPass(ReceiverPass& pass) {
    pass.range = startSeriesArea(pass.ctx, pass.out);
    clearPanelStats(pass.stats());
}

// Scale step: the statistics and the series maths, which leave the
// extremes the value axis is fitted to. Without series maths the statistics
// are not read while drawing: they are computed in the returned task.
BesideTask scaleSeries(ReceiverPass& pass) {
    if (!panelHasMath(pass.maths()))
        return BesideTask(pass.ctx.pool,
                          [&stats = pass.stats(), inputs = pass.inputs] { computePanelStatistics(stats, inputs); });
    computePanelStatistics(pass.stats(), pass.inputs);
    applyPanelMath(pass.ctx, pass.stats(), pass.extremes);
    return {};
}

// The value axis of the extremes; none without a sample, or when no axis fits.
std::optional<AxisScale> valueAxis(const ReceiverPass& pass) {
    if (pass.extremes.empty()) return std::nullopt;
    AxisScale axis{pass.extremes.maximum, pass.extremes.minimum};
    if (!niceAxisStep(&axis)) return std::nullopt;
    return axis;
}

// Register step: every drawn sample of the drawn channels into the area's
// point registry, in the returned task while the canvas paints.
BesideTask registerSeries(const ReceiverPass& pass, const PointMapper& pointOf) {
    return BesideTask(pass.ctx.pool, [&pass, pointOf] {
        for (int c = 0; c < pass.inputs; ++c) {
            if (!pass.shownBesideDeltaReference(c)) continue;
            for (const PanelStatRecord& rec : pass.stats().records(c))
                for (const PanelSample& smp : rec.samples) {
                    if (smp.row == kRemovedRow) continue;
                    const ScreenPoint q = pointOf(smp);
                    registerPoint(pass.out.registry, pass.ctx.firstRow, static_cast<u32>(smp.row), static_cast<u8>(c),
                                  platform::clampToPixel16(q.x), platform::clampToPixel16(q.y));
                }
        }
    });
}

// One channel by the point-and-line rule, in pens A and B, its walk
// starting on the frame's corner.
void paintChannel(const ReceiverPass& pass, const PointMapper& pointOf, platform::Canvas& dc, int c) {
    const PlotGdiObjects& gdi = pass.ctx.gdi;
    const auto ch = static_cast<std::size_t>(c);
    PointLinePainter painter(dc, {gdi.channelBrushes[ch], gdi.channelPensA[ch], gdi.channelPensB[ch]});
    painter.startAtCorner({pass.frame().left, pass.frame().top});
    for (const PanelStatRecord& rec : pass.stats().records(c))
        for (const PanelSample& smp : rec.samples)
            if (smp.row != kRemovedRow) painter.add(pointOf(smp));
    dc.selectPen(platform::kBlackPen);
    dc.selectBrush(platform::kWhiteBrush);
}

// Over the title row: where the reference coordinates of an offset series
// come from.
void paintReferenceLine(const ReceiverPass& pass, platform::Canvas& dc) {
    const u8 source = pass.ws.job.referenceSource;
    const char* text = source == model::ReferenceSource::kMeanPosition ? "REF COORDS: average for EACH channel"
                       : source == model::ReferenceSource::kUserPoint  ? "REF COORDS: entered"
                                                                       : "REF COORDS: ?";
    dc.selectFont(pass.ctx.gdi.fonts[PlotFont::kAxis]);
    dc.textOut(pass.frame().left, pass.frame().top - 30, text);
}

// Paint step: grid, the drawn channels' series with the registry beside
// them, the epoch axis, value labels, caption, then the heading.
void paintArea(ReceiverPass& pass, platform::Canvas& dc) {
    std::string title;
    const DataTypeLabelFlags flags = dataTypeLabel(pass.type, title, pass.ws.settings);
    seriesSuffix(title, &pass.maths());
    if (flags.fromReference) paintReferenceLine(pass, dc);
    const std::optional<AxisScale> axis = valueAxis(pass);
    // No axis fits: the area stays empty below its heading.
    if (!axis && !pass.extremes.empty()) {
        paintTitleAndLegend(pass.ctx, pass.frame(), title);
        return;
    }
    paintGrid(pass.ctx, pass.frame());
    if (axis) {
        const PointMapper pointOf(pass.frame(), pass.range, *axis);
        const BesideTask registration = registerSeries(pass, pointOf);
        for (int c = 0; c < pass.inputs; ++c)
            if (pass.shownBesideDeltaReference(c)) paintChannel(pass, pointOf, dc, c);
    }
    paintSeriesTexts(pass.ctx, pass.out, pass.range.first, pass.range.count, axis ? &*axis : nullptr, title);
}

}  // namespace

void drawReceiverSeries(const AreaContext& ctx, AreaOutput& out) {
    ReceiverPass pass(ctx, out);
    startPass(pass);
    collectSeries(pass);
    const BesideTask statistics = scaleSeries(pass);
    if (platform::Canvas* dc = ctx.canvas) paintArea(pass, *dc);
    out.events.collectGap = false;
}

}  // namespace plot
