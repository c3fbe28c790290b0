#pragma once
// Plot filters: which epochs and satellites the plots, the reference position
// and the statistic pages take. A rejected epoch, satellite or pseudorange
// gives no value; nothing is reported.

#include <array>
#include <cmath>
#include <cstddef>
#include <limits>

#include "model/epoch.h"
#include "model/project.h"
#include "model/sat_catalog.h"
#include "plot/plot_records.h"
#include "plot/sat_observables.h"

namespace plot {

inline constexpr int kFilterPositionTypes = 20;   // codes 0..19 have an allowed flag
inline constexpr int kFilterNavStatuses = 65;     // navigation-status codes 0..64

// Every switch is 0 or 1; the value-initialised record lets everything
// through. Flags indexed by codes from the data go through the accessors.
struct PlotFilterSettings {
    u8 epochFilterOn = 0;  // any of the four epoch filters below
    u8 positionTypeFilterOn = 0;
    std::array<u8, kFilterPositionTypes> allowedPositionTypes{};
    u8 ageFilterOn = 0;
    f32 maxCorrectionAge = 0;  // s
    u8 satCountFilterOn = 0;
    std::array<u8, kSystemRows> minSatsTracked{};  // only GPS (row 0) is tested
    u8 snrFilterOn = 0;
    f32 minMeanL1Snr = 0;  // dB-Hz, GPS L1CA
    u8 satFilterOn = 0;    // copy of elevationBandOn for the command's check mark
    u8 elevationBandOn = 0;
    i16 minElevation = 0;  // whole degrees
    i16 maxElevation = 0;
    u8 satStatusFilterOn = 0;
    std::array<u8, kFilterNavStatuses> excludedStatuses{};
    u8 pseudorangeCheckOn = 0;

    // A type without a flag (20 and up, 255 for an unknown GGA quality) is
    // never allowed.
    bool positionTypeAllowed(int type) const {
        return type >= 0 && type < kFilterPositionTypes && allowedPositionTypes[static_cast<std::size_t>(type)] != 0;
    }
    bool setPositionTypeAllowed(int type, bool allowed) {
        if (type < 0 || type >= kFilterPositionTypes) return false;
        allowedPositionTypes[static_cast<std::size_t>(type)] = allowed ? 1 : 0;
        return true;
    }
    // A code without a flag (65 and up) is never excluded.
    bool statusExcluded(int code) const {
        return code >= 0 && code < kFilterNavStatuses && excludedStatuses[static_cast<std::size_t>(code)] != 0;
    }
    bool setStatusExcluded(int code, bool excluded) {
        if (code < 0 || code >= kFilterNavStatuses) return false;
        excludedStatuses[static_cast<std::size_t>(code)] = excluded ? 1 : 0;
        return true;
    }
    u8 minSatsTrackedOf(int system) const {
        return model::isValidSystem(system) ? minSatsTracked[static_cast<std::size_t>(system)] : 0;
    }
    bool setMinSatsTracked(int system, u8 count) {
        if (!model::isValidSystem(system)) return false;
        minSatsTracked[static_cast<std::size_t>(system)] = count;
        return true;
    }

    bool operator==(const PlotFilterSettings&) const = default;
};

// Pseudoranges outside this band (m) are rejected while the check is on.
inline constexpr f64 kMinPseudorange = 15'000'000.0;
inline constexpr f64 kMaxPseudorange = 45'000'000.0;

// Mean SNR of the epoch's GPS L1CA signals with an SNR above 0; 0 when there
// is none.
inline f64 meanGpsL1Snr(const model::EpochRecord& epoch) {
    f64 sum = 0;
    int count = 0;
    for (const model::SatEntry& sat : epoch.satellites()) {
        if (sat.system != model::kSysGps) continue;
        const model::SignalEntry* l1 = model::findSignalEntry(&sat, 1);
        if (l1 && l1->snr > 0) {
            sum += l1->snr;
            ++count;
        }
    }
    return count > 0 ? sum / count : 0.0;
}

// Callers skip gap and user-excluded epochs (PositionType 200, 201) first.
// A null epoch is not rejected.
inline bool epochRejected(const model::EpochRecord* epoch, const PlotFilterSettings& filter) {
    if (!epoch || !filter.epochFilterOn) return false;
    if (filter.positionTypeFilterOn && !filter.positionTypeAllowed(epoch->positionType)) return true;
    if (filter.ageFilterOn && epoch->correctionAge > filter.maxCorrectionAge) return true;
    if (filter.satCountFilterOn && epoch->satsTracked[model::kSysGps] < filter.minSatsTrackedOf(model::kSysGps))
        return true;
    if (!filter.snrFilterOn) return false;
    return filter.minMeanL1Snr > meanGpsL1Snr(*epoch);
}

// Elevation truncated towards zero to whole degrees, 0 when there is none
// (or it is not a number); values beyond the i16 range are held at its ends.
inline i16 wholeDegreeElevation(const model::SatEntry& sat, ElevAzimSource preference) {
    AngleReading elevation;
    if (!satElevation(&sat, &elevation, preference) || std::isnan(elevation.value)) return 0;
    constexpr i16 lowest = std::numeric_limits<i16>::min();
    constexpr i16 highest = std::numeric_limits<i16>::max();
    const f32 degrees = std::trunc(elevation.value);
    if (degrees <= lowest) return lowest;
    if (degrees >= highest) return highest;
    return static_cast<i16>(degrees);
}

// Elevation band (a satellite at 0 whole degrees or without elevation is
// rejected while the band is on) and the excluded navigation statuses. The
// elevation source is the settings' USE_CALC_ELAZ_CHECK. A null satellite is
// not rejected.
inline bool satRejected(const model::SatEntry* sat, const PlotFilterSettings& filter,
                        const model::GeneralSettings& settings) {
    if (!sat) return false;
    if (filter.elevationBandOn) {
        const i16 elevation = wholeDegreeElevation(*sat, settings.USE_CALC_ELAZ_CHECK);
        if (elevation == 0 || elevation < filter.minElevation || elevation > filter.maxElevation) return true;
    }
    return filter.satStatusFilterOn && filter.statusExcluded(sat->navStatus);
}

// While the check is on, a code outside 15,000 to 45,000 km (or not a
// number) is rejected. A null signal is not rejected.
inline bool pseudorangeRejected(const model::SignalEntry* signal, const PlotFilterSettings& filter) {
    if (!signal || !filter.pseudorangeCheckOn) return false;
    return !(signal->code >= kMinPseudorange && signal->code <= kMaxPseudorange);
}

}  // namespace plot
