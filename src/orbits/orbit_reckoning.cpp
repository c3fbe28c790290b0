#include "orbits/orbit_reckoning.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <exception>
#include <functional>
#include <optional>
#include <span>
#include <thread>
#include <vector>

#include "model/geodesy.h"
#include "model/sat_catalog.h"
#include "model/source_type.h"
#include "model/units.h"
#include "platform/load_steps.h"
#include "platform/vector_state.h"

namespace orbits {

using namespace model;

namespace {

// A receiver position worth reckoning from: finite and at least 1000 km from
// the Earth's centre (a zero or garbage header position is not).
bool isUsablePosition(const GeoVector& p) {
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

// Drops every orbit record of the channel, so that results of two runs (or
// two managers) never mix.
void clearChannelOrbits(ChannelRecord& channel) {
    for (EpochRecord& epoch : channel.epochs) {
        if (!epoch.orbitStore) continue;
        epoch.orbitStore.reset();
        for (SatEntry& sat : epoch.satellites()) {
            sat.orbit = nullptr;
            sat.flags = static_cast<u8>(sat.flags & ~SatFlags::kOrbit);
        }
    }
}

// Receiver local frame, recomputed only when the position moves.
struct ReceiverFrame {
    bool valid = false;
    GeoVector ecef;
    LocalFrame rows{};

    bool setPosition(const GeoVector& p) {
        if (valid && p == ecef) return true;
        GeoVector geodetic;
        if (!ecefToGeodetic(p, geodetic)) {
            valid = false;
            return false;
        }
        localFrameRows(geodetic, rows);
        ecef = p;
        valid = true;
        return true;
    }
};

// A satellite's ephemeris object, looked up once per query: as filed (it
// takes the selection) and when it may answer. A GLONASS slot answers once
// its frequency channel is mapped to it, which a pass does right before
// asking (and replays at its end): so exactly when it has records.
struct SatEph {
    SvEph* filed = nullptr;
    SvEph* usable = nullptr;
};

SatEph lookUpSat(const SvEphManager& manager, EphSystem system, int prn) {
    SatEph eph{manager.findSv(system, prn), nullptr};
    if (eph.filed && !(system == EphSystem::kGlonass && !eph.filed->hasEphemerides())) eph.usable = eph.filed;
    return eph;
}

// The first and the last time, in walk order, at which a satellite's
// position query reached its cached state (the step that makes the answer
// depend on the query before it).
struct QuerySpan {
    bool seen = false;
    util::DateTime first;
    util::DateTime last;
};

// The satellite's position at `time`; a query that got as far as the cached
// state goes into `span` (when given).
i32 positionQuery(SvEph& sv, const util::DateTime& time, SvPosData& pos, QuerySpan* span) {
    const i32 status = sv.satPosition(time, pos, -1);
    const bool reachedCache =
        status == EphStatus::kOk || status == EphStatus::kNotFinite || status == EphStatus::kOrbitFailed;
    if (span && reachedCache) {
        if (!span->seen) span->first = time;
        span->seen = true;
        span->last = time;
    }
    return status;
}

// Signal travel time from the geometric range between the receiver and the
// satellite at the reception time (one step is enough at the metre level).
std::optional<f64> geometricTravelTime(SvEph* sv, const util::DateTime& reception, const GeoVector& receiver,
                                       QuerySpan* span) {
    SvPosData pos;
    if (!sv || positionQuery(*sv, reception, pos, span) != 0) return std::nullopt;
    GeoVector d;
    pos.position.subtract(d, receiver);
    return std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z) / kSpeedOfLight;
}

// The orbit record of a satellite seen from the receiver.
void fillOrbitRecord(const SvClockData& clock, const SvPosData& pos, const ReceiverFrame& frame, SatOrbitRecord& rec) {
    GeoVector diff;
    pos.position.subtract(diff, frame.ecef);
    GeoVector elevAz;
    enuToElevAzim(diff, frame.rows, elevAz);
    rec = SatOrbitRecord{};
    rec.iode = clock.iod;
    rec.elevation = static_cast<f32>(elevAz.y * kDegPerRad);
    rec.azimuth = static_cast<f32>(elevAz.z * kDegPerRad);
    rec.clock = clock.bias + clock.relativistic;
    rec.clockDrift = clock.drift + clock.relativisticRate;
    rec.position[0] = pos.position.x;
    rec.position[1] = pos.position.y;
    rec.position[2] = pos.position.z;
}

// Selects the satellite's records at its system's selection time, which the
// system's first satellite in the epoch sets, and gives the time at which
// the satellite is asked for. A satellite without a code is asked for at
// `query` (its reception time) less the geometric travel time, and when it
// is the first it selects at that time, as one with a code would.
std::optional<util::DateTime> selectAndQuery(const SatEph& eph, const util::DateTime& query, bool fromCode,
                                             const GeoVector& receiver, std::optional<util::DateTime>& selection,
                                             QuerySpan* span) {
    const bool first = !selection;
    if (first) selection = query;
    SvEph* sv = eph.filed;
    if (sv) sv->selectEphemeris(*selection);
    if (fromCode) return query;
    const std::optional<f64> travel = geometricTravelTime(eph.usable, query, receiver, span);
    const std::optional<util::DateTime> sent = travel ? query.plusSeconds(-*travel) : std::nullopt;
    if (sent && first) {
        selection = *sent;
        if (sv) sv->selectEphemeris(*sent);
    }
    return sent;
}

// Clock, position, elevation and azimuth of one satellite asked for at
// `query` (its records selected) into `rec`. A code travel time holds the
// satellite clock bias, which then comes off the query time; a geometric
// one does not, and `query` is the transmission time itself. False when
// the satellite gets no orbit.
bool reckonSatellite(SvEph* sv, const util::DateTime& query, bool fromCode, const ReceiverFrame& frame, SatEntry& sat,
                     SatOrbitRecord& rec, QuerySpan* span) {
    SvClockData clock;
    if (!sv || sv->satClock(query, clock, -1) != 0) return false;
    const std::optional<util::DateTime> transmit = fromCode ? query.plusSeconds(-clock.bias) : query;
    if (!transmit) return false;
    SvPosData pos;
    if (positionQuery(*sv, *transmit, pos, span) != 0) return false;

    fillOrbitRecord(clock, pos, frame, rec);
    sat.orbit = &rec;
    sat.flags = static_cast<u8>(sat.flags | SatFlags::kOrbit);
    return true;
}

// Satellite systems as bits of a mask (bit SatSystemId).
using SystemMask = u32;

// A satellite as an index into per-satellite tables: system * 256 + number.
constexpr std::size_t kSatKeys = static_cast<std::size_t>(kSystemRows) * 256;
std::size_t satKey(const SatEntry& sat) { return static_cast<std::size_t>(sat.system) * 256 + sat.prn; }

// An epoch that takes part: no gap, not excluded, with satellites.
bool isReckonable(const EpochRecord& epoch) {
    if (epoch.positionType == PositionType::kGap || epoch.positionType == PositionType::kExcluded) return false;
    return epoch.satCount != 0 && epoch.sats;
}

// A satellite of a system the manager knows.
bool isReckonableSat(const SatEntry& sat) {
    return sat.prn != 0 && sat.system < kSystemRows && ephSystemOf(sat.system).has_value();
}

// The epoch's own receiver position when it is worth reckoning from.
std::optional<GeoVector> ownPosition(const EpochRecord& epoch) {
    const GeoVector own(epoch.ecef[0], epoch.ecef[1], epoch.ecef[2]);
    if (epoch.positionType == PositionType::kNoFix || epoch.positionType == PositionType::kNone) return std::nullopt;
    if (!isUsablePosition(own)) return std::nullopt;
    return own;
}

// The epoch of a row in channel c, or null.
EpochRecord* rowEpoch(ChannelRecord& channel, const EpochIndexRow& row, std::size_t c) {
    const i32 e = row.epoch[c];
    if (e < 0 || static_cast<std::size_t>(e) >= channel.epochs.size()) return nullptr;
    return &channel.epochs[static_cast<std::size_t>(e)];
}

// The epoch's GPS date and time; empty for an undated epoch.
std::optional<util::DateTime> epochDateTime(const EpochTime& time) {
    if (time.year == 0 || !util::isValidDate(time.year, time.month, time.day)) return std::nullopt;
    if (time.msOfDay < 0 || time.msOfDay >= kMsPerDay) return std::nullopt;
    const util::Date date(time.year, time.month, time.day);
    const DayTimeParts tod = splitMsOfDay(time.msOfDay);
    return util::DateTime::fromDateAndTime(date, util::TimeOfDay(tod.hour, tod.minute, tod.second));
}

// Seconds from the epoch's GPS time to the system's query scale: the Moscow
// day for GLONASS (+3 h less GPS-UTC), BeiDou time (-14 s). Empty for no system.
std::optional<f64> systemShift(const util::DateTime& epoch, SatSystemId system) {
    switch (system) {
        case kSysGlonass: return 10800.0 - util::leapSecondsForGpsTime(epoch);
        case kSysBeidou: return -14.0;
        case kSysGps:
        case kSysSbas:
        case kSysQzss:
        case kSysGalileo:
        case kSysIrnss: return 0.0;
        default: return std::nullopt;
    }
}

std::optional<util::DateTime> queryTime(const util::DateTime& epoch, f64 shift, std::optional<f64> travel) {
    if (travel) shift -= *travel;
    if (shift == 0) return epoch;
    return epoch.plusSeconds(shift);
}

// The query times of one epoch's satellites (reckoningQueryTime), with the
// epoch's date and time and each system's shift found once.
class EpochQueryTimes {
public:
    explicit EpochQueryTimes(const EpochTime& time) : base_(epochDateTime(time)) {}
    bool dated() const { return base_.has_value(); }

    // `travel`: the satellite's code travel time (codeTravelTime).
    std::optional<util::DateTime> of(const SatEntry& sat, std::optional<f64> travel) {
        if (!base_) return std::nullopt;
        if (sat.system >= kSystemRows) return std::nullopt;
        if (!known_[sat.system]) {
            shifts_[sat.system] = systemShift(*base_, sat.system);
            known_[sat.system] = true;
        }
        if (!shifts_[sat.system]) return std::nullopt;
        return queryTime(*base_, *shifts_[sat.system], travel);
    }

    // Query time of the first satellite of `system` among the epoch's first
    // `before` satellites that has one: the one that sets the system's
    // selection time. `coded` tells whether that satellite has a code.
    std::optional<util::DateTime> first(const EpochRecord& epoch, SatSystemId system, std::size_t before,
                                        bool* coded = nullptr) {
        for (std::size_t j = 0; j < before; ++j) {
            const SatEntry& sat = epoch.sats[j];
            if (sat.system != system || !isReckonableSat(sat)) continue;
            const std::optional<f64> travel = codeTravelTime(sat);
            if (const std::optional<util::DateTime> query = of(sat, travel)) {
                if (coded) *coded = travel.has_value();
                return query;
            }
        }
        return std::nullopt;
    }

private:
    std::optional<util::DateTime> base_;
    std::array<std::optional<f64>, kSystemRows> shifts_{};
    std::array<bool, kSystemRows> known_{};
};

// What a channel holds for the split of the work, found before it.
struct ChannelSurvey {
    KeptPosition lastOwn;         // its last epoch position in index order
    SystemMask uncodedFirst = 0;  // systems whose selection a satellite without code sets
    std::vector<u32> weight;      // epochs of each satellite (by satKey)
};

ChannelSurvey surveyChannel(ChannelRecord& channel, std::size_t c, const EpochIndex& index) {
    ChannelSurvey survey;
    survey.weight.assign(kSatKeys, 0);
    for (const EpochIndexRow& row : index.rows()) {
        const EpochRecord* epoch = rowEpoch(channel, row, c);
        if (!epoch || !isReckonable(*epoch)) continue;
        if (const std::optional<GeoVector> own = ownPosition(*epoch)) survey.lastOwn.keep(*own);
        EpochQueryTimes times(epoch->time);
        SystemMask seen = 0;
        for (u8 i = 0; i < epoch->satCount; ++i) {
            const SatEntry& sat = epoch->sats[i];
            if (!isReckonableSat(sat)) continue;
            ++survey.weight[satKey(sat)];
            if (seen >> sat.system & 1u) continue;
            seen |= 1u << sat.system;
            bool coded = true;
            if (times.first(*epoch, sat.system, epoch->satCount, &coded) && !coded)
                survey.uncodedFirst |= 1u << sat.system;
        }
    }
    return survey;
}

// Runs job(0..count-1) on up to `threads` threads; the first failure is
// rethrown once every job has ended.
template <class Job>
void runJobs(std::size_t count, std::size_t threads, Job job) {
    std::vector<std::exception_ptr> failures(count);
    std::atomic<std::size_t> next{0};
    auto drain = [&] {
        for (std::size_t k = next++; k < count; k = next++) {
            try {
                job(k);
            } catch (...) {
                failures[k] = std::current_exception();
            }
        }
    };
    threads = std::min(threads, count);
    if (threads <= 1) {
        drain();
    } else {
        // The threads join as the vector goes, also when starting one of them fails.
        std::vector<std::jthread> pool;
        pool.reserve(threads);
        for (std::size_t t = 0; t < threads; ++t) pool.push_back(platform::startThread(drain));
    }
    for (const std::exception_ptr& failure : failures)
        if (failure) std::rethrow_exception(failure);
}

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

WorkSplit splitWork(std::span<const ChannelSurvey> surveys, std::size_t threads) {
    if (threads <= 1) return WorkSplit{};  // one group: every satellite in it
    SystemMask grouped = 0;
    std::vector<u64> weight(kSatKeys, 0);
    for (const ChannelSurvey& s : surveys) {
        if (s.weight.empty()) continue;
        grouped |= s.uncodedFirst;
        for (std::size_t k = 0; k < kSatKeys; ++k) weight[k] += s.weight[k];
    }
    // Units: one satellite, or a whole grouped system (keyed by its number 0).
    auto unitOf = [grouped](std::size_t k) { return grouped >> (k / 256) & 1u ? k / 256 * 256 : k; };
    std::vector<u64> unitWeight(kSatKeys, 0);
    for (std::size_t k = 0; k < kSatKeys; ++k) unitWeight[unitOf(k)] += weight[k];
    std::vector<std::pair<u64, std::size_t>> units;
    for (std::size_t k = 0; k < kSatKeys; ++k)
        if (unitWeight[k] > 0) units.emplace_back(unitWeight[k], k);
    std::ranges::sort(units, std::greater<>());
    WorkSplit split;
    split.groups = std::max<std::size_t>(1, std::min(threads, units.size()));
    split.load.assign(split.groups, 0);
    std::vector<u16> groupOfUnit(kSatKeys, 0);
    for (const auto& [w, k] : units) {
        const std::size_t t = static_cast<std::size_t>(std::ranges::min_element(split.load) - split.load.begin());
        split.load[t] += w;
        groupOfUnit[k] = static_cast<u16>(t);
    }
    for (std::size_t n = 0; n < kSatKeys; ++n) split.owner[n] = groupOfUnit[unitOf(n)];
    return split;
}

// Drops the old orbits of a channel and gives every epoch an empty store,
// so that workers only write records, never allocate.
void prepareChannelOrbits(ChannelRecord& channel) {
    clearChannelOrbits(channel);
    for (EpochRecord& epoch : channel.epochs) {
        if (epoch.satCount == 0 || !epoch.sats) continue;
        epoch.attachOrbits();
        for (SatEntry& sat : epoch.satellites()) sat.orbit = nullptr;
    }
}

// An epoch none of whose satellites got an orbit keeps no store.
void trimChannelOrbits(ChannelRecord& channel) {
    for (EpochRecord& epoch : channel.epochs) {
        if (!epoch.orbitStore) continue;
        bool any = false;
        for (const SatEntry& sat : epoch.satellites()) any = any || sat.orbit != nullptr;
        if (!any) epoch.orbitStore.reset();
    }
}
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
    bool stopped() const { return stop && stop->load(std::memory_order_relaxed); }
};

// Receiver position: the epoch's own, else the channel's last, else its
// header position, else the last one met in the channels before.
struct ReceiverWalk {
    KeptPosition channelLast;
    GeoVector header;
    bool headerValid = false;
    KeptPosition before;

    std::optional<GeoVector> at(const EpochRecord& epoch) {
        if (const std::optional<GeoVector> own = ownPosition(epoch)) {
            channelLast.keep(*own);
            return own;
        }
        if (channelLast.valid) return channelLast.ecef;
        if (headerValid) return header;
        if (before.valid) return before.ecef;
        return std::nullopt;
    }
};

// The job's satellites of one epoch. A system's selection time is set by its
// first satellite, which may be another group's (then one with a code).
void reckonEpoch(const Job& job, SvEphManager& manager, EpochRecord& epoch, std::size_t row,
                 const ReceiverFrame& frame, WorkerChannel& out) {
    EpochQueryTimes times(epoch.time);
    if (!times.dated()) return;
    std::array<std::optional<util::DateTime>, kSystemRows> selection{};
    for (u8 i = 0; i < epoch.satCount; ++i) {
        SatEntry& sat = epoch.sats[i];
        if (!isReckonableSat(sat) || !job.owns(sat)) continue;
        const std::optional<f64> travel = codeTravelTime(sat);
        const std::optional<util::DateTime> query = times.of(sat, travel);
        if (!query) continue;
        std::optional<util::DateTime>& chosen = selection[sat.system];
        if (!chosen) chosen = times.first(epoch, sat.system, i);
        if (sat.system == kSysGlonass) out.glnMapped[sat.prn] = static_cast<i64>(row) * 256 + i;
        const bool fromCode = travel.has_value();
        QuerySpan* span = out.spans.empty() ? nullptr : &out.spans[satKey(sat)];
        const SatEph eph = lookUpSat(manager, *ephSystemOf(sat.system), sat.prn);
        const std::optional<util::DateTime> asked = selectAndQuery(eph, *query, fromCode, frame.ecef, chosen, span);
        out.selectionRow[sat.system] = static_cast<i64>(row);
        out.selection[sat.system] = *chosen;
        if (!asked) continue;
        if (reckonSatellite(eph.usable, *asked, fromCode, frame, sat, epoch.orbitStore[i], span)) out.computed = true;
    }
}

// One job's satellites over one channel, in index order.
void reckonChannel(const Pass& pass, const Job& job, std::size_t c, WorkerChannel& out) {
    ChannelRecord& channel = pass.channels[c];
    ReceiverWalk receiver;
    receiver.header = GeoVector(channel.approxPosition[0], channel.approxPosition[1], channel.approxPosition[2]);
    receiver.headerValid = isUsablePosition(receiver.header);
    receiver.before = pass.before[c];
    ReceiverFrame frame;
    if (job.traced) out.spans.assign(kSatKeys, QuerySpan{});
    const std::vector<EpochIndexRow>& rows = pass.index.rows();
    for (std::size_t r = 0; r < rows.size(); ++r) {
        if (pass.stopped()) break;
        EpochRecord* epoch = rowEpoch(channel, rows[r], c);
        if (!epoch || !isReckonable(*epoch)) continue;
        const std::optional<GeoVector> position = receiver.at(*epoch);
        if (!position || !frame.setPosition(*position)) continue;
        reckonEpoch(job, *pass.asked[c], *epoch, r, frame, out);
    }
}

// After the jobs: what a single pass leaves in the managers (each system
// selected at its last selection time of the channel, the GLONASS channel
// map as mapped in satellite order), replayed channel by channel.
void closeChannel(SvEphManager& manager, std::span<const WorkerChannel* const> workers) {
    for (std::size_t system = 0; system < kSystemRows; ++system) {
        const WorkerChannel* last = nullptr;
        for (const WorkerChannel* w : workers)
            if (w->selectionRow[system] >= 0 && (!last || w->selectionRow[system] > last->selectionRow[system]))
                last = w;
        const std::optional<EphSystem> eph = ephSystemOf(static_cast<SatSystemId>(system));
        if (last && eph) manager.selectAllInSystem(last->selection[system], *eph);
    }
    std::vector<std::pair<i64, int>> mapped;
    for (const WorkerChannel* w : workers)
        for (int slot = 0; slot < 256; ++slot)
            if (w->glnMapped[static_cast<std::size_t>(slot)] >= 0)
                mapped.emplace_back(w->glnMapped[static_cast<std::size_t>(slot)], slot);
    std::ranges::sort(mapped);
    for (const auto& [key, slot] : mapped) {
        const std::array<int, 1> one{slot};
        manager.mapGlnChannels(one);
    }
}

// Surveys the reckoned channels and gives each channel the last position of
// the channels before it.
void surveyPass(Pass& pass, std::size_t threads) {
    const std::size_t n = pass.channels.size();
    pass.surveys.assign(n, ChannelSurvey{});
    runJobs(n, threads, [&](std::size_t c) {
        if (pass.managers[c]) pass.surveys[c] = surveyChannel(pass.channels[c], c, pass.index);
    });
    pass.before.assign(n, KeptPosition{});
    KeptPosition last;
    for (std::size_t c = 0; c < n; ++c) {
        pass.before[c] = last;
        if (pass.surveys[c].lastOwn.valid) last = pass.surveys[c].lastOwn;
    }
}

// Seconds from b to a (the same time scale).
f64 secondsBetween(const util::DateTime& a, const util::DateTime& b) {
    return static_cast<f64>(a.date().julianDay() - b.date().julianDay()) * 86400.0 + a.time().secondsOfDay() -
           b.time().secondsOfDay();
}

// A satellite's seconds between two queries beyond which the later one
// cannot take the earlier one's cached state; the margin covers the query
// times' spread around the recorded ones (travel time, clock bias).
constexpr f64 kSpanMargin = 0.5;

// Whether each copy's channel reckoned its satellites as one pass would:
// for every satellite, its first cached-state query in a channel lies
// beyond the cache's reach from its last one in the channel before that
// shares the manager (in one pass that state would carry over; a copy
// starts without it).
bool copiesMatchOnePass(const Pass& pass, const std::vector<std::vector<const WorkerChannel*>>& ofChannel) {
    for (std::size_t k = 0; k < kSatKeys; ++k) {
        const std::optional<EphSystem> system = ephSystemOf(static_cast<SatSystemId>(k / 256));
        if (!system) continue;
        std::vector<std::pair<SvEphManager*, util::DateTime>> lastOf;  // per own manager: the last query
        for (std::size_t c = 0; c < pass.channels.size(); ++c) {
            const QuerySpan* span = nullptr;
            for (const WorkerChannel* w : ofChannel[c])
                if (!w->spans.empty() && w->spans[k].seen) span = &w->spans[k];
            if (!span) continue;
            auto it = std::ranges::find(lastOf, pass.managers[c], &std::pair<SvEphManager*, util::DateTime>::first);
            if (it != lastOf.end()) {
                const SvEph* sv = pass.managers[c]->findSv(*system, static_cast<int>(k % 256));
                const f64 reach = (sv ? sv->cachedStateReach() : 0) + kSpanMargin;
                if (!(std::abs(secondsBetween(span->first, it->second)) > reach)) return false;
                it->second = span->last;
            } else {
                lastOf.emplace_back(pass.managers[c], span->last);
            }
        }
    }
    return true;
}

// One thread reckons about a satellite-epoch a microsecond, while starting
// the threads costs milliseconds on a busy machine: measured there, they
// paid off only beyond some 30,000 satellite-epochs (a thousand epochs of 32
// satellites). A smaller project is one pass on the calling thread.
constexpr std::size_t kParallelMinSatEpochs = 32768;

// The threads for the pass: one for a small project, else one per core but
// one, left to the window, which keeps ticking while orbits are reckoned.
std::size_t passThreads(const Pass& pass) {
    std::size_t satEpochs = 0;
    for (std::size_t c = 0; c < pass.channels.size() && satEpochs < kParallelMinSatEpochs; ++c) {
        if (!pass.managers[c]) continue;
        for (const EpochRecord& epoch : pass.channels[c].epochs) satEpochs += epoch.satCount;
    }
    if (satEpochs < kParallelMinSatEpochs) return 1;
    const unsigned machine = std::thread::hardware_concurrency();
    return machine > 1 ? machine - 1 : 1;
}

// Per channel: the results of the jobs that walked it.
using ChannelResults = std::vector<std::vector<const WorkerChannel*>>;

// Jobs of one split over all channels: each satellite's queries in the order
// of one pass, on the channels' own managers.
std::vector<Job> jobsOverAllChannels(const Pass& pass, const WorkSplit& split) {
    std::vector<Job> jobs;
    for (std::size_t g = 0; g < split.groups; ++g)
        jobs.push_back(Job{0, pass.channels.size(), &split, static_cast<u16>(g), false});
    return jobs;
}

// Jobs of each channel's own split. A channel whose manager an earlier
// channel also uses asks a copy of it, and its jobs keep the spans that show
// whether the copy answered as the shared manager would have.
std::vector<Job> jobsPerChannel(Pass& pass, const std::vector<WorkSplit>& splits) {
    std::vector<Job> jobs;
    const auto users = [&](const SvEphManager* m) { return std::ranges::count(pass.managers, m); };
    for (std::size_t c = 0; c < pass.channels.size(); ++c) {
        SvEphManager* own = pass.managers[c];
        if (!own) continue;
        const std::span<SvEphManager* const> earlier(pass.managers.data(), c);
        if (std::ranges::find(earlier, own) != earlier.end()) {
            pass.copies.push_back(own->clone());
            pass.asked[c] = pass.copies.back().get();
        }
        const bool traced = users(own) > 1;
        for (std::size_t g = 0; g < splits[c].groups; ++g)
            jobs.push_back(Job{c, c + 1, &splits[c], static_cast<u16>(g), traced});
    }
    return jobs;
}

// Runs the jobs, the heaviest first, on up to `threads` threads; gives each
// channel its jobs' results.
ChannelResults runPassJobs(const Pass& pass, std::vector<Job> jobs, std::size_t threads,
                           std::vector<std::vector<WorkerChannel>>& results) {
    const auto weight = [](const Job& j) { return j.split->load[j.group] * (j.endChannel - j.firstChannel); };
    std::ranges::stable_sort(jobs, std::greater<>(), weight);
    const std::size_t n = pass.channels.size();
    results.assign(jobs.size(), std::vector<WorkerChannel>(n));
    runJobs(jobs.size(), threads, [&](std::size_t j) {
        for (std::size_t c = jobs[j].firstChannel; c < jobs[j].endChannel; ++c)
            if (pass.managers[c]) reckonChannel(pass, jobs[j], c, results[j][c]);
    });
    ChannelResults of(n);
    for (std::size_t j = 0; j < jobs.size(); ++j)
        for (std::size_t c = jobs[j].firstChannel; c < jobs[j].endChannel; ++c) of[c].push_back(&results[j][c]);
    return of;
}

// Reckons the channels for which managerOf gives a manager. Results do not
// depend on the split: every satellite is asked for in the order of one
// pass, by one job. Each channel is split over the threads on its own, with
// a copy of a manager that an earlier channel shares, when the copies prove
// to answer as one pass would (a satellite's cached state never reaches
// from one channel into the next: the usual case of receivers over the same
// day); otherwise the satellites are split over all channels at once.
// Projects of fewer satellite-epochs are reckoned in one pass.
template <class ManagerOf>
void reckonChannels(EpochIndex& index, ManagerOf managerOf, unsigned threads, const std::atomic<bool>* stop) {
    const platform::LoadStepScope step(platform::LoadStep::kOrbits);
    Pass pass{index, index.channels(), {}, {}, {}, {}, {}, stop};
    for (ChannelRecord& channel : pass.channels) pass.managers.push_back(managerOf(channel));
    const std::size_t cores = threads ? threads : passThreads(pass);
    const std::size_t n = pass.channels.size();
    // A run starts from no cached orbit state, so that reckoning the same
    // channels twice gives the same records.
    const auto startAfresh = [&] {
        pass.asked = pass.managers;
        for (SvEphManager* m : pass.managers)
            if (m) m->forgetCachedStates();
        runJobs(n, cores, [&](std::size_t c) {
            if (pass.managers[c]) prepareChannelOrbits(pass.channels[c]);
        });
    };
    startAfresh();
    surveyPass(pass, cores);
    std::vector<std::vector<WorkerChannel>> results;
    ChannelResults of;
    std::vector<WorkSplit> splits;
    if (cores > 1) {
        for (std::size_t c = 0; c < n; ++c) splits.push_back(splitWork(std::span(&pass.surveys[c], 1), cores));
        of = runPassJobs(pass, jobsPerChannel(pass, splits), cores, results);
        if (!pass.stopped() && !copiesMatchOnePass(pass, of)) {
            startAfresh();
            of.clear();
        }
    }
    const WorkSplit whole = of.empty() ? splitWork(pass.surveys, cores) : WorkSplit{};
    if (of.empty()) of = runPassJobs(pass, jobsOverAllChannels(pass, whole), cores, results);
    for (std::size_t c = 0; c < n; ++c) {
        if (!pass.managers[c]) continue;
        closeChannel(*pass.managers[c], of[c]);
        for (const WorkerChannel* w : of[c])
            if (w->computed) pass.channels[c].orbitsComputed = 1;
    }
    runJobs(n, cores, [&](std::size_t c) {
        if (pass.managers[c]) trimChannelOrbits(pass.channels[c]);
    });
}

bool isReckonedByOwnManager(SourceTypeCode type) {
    return type == SourceType::kTps || type == SourceType::kTpsAnt2 || type == SourceType::kTpsAnt3 ||
           type == SourceType::kTpsAsic2QzssL6 || type == SourceType::kRinex;
}

}  // namespace

std::optional<EphSystem> ephSystemOf(SatSystemId system) {
    switch (system) {
        case kSysGps: return EphSystem::kGps;
        case kSysGlonass: return EphSystem::kGlonass;
        case kSysSbas: return EphSystem::kSbas;
        case kSysQzss: return EphSystem::kQzss;
        case kSysGalileo: return EphSystem::kGalileo;
        case kSysBeidou: return EphSystem::kBeidou;
        case kSysIrnss: return EphSystem::kIrnss;
        default: return std::nullopt;
    }
}

std::optional<f64> codeTravelTime(const SatEntry& sat) {
    const auto isRange = [](const SignalEntry* g) { return g && g->code > 0.5 && std::isfinite(g->code); };
    const SignalEntry* chosen = findSignalEntry(&sat, 1);
    if (!isRange(chosen)) {
        chosen = nullptr;
        for (const SignalEntry& g : sat.signalSpan())
            if (isRange(&g)) {
                chosen = &g;
                break;
            }
    }
    if (!chosen) return std::nullopt;
    return chosen->code / kSpeedOfLight;
}

std::optional<util::DateTime> reckoningQueryTime(const EpochTime& time, const SatEntry& sat) {
    const std::optional<util::DateTime> epoch = epochDateTime(time);
    if (!epoch) return std::nullopt;
    const std::optional<f64> shift = systemShift(*epoch, sat.system);
    if (!shift) return std::nullopt;
    return queryTime(*epoch, *shift, codeTravelTime(sat));
}

int reckonOrbits(EpochIndex* index, unsigned threads) {
    if (!index) return 0;
    reckonChannels(
        *index,
        [](ChannelRecord& channel) -> SvEphManager* {
            return isReckonedByOwnManager(channel.sourceType) ? channel.ephManager.get<SvEphManager>() : nullptr;
        },
        threads, nullptr);
    return 1;
}

int reckonOrbitsWithStore(EpochIndex* index, SvEphManager* manager, const std::atomic<bool>* stop, unsigned threads) {
    if (!index || !manager) return 0;
    reckonChannels(
        *index, [manager](ChannelRecord&) { return manager; }, threads, stop);
    return 1;
}

}  // namespace orbits
