#include "plot/series_steps.h"

namespace plot {

namespace {

// Frame margins of the time-series drawers.

}  // namespace

RowRange startSeriesArea(PlotEngine& engine, int area) {
    PlotPanel& panel = engine.areas[static_cast<std::size_t>(area)];
    clearPanelStats(panel.stats);
    panel.stats.mode = StatsMode::kPerSignal;
    PanelFrame frame{kFrameLeft, kFrameTop, static_cast<f64>(engine.plotWidth - kFrameRightMargin), 0};
    layoutPanelFrame(engine, area, &frame);
    const i32 indexRows = static_cast<i32>(engine.workspace->epochIndex.rows().size());
    const i32 first = std::clamp(engine.rangeFirstRow(), 0, indexRows);
    const i32 last = std::clamp(engine.rangeLastRow(), first, indexRows);
    return {first, last - first};
}

unsigned seriesWalkCount(i32 rows) {
    const unsigned byRows = static_cast<unsigned>(std::max(1, rows / kMinRowsPerWalk));
    return std::clamp(std::min(std::thread::hardware_concurrency(), byRows), 1u, kMaxSeriesWalks);
}

}  // namespace plot
