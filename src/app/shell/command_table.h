#pragma once
// The plot commands of the main toolbar and menu, one row per command: its
// id, status-bar prompt, tool tip, place on the toolbar, when it may act,
// its enabled and checked rule, its series-maths switch and its action.

#include <span>
#include <string_view>

#include "app/shell/shell_records.h"
#include "model/gnss_ids.h"
#include "plot/plot_records.h"

namespace shell {

class ViewController;
struct ViewCommandInputs;

// The commands' resource ids (the numbers the menu and toolbar resources use).
enum class CommandId : model::u32 {
    kNewProjectButton = 32770,
    kNewProject = 32771,
    kRefresh = 32772,
    kOnePlot = 32773,
    kTwoPlots = 32774,
    kThreePlots = 32775,
    kFourPlots = 32776,
    kActivePlot1 = 32777,
    kActivePlot2 = 32778,
    kActivePlot3 = 32783,
    kActivePlot4 = 32784,
    kResetSelection = 32785,
    kZoomOneToOne = 32786,
    kZoomIn = 32787,
    kZoomOut = 32788,
    kAreaZoom = 32789,
    kShiftLeft = 32790,
    kShiftRight = 32791,
    kEpochRange = 32792,
    kSubtractMean = 32793,
    kFirstDerivative = 32796,
    kNthDerivative = 32797,
    kSubtractFirst = 32798,
    kDeltaPlot = 32799,
    kOutliers = 32800,
    kSmoothing = 32833,
    kShowHide = 32801,
    kPositionsFilter = 32802,
    kSatellitesFilter = 32803,
    kMeasurementsFilter = 32804,
    kGoogleEarth = 32805,
    kPrintScreen = 32808,
    kViewFile = 32814,
    kMeasureTool = 32815,
    kPlotStatistic = 32817,
    kReferenceCoords = 32818,
    kSubZero = 32820,
    kSettings = 32823,
    kWizard = 32829,
    kDataExport = 32830,
    kAdvancedReckonings = 32831,
    kNoHandler = 32832,
    kAbout = 57664,
    // Menu entries outside the plot commands.
    kShowDataTree = 133,
    kShowSatTree = 134,
    kCustomize = 126,
};

// When a command may act at all.
enum class CommandGate : model::u8 {
    kAlways,     // before a project too
    kWhenIdle,   // not while the loading worker runs (it resets the records)
    kWhenReady,  // once a project is ready, by its rule
};

using CommandRule = CommandUpdate (*)(const ViewCommandInputs& in);
using CommandAction = void (*)(ViewController& view);
using MathSwitch = model::u8 plot::PanelMathOptions::*;

struct ViewCommand {
    CommandId id{};
    std::string_view prompt;  // status-bar text
    std::string_view toolTip;
    bool onToolbar = true;  // the two menu commands stand on no toolbar
    bool separatorAfter = false;
    CommandGate gate = CommandGate::kWhenReady;
    CommandRule rule = nullptr;      // enabled and checked once ready; null: enabled, unchecked
    bool checkable = false;          // shows a check mark
    MathSwitch math = nullptr;       // the series-maths option it toggles, if any
    CommandAction action = nullptr;  // null: it does nothing
};

// Every command in table order.
std::span<const ViewCommand> viewCommands();
// The command of an id, or null.
const ViewCommand* findViewCommand(CommandId id);

}  // namespace shell
