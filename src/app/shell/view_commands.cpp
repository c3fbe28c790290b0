#include "app/shell/view_commands.h"

#include <algorithm>

#include "model/data_type_catalog.h"
#include "plot/panel_math.h"
#include "plot/plot_engine.h"
#include "plot/zoom_window.h"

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
    in.mouseMode = engine.interaction.mouseMode;
    in.areaZoomArmed = engine.interaction.areaZoomArmed;
    in.epochFilterOn = engine.filters.epochFilterOn != 0;
    in.satFilterOn = engine.filters.satFilterOn != 0;
    return in;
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

    const plot::ZoomWindow w = plot::zoomWindow(in.zoom, in.rows);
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

void notifyActivePlot(plot::PlotEngine& engine) {
    if (engine.panes != nullptr) engine.panes->activePlotChanged(engine.activeArea);
}

}  // namespace shell
