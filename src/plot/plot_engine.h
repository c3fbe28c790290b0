#pragma once
// The plot state of the main view: the channels shown, the data types
// present, the satellite/signal selection, the filters, the zoom range, up
// to four stacked plot areas, and the pens, brushes and fonts the drawers
// use. Every plot area is drawn into the view's back buffer by the drawer
// that its data type's plot kind selects, from the area's context into its
// output (area_context.h). User-interface thread only.

#include <array>
#include <optional>

#include "model/data_type_catalog.h"
#include "model/data_type_ids.h"
#include "model/data_type_tree.h"
#include "model/gnss_ids.h"
#include "model/workspace.h"
#include "platform/canvas.h"
#include "platform/task_pool.h"
#include "platform/view_host.h"
#include "plot/area_context.h"
#include "plot/event_rows.h"
#include "plot/pane_messages.h"
#include "plot/panel_stats.h"
#include "plot/plot_filters.h"
#include "plot/plot_gdi.h"
#include "plot/plot_records.h"
#include "plot/point_registry.h"
#include "plot/sample_blocks.h"

namespace plot {

// One plot area: what the user set for it, the frame its drawer laid out,
// and what the drawer's pass left.
struct PlotPanel : AreaSettings, AreaFrame {
    PanelStats stats;         // statistics mode and the per-channel records
    PointRegistry registry;   // one entry per epoch row of the zoom range
};

struct PlotEngine {
    platform::ViewHost* host = nullptr;          // the view window
    PaneMessages* panes = nullptr;               // the Data Tree and SAT Tree, through the main frame
    model::Workspace* workspace = nullptr;       // channels, epoch index, project, settings
    ChannelFlagSet channelFlags{};
    std::array<u8, model::kDataTypeCount> presence{};
    bool ready = false;  // a project is loaded and prepared
    SatSigSelection globalSelection{};
    PlotFilterSettings filters{};
    i32 plotWidth = 0;
    i32 plotHeight = 0;
    SelectionScope selectionScope = SelectionScope::kGlobal;
    u8 areaCount = 1;
    u8 activeArea = 0;
    std::array<PlotPanel, kMaxAreas> areas{};
    EpochSelection zoom{};
    model::DataTypeNode treeRoot;
    bool backBufferReady = false;
    EventRows events;  // the gap and excluded rows of the last redraw
    PlotGdiObjects gdi;
    // Drawer of each plot kind (index = kind); an empty one leaves the band white.
    std::array<PanelDrawer, model::PlotKind::kCount> drawers{};
    // The sample lists of the drawers' row walks, reused from draw to draw.
    WalkSampleLists walkSamples;
    // The workers of the drawers' and the preparation's parallel steps; null:
    // the program's pool.
    platform::TaskPool* pool = nullptr;

    PlotEngine() = default;
    PlotEngine(const PlotEngine&) = delete;
    PlotEngine& operator=(const PlotEngine&) = delete;

    bool dataTypePresent(int id) const {
        return id >= 0 && id < model::kDataTypeCount && presence[static_cast<std::size_t>(id)] != 0;
    }
    bool setDataTypePresent(int id, bool on = true) {
        if (id < 0 || id >= model::kDataTypeCount) return false;
        presence[static_cast<std::size_t>(id)] = on ? 1 : 0;
        return true;
    }
    platform::TaskPool& taskPool() const { return pool ? *pool : platform::sharedTaskPool(); }
    // The selection an area draws: the global one unless the scope is per area.
    const SatSigSelection& activeSelection(int area) const;
    // The back buffer, null until the view has made it.
    platform::Canvas* canvas() const { return host ? host->backBuffer() : nullptr; }
    // Rows of the zoom range (all rows of the index when the zoom is off).
    i32 rangeFirstRow() const;
    i32 rangeLastRow() const;
};

// Builds the areas, selections, tree root, row lists and empty drawing objects.
void constructPlotEngine(PlotEngine& engine, platform::ViewHost* host, model::Workspace* workspace);
// Creates the fixed pens, the channel brushes and pens, then the fonts.
void createPlotGdiObjects(PlotEngine& engine, bool bigFonts);
// Replaces the five fonts with the normal or the big set.
void createPlotFonts(PlotEngine& engine, bool bigFonts);
// Area k back to its initial state: no registry, frame 0, data type Altitude,
// no statistics mode and no records, maths and own selection cleared.
void initPlotPanel(PlotPanel& panel);
// What a drawer of area k reads: none for an area outside 0..3 or an engine
// without a workspace. The canvas is the back buffer as it is now.
std::optional<AreaContext> areaContext(const PlotEngine& engine, int area);
// What a drawer of area k (0..3) writes: the area's frame, statistics and
// registry, the engine's event rows and walk lists.
AreaOutput areaOutput(PlotEngine& engine, int area);
// Runs `drawer` on area k's context and output; nothing without a context.
void runAreaDrawer(PlotEngine& engine, int area, const PanelDrawer& drawer);
// The band of area k: {top, height}; {0, 0} for an area count outside 1..4.
struct PanelBand {
    i32 top = 0;
    i32 height = 0;
};
PanelBand panelBand(const PlotEngine& engine, int area);
// Clears area k's band, shows "Please wait.....", rebuilds the registry and
// runs the drawer of the data type's plot kind.
void drawPanel(PlotEngine& engine, int area);
// Empties the row lists, draws every area and repaints.
void redrawAllPanels(PlotEngine& engine);
// The statistics box of every area over the copied back buffer (the
// painting step paintStatisticsBox per area).
void drawStatisticsBox(const PlotEngine& engine, platform::Canvas& window);
// Cursor line and point marker on the window overlay (null does nothing).
void drawCursorLine(const PlotEngine& engine, platform::Canvas* overlay, int x);
void drawPointMarker(const PlotEngine& engine, platform::Canvas* overlay, int x, int y);
// The engine's part of the project reset.
void resetPlotEngine(PlotEngine& engine);

// Dispatch order of the plot kinds.
inline constexpr std::array<u8, 11> kPlotKindOrder = {
    model::PlotKind::kTimeSeries,        model::PlotKind::kPositionType,       model::PlotKind::kSignalSeries,
    model::PlotKind::kHorizontalScatter, model::PlotKind::kUtmScatter,         model::PlotKind::kSingleDifference,
    model::PlotKind::kDoubleDifference,  model::PlotKind::kVsElevationAzimuth, model::PlotKind::kMultipathVsElevation,
    model::PlotKind::kSkyPlot,           model::PlotKind::kSkyMultipath,
};

}  // namespace plot
