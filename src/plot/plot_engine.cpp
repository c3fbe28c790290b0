#include "plot/plot_engine.h"

#include <algorithm>
#include <cstddef>

#include "model/data_type_catalog.h"
#include "plot/panel_math.h"
#include "plot/panel_paint.h"
#include "plot/point_registry.h"

namespace plot {

using platform::Brush;
using platform::Font;
using platform::Pen;
using platform::PenStyle;
using platform::Rgb;

namespace {

constexpr std::array<Rgb, kChannelCount> kChannelColoursB = {{
    {219, 237, 255}, {105, 159, 117}, {123, 46, 0}, {135, 129, 189}, {171, 160, 0}, {236, 0, 140},
}};

struct FontSpec {
    const char* face;
    int normal;
    int big;
    int weight;
};
constexpr std::array<FontSpec, kPlotFontCount> kFontTable = {{
    {"Arial Cyr", 14, 20, 0},
    {"Verdana", 16, 16, 700},
    {"Verdana", 11, 15, 0},
    {"Verdana", 13, 17, 0},
    {"Verdana", 12, 17, 0},
}};

}  // namespace

const SatSigSelection& PlotEngine::activeSelection(int area) const {
    if (selectionScope == SelectionScope::kPerArea && area >= 0 && area < kMaxAreas)
        return areas[static_cast<std::size_t>(area)].selection;
    return globalSelection;
}

i32 PlotEngine::rangeFirstRow() const { return zoom.active ? zoom.firstRow : 0; }

i32 PlotEngine::rangeLastRow() const {
    const i32 rows = workspace ? static_cast<i32>(workspace->epochIndex.rows().size()) : 0;
    return zoom.active ? zoom.lastRow : rows;
}

void constructPlotEngine(PlotEngine& engine, platform::ViewHost* host, model::Workspace* workspace) {
    engine.host = host;
    engine.workspace = workspace;
    for (PlotPanel& p : engine.areas) initPlotPanel(p);
    engine.zoom = {};
    engine.treeRoot.initRoot();
    engine.events.clear();
    engine.gdi = {};
}

void createPlotGdiObjects(PlotEngine& engine, bool bigFonts) {
    PlotGdiObjects& g = engine.gdi;
    g.bandPen = Pen{PenStyle::Dot, 1, {99, 99, 99}};
    g.gridPen = Pen{PenStyle::Dot, 1, {223, 223, 223}};
    g.boxPen = Pen{PenStyle::Solid, 1, {127, 127, 127}};
    g.cursorPen = Pen{PenStyle::Solid, 1, {255, 0, 0}};
    g.eventPen = Pen{PenStyle::Solid, 1, {109, 207, 246}};
    g.breakPen = Pen{PenStyle::Dot, 1, {64, 64, 64}};
    g.secondBandPen = Pen{PenStyle::Dot, 1, {109, 207, 246}};
    for (std::size_t c = 0; c < kChannelCount; ++c) {
        g.channelBrushes[c] = Brush{false, kChannelColours[c]};
        g.channelPensA[c] = Pen{PenStyle::Solid, 1, kChannelColours[c]};
        g.channelPensB[c] = Pen{PenStyle::Solid, 1, kChannelColoursB[c]};
    }
    g.created = true;
    createPlotFonts(engine, bigFonts);
}

void createPlotFonts(PlotEngine& engine, bool bigFonts) {
    for (std::size_t i = 0; i < kPlotFontCount; ++i) {
        const FontSpec& f = kFontTable[i];
        engine.gdi.fonts[i] = Font{f.face, bigFonts ? f.big : f.normal, f.weight};
    }
}

void initPlotPanel(PlotPanel& panel) {
    panel.registry = {};
    panel.left = panel.top = panel.plotWidth = panel.plotHeight = 0;
    panel.dataType = kDefaultDataType;
    clearPanelStats(panel.stats);
    panel.maths = {};
    panel.selection = {};
}

std::optional<AreaContext> areaContext(const PlotEngine& engine, int area) {
    if (area < 0 || area >= kMaxAreas || !engine.workspace) return std::nullopt;
    const PlotPanel& panel = engine.areas[static_cast<std::size_t>(area)];
    return AreaContext{*engine.workspace,
                       area,
                       panel,
                       engine.activeSelection(area),
                       engine.filters,
                       engine.channelFlags,
                       engine.rangeFirstRow(),
                       engine.rangeLastRow(),
                       ViewLayout{engine.plotWidth, engine.plotHeight, engine.areaCount},
                       engine.gdi,
                       engine.canvas(),
                       engine.taskPool()};
}

AreaOutput areaOutput(PlotEngine& engine, int area) {
    PlotPanel& panel = engine.areas[static_cast<std::size_t>(area)];
    return AreaOutput{panel, panel.stats, panel.registry, engine.events, engine.walkSamples};
}

void runAreaDrawer(PlotEngine& engine, int area, const PanelDrawer& drawer) {
    const std::optional<AreaContext> ctx = areaContext(engine, area);
    if (!ctx || !drawer) return;
    AreaOutput out = areaOutput(engine, area);
    drawer(*ctx, out);
}

PanelBand panelBand(const PlotEngine& engine, int area) {
    const int n = engine.areaCount;
    if (n == 1) return {0, engine.plotHeight};
    if (n >= 2 && n <= 4) {
        const i32 h = static_cast<i32>(static_cast<f64>(engine.plotHeight) / n);
        return {area * h, h};
    }
    return {0, 0};
}

void drawPanel(PlotEngine& engine, int area) {
    if (area < 0 || area >= kMaxAreas) return;
    const i32 type = engine.areas[static_cast<std::size_t>(area)].dataType;
    const i64 indexRows = engine.workspace ? static_cast<i64>(engine.workspace->epochIndex.rows().size()) : 0;
    resetPointRegistry(engine.areas[static_cast<std::size_t>(area)].registry, engine.rangeFirstRow(),
                       engine.rangeLastRow(), indexRows);

    platform::Canvas* dc = engine.canvas();
    const PanelBand band = panelBand(engine, area);
    const platform::Rect bandRect{0, band.top, engine.plotWidth, band.top + band.height};
    if (dc) {
        dc->selectBrush(platform::kWhiteBrush);
        dc->fillRect(bandRect);
        dc->textOut(100, band.top + band.height / 2, "Please wait.....");
    }
    if (engine.host) engine.host->repaintNow();
    // The paint may have made the back buffer anew (first paint, new size).
    dc = engine.canvas();
    if (dc) {
        dc->selectBrush(platform::kWhiteBrush);
        dc->fillRect(bandRect);
    }

    for (u8 kind : kPlotKindOrder) {
        if (!dataTypeIsKind(type, kind)) continue;
        runAreaDrawer(engine, area, engine.drawers[kind]);
        return;
    }
}

void redrawAllPanels(PlotEngine& engine) {
    engine.events.clear();
    if (engine.areaCount >= 1 && engine.areaCount <= kMaxAreas)
        for (int k = 0; k < engine.areaCount; ++k) drawPanel(engine, k);
    if (engine.host) engine.host->repaintNow();
}

void drawStatisticsBox(const PlotEngine& engine, platform::Canvas& window) {
    const int areas = std::min<int>(engine.areaCount, kMaxAreas);
    for (int k = 0; k < areas; ++k) {
        const PlotPanel& panel = engine.areas[static_cast<std::size_t>(k)];
        if (const std::optional<AreaContext> ctx = areaContext(engine, k))
            paintStatisticsBox(*ctx, panel, panel.stats, window);
    }
}

void drawCursorLine(const PlotEngine& engine, platform::Canvas* overlay, int x) {
    if (!overlay) return;
    overlay->selectPen(engine.gdi.cursorPen);
    overlay->moveTo(x, 0);
    overlay->lineTo(x, engine.plotHeight);
}

void drawPointMarker(const PlotEngine& engine, platform::Canvas* overlay, int x, int y) {
    if (!overlay) return;
    overlay->selectPen(engine.gdi.cursorPen);
    overlay->selectBrush(platform::kWhiteBrush);  // a window's own brush
    overlay->ellipse(platform::Rect{x - 4, y - 4, x + 4, y + 4});
}

void resetPlotEngine(PlotEngine& engine) {
    if (engine.workspace) engine.workspace->resetForNewProject();
    engine.presence = {};
    engine.ready = false;
    engine.areaCount = 1;
    engine.activeArea = 0;
    engine.selectionScope = SelectionScope::kGlobal;
    for (PlotPanel& p : engine.areas) initPlotPanel(p);
    engine.zoom = {};
    engine.globalSelection = {};
    engine.filters = {};
    engine.events.clear();
    model::deleteDataTypeTree(&engine.treeRoot);
    engine.treeRoot.initRoot();
    engine.backBufferReady = false;
}

}  // namespace plot
