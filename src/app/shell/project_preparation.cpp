#include "app/shell/project_preparation.h"

#include <algorithm>

namespace shell {

// Until the engine's own preparation is in the build: presence, ready, the
// zoom over every row and a redraw.
int prepareProject(plot::PlotEngine& engine) {
    if (engine.workspace == nullptr) return 0;
    model::Workspace& ws = *engine.workspace;
    const int count = std::min<int>(ws.job.inputCount, model::kChannelCount);
    for (int c = 0; c < count; ++c)
        for (int id = 0; id < model::kDataTypeCount; ++id)
            if (ws.channels[static_cast<std::size_t>(c)].dataTypePresent(id)) engine.setDataTypePresent(id);
    engine.ready = 1;
    engine.zoom.active = 1;
    engine.zoom.firstRow = 0;
    engine.zoom.lastRow = static_cast<plot::i32>(ws.epochIndex.rows().size());
    plot::redrawAllPanels(engine);
    return 1;
}

void refreshReferencePositions(plot::PlotEngine&) {}

}  // namespace shell
