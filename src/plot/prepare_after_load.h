#pragma once
// What the view does once a project has loaded: gather the data types the
// channels hold, pick a default satellite and signal, set every channel's
// reference position to its mean position, compute the east, north and up
// offsets of its epochs against it, reckon orbits from the project's
// navigation files, build the data-type tree and draw every plot area.
// The reference-position routines also serve the view afterwards, whenever
// the zoom range, the epoch filter, the excluded epochs or the reference
// coordinates change. User-interface thread only.

#include <array>
#include <cstddef>
#include <functional>
#include <vector>

#include "model/data_type_ids.h"
#include "model/data_type_tree.h"
#include "model/epoch_index.h"
#include "platform/task_pool.h"
#include "plot/plot_filters.h"
#include "plot/plot_records.h"

namespace plot {

struct PlotEngine;

// Presence ids the preparation adds for the data-type tree.
namespace PreparedPresence {
inline constexpr i32 kMessages = model::DataType::kStatMessages;  // 819: a receiver stream ("Messages" page)
inline constexpr i32 kRinexPositions = 11;                        // a RINEX channel ("Positions & Accuracy" page)
inline constexpr i32 kDualReceiver = 222;                         // two or more channels ("Dual RCV")
inline constexpr i32 kOrbitsReckoned = model::DataType::kOrbitsReckoned;  // 185: orbits from the navigation files
}  // namespace PreparedPresence

// What fills the Data Tree: the data-type tree and the presence flags it was
// built from, and the places of the two node lists that travel with the
// tree. The Data Tree pane reads only the root; the tree build here makes no
// such lists, so both stay null.
struct DataTreeFill {
    const model::DataTypeNode* root = nullptr;
    const std::array<u8, model::kDataTypeCount>* presence = nullptr;
    const std::vector<const model::DataTypeNode*>* firstList = nullptr;
    const std::vector<const model::DataTypeNode*>* secondList = nullptr;
};

// First and last row both kAllRows: every row of the index.
inline constexpr i32 kAllRows = -1;

// Mean latitude, longitude and height of every channel of the index that the
// flags admit (flag 1; every channel without flags), over rows first .. last-1
// (clamped to the index), from the epochs with a position type (not 0, 19,
// 200, 201), the position bit set and not rejected by the filter (none: no
// epoch filter). Longitudes are averaged unwrapped against the first counted
// one, so that a receiver at the antimeridian keeps its place; the mean
// longitude lies in (-pi, pi]. A channel without a counted epoch keeps its
// previous mean. 0 without an index, else 1. Many rows are walked on `pool`
// (null: the program's pool), a channel to a task.
int computeMeanPosition(model::EpochIndex* index, i32 firstRow, i32 lastRow, const ChannelFlagSet* channelFlags,
                        const PlotFilterSettings* filter, platform::TaskPool* pool = nullptr);

// East, north, horizontal and up offsets of the epochs of the same range
// against the reference position, for every admitted channel whose reference
// is set and whose offsets are stale; then the offsets are current. Epochs
// with a position type not rejected by the filter get offsets (the position
// bit is not asked); the others, and epochs outside the range, keep theirs.
// East and north are the Earth-centred difference turned into the epoch's
// local frame; up is the difference of the heights in f32. 0 without an
// index, else 1. Run on `pool` like the mean position.
int computeEnuOffsets(model::EpochIndex* index, i32 firstRow, i32 lastRow, const ChannelFlagSet* channelFlags,
                      const PlotFilterSettings* filter, platform::TaskPool* pool = nullptr);

// The two above over the engine's zoom range (all rows while the zoom is
// off) with its channel flags and filters.
void updateMeanPositions(PlotEngine& engine);
void updateEnuOffsets(PlotEngine& engine);

// The reference of every shown channel of the project by its reference
// source: its mean over the zoom range (once it has one), or the position
// typed for the project; the offsets become stale.
void applyReferenceCoords(PlotEngine& engine);

// The steps of the preparation, reported after each has run.
enum class PrepareStep : u8 {
    kPresenceAndSelection,  // presence, ready and zoom, default selection, SAT Tree, added presence
    kMeanPosition,          // means and references
    kOffsets,
    kOrbits,
    kTree,  // data-type tree built and sent to the Data Tree
    kRedraw,
};
using PrepareStepDone = std::function<void(PrepareStep)>;

// Turns the freshly loaded channels into a plottable project and draws every
// area. 1 when done; 0 without a workspace, without a host (after the ready
// flag and the zoom are set) or when the tree cannot be built (nothing is
// drawn). `stepDone`, when given, is called after each step.
int prepareAfterLoad(PlotEngine& engine, const PrepareStepDone& stepDone = {});

}  // namespace plot
