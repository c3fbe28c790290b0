#pragma once
// The plot commands of the main toolbar and menu without their widgets: the
// enabled and checked state of each command from the plot state (by its row
// of the command table), and small helpers of the view (duration text,
// active plot area notice).

#include <optional>
#include <string>

#include "app/shell/command_table.h"
#include "app/shell/plot_interaction.h"
#include "app/shell/sat_tree_pane.h"
#include "app/shell/shell_records.h"
#include "plot/plot_records.h"
#include "reports/page_text.h"

namespace plot {
struct PlotEngine;
}

namespace shell {

// What the enabling rules read of the view.
struct ViewCommandInputs {
    bool ready = false;    // the engine's ready flag
    bool loading = false;  // the loading worker runs
    u32 rows = 0;          // rows of the common epoch index
    u8 areaCount = 1;
    u8 activeArea = 0;
    i32 activeDataType = 0;  // the active area's
    plot::PanelMathOptions activeMaths{};
    plot::EpochSelection zoom{};
    plot::MouseMode mouseMode = plot::MouseMode::kPointer;
    bool areaZoomArmed = false;
    i32 inputCount = 0;  // inputs of the processing job
    bool epochFilterOn = false;
    bool satFilterOn = false;
};

// The inputs as the engine (and its workspace) and the mouse's state hold them.
ViewCommandInputs viewCommandInputs(const plot::PlotEngine& engine, const InteractionState& mouse, bool loading);

// Enabled and checked of a command of the main toolbar and menu; none for an
// id that is not one of them (the SAT Tree pane updates its own). Before the
// engine is ready only New Project, Settings and About are enabled; New
// Project is disabled while the loading worker runs.
std::optional<CommandUpdate> commandState(CommandId id, const ViewCommandInputs& in);

// The switch of a series-maths command in an area's options; null for any
// other id.
u8* panelMathSwitch(plot::PanelMathOptions& maths, CommandId id);

// Duration of an epoch count (the pages' formatter).
using reports::formatDuration;

// Tells the panes (through the main frame) the engine's active area.
void notifyActivePlot(plot::PlotEngine& engine);

}  // namespace shell
