#pragma once
// The drawers of the plot kinds, put into an engine's drawer table.

#include "plot/plot_engine.h"

namespace plot {

// Installs every drawer that exists into engine.drawers by plot kind.
void installPlotDrawers(PlotEngine& engine);

}  // namespace plot
