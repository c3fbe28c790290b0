#pragma once
// Per-satellite series values: the number that a per-satellite plot draws for
// one satellite, or one signal of a satellite, of one epoch. Raw and
// clock-steered measurements, values of the reckoned orbit, combinations of
// two signals of a satellite, and the per-satellite fields of the UBX
// messages RXM-RAWX and NAV-SAT kept in the epoch's message blob.
//
// No value (nullopt) is a missing sample, never an error. The functions keep
// no state, allocate nothing and read the settings at each call; all but the
// UBX ones take constant time.

#include <optional>

#include "model/data_type_ids.h"
#include "model/epoch.h"
#include "model/project.h"
#include "model/signal_catalog.h"
#include "model/source_type.h"
#include "plot/plot_records.h"

namespace plot {

// Codes and SNR below this count as absent; phases by their magnitude, since
// a carrier phase may be negative.
inline constexpr f64 kPresenceThreshold = 0.5;

// Which function gives the values of a per-satellite data type.
enum class SatSeriesRoute : u8 {
    kSatellite,    // satSeriesValue, once per satellite
    kMeasurement,  // measurementValue, per signal
    kCombination,  // combinationValue, per signal against the reference signal of its system
    kUbx,          // ubxSignalValue, per signal, from the epoch's UBX messages
};

// Elevation, azimuth, frequency number, orbit values and the SP3 ids go per
// satellite; Code - Code, Phase - Phase and the ionosphere-free forms are
// combinations; the RXM-RAWX and NAV-SAT fields come from the UBX messages;
// every other id is a measurement. Ids without a value anywhere (multipath
// 234-238, which the drawer forms itself, among them) route to measurements
// and give none.
constexpr SatSeriesRoute satSeriesRoute(i32 id) {
    namespace DT = model::DataType;
    const auto in = [id](i32 first, i32 last) { return id >= first && id <= last; };
    if (in(DT::kFcn, DT::kAzimuth) || in(DT::kElevationComputed, DT::kSvPosZComputed) || in(DT::kSp3X, DT::kSp3Clock))
        return SatSeriesRoute::kSatellite;
    if (in(DT::kCodeMinusCode, DT::kPhaseMinusPhase) || in(DT::kPhaseIonoFree, DT::kRangeMinusPhaseIonoFree))
        return SatSeriesRoute::kCombination;
    if (in(DT::kRawxPseudorange, DT::kRawxTrkStatHalfSub) || in(DT::kNavSatGnssId, DT::kNavSatClasCorrUsed))
        return SatSeriesRoute::kUbx;
    return SatSeriesRoute::kMeasurement;
}

// A value of the satellite: receiver and computed elevation and azimuth and
// their differences (azimuth wrapped into [-180, 180)), the GLONASS
// frequency number, and the satellite clock (us or m by CLOKS_METER_CHECK),
// clock drift (ps or m), IODE and position of the reckoned orbit.
std::optional<f64> satSeriesValue(const model::SatEntry* sat, i32 id, const model::GeneralSettings& settings);

// A value of one signal: SNR, code, phase, Doppler, their clock-steered forms
// (`sat` and `epoch` give the wavelength, clock offset and drift), Code -
// Phase (cycles or m by CODE_PHASE_METER_CHECK) and the RTCM 3 signal fields.
std::optional<f64> measurementValue(const model::SignalEntry* signal, i32 id, const model::SatEntry* sat,
                                    const model::EpochRecord* epoch, const model::GeneralSettings& settings);

// A combination of two signals `a` and `b` of the satellite `sat`: Code -
// Code, Phase - Phase (cycles or m by PHASE_PHASE_CYCLE_CHECK) and the
// ionosphere-free phase, range and range minus phase. The signals' flags are
// not read; presence is by value.
std::optional<f64> combinationValue(const model::SignalEntry* a, const model::SignalEntry* b, i32 id,
                                    const model::SatKey& sat, const model::GeneralSettings& settings);

// A field of the first RXM-RAWX (ids 548-563: the measurement of that
// satellite and signal slot) or NAV-SAT (571-594: the block of that
// satellite) in the epoch's message blob. Only a UBX channel's blob is read
// (`source` is the channel's input format); an item whose blocks pass its end
// stops the walk.
std::optional<f64> ubxSignalValue(const model::EpochRecord* epoch, model::SourceTypeCode source, i32 id,
                                  model::SatSystemId system, u8 prn, model::SignalSlot slot);

// What the drawer holds for one sample.
struct SatSeriesInputs {
    const model::EpochRecord* epoch = nullptr;
    model::SourceTypeCode source = model::SourceType::kUnknown;  // the channel's input format
    const model::SatEntry* sat = nullptr;
    const model::SignalEntry* signal = nullptr;     // none for per-satellite values
    const model::SignalEntry* reference = nullptr;  // combinations: the reference signal of the system
};

// The value of `id` for one sample by its route (satSeriesRoute(id), taken
// once per plot area).
std::optional<f64> routedSatSeriesValue(SatSeriesRoute route, i32 id, const SatSeriesInputs& in,
                                        const model::GeneralSettings& settings);

}  // namespace plot
