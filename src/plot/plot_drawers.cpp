#include "plot/plot_drawers.h"

#include "model/data_type_catalog.h"
#include "plot/sat_series_drawer.h"

namespace plot {

void installPlotDrawers(PlotEngine& engine) { engine.drawers[model::PlotKind::kSignalSeries] = drawSatSeries; }

}  // namespace plot
