#pragma once
// What a drawer of a plot area is given and what it leaves. It reads a
// context that it cannot change: the workspace, the area's settings, the
// selection and filters it draws with, the rows of the zoom range, the
// view's size, the pens, brushes and fonts, and the canvas. It writes an
// output: the frame it lays out, the area's statistics and point registry,
// the gap and excluded rows of the redraw, and the working lists it keeps
// from draw to draw. The engine builds both for every area it draws.

#include <algorithm>
#include <cstddef>
#include <functional>

#include "model/data_type_ids.h"
#include "model/epoch.h"
#include "model/workspace.h"
#include "platform/canvas.h"
#include "platform/task_pool.h"
#include "plot/event_rows.h"
#include "plot/panel_stats.h"
#include "plot/plot_filters.h"
#include "plot/plot_gdi.h"
#include "plot/plot_records.h"
#include "plot/point_registry.h"
#include "plot/sample_blocks.h"

namespace plot {

inline constexpr i32 kDefaultDataType = model::DataType::kAltitude;

// What the user set for one area.
struct AreaSettings {
    i32 dataType = kDefaultDataType;
    SatSigSelection selection{};  // the area's own: drawn while the scope is per area
    PanelMathOptions maths{};
};

// Where a drawer laid the area's frame out, pixels of the view.
struct AreaFrame {
    i32 left = 0;
    i32 top = 0;
    i32 plotWidth = 0;
    i32 plotHeight = 0;
};

// The view that the areas share: its plot size in pixels and how many
// areas it stacks.
struct ViewLayout {
    i32 width = 0;
    i32 height = 0;
    int areaCount = 1;
};

struct AreaContext {
    const model::Workspace& ws;
    int area;  // 0..3, from the top
    const AreaSettings& settings;
    const SatSigSelection& selection;  // what the area draws: the global selection or its own
    const PlotFilterSettings& filters;
    const ChannelFlagSet& channelFlags;
    // The zoom range, rows firstRow .. lastRow-1 of the epoch index (every
    // row while the zoom is off), as set: not cut to the index.
    i32 firstRow;
    i32 lastRow;
    ViewLayout view;
    const PlotGdiObjects& gdi;
    platform::Canvas* canvas;  // the back buffer; null before the view has made one
    platform::TaskPool& pool;  // runs the drawer's parallel steps

    // The project's inputs, at most six.
    int inputs() const { return std::min<int>(ws.job.inputCount, kChannelCount); }
    bool shown(int channel) const { return channelFlags[static_cast<std::size_t>(channel)] != ChannelShow::kHidden; }
    bool lastArea() const { return area + 1 == view.areaCount; }

    // The filters, with the workspace's settings for the elevation source.
    bool rejectsEpoch(const model::EpochRecord* epoch) const { return epochRejected(epoch, filters); }
    bool rejectsSat(const model::SatEntry* sat) const { return satRejected(sat, filters, ws.settings); }
    bool rejectsPseudorange(const model::SignalEntry* signal) const { return pseudorangeRejected(signal, filters); }
};

struct AreaOutput {
    AreaFrame& frame;
    PanelStats& stats;
    PointRegistry& registry;
    EventRows& events;             // shared by the areas of one redraw
    WalkSampleLists& walkSamples;  // the row walks' lists, kept from draw to draw
};

// A drawer of one plot kind.
using PanelDrawer = std::function<void(const AreaContext&, AreaOutput&)>;

// The request a drawer hands to layoutPanelFrame: the frame's left and top
// margins and width; the height is the layout's answer.
struct PanelFrame {
    i32 left = 0;
    i32 top = 0;
    f64 width = 0;
    f64 height = 0;
};

// The frame of the area: the view's height shared by its areas, less 80
// pixels each for the title and the epoch axis; the frame's top moves down
// to the area's band. Written into the request and into the output's frame
// (a null request does nothing).
void layoutPanelFrame(const AreaContext& ctx, AreaOutput& out, PanelFrame* frame);

}  // namespace plot
