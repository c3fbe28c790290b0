// The plot commands' bodies of the view controller (the command table's
// actions): one class over two files, view_controller.cpp holding its
// messages, painting and New Project.

#include "app/shell/view_controller.h"
#include "model/data_type_catalog.h"
#include "orbits/orbit_reckoning.h"
#include "platform/message_sink.h"
#include "platform/user_folders.h"
#include "plot/panel_math.h"
#include "plot/plot_engine.h"
#include "plot/zoom_window.h"
#include "reports/plot_stat_page.h"
#include "reports/kml_export.h"

namespace shell {

std::optional<CommandUpdate> ViewController::commandUpdate(CommandId id) const {
    return commandState(id, viewCommandInputs(engine_, interaction_.state(), worker_.running()));
}

void ViewController::notifyCommandsChanged() {
    if (commandsChanged) commandsChanged();
}

// Refresh, Measurements Filter, View File and Measure Tool have no action.
void ViewController::runCommand(CommandId id) {
    const ViewCommand* command = findViewCommand(id);
    if (command != nullptr && command->action != nullptr) command->action(*this);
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
    interaction_.state().mouseMode = mode;
    cancelAreaZoom();
    onSetCursor();
}

void ViewController::toggleAreaZoom() {
    if (!mayDraw()) return;
    if (interaction_.state().areaZoomArmed) {
        interaction_.state().areaZoomArmed = false;
        return;
    }
    for (int k = 0; k < engine_.areaCount && k < plot::kMaxAreas; ++k)
        if (model::dataTypeIsMapPlot(engine_.areas[static_cast<std::size_t>(k)].dataType)) return;
    resetMouseMode();
    interaction_.state().areaZoomArmed = true;
}

void ViewController::shiftZoom(bool right) {
    if (!mayDraw()) return;
    resetMouseMode();
    cancelAreaZoom();
    const u32 rows = static_cast<u32>(workspace_.epochIndex.rows().size());
    const plot::ShiftedWindow moved = plot::shiftZoomWindow(plot::zoomWindow(engine_.zoom, rows), rows, right);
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
    const plot::ZoomWindow w = plot::zoomWindow(engine_.zoom, rows);
    epochRange_.maxStop = rows;
    epochRange_.currentFirst = static_cast<u32>(w.first);
    epochRange_.currentEnd = static_cast<u32>(w.end);
    if (!host_.runEpochRange(epochRange_)) return;
    // STOP is the first row after the range, as the zoom's last row.
    engine_.zoom.active = 1;
    engine_.zoom.firstRow = static_cast<i32>(epochRange_.start);
    engine_.zoom.lastRow = static_cast<i32>(epochRange_.stop);
    cancelAreaZoom();
    refreshReferences();
    plot::redrawAllPanels(engine_);
}

void ViewController::toggleMath(CommandId id) {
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
        case DataExportKind::kVhdPp: exportVhdPp(dataExport_.outputPath, dataExport_.steering); break;
        case DataExportKind::kPlotData: exportPlotData(dataExport_.outputPath); break;
        default: break;
    }
}

void ViewController::showSettingsDialog() {
    if (onShowSettings) onShowSettings();
}

void ViewController::exportKml() {
    // The worker writes the epochs that the export reads.
    if (worker_.running()) return;
    const u32 rows = static_cast<u32>(workspace_.epochIndex.rows().size());
    reports::exportKml(workspace_, plot::zoomWindow(engine_.zoom, rows), platform::userDataFolder(),
                       host_.fileOpener());
}

void ViewController::savePlotPicture() {
    if (PlotPictureHost* picture = host_.plotPicture()) shell::savePlotPicture(*picture, host_.clientSize());
}

void ViewController::showPlotStatistic(int area) {
    reports::showPlotStatistic(engine_, windowOf(plotStat_.get()), area);
}

void ViewController::runReferenceCoordsDialog() {
    if (!mayDraw()) return;
    if (!host_.runReferenceCoords(referenceCoords_)) return;
    applyReferenceCoordsResult(engine_, referenceCoords_);
}

void ViewController::exportVhdPp(const std::string& path, u8 steering) { reports::exportVhdPp(engine_, path, steering); }

void ViewController::exportPlotData(const std::string& path) { reports::exportPlotData(engine_, path); }

void ViewController::reckonOrbits() {
    const RefreshCommands refresh{*this};
    // The worker writes the epochs that the reckoning would fill.
    if (worker_.running()) return;
    platform::showMessage(
        "Orbits reckoning will be started once \"OK\" is pressed.\nPlease be patient - it may take time.", "Info",
        platform::MessageIcon::Information);
    orbits::reckonOrbits(&workspace_.epochIndex);
    platform::showMessage("Orbits reckoning is finished.", "Info", platform::MessageIcon::Information);
}

}  // namespace shell
