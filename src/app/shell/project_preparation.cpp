#include "app/shell/project_preparation.h"

#include "platform/load_steps.h"
#include "plot/prepare_after_load.h"

namespace shell {

int prepareProject(plot::PlotEngine& engine, const plot::PrepareStepDone& stepDone) {
    const platform::LoadStepScope step(platform::LoadStep::kPreparation);
    return plot::prepareAfterLoad(engine, stepDone);
}

void refreshReferencePositions(plot::PlotEngine& engine) {
    plot::applyReferenceCoords(engine);
    plot::updateEnuOffsets(engine);
}

}  // namespace shell
