#pragma once
// What the orbit reckoning's scheduling (orbit_jobs.cpp: surveys, splits,
// jobs, the pool) and its per-epoch mathematics (orbit_reckoning.cpp) share:
// the satellite keys, the pass and its jobs, and the walk of one channel.
// Internal to the orbits library.

#include <array>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "model/channel.h"
#include "model/epoch.h"
#include "model/epoch_index.h"
#include "model/geodesy.h"
#include "orbits/eph_manager.h"
#include "orbits/orbit_reckoning.h"
#include "platform/task_pool.h"

namespace orbits::walk {

using namespace model;

// A receiver position worth reckoning from: finite and at least 1000 km from
// the Earth's centre (a zero or garbage header position is not).
inline bool isUsablePosition(const GeoVector& p) {
    if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) return false;
    return p.x * p.x + p.y * p.y + p.z * p.z > 1.0e12;
}

struct KeptPosition {
    bool valid = false;
    GeoVector ecef;
    void keep(const GeoVector& p) {
        valid = true;
        ecef = p;
    }
};

// The first and the last time, in walk order, at which a satellite's
// position query reached its cached state (the step that makes the answer
// depend on the query before it).
struct QuerySpan {
    bool seen = false;
    util::DateTime first;
    util::DateTime last;
};

// Satellite systems as bits of a mask (bit SatSystemId).
using SystemMask = u32;

// A satellite as an index into per-satellite tables: system * 256 + number.
constexpr std::size_t kSatKeys = static_cast<std::size_t>(kSystemRows) * 256;
inline std::size_t satKey(const SatEntry& sat) { return static_cast<std::size_t>(sat.system) * 256 + sat.prn; }

// An epoch that takes part: no gap, not excluded, with satellites.
inline bool isReckonable(const EpochRecord& epoch) {
    if (epoch.positionType == PositionType::kGap || epoch.positionType == PositionType::kExcluded) return false;
    return epoch.satCount != 0 && epoch.sats;
}

// A satellite of a system the manager knows.
inline bool isReckonableSat(const SatEntry& sat) {
    return sat.prn != 0 && sat.system < kSystemRows && ephSystemOf(sat.system).has_value();
}

// The epoch's own receiver position when it is worth reckoning from.
inline std::optional<GeoVector> ownPosition(const EpochRecord& epoch) {
    const GeoVector own(epoch.ecef[0], epoch.ecef[1], epoch.ecef[2]);
    if (epoch.positionType == PositionType::kNoFix || epoch.positionType == PositionType::kNone) return std::nullopt;
    if (!isUsablePosition(own)) return std::nullopt;
    return own;
}

// The epoch of a row in channel c, or null.
inline EpochRecord* rowEpoch(ChannelRecord& channel, const EpochIndexRow& row, std::size_t c) {
    const i32 e = row.epoch[c];
    if (e < 0 || static_cast<std::size_t>(e) >= channel.epochs.size()) return nullptr;
    return &channel.epochs[static_cast<std::size_t>(e)];
}

// Asks the memory ahead of a job's walk for what it will read: the epoch
// records a few rows on, then the satellites of nearer ones, then the
// signals of the job's own satellites of the next. The records and blocks
// lie scattered over the heap, and every job walks every epoch, so without
// it each epoch's first read waits for memory. Reads only; no result
// depends on it.
struct WalkAhead {
    static constexpr std::size_t kRecordRows = 8;
    static constexpr std::size_t kSatelliteRows = 4;
    static constexpr std::size_t kSignalRows = 2;
    static constexpr std::size_t kLine = 64;

    static void lines(const void* p, std::size_t bytes) {
        const char* b = static_cast<const char*>(p);
        for (std::size_t off = 0; off < bytes; off += kLine) __builtin_prefetch(b + off);
    }

    static void records(const EpochRecord* epoch) {
        if (epoch) lines(epoch, sizeof(EpochRecord));
    }

    static void satellites(const EpochRecord* epoch) {
        if (epoch && epoch->sats) lines(epoch->sats.get(), std::size_t{epoch->satCount} * sizeof(SatEntry));
    }

    template <class Owns>
    static void signalsOf(const EpochRecord* epoch, const Owns& owns) {
        if (!epoch || !epoch->sats) return;
        for (const SatEntry& sat : epoch->satellites())
            if (sat.signals && owns(sat)) lines(sat.signals, std::size_t{sat.signalCount} * sizeof(SignalEntry));
    }

    // Before row r of channel c is walked.
    template <class Owns>
    static void before(ChannelRecord& channel, std::span<const EpochIndexRow> rows, std::size_t r, std::size_t c,
                       const Owns& owns) {
        const auto at = [&](std::size_t ahead) -> const EpochRecord* {
            if (r + ahead >= rows.size()) return nullptr;
            const i32 e = rows[r + ahead].epoch[c];
            if (e < 0 || static_cast<std::size_t>(e) >= channel.epochs.size()) return nullptr;
            return &channel.epochs[static_cast<std::size_t>(e)];
        };
        records(at(kRecordRows));
        satellites(at(kSatelliteRows));
        signalsOf(at(kSignalRows), owns);
    }
};

// What a channel holds for the split of the work, found before it.
struct ChannelSurvey {
    KeptPosition lastOwn;         // its last epoch position in index order
    SystemMask uncodedFirst = 0;  // systems whose selection a satellite without code sets
    std::vector<u32> weight;      // epochs of each satellite (by satKey)
};

// Which group of a job reckons each satellite. Every satellite's ephemeris
// object (its selection and position cache) is used by one job only, which
// walks its channels in order, so each satellite sees the queries of one
// pass in the same order. A system whose selection time a satellite without
// code sets in some epoch (through a query of that satellite's own orbit)
// goes whole to one group.
struct WorkSplit {
    std::size_t groups = 1;
    std::vector<u16> owner = std::vector<u16>(kSatKeys, 0);
    std::vector<u64> load = std::vector<u64>(1, 0);  // epochs per group
};

// What one job leaves of one channel for the pass's closing steps.
struct WorkerChannel {
    bool computed = false;
    // Per system: the last row that selected it (-1: none) and its selection time.
    std::array<i64, kSystemRows> selectionRow = [] {
        std::array<i64, kSystemRows> rows{};
        rows.fill(-1);
        return rows;
    }();
    std::array<util::DateTime, kSystemRows> selection{};
    // Per GLONASS slot: row * 256 + satellite of its last mapping (-1: none).
    std::vector<i64> glnMapped = std::vector<i64>(256, -1);
    // Per satellite (satKey), when a job on a copy of the manager must show
    // that it did not depend on the channels before: its cached-state span.
    std::vector<QuerySpan> spans;
};

// The satellites of one group of a split over a run of channels, walked in order.
struct Job {
    std::size_t firstChannel = 0;
    std::size_t endChannel = 0;
    const WorkSplit* split = nullptr;
    u16 group = 0;
    bool traced = false;  // keeps the spans of its satellites
    bool owns(const SatEntry& sat) const { return split->owner[satKey(sat)] == group; }
};

// What every job reads: the index, the managers, the splits.
struct Pass {
    EpochIndex& index;
    std::span<ChannelRecord> channels;
    std::vector<SvEphManager*> managers;  // per channel: its own (null: not reckoned)
    std::vector<SvEphManager*> asked;     // per channel: the one its jobs ask (its own or a copy)
    std::vector<std::unique_ptr<SvEphManager>> copies;
    std::vector<KeptPosition> before;  // per channel: the last position of the channels before it
    std::vector<ChannelSurvey> surveys;
    const std::atomic<bool>* stop = nullptr;
    platform::TaskPool* pool = nullptr;  // the jobs' threads (null: the program's pool)
    bool stopped() const { return stop && stop->load(std::memory_order_relaxed); }
};

// A channel's survey over some of the index's rows: its last own position,
// the systems a satellite without code selects, each satellite's epochs.
ChannelSurvey surveyChannel(ChannelRecord& channel, std::size_t c, std::span<const EpochIndexRow> rows);

// One job's satellites over channel c, in index order.
void reckonChannel(const Pass& pass, const Job& job, std::size_t c, WorkerChannel& out);

}  // namespace orbits::walk
