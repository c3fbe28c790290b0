#include "app/shell/view_commands.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>

#include "app/shell/view_controller.h"
#include "model/data_type_catalog.h"
#include "orbits/orbit_reckoning.h"
#include "platform/message_sink.h"
#include "plot/panel_math.h"
#include "plot/plot_engine.h"

namespace shell {

namespace C = CommandId;
using model::i64;

ViewCommandInputs viewCommandInputs(const plot::PlotEngine& engine, bool loading) {
    ViewCommandInputs in;
    in.ready = engine.ready;
    in.loading = loading;
    if (engine.workspace != nullptr) {
        in.rows = static_cast<u32>(engine.workspace->epochIndex.rows().size());
        in.inputCount = engine.workspace->job.inputCount;
    }
    in.areaCount = engine.areaCount;
    in.activeArea = engine.activeArea;
    if (engine.activeArea < plot::kMaxAreas) {
        const plot::PlotPanel& active = engine.areas[engine.activeArea];
        in.activeDataType = active.dataType;
        in.activeMaths = active.maths;
    }
    in.zoom = engine.zoom;
    in.mouseMode = engine.mouseMode;
    in.areaZoomArmed = engine.areaZoomArmed;
    in.epochFilterOn = engine.filters.epochFilterOn != 0;
    in.satFilterOn = engine.filters.satFilterOn != 0;
    return in;
}

ZoomWindow zoomWindow(const plot::EpochSelection& zoom, u32 rows) {
    if (zoom.active != 0) return {zoom.firstRow, zoom.lastRow};
    return {0, static_cast<i32>(std::min<u32>(rows, INT32_MAX))};
}

bool viewCommandCheckable(u32 id) {
    switch (id) {
        case C::kActivePlot1:
        case C::kActivePlot2:
        case C::kActivePlot3:
        case C::kActivePlot4:
        case C::kZoomIn:
        case C::kZoomOut:
        case C::kAreaZoom:
        case C::kSubtractMean:
        case C::kFirstDerivative:
        case C::kNthDerivative:
        case C::kSubtractFirst:
        case C::kDeltaPlot:
        case C::kOutliers:
        case C::kSmoothing:
        case C::kPositionsFilter:
        case C::kSatellitesFilter: return true;
        default: return false;
    }
}

std::optional<CommandUpdate> onUpdateViewCommand(u32 id, const ViewCommandInputs& in) {
    if (findViewCommand(id) == nullptr) return std::nullopt;
    const auto on = [](bool enabled, bool checked = false) { return CommandUpdate{enabled, checked}; };

    // Outside the handler's ranges: About always, the handler-less button never.
    if (id == C::kAbout) return on(true);
    if (id == C::kNoHandler) return on(false);
    // Resetting the records under a running worker would free what it writes.
    if (id == C::kNewProjectButton || id == C::kNewProject) return on(!in.loading);
    if (id == C::kSettings) return on(true);
    if (!in.ready) return on(false);

    const ZoomWindow w = zoomWindow(in.zoom, in.rows);
    const u32 span = static_cast<u32>(w.end) - static_cast<u32>(w.first);
    const bool mapPlot = model::dataTypeIsMapPlot(in.activeDataType);
    const bool mathAllowed = plot::dataTypeAcceptsMath(in.activeDataType);
    const auto activeRule = [&](int area) {
        if (in.areaCount <= area) return on(false);
        return on(true, in.activeArea == area);
    };
    const auto mathRule = [&](u8 option) { return mathAllowed ? on(true, option != 0) : on(false); };

    switch (id) {
        case C::kRefresh:
        case C::kOutliers:
        case C::kMeasurementsFilter:
        case C::kViewFile:
        case C::kMeasureTool:
        case C::kWizard:
        case C::kDataExport:
        case C::kAdvancedReckonings: return on(false);
        case C::kTwoPlots:
        case C::kThreePlots:
        case C::kFourPlots: return on(!mapPlot);
        case C::kActivePlot1: return on(true, in.activeArea == 0);
        case C::kActivePlot2: return activeRule(1);
        case C::kActivePlot3: return activeRule(2);
        case C::kActivePlot4: return activeRule(3);
        case C::kZoomIn:
            if (mapPlot || span <= 20) return on(false);
            return on(true, in.mouseMode == plot::MouseMode::kZoomIn);
        case C::kZoomOut:
            if (mapPlot || span >= in.rows) return on(false);
            return on(true, in.mouseMode == plot::MouseMode::kZoomOut);
        case C::kAreaZoom:
            if (mapPlot || span <= 20) return on(false);
            return on(true, in.areaZoomArmed);
        case C::kShiftLeft: return on(!mapPlot && w.first > 0);
        case C::kShiftRight: return on(!mapPlot && w.end < static_cast<i64>(in.rows));
        case C::kSubtractMean: return mathRule(in.activeMaths.subtractMean);
        case C::kFirstDerivative: return mathRule(in.activeMaths.firstDerivative);
        case C::kNthDerivative: return mathRule(in.activeMaths.nthDerivative);
        case C::kSubtractFirst: return mathRule(in.activeMaths.subtractFirst);
        case C::kSmoothing: return mathRule(in.activeMaths.smoothing);
        case C::kDeltaPlot:
            if (!mathAllowed || in.inputCount < 2) return on(false);
            return on(true, in.activeMaths.deltaPlot != 0);
        case C::kPositionsFilter: return on(true, in.epochFilterOn);
        case C::kSatellitesFilter: return on(true, in.satFilterOn);
        default: return on(true);
    }
}

ShiftedWindow shiftZoomWindow(ZoomWindow window, u32 rows, bool right) {
    const i64 limit = rows;
    const i64 span = static_cast<i64>(window.end) - window.first;
    const i64 step = static_cast<i64>(static_cast<double>(span) / 3.0 + 0.5);
    i64 first = 0;
    i64 end = 0;
    if (!right) {
        first = std::max<i64>(0, window.first - step);
        end = first + span;
        if (end >= limit) end = limit;
    } else {
        first = static_cast<i64>(window.first) + step;
        end = first + span;
        if (end >= limit || first >= limit) end = limit;
    }
    ShiftedWindow out;
    if (end - first < 50 && first - end < 50) {
        out.narrowed = true;
        end = std::min(first + 18, limit);
    }
    // A window moved past the last row (a direct call at the end) stays empty there.
    first = std::min(first, end);
    out.window = {static_cast<i32>(first), static_cast<i32>(end)};
    return out;
}

u8* panelMathSwitch(plot::PanelMathOptions& maths, u32 id) {
    switch (id) {
        case C::kFirstDerivative: return &maths.firstDerivative;
        case C::kNthDerivative: return &maths.nthDerivative;
        case C::kSubtractMean: return &maths.subtractMean;
        case C::kSubtractFirst: return &maths.subtractFirst;
        case C::kDeltaPlot: return &maths.deltaPlot;
        case C::kSmoothing: return &maths.smoothing;
        case C::kOutliers: return &maths.outlierRemoval;
        default: return nullptr;
    }
}

void formatDuration(std::string& text, u32 count, u32 intervalMs) {
    if (intervalMs == 0) return;
    // Hundredths of a second, rounded before the split: never "60.00" seconds.
    const std::uint64_t ms = std::uint64_t{count} * intervalMs;
    const std::uint64_t hundredths = (ms + 5) / 10;
    const std::uint64_t hours = hundredths / 360000;
    const std::uint64_t minutes = (hundredths / 100 - hours * 3600) / 60;
    const double seconds = static_cast<double>(hundredths - hours * 360000 - minutes * 6000) / 100.0;
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%02" PRIu64 ":%02" PRIu64 ":%.2f", hours, minutes, seconds);
    text = buffer;
}

void notifyActivePlot(plot::PlotEngine& engine) {
    if (engine.host != nullptr) engine.host->send(platform::ViewMessage::WM_ACTIVE_PLOT, &engine.activeArea);
}

// ---- The view's command bodies -------------------------------------------------

std::optional<CommandUpdate> ViewController::commandUpdate(u32 id) const {
    return onUpdateViewCommand(id, viewCommandInputs(engine_, worker_.running()));
}

void ViewController::notifyCommandsChanged() {
    if (commandsChanged) commandsChanged();
}

void ViewController::runCommand(u32 id) {
    switch (id) {
        case C::kNewProjectButton:
        case C::kNewProject: onNewProject(); break;
        case C::kOnePlot: setPanelCount(1); break;
        case C::kTwoPlots: setPanelCount(2); break;
        case C::kThreePlots: setPanelCount(3); break;
        case C::kFourPlots: setPanelCount(4); break;
        case C::kActivePlot1: setActivePanel(0); break;
        case C::kActivePlot2: setActivePanel(1); break;
        case C::kActivePlot3: setActivePanel(2); break;
        case C::kActivePlot4: setActivePanel(3); break;
        case C::kResetSelection:
            resetMouseMode();
            cancelAreaZoom();
            break;
        case C::kZoomOneToOne: zoomOneToOne(); break;
        case C::kZoomIn: setZoomMode(plot::MouseMode::kZoomIn); break;
        case C::kZoomOut: setZoomMode(plot::MouseMode::kZoomOut); break;
        case C::kAreaZoom: toggleAreaZoom(); break;
        case C::kShiftLeft: shiftZoom(false); break;
        case C::kShiftRight: shiftZoom(true); break;
        case C::kEpochRange: runEpochRange(); break;
        case C::kSubtractMean:
        case C::kFirstDerivative:
        case C::kNthDerivative:
        case C::kSubtractFirst:
        case C::kDeltaPlot:
        case C::kOutliers:
        case C::kSmoothing: toggleMath(id); break;
        case C::kShowHide: showChannelSelection(); break;
        case C::kPositionsFilter: runPositionsFilter(); break;
        case C::kSatellitesFilter: runSatellitesFilter(); break;
        case C::kGoogleEarth: exportKml(); break;
        case C::kPrintScreen: savePlotPicture(); break;
        case C::kPlotStatistic: showPlotStatistic(engine_.activeArea); break;
        case C::kReferenceCoords: runReferenceCoordsDialog(); break;
        case C::kSubZero: showSubZero(); break;
        case C::kSettings: showSettingsDialog(); break;
        case C::kWizard: host_.showWizardPage(); break;
        case C::kDataExport: runDataExport(); break;
        case C::kAdvancedReckonings: host_.showAdvancedReckonPage(); break;
        case C::kAbout: showAboutPage(); break;
        default: break;  // Refresh, Measurements Filter, View File, Measure Tool: nothing
    }
    notifyCommandsChanged();
}

void ViewController::setPanelCount(int count) {
    // The commands read the epoch index: nothing before a project is ready.
    if (!mayDraw() || count < 1 || count > plot::kMaxAreas) return;
    engine_.areaCount = static_cast<u8>(count);
    engine_.activeArea = 0;
    if (count == 1) {
        plot::drawPanel(engine_, 0);
        view_.repaintNow();
    } else {
        if (platform::Canvas* canvas = engine_.canvas()) {
            canvas->selectBrush(platform::kWhiteBrush);
            canvas->fillRect({0, 0, engine_.plotWidth, engine_.plotHeight});
        }
        plot::redrawAllPanels(engine_);
    }
    notifyActivePlot(engine_);
}

void ViewController::setActivePanel(int area) {
    if (!mayDraw() || area < 0 || area >= plot::kMaxAreas) return;
    engine_.activeArea = static_cast<u8>(area);
    notifyActivePlot(engine_);
}

void ViewController::zoomOneToOne() {
    if (!mayDraw()) return;
    resetMouseMode();
    engine_.zoom.active = 1;
    engine_.zoom.firstRow = 0;
    engine_.zoom.lastRow = static_cast<i32>(workspace_.epochIndex.rows().size());
    cancelAreaZoom();
    refreshReferences();
    plot::redrawAllPanels(engine_);
}

void ViewController::setZoomMode(plot::MouseMode mode) {
    if (!mayDraw()) return;
    engine_.mouseMode = mode;
    cancelAreaZoom();
    onSetCursor();
}

void ViewController::toggleAreaZoom() {
    if (!mayDraw()) return;
    if (engine_.areaZoomArmed) {
        engine_.areaZoomArmed = false;
        return;
    }
    for (int k = 0; k < engine_.areaCount && k < plot::kMaxAreas; ++k)
        if (model::dataTypeIsMapPlot(engine_.areas[static_cast<std::size_t>(k)].dataType)) return;
    resetMouseMode();
    engine_.areaZoomArmed = true;
}

void ViewController::shiftZoom(bool right) {
    if (!mayDraw()) return;
    resetMouseMode();
    cancelAreaZoom();
    const u32 rows = static_cast<u32>(workspace_.epochIndex.rows().size());
    const ShiftedWindow moved = shiftZoomWindow(zoomWindow(engine_.zoom, rows), rows, right);
    if (moved.narrowed) resetMouseMode();
    engine_.zoom.active = 1;
    engine_.zoom.firstRow = moved.window.first;
    engine_.zoom.lastRow = moved.window.end;
    refreshReferences();
    plot::redrawAllPanels(engine_);
}

void ViewController::runEpochRange() {
    if (!mayDraw()) return;
    resetMouseMode();
    const u32 rows = static_cast<u32>(workspace_.epochIndex.rows().size());
    const ZoomWindow w = zoomWindow(engine_.zoom, rows);
    epochRange_.rows = rows;
    epochRange_.firstRow = w.first;
    epochRange_.endRow = w.end;
    if (!host_.runEpochRange(epochRange_)) return;
    engine_.zoom.active = 1;
    engine_.zoom.firstRow = epochRange_.firstRow;
    engine_.zoom.lastRow = epochRange_.endRow;
    cancelAreaZoom();
    refreshReferences();
    plot::redrawAllPanels(engine_);
}

void ViewController::toggleMath(u32 id) {
    if (!mayDraw()) return;
    plot::PanelMathOptions& maths = engine_.areas[engine_.activeArea].maths;
    const u8* current = panelMathSwitch(maths, id);
    if (current == nullptr) return;
    const u8 was = *current;
    // One option at a time, with the settings' reference channel, window and order.
    resetPanelMath(maths);
    *panelMathSwitch(maths, id) = was != 0 ? 0 : 1;
    plot::drawPanel(engine_, engine_.activeArea);
    view_.repaintNow();
}

void ViewController::runDataExport() {
    if (!mayDraw()) return;
    if (!host_.runDataExport(dataExport_)) return;
    switch (dataExport_.kind) {
        case 0: exportVhdPp(dataExport_.outputPath, dataExport_.clockSteering); break;
        case 1: exportPlotData(dataExport_.outputPath); break;
        default: break;
    }
}

void ViewController::showSettingsDialog() {
    if (onShowSettings) onShowSettings();
}

void ViewController::exportKml() {}
void ViewController::savePlotPicture() {}
void ViewController::showPlotStatistic(int) {}
void ViewController::runReferenceCoordsDialog() {}
void ViewController::exportVhdPp(const std::string&, bool) {}
void ViewController::exportPlotData(const std::string&) {}

int ViewController::onReckonOrbits() {
    // The worker writes the epochs that the reckoning would fill.
    if (worker_.running()) return 0;
    platform::showMessage(
        "Orbits reckoning will be started once \"OK\" is pressed.\nPlease be patient - it may take time.", "Info",
        platform::MessageIcon::Information);
    orbits::reckonOrbits(&workspace_.epochIndex);
    platform::showMessage("Orbits reckoning is finished.", "Info", platform::MessageIcon::Information);
    return 1;
}

}  // namespace shell
