#pragma once
// The plot state of the main view: the channels shown, the data types
// present, the satellite/signal selection, the filters, the zoom range, up
// to four stacked plot areas, and the pens, brushes and fonts the drawers
// use. Every plot area is drawn into the view's back buffer by the drawer
// that its data type's plot kind selects. User-interface thread only.

#include <array>
#include <functional>
#include <memory>
#include <vector>

#include "model/data_type_catalog.h"
#include "model/data_type_ids.h"
#include "model/data_type_tree.h"
#include "model/gnss_ids.h"
#include "model/workspace.h"
#include "platform/canvas.h"
#include "platform/view_host.h"
#include "plot/interaction_state.h"
#include "plot/pane_messages.h"
#include "plot/panel_stats.h"
#include "plot/plot_filters.h"
#include "plot/plot_gdi.h"
#include "plot/plot_records.h"
#include "plot/point_registry.h"
#include "plot/sample_blocks.h"

namespace plot {

inline constexpr i32 kDefaultDataType = model::DataType::kAltitude;


struct PlotPanel {
    i32 left = 0;
    i32 top = 0;
    i32 plotWidth = 0;
    i32 plotHeight = 0;
    i32 dataType = kDefaultDataType;
    SatSigSelection selection{};
    PanelMathOptions maths{};
    PanelStats stats;         // statistics mode and the per-channel records
    PointRegistry registry;   // one entry per epoch row of the zoom range
};

// A drawer draws area k of the engine.
struct PlotEngine;
using PanelDrawer = std::function<void(PlotEngine& engine, int area)>;

// The request a drawer hands to layoutPanelFrame.
struct PanelFrame {
    i32 left = 0;
    i32 top = 0;
    f64 width = 0;
    f64 height = 0;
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
    bool collectGap = true;  // the next time-series drawer collects the gap rows
    bool backBufferReady = false;
    InteractionState interaction;  // the mouse's and the keys'; kept here for the view
    PlotGdiObjects gdi;
    // Drawer of each plot kind (index = kind); an empty one leaves the band white.
    std::array<PanelDrawer, model::PlotKind::kCount> drawers{};
    // The sample lists of the drawers' row walks, reused from draw to draw.
    std::array<SampleBlockList, kMaxSeriesWalks> walkSamples;

    PlotEngine() = default;
    PlotEngine(const PlotEngine&) = delete;
    PlotEngine& operator=(const PlotEngine&) = delete;

    // Rows of gap epochs and of epochs excluded by the user, collected by
    // the time-series drawers for the ticks under the epoch axis; each row
    // is held once however often the areas are drawn.
    const std::vector<u32>& gapRows() const { return gapRows_; }
    const std::vector<u32>& excludedRows() const { return excludedRows_; }
    void addGapRow(u32 row) { addRow(gapRows_, gapSeen_, row); }
    void addExcludedRow(u32 row) { addRow(excludedRows_, excludedSeen_, row); }
    void clearEventRows();

    bool dataTypePresent(int id) const {
        return id >= 0 && id < model::kDataTypeCount && presence[static_cast<std::size_t>(id)] != 0;
    }
    bool setDataTypePresent(int id, bool on = true) {
        if (id < 0 || id >= model::kDataTypeCount) return false;
        presence[static_cast<std::size_t>(id)] = on ? 1 : 0;
        return true;
    }
    // The selection an area draws: the global one unless the scope is per area.
    const SatSigSelection& activeSelection(int area) const;
    // The back buffer, null until the view has made it.
    platform::Canvas* canvas() const { return host ? host->backBuffer() : nullptr; }
    // Rows of the zoom range (all rows of the index when the zoom is off).
    i32 rangeFirstRow() const;
    i32 rangeLastRow() const;

private:
    static void addRow(std::vector<u32>& rows, std::vector<bool>& seen, u32 row);
    std::vector<u32> gapRows_;
    std::vector<u32> excludedRows_;
    std::vector<bool> gapSeen_;
    std::vector<bool> excludedSeen_;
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
// The plot kind of the id's properties row is `kind`.
bool dataTypeIsKind(const PlotEngine& engine, int id, int kind);
// Writes the frame of area k (margins from the drawer) into the area.
void layoutPanelFrame(PlotEngine& engine, int area, PanelFrame* frame);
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
