/*
 * Works out command states in two steps: viewCommandInputs copies what the rules need out of the
 * engine and the mouse state, and commandState applies the command's table row to that copy. The
 * copy does not follow later changes, so it has to be taken anew after them.
 */
#include "app/shell/view_commands.h"

#include "plot/plot_engine.h"

namespace shell {

ViewCommandInputs viewCommandInputs(const plot::PlotEngine& engine, const InteractionState& mouse, bool loading) {
    ViewCommandInputs in;
    in.ready = engine.ready;
    in.loading = loading;
    // Without a workspace, rows and inputCount stay 0.
    if (engine.workspace != nullptr) {
        in.rows = static_cast<u32>(engine.workspace->epochIndex.rows().size());
        in.inputCount = engine.workspace->job.inputCount;
    }
    in.areaCount = engine.areaCount;
    in.activeArea = engine.activeArea;
    // The index is checked before areas is read; past the limit, data type and maths keep their
    // defaults.
    if (engine.activeArea < plot::kMaxAreas) {
        const plot::PlotPanel& active = engine.areas[engine.activeArea];
        in.activeDataType = active.dataType;
        in.activeMaths = active.maths;
    }
    in.zoom = engine.zoom;
    in.mouseMode = mouse.mouseMode;
    in.areaZoomArmed = mouse.areaZoomArmed;
    in.epochFilterOn = engine.filters.epochFilterOn != 0;
    in.satFilterOn = engine.filters.satFilterOn != 0;
    return in;
}

std::optional<CommandUpdate> commandState(CommandId id, const ViewCommandInputs& in) {
    const ViewCommand* command = findViewCommand(id);
    if (command == nullptr) return std::nullopt;
    switch (command->gate) {
        case CommandGate::kAlways: return CommandUpdate{true, false};
        // Resetting the records under a running worker would free what it writes.
        case CommandGate::kWhenIdle: return CommandUpdate{!in.loading, false};
        case CommandGate::kWhenReady: break;
    }
    // Only kWhenReady commands get here, so no rule runs before the engine is ready.
    if (!in.ready) return CommandUpdate{false, false};
    return command->rule != nullptr ? command->rule(in) : CommandUpdate{true, false};
}

// The result points into the caller's maths: a write through it changes those options, and it must
// not outlive them.
u8* panelMathSwitch(plot::PanelMathOptions& maths, CommandId id) {
    const ViewCommand* command = findViewCommand(id);
    return command != nullptr && command->math != nullptr ? &(maths.*(command->math)) : nullptr;
}

void notifyActivePlot(plot::PlotEngine& engine) {
    if (engine.panes != nullptr) engine.panes->activePlotChanged(engine.activeArea);
}

}  // namespace shell
