#include "plot/plot_drawers.h"

#include "model/data_type_catalog.h"
#include "plot/diff_drawers.h"
#include "plot/sat_series_drawer.h"

namespace plot {

void installPlotDrawers(PlotEngine& engine) {
    engine.drawers[model::PlotKind::kSignalSeries] = drawSatSeries;
    engine.drawers[model::PlotKind::kSingleDifference] = drawSingleDiffs;
    engine.drawers[model::PlotKind::kDoubleDifference] = drawDoubleDiffs;
}

}  // namespace plot
