#include "orbits/orbit_reckoning.h"

#include <array>
#include <cmath>
#include <optional>
#include <vector>

#include "model/geodesy.h"
#include "model/sat_catalog.h"
#include "model/units.h"
#include "orbits/orbit_walk.h"

namespace orbits {

using namespace model;
using namespace walk;

namespace {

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

}  // namespace

namespace walk {

ChannelSurvey surveyChannel(ChannelRecord& channel, std::size_t c, std::span<const EpochIndexRow> rows) {
    ChannelSurvey survey;
    survey.weight.assign(kSatKeys, 0);
    for (const EpochIndexRow& row : rows) {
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
        WalkAhead::before(channel, rows, r, c,
                          [&job](const SatEntry& sat) { return isReckonableSat(sat) && job.owns(sat); });
        EpochRecord* epoch = rowEpoch(channel, rows[r], c);
        if (!epoch || !isReckonable(*epoch)) continue;
        const std::optional<GeoVector> position = receiver.at(*epoch);
        if (!position || !frame.setPosition(*position)) continue;
        reckonEpoch(job, *pass.asked[c], *epoch, r, frame, out);
    }
}

}  // namespace walk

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

}  // namespace orbits
