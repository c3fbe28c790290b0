#include "orbits/orbit_reckoning.h"

#include <array>
#include <cmath>
#include <span>

#include "model/geodesy.h"
#include "model/sat_catalog.h"
#include "model/source_type.h"

namespace orbits {

using namespace model;

namespace {

constexpr f64 kSpeedOfLight = 299792458.0;
constexpr f64 kRadToDeg = 180.0 / 3.141592653589793;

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

// Positions met during one run.
struct RunState {
    KeptPosition lastAny;  // last epoch position of any channel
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

void reckonChannel(ChannelRecord& channel, int c, const EpochIndex& index, SvEphManager& manager, RunState& run) {
    clearChannelOrbits(channel);
    KeptPosition channelLast;
    const GeoVector header(channel.approxPosition[0], channel.approxPosition[1], channel.approxPosition[2]);
    const bool headerValid = isUsablePosition(header);
    ReceiverFrame frame;
    const std::size_t epochCount = channel.epochs.size();
    // Selection time of each system at the last epoch that selected it. Only
    // satellites asked for are selected per epoch; the rest catch up at the end.
    std::array<std::optional<util::DateTime>, kSystemRows> lastSelection{};

    for (const EpochIndexRow& row : index.rows()) {
        const i32 e = row.epoch[static_cast<std::size_t>(c)];
        if (e < 0 || static_cast<std::size_t>(e) >= epochCount) continue;
        EpochRecord& epoch = channel.epochs[static_cast<std::size_t>(e)];
        if (epoch.positionType == PositionType::kGap || epoch.positionType == PositionType::kExcluded) continue;
        if (epoch.satCount == 0 || !epoch.sats) continue;

        // Receiver position: the epoch's own, else the channel's last, else
        // its header position, else the last one met in another channel.
        GeoVector receiver;
        const GeoVector own(epoch.ecef[0], epoch.ecef[1], epoch.ecef[2]);
        if (epoch.positionType != PositionType::kNoFix && epoch.positionType != PositionType::kNone &&
            isUsablePosition(own)) {
            receiver = own;
            channelLast.keep(own);
            run.lastAny.keep(own);
        } else if (channelLast.valid) {
            receiver = channelLast.ecef;
        } else if (headerValid) {
            receiver = header;
        } else if (run.lastAny.valid) {
            receiver = run.lastAny.ecef;
        } else {
            continue;
        }
        if (!frame.setPosition(receiver)) continue;

        std::array<std::optional<util::DateTime>, kSystemRows> selection{};
        for (u8 i = 0; i < epoch.satCount; ++i) {
            SatEntry& sat = epoch.sats[i];
            if (sat.prn == 0) continue;
            const EphSystem eph = ephSystemOf(sat.system);
            if (eph < 0) continue;
            const std::optional<util::DateTime> query = reckoningQueryTime(epoch.time, sat);
            if (!query) continue;
            if (sat.system == kSysGlonass) {
                const std::array<int, 1> slot{sat.prn};
                manager.mapGlnChannels(slot);
            }
            if (!selection[sat.system]) {
                selection[sat.system] = *query;
                lastSelection[sat.system] = *query;
            }
            if (SvEph* sv = manager.findSv(eph, sat.prn)) sv->selectEphemeris(*selection[sat.system]);
            SvClockData clock;
            if (manager.satClock(eph, sat.prn, *query, clock, -1) != 0) continue;
            const std::optional<util::DateTime> transmit = query->plusSeconds(-clock.bias);
            if (!transmit) continue;
            SvPosData pos;
            if (manager.satPosition(eph, sat.prn, *transmit, pos, -1) != 0) continue;

            GeoVector diff;
            pos.position.subtract(diff, frame.ecef);
            GeoVector elevAz;
            enuToElevAzim(diff, frame.rows, elevAz);

            if (!epoch.orbitStore) {
                epoch.attachOrbits();
                for (SatEntry& s : epoch.satellites()) s.orbit = nullptr;
            }
            SatOrbitRecord& rec = epoch.orbitStore[i];
            rec = SatOrbitRecord{};
            rec.iode = clock.iod;
            rec.elevation = static_cast<f32>(elevAz.y * kRadToDeg);
            rec.azimuth = static_cast<f32>(elevAz.z * kRadToDeg);
            rec.clock = clock.bias + clock.relativistic;
            rec.clockDrift = clock.drift + clock.relativisticRate;
            rec.position[0] = pos.position.x;
            rec.position[1] = pos.position.y;
            rec.position[2] = pos.position.z;
            sat.orbit = &rec;
            sat.flags = static_cast<u8>(sat.flags | SatFlags::kOrbit);
            channel.orbitsComputed = 1;
        }
    }
    for (std::size_t system = 0; system < lastSelection.size(); ++system)
        if (lastSelection[system])
            manager.selectAllInSystem(*lastSelection[system], ephSystemOf(static_cast<SatSystemId>(system)));
}

bool isReckonedByOwnManager(SourceTypeCode type) {
    return type == SourceType::kTps || type == SourceType::kTpsAnt2 || type == SourceType::kTpsAnt3 ||
           type == SourceType::kTpsAsic2QzssL6 || type == SourceType::kRinex;
}

}  // namespace

EphSystem ephSystemOf(SatSystemId system) {
    switch (system) {
        case kSysGps: return EphSystems::kGps;
        case kSysGlonass: return EphSystems::kGlonass;
        case kSysSbas: return EphSystems::kSbas;
        case kSysQzss: return EphSystems::kQzss;
        case kSysGalileo: return EphSystems::kGalileo;
        case kSysBeidou: return EphSystems::kBeidou;
        case kSysIrnss: return EphSystems::kIrnss;
        default: return -1;
    }
}

std::optional<util::DateTime> reckoningQueryTime(const EpochTime& time, const SatEntry& sat) {
    if (time.year == 0 || !util::isValidDate(time.year, time.month, time.day)) return std::nullopt;
    if (time.msOfDay < 0 || time.msOfDay >= 86400000) return std::nullopt;
    const util::Date date(time.year, time.month, time.day);
    const i32 ms = time.msOfDay;
    const util::DateTime epoch = util::DateTime::fromDateAndTime(
        date, util::TimeOfDay(ms / 3600000, ms / 60000 % 60, static_cast<f64>(ms % 60000) / 1000.0));
    f64 shift = 0;
    switch (sat.system) {
        case kSysGlonass: shift = 10800.0 - util::leapSecondsForGpsTime(epoch); break;
        case kSysBeidou: shift = -14.0; break;
        case kSysGps:
        case kSysSbas:
        case kSysQzss:
        case kSysGalileo:
        case kSysIrnss: break;
        default: return std::nullopt;
    }
    if (const SignalEntry* l1 = findSignalEntry(&sat, 1); l1 && l1->code > 0.5 && std::isfinite(l1->code))
        shift -= l1->code / kSpeedOfLight;
    if (shift == 0) return epoch;
    return epoch.plusSeconds(shift);
}

int reckonOrbits(EpochIndex* index) {
    if (!index) return 0;
    RunState run;
    const std::span<ChannelRecord> channels = index->channels();
    for (std::size_t c = 0; c < channels.size(); ++c) {
        ChannelRecord& channel = channels[c];
        if (!isReckonedByOwnManager(channel.sourceType)) continue;
        SvEphManager* manager = channel.ephManager.get<SvEphManager>();
        if (!manager) continue;
        reckonChannel(channel, static_cast<int>(c), *index, *manager, run);
    }
    return 1;
}

int reckonOrbitsWithStore(EpochIndex* index, SvEphManager* manager) {
    if (!index || !manager) return 0;
    RunState run;
    const std::span<ChannelRecord> channels = index->channels();
    for (std::size_t c = 0; c < channels.size(); ++c)
        reckonChannel(channels[c], static_cast<int>(c), *index, *manager, run);
    return 1;
}

}  // namespace orbits
