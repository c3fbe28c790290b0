/*
 * Sets up the frame of a time-series area with its row range kept inside the epoch index, and
 * decides how many walks share those rows.
 */
#include "plot/series_steps.h"

namespace plot {

RowRange startSeriesArea(const AreaContext& ctx, AreaOutput& out) {
    clearPanelStats(out.stats);
    out.stats.mode = StatsMode::kPerSignal;
    PanelFrame frame{kFrameLeft, kFrameTop, static_cast<f64>(ctx.view.width - kFrameRightMargin), 0};
    layoutPanelFrame(ctx, out, &frame);
    const i32 indexRows = static_cast<i32>(ctx.ws.epochIndex.rows().size());
    const i32 first = std::clamp(ctx.firstRow, 0, indexRows);
    // The lower limit is first, so crossed or out-of-range bounds give a count of 0 and never a
    // negative one.
    const i32 last = std::clamp(ctx.lastRow, first, indexRows);
    return {first, last - first};
}

unsigned seriesWalkCount(i32 rows, const platform::TaskPool& pool) {
    const unsigned byRows = static_cast<unsigned>(std::max(1, rows / kMinRowsPerWalk));
    return std::clamp(std::min(pool.workers() + 1, byRows), 1u, kMaxSeriesWalks);
}

}  // namespace plot
