#include "app/shell/command_table.h"

#include <iterator>

#include "app/shell/view_commands.h"
#include "app/shell/view_controller.h"
#include "model/data_type_catalog.h"
#include "plot/panel_math.h"
#include "plot/zoom_window.h"

namespace shell {

namespace {

using C = CommandId;
using In = ViewCommandInputs;
using model::i64;

constexpr CommandUpdate on(bool enabled, bool checked = false) { return CommandUpdate{enabled, checked}; }

// ---- Rules once a project is ready --------------------------------------------

// Rows of the zoom window (all rows when the zoom is off).
plot::ZoomWindow windowOf(const In& in) { return plot::zoomWindow(in.zoom, in.rows); }
u32 spanOf(const In& in) {
    const plot::ZoomWindow w = windowOf(in);
    return static_cast<u32>(w.end) - static_cast<u32>(w.first);
}
bool mapPlot(const In& in) { return model::dataTypeIsMapPlot(in.activeDataType); }
bool mathAllowed(const In& in) { return plot::dataTypeAcceptsMath(in.activeDataType); }

CommandUpdate never(const In&) { return on(false); }
CommandUpdate notOnMap(const In& in) { return on(!mapPlot(in)); }

// The first area is always there.
template <int Area>
CommandUpdate activePlot(const In& in) {
    if (Area > 0 && in.areaCount <= Area) return on(false);
    return on(true, in.activeArea == Area);
}

CommandUpdate zoomIn(const In& in) {
    if (mapPlot(in) || spanOf(in) <= 20) return on(false);
    return on(true, in.mouseMode == plot::MouseMode::kZoomIn);
}
CommandUpdate zoomOut(const In& in) {
    if (mapPlot(in) || spanOf(in) >= in.rows) return on(false);
    return on(true, in.mouseMode == plot::MouseMode::kZoomOut);
}
CommandUpdate areaZoom(const In& in) {
    if (mapPlot(in) || spanOf(in) <= 20) return on(false);
    return on(true, in.areaZoomArmed);
}
CommandUpdate shiftLeft(const In& in) { return on(!mapPlot(in) && windowOf(in).first > 0); }
CommandUpdate shiftRight(const In& in) { return on(!mapPlot(in) && windowOf(in).end < static_cast<i64>(in.rows)); }

template <MathSwitch Option>
CommandUpdate mathOption(const In& in) {
    return mathAllowed(in) ? on(true, in.activeMaths.*Option != 0) : on(false);
}
// The delta of two plots needs two inputs.
CommandUpdate deltaPlot(const In& in) {
    if (!mathAllowed(in) || in.inputCount < 2) return on(false);
    return on(true, in.activeMaths.deltaPlot != 0);
}
CommandUpdate positionsFilter(const In& in) { return on(true, in.epochFilterOn); }
CommandUpdate satellitesFilter(const In& in) { return on(true, in.satFilterOn); }

// ---- Actions -------------------------------------------------------------------

template <int Count>
void panels(ViewController& v) {
    v.setPanelCount(Count);
}
template <int Area>
void activate(ViewController& v) {
    v.setActivePanel(Area);
}
template <CommandId Id>
void toggleMath(ViewController& v) {
    v.toggleMath(Id);
}

void newProject(ViewController& v) { v.onNewProject(); }
void resetSelection(ViewController& v) {
    v.resetMouseMode();
    v.cancelAreaZoom();
}
void zoomOneToOne(ViewController& v) { v.zoomOneToOne(); }
void zoomInMode(ViewController& v) { v.setZoomMode(plot::MouseMode::kZoomIn); }
void zoomOutMode(ViewController& v) { v.setZoomMode(plot::MouseMode::kZoomOut); }
void toggleAreaZoom(ViewController& v) { v.toggleAreaZoom(); }
void shiftZoomLeft(ViewController& v) { v.shiftZoom(false); }
void shiftZoomRight(ViewController& v) { v.shiftZoom(true); }
void epochRange(ViewController& v) { v.runEpochRange(); }
void showHide(ViewController& v) { v.showChannelSelection(); }
void runPositionsFilter(ViewController& v) { v.runPositionsFilter(); }
void runSatellitesFilter(ViewController& v) { v.runSatellitesFilter(); }
void exportKml(ViewController& v) { v.exportKml(); }
void savePicture(ViewController& v) { v.savePlotPicture(); }
void plotStatistic(ViewController& v) { v.showPlotStatistic(v.engine().activeArea); }
void referenceCoords(ViewController& v) { v.runReferenceCoordsDialog(); }
void subZero(ViewController& v) { v.showSubZero(); }
void settings(ViewController& v) { v.showSettingsDialog(); }
void wizard(ViewController& v) { v.showWizardPage(); }
void dataExport(ViewController& v) { v.runDataExport(); }
void advancedReckonings(ViewController& v) { v.showAdvancedReckonPage(); }
void about(ViewController& v) { v.showAboutPage(); }

constexpr CommandGate kAlways = CommandGate::kAlways;
constexpr CommandGate kIdle = CommandGate::kWhenIdle;
constexpr CommandGate kReady = CommandGate::kWhenReady;
using M = plot::PanelMathOptions;

// Columns: id, prompt, tool tip, on the toolbar, separator after, gate, rule,
// check mark, maths switch, action.
constexpr ViewCommand kCommands[] = {
    {C::kNewProjectButton, "Run New Project", "New Project", true, false, kIdle, nullptr, false, nullptr, newProject},
    {C::kNewProject, "Create new project", "Create new project", false, false, kIdle, nullptr, false, nullptr,
     newProject},
    {C::kRefresh, "Refresh current project", "Refresh", true, true, kReady, never, false, nullptr, nullptr},
    {C::kOnePlot, "Single plot area", "1 x Plots", true, false, kReady, nullptr, false, nullptr, panels<1>},
    {C::kTwoPlots, "Dual plot area", "2 x Plots", true, false, kReady, notOnMap, false, nullptr, panels<2>},
    {C::kThreePlots, "Triple plot area", "3 x Plots", true, false, kReady, notOnMap, false, nullptr, panels<3>},
    {C::kFourPlots, "Quadro plot area", "4 x Plots", true, true, kReady, notOnMap, false, nullptr, panels<4>},
    {C::kActivePlot1, "Set 1st plot Active", "1 - Active", true, false, kReady, activePlot<0>, true, nullptr,
     activate<0>},
    {C::kActivePlot2, "Set 2nd plot Active", "2 - Active", true, false, kReady, activePlot<1>, true, nullptr,
     activate<1>},
    {C::kActivePlot3, "Set 3th plot Active", "3 - Active", true, false, kReady, activePlot<2>, true, nullptr,
     activate<2>},
    {C::kActivePlot4, "Set 4th plot Active", "4 - Active", true, true, kReady, activePlot<3>, true, nullptr,
     activate<3>},
    {C::kResetSelection, "Reset Selection", "Reset Selection", true, false, kReady, nullptr, false, nullptr,
     resetSelection},
    {C::kZoomOneToOne, "Zoom 1:1", "Returns original zoom scale", true, false, kReady, nullptr, false, nullptr,
     zoomOneToOne},
    {C::kZoomIn, "Zoom IN", "Zoom IN", true, false, kReady, zoomIn, true, nullptr, zoomInMode},
    {C::kZoomOut, "Zoom OUT", "ZoomOUT", true, false, kReady, zoomOut, true, nullptr, zoomOutMode},
    {C::kAreaZoom, "Area Zoom", "Area Zoom", true, false, kReady, areaZoom, true, nullptr, toggleAreaZoom},
    {C::kShiftLeft, "Shift Zoom Left", "Shift Zoom Left", true, false, kReady, shiftLeft, false, nullptr,
     shiftZoomLeft},
    {C::kShiftRight, "Shift Zoom Right", "Shift Zoom Right", true, false, kReady, shiftRight, false, nullptr,
     shiftZoomRight},
    {C::kEpochRange, "Epoch Range", "Set Epoch Range", true, true, kReady, nullptr, false, nullptr, epochRange},
    {C::kSubtractMean, "Substract Mean", "Substract Mean", true, false, kReady, mathOption<&M::subtractMean>, true,
     &M::subtractMean, toggleMath<C::kSubtractMean>},
    {C::kFirstDerivative, "First derivative", "1st derivative", true, false, kReady, mathOption<&M::firstDerivative>,
     true, &M::firstDerivative, toggleMath<C::kFirstDerivative>},
    {C::kNthDerivative, "N-derivative", "N-derivative", true, false, kReady, mathOption<&M::nthDerivative>, true,
     &M::nthDerivative, toggleMath<C::kNthDerivative>},
    {C::kSubtractFirst, "Substract First", "Substract 1st value", true, false, kReady, mathOption<&M::subtractFirst>,
     true, &M::subtractFirst, toggleMath<C::kSubtractFirst>},
    {C::kDeltaPlot, "Delta Plot", "Substract plot1 - plot2", true, false, kReady, deltaPlot, true, &M::deltaPlot,
     toggleMath<C::kDeltaPlot>},
    {C::kOutliers, "Outliers", "Reject plot outliers", true, false, kReady, never, true, &M::outlierRemoval,
     toggleMath<C::kOutliers>},
    {C::kSmoothing, "Smoothing", "Moving average smoothing", true, true, kReady, mathOption<&M::smoothing>, true,
     &M::smoothing, toggleMath<C::kSmoothing>},
    {C::kShowHide, "Show\\Hide", "Show\\ data channels", true, false, kReady, nullptr, false, nullptr, showHide},
    {C::kPositionsFilter, "Positions Filter", "Positions filter", true, false, kReady, positionsFilter, true, nullptr,
     runPositionsFilter},
    {C::kSatellitesFilter, "Satellites Filter", "Satellites filter", true, false, kReady, satellitesFilter, true,
     nullptr, runSatellitesFilter},
    {C::kMeasurementsFilter, "Measurements Filter", "Measurements filter", true, true, kReady, never, false, nullptr,
     nullptr},
    {C::kGoogleEarth, "Run KML GoogleEarth", "Google Earth", true, false, kReady, nullptr, false, nullptr, exportKml},
    {C::kPrintScreen, "Save screen as a picture", "PrintScreen", true, false, kReady, nullptr, false, nullptr,
     savePicture},
    {C::kViewFile, "View original file aroud selected epoch", "View File", true, false, kReady, never, false, nullptr,
     nullptr},
    {C::kMeasureTool, "Measure X,Y disatnce", "Measure Tool", true, true, kReady, never, false, nullptr, nullptr},
    {C::kPlotStatistic, "Detailed plot statistic", "Plot Statistic", true, false, kReady, nullptr, false, nullptr,
     plotStatistic},
    {C::kReferenceCoords, "Reference Coordinates tool", "Reference Coordinates", true, false, kReady, nullptr, false,
     nullptr, referenceCoords},
    {C::kSubZero, "Freeze out undesired epochs", "SUB-ZERO Tool", true, false, kReady, nullptr, false, nullptr,
     subZero},
    {C::kSettings, "General Settings", "Settings", true, false, kAlways, nullptr, false, nullptr, settings},
    {C::kWizard, "GNSS Analysis Wizard", "Wizard", true, false, kReady, never, false, nullptr, wizard},
    {C::kDataExport, "Data Export", "Data Export", true, false, kReady, never, false, nullptr, dataExport},
    {C::kAdvancedReckonings, "Advanced Reckonings", "Advanced Reckonings", true, false, kReady, never, false, nullptr,
     advancedReckonings},
    {C::kNoHandler, "", "", true, false, kReady, never, false, nullptr, nullptr},
    {C::kAbout, "About", "About", false, false, kAlways, nullptr, false, nullptr, about},
};
static_assert(std::size(kCommands) == 43);

}  // namespace

std::span<const ViewCommand> viewCommands() { return kCommands; }

const ViewCommand* findViewCommand(CommandId id) {
    for (const ViewCommand& c : viewCommands())
        if (c.id == id) return &c;
    return nullptr;
}

}  // namespace shell
