#pragma once
// The view's way to the preparation after loading and to the reference
// position routines of the plot engine: one place that names them.

#include "plot/plot_engine.h"
#include "plot/prepare_after_load.h"

namespace shell {

// Prepares the engine after a project has loaded; 1 when done. `stepDone`,
// when given, hears of each step as it ends.
int prepareProject(plot::PlotEngine& engine, const plot::PrepareStepDone& stepDone = {});
// References of the shown channels re-applied and their east, north and up
// offsets recomputed over the zoom range.
void refreshReferencePositions(plot::PlotEngine& engine);

}  // namespace shell
