#pragma once
// The plot commands of the main toolbar and menu: ids, status-bar prompts,
// tool tips and the separators of the toolbar.

#include <span>
#include <string_view>

#include "model/gnss_ids.h"

namespace shell {

struct ViewCommand {
    model::u32 id = 0;
    std::string_view prompt;   // status-bar text
    std::string_view toolTip;
    bool onToolbar = true;     // the two menu commands stand on no toolbar
    bool separatorAfter = false;
};

namespace CommandId {
inline constexpr model::u32 kNewProjectButton = 32770;
inline constexpr model::u32 kNewProject = 32771;
inline constexpr model::u32 kRefresh = 32772;
inline constexpr model::u32 kOnePlot = 32773;
inline constexpr model::u32 kTwoPlots = 32774;
inline constexpr model::u32 kThreePlots = 32775;
inline constexpr model::u32 kFourPlots = 32776;
inline constexpr model::u32 kActivePlot1 = 32777;
inline constexpr model::u32 kActivePlot2 = 32778;
inline constexpr model::u32 kActivePlot3 = 32783;
inline constexpr model::u32 kActivePlot4 = 32784;
inline constexpr model::u32 kResetSelection = 32785;
inline constexpr model::u32 kZoomOneToOne = 32786;
inline constexpr model::u32 kZoomIn = 32787;
inline constexpr model::u32 kZoomOut = 32788;
inline constexpr model::u32 kAreaZoom = 32789;
inline constexpr model::u32 kShiftLeft = 32790;
inline constexpr model::u32 kShiftRight = 32791;
inline constexpr model::u32 kEpochRange = 32792;
inline constexpr model::u32 kSubtractMean = 32793;
inline constexpr model::u32 kFirstDerivative = 32796;
inline constexpr model::u32 kNthDerivative = 32797;
inline constexpr model::u32 kSubtractFirst = 32798;
inline constexpr model::u32 kDeltaPlot = 32799;
inline constexpr model::u32 kOutliers = 32800;
inline constexpr model::u32 kSmoothing = 32833;
inline constexpr model::u32 kShowHide = 32801;
inline constexpr model::u32 kPositionsFilter = 32802;
inline constexpr model::u32 kSatellitesFilter = 32803;
inline constexpr model::u32 kMeasurementsFilter = 32804;
inline constexpr model::u32 kGoogleEarth = 32805;
inline constexpr model::u32 kPrintScreen = 32808;
inline constexpr model::u32 kViewFile = 32814;
inline constexpr model::u32 kMeasureTool = 32815;
inline constexpr model::u32 kPlotStatistic = 32817;
inline constexpr model::u32 kReferenceCoords = 32818;
inline constexpr model::u32 kSubZero = 32820;
inline constexpr model::u32 kSettings = 32823;
inline constexpr model::u32 kWizard = 32829;
inline constexpr model::u32 kDataExport = 32830;
inline constexpr model::u32 kAdvancedReckonings = 32831;
inline constexpr model::u32 kNoHandler = 32832;
inline constexpr model::u32 kAbout = 57664;
inline constexpr model::u32 kShowDataTree = 133;
inline constexpr model::u32 kShowSatTree = 134;
inline constexpr model::u32 kCustomize = 126;
}  // namespace CommandId

// Every command in table order.
std::span<const ViewCommand> viewCommands();
// The command of an id, or null.
const ViewCommand* findViewCommand(model::u32 id);

}  // namespace shell
