#include "plot/prepare_after_load.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include "model/geodesy.h"
#include "model/units.h"
#include "orbits/orbit_reckoning.h"
#include "platform/task_pool.h"
#include "plot/longitude_mean.h"
#include "plot/plot_engine.h"

namespace plot {

namespace {

using model::ChannelRecord;
using model::EpochRecord;
using model::GeoVector;

// Rows [first, last) of the index; both kAllRows for every row. A range
// reaching past the index is cut at its end.
struct RowRange {
    std::size_t first = 0;
    std::size_t last = 0;
};

RowRange clampRows(i32 firstRow, i32 lastRow, std::size_t rowCount) {
    if (firstRow == kAllRows && lastRow == kAllRows) return {0, rowCount};
    const std::size_t first = firstRow > 0 ? static_cast<std::size_t>(firstRow) : 0;
    const std::size_t last = lastRow > 0 ? std::min(static_cast<std::size_t>(lastRow), rowCount) : 0;
    if (first >= last) return {};
    return {first, last};
}

bool channelAdmitted(const ChannelFlagSet* flags, std::size_t channel) {
    return !flags || (*flags)[channel] == ChannelShow::kShown;
}

// The channel's epoch of a row entry; null for "no epoch" (-1, -2 and every
// other negative entry) and numbers past the channel's epochs.
EpochRecord* epochOf(ChannelRecord& channel, i32 number) {
    if (number < 0 || static_cast<std::size_t>(number) >= channel.epochs.size()) return nullptr;
    return &channel.epochs[static_cast<std::size_t>(number)];
}

bool hasPositionType(u8 type) {
    return type != model::PositionType::kNoFix && type != model::PositionType::kNone &&
           type != model::PositionType::kGap && type != model::PositionType::kExcluded;
}

bool takenForOffsets(const EpochRecord& epoch, const PlotFilterSettings* filter) {
    return hasPositionType(epoch.positionType) && !(filter && epochRejected(&epoch, *filter));
}

// Below this many epochs a walk over the channels stays on the calling thread.
constexpr std::size_t kParallelEpochs = 50000;

// work(c) for every channel below `count` that `take` admits: side by side on
// the pool when the rows are many. A channel's epochs are walked in row
// order either way, so the sums are the same to the last bit.
template <class Take, class Work>
void forEachChannel(platform::TaskPool* pool, std::size_t count, std::size_t rows, const Take& take, const Work& work) {
    std::vector<std::size_t> taken;
    for (std::size_t c = 0; c < count; ++c)
        if (take(c)) taken.push_back(c);
    if (taken.size() < 2 || rows * taken.size() < kParallelEpochs) {
        for (std::size_t c : taken) work(c);
        return;
    }
    platform::TaskPool& workers = pool ? *pool : platform::sharedTaskPool();
    workers.parallelFor(taken.size(), [&](std::size_t k) { work(taken[k]); });
}

struct MeanSums {
    f64 latitude = 0;
    LongitudeMean longitude;
    f64 height = 0;
};

std::size_t projectChannelCount(const model::Workspace& ws) {
    return std::min<std::size_t>(ws.job.inputCount, kChannelCount);
}

// Receiver streams that carry messages for the "Messages" page.
bool carriesMessages(model::SourceTypeCode type) {
    using namespace model::SourceType;
    switch (type) {
        case kTps:
        case kTpsAnt2:
        case kTpsAnt3:
        case kTpsAsic2QzssL6:
        case kNmea:
        case kRtcm2:
        case kRtcm3:
        case kCmr:
        case kBinex:
        case kUblox:
        case kSbf: return true;
        default: return false;
    }
}

// The first present satellite of the channels in order (systems 0..7,
// numbers 0..254) with the lowest signal slot of its channel and system.
void pickDefaultSelection(PlotEngine& engine, const model::Workspace& ws) {
    engine.globalSelection = {};
    const std::size_t channels = projectChannelCount(ws);
    for (std::size_t c = 0; c < channels; ++c) {
        const ChannelRecord& channel = ws.channels[c];
        for (int system = 0; system < kSystemRows; ++system) {
            for (int sat = 0; sat < kSatNumberRows; ++sat) {
                if (!channel.satPresent(system, sat)) continue;
                engine.globalSelection.setSat(system, sat);
                for (int slot = 0; slot < kSlotRows; ++slot) {
                    if (!channel.signalPresent(system, slot)) continue;
                    engine.globalSelection.setSignal(system, slot);
                    break;
                }
                return;
            }
        }
    }
}

}  // namespace

int computeMeanPosition(model::EpochIndex* index, i32 firstRow, i32 lastRow, const ChannelFlagSet* channelFlags,
                        const PlotFilterSettings* filter, platform::TaskPool* pool) {
    if (!index) return 0;
    const std::span<ChannelRecord> channels = index->channels();
    const std::size_t channelCount = std::min<std::size_t>(channels.size(), kChannelCount);
    std::array<MeanSums, kChannelCount> sums{};
    const auto& rows = index->rows();
    const RowRange range = clampRows(firstRow, lastRow, rows.size());
    const auto admitted = [&](std::size_t c) { return channelAdmitted(channelFlags, c); };
    forEachChannel(pool, channelCount, range.last - range.first, admitted, [&](std::size_t c) {
        MeanSums& s = sums[c];
        for (std::size_t r = range.first; r < range.last; ++r) {
            const EpochRecord* epoch = epochOf(channels[c], rows[r].epoch[c]);
            if (!epoch || !hasPositionType(epoch->positionType)) continue;
            if (!(epoch->flags & model::EpochFlags::kPosition)) continue;
            if (filter && epochRejected(epoch, *filter)) continue;
            s.latitude += epoch->latitude;
            s.longitude.add(epoch->longitude);
            s.height += static_cast<f64>(epoch->height);
        }
    });
    for (std::size_t c = 0; c < channelCount; ++c) {
        const MeanSums& s = sums[c];
        if (s.longitude.count() == 0) continue;
        const f64 n = static_cast<f64>(s.longitude.count());
        ChannelRecord& channel = channels[c];
        channel.meanPosition = {s.latitude / n, s.longitude.mean(), s.height / n};
        channel.meanPositionValid = 1;
    }
    return 1;
}

int computeEnuOffsets(model::EpochIndex* index, i32 firstRow, i32 lastRow, const ChannelFlagSet* channelFlags,
                      const PlotFilterSettings* filter, platform::TaskPool* pool) {
    if (!index) return 0;
    const std::span<ChannelRecord> channels = index->channels();
    const std::size_t channelCount = std::min<std::size_t>(channels.size(), kChannelCount);
    std::array<bool, kChannelCount> active{};
    std::array<GeoVector, kChannelCount> referenceEcef{};
    std::array<f32, kChannelCount> referenceHeight{};
    bool any = false;
    for (std::size_t c = 0; c < channelCount; ++c) {
        const ChannelRecord& channel = channels[c];
        if (!channelAdmitted(channelFlags, c) || channel.referenceValid != 1 || channel.offsetsStale != 1) continue;
        const auto& ref = channel.referencePosition;
        model::geodeticToEcef(GeoVector(ref[0], ref[1], ref[2]), referenceEcef[c]);
        referenceHeight[c] = static_cast<f32>(ref[2]);
        active[c] = true;
        any = true;
    }
    if (!any) return 1;

    const auto& rows = index->rows();
    const RowRange range = clampRows(firstRow, lastRow, rows.size());
    forEachChannel(
        pool, channelCount, range.last - range.first, [&](std::size_t c) { return active[c]; },
        [&](std::size_t c) {
            model::LocalFrame frame;
            for (std::size_t r = range.first; r < range.last; ++r) {
                EpochRecord* epoch = epochOf(channels[c], rows[r].epoch[c]);
                if (!epoch || !takenForOffsets(*epoch, filter)) continue;
                const GeoVector geodetic(epoch->latitude, epoch->longitude, static_cast<f64>(epoch->height));
                GeoVector ecef;
                model::geodeticToEcef(geodetic, ecef);
                GeoVector difference;
                ecef.subtract(difference, referenceEcef[c]);
                model::localFrameRows(geodetic, frame);
                GeoVector local;  // north, east, up
                difference.toLocal(frame, local);
                epoch->offsetEast = local.y;
                epoch->offsetNorth = local.x;
                epoch->offsetHorizontal = std::sqrt(local.y * local.y + local.x * local.x);
                epoch->offsetUp = epoch->height - referenceHeight[c];
            }
        });
    for (std::size_t c = 0; c < channelCount; ++c)
        if (active[c]) channels[c].offsetsStale = 0;
    return 1;
}

namespace {

// The engine's zoom range (every row while the zoom is off).
struct EngineRows {
    i32 first = kAllRows;
    i32 last = kAllRows;
};

EngineRows engineRows(const PlotEngine& engine) {
    if (!engine.zoom.active) return {};
    return {engine.zoom.firstRow, engine.zoom.lastRow};
}

}  // namespace

void updateMeanPositions(PlotEngine& engine) {
    if (!engine.workspace) return;
    const EngineRows rows = engineRows(engine);
    computeMeanPosition(&engine.workspace->epochIndex, rows.first, rows.last, &engine.channelFlags, &engine.filters,
                        &engine.taskPool());
}

void updateEnuOffsets(PlotEngine& engine) {
    if (!engine.workspace) return;
    const EngineRows rows = engineRows(engine);
    computeEnuOffsets(&engine.workspace->epochIndex, rows.first, rows.last, &engine.channelFlags, &engine.filters,
                      &engine.taskPool());
}

void applyReferenceCoords(PlotEngine& engine) {
    if (!engine.workspace) return;
    model::Workspace& ws = *engine.workspace;
    bool meansCurrent = false;  // the means cover every shown channel: one update serves them all
    const std::size_t channels = projectChannelCount(ws);
    for (std::size_t c = 0; c < channels; ++c) {
        if (engine.channelFlags[c] != ChannelShow::kShown) continue;
        ChannelRecord& channel = ws.channels[c];
        switch (channel.referenceSource) {
            case model::ReferenceSource::kMeanPosition:
                if (!meansCurrent) {
                    updateMeanPositions(engine);
                    meansCurrent = true;
                }
                if (!channel.meanPositionValid) break;
                channel.referenceValid = 1;
                channel.offsetsStale = 1;
                channel.referencePosition = channel.meanPosition;
                break;
            case model::ReferenceSource::kUserPoint:
                channel.referenceValid = 1;
                channel.offsetsStale = 1;
                channel.referencePosition = ws.job.referencePosition;
                break;
            default: break;
        }
    }
}

namespace {

// The data types the channels hold; the zoom over every row.
void markLoadedData(PlotEngine& engine, const model::Workspace& ws, std::size_t channels) {
    for (std::size_t c = 0; c < channels; ++c)
        for (i32 id = 0; id < model::kDataTypeCount; ++id)
            if (ws.channels[c].dataTypePresent(id)) engine.setDataTypePresent(id);
    engine.ready = true;
    engine.zoom.active = 1;
    engine.zoom.firstRow = 0;
    engine.zoom.lastRow = static_cast<i32>(ws.epochIndex.rows().size());
}

// The default selection in every area and the SAT Tree; the pages the
// receivers' kinds offer.
void pickSelectionAndPages(PlotEngine& engine, const model::Workspace& ws, std::size_t channels) {
    pickDefaultSelection(engine, ws);
    for (PlotPanel& area : engine.areas) area.selection = engine.globalSelection;
    if (engine.panes) engine.panes->rebuildSatTree(engine.globalSelection);
    for (std::size_t c = 0; c < channels; ++c) {
        const model::SourceTypeCode type = ws.channels[c].sourceType;
        if (carriesMessages(type)) engine.setDataTypePresent(PreparedPresence::kMessages);
        if (type == model::SourceType::kRinex) engine.setDataTypePresent(PreparedPresence::kRinexPositions);
    }
    if (channels >= 2) engine.setDataTypePresent(PreparedPresence::kDualReceiver);
}

// Every channel's mean position becomes its reference.
void takeMeansAsReferences(PlotEngine& engine, model::Workspace& ws, std::size_t channels) {
    updateMeanPositions(engine);
    for (std::size_t c = 0; c < channels; ++c) {
        ChannelRecord& channel = ws.channels[c];
        channel.referenceSource = model::ReferenceSource::kMeanPosition;
        if (!channel.meanPositionValid) continue;
        channel.referenceValid = 1;
        channel.offsetsStale = 1;
        channel.referencePosition = channel.meanPosition;
    }
}

// The orbits of the navigation files, reckoned unless the load did.
void markOrbits(PlotEngine& engine, model::Workspace& ws) {
    const model::LoadedNavigation& nav = ws.navigation;
    orbits::SvEphManager* ephemerides = nav.ephemerides.get<orbits::SvEphManager>();
    if (nav.fileCount > 0 && (nav.orbitsReckoned || orbits::reckonOrbitsWithStore(&ws.epochIndex, ephemerides, nullptr,
                                                                                  0, &engine.taskPool())))
        engine.setDataTypePresent(PreparedPresence::kOrbitsReckoned);
}

}  // namespace

int prepareAfterLoad(PlotEngine& engine, const PrepareStepDone& stepDone) {
    if (!engine.workspace) return 0;
    model::Workspace& ws = *engine.workspace;
    const std::size_t channels = projectChannelCount(ws);
    const auto done = [&stepDone](PrepareStep step) {
        if (stepDone) stepDone(step);
    };
    markLoadedData(engine, ws, channels);
    if (!engine.host) return 0;
    pickSelectionAndPages(engine, ws, channels);
    done(PrepareStep::kPresenceAndSelection);
    takeMeansAsReferences(engine, ws, channels);
    done(PrepareStep::kMeanPosition);
    updateEnuOffsets(engine);
    done(PrepareStep::kOffsets);
    markOrbits(engine, ws);
    done(PrepareStep::kOrbits);

    const model::DataTypeTreeRequest request{&engine.treeRoot, engine.presence};
    if (!model::buildDataTypeTree(&request)) return 0;
    const DataTreeFill fill{&engine.treeRoot, &engine.presence};
    if (engine.panes) engine.panes->fillDataTree(fill);
    done(PrepareStep::kTree);

    redrawAllPanels(engine);
    done(PrepareStep::kRedraw);
    return 1;
}

}  // namespace plot
