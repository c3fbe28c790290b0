#pragma once
// Observables of a satellite or of one of its signals as every plot reads
// them: elevation and azimuth from the receiver or from the broadcast orbit,
// and code and phase with the receiver clock offset removed (clock-steered).

#include "model/epoch.h"
#include "model/gnss_ids.h"

namespace plot {

// An angle in degrees and where it came from.
struct AngleReading {
    model::f32 value = 0;
    model::i32 source = 0;  // AngleSource
};

namespace AngleSource {
inline constexpr model::i32 kReceiver = 0;
inline constexpr model::i32 kComputed = 1;  // from the ephemerides
}  // namespace AngleSource

// Which angle to take (the settings value USE_CALC_ELAZ_CHECK).
using ElevAzimSource = model::u8;
namespace ElevAzim {
inline constexpr ElevAzimSource kReceiverOnly = 0;
inline constexpr ElevAzimSource kComputedOnly = 1;
inline constexpr ElevAzimSource kComputedFirst = 2;  // else the receiver's
inline constexpr ElevAzimSource kReceiverFirst = 3;  // else the computed one
}  // namespace ElevAzim

namespace detail {

// The receiver's angle (when `receiverBit` is set) or the orbit's, by the
// preference; any other preference gives no reading.
inline bool readAngle(const model::SatEntry* sat, AngleReading* out, ElevAzimSource preference,
                      model::u8 receiverBit, model::f32 receiverValue, model::f32 model::SatOrbitRecord::*computed) {
    if (!out) return false;
    const bool haveReceiver = (sat->flags & receiverBit) != 0;
    const bool haveComputed = (sat->flags & model::SatFlags::kOrbit) != 0 && sat->orbit != nullptr;
    bool useComputed = false;
    switch (preference) {
    case ElevAzim::kReceiverOnly:
        if (!haveReceiver) return false;
        break;
    case ElevAzim::kComputedOnly:
        if (!haveComputed) return false;
        useComputed = true;
        break;
    case ElevAzim::kComputedFirst:
        if (!haveComputed && !haveReceiver) return false;
        useComputed = haveComputed;
        break;
    case ElevAzim::kReceiverFirst:
        if (!haveReceiver && !haveComputed) return false;
        useComputed = !haveReceiver;
        break;
    default:
        return false;
    }
    if (useComputed)
        *out = {sat->orbit->*computed, AngleSource::kComputed};
    else
        *out = {receiverValue, AngleSource::kReceiver};
    return true;
}

}  // namespace detail

// Elevation of the satellite in degrees; false (out untouched) when the
// preference finds none.
inline bool satElevation(const model::SatEntry* sat, AngleReading* out, ElevAzimSource preference) {
    if (!sat) return false;
    return detail::readAngle(sat, out, preference, model::SatFlags::kElevation, static_cast<model::f32>(sat->elevation),
                             &model::SatOrbitRecord::elevation);
}

// Azimuth of the satellite in degrees, as satElevation.
inline bool satAzimuth(const model::SatEntry* sat, AngleReading* out, ElevAzimSource preference) {
    if (!sat) return false;
    return detail::readAngle(sat, out, preference, model::SatFlags::kAzimuth, static_cast<model::f32>(sat->azimuth),
                             &model::SatOrbitRecord::azimuth);
}

// A receiver clock offset of 0.50025 ms or more loses 1 ms, one of -0.50025
// ms or less gains 1 ms (receivers that hold their clock to GPS time by whole
// millisecond jumps). One step only; a null pointer is ignored.
inline constexpr model::f64 kClockWrapLimitMs = 0.50025;
void wrapClockOffsetMs(model::f64* offsetMs);

// Code (m) and phase (cycles) of the signal moved to true time with the
// epoch's receiver clock offset (wrapped) and the signal's Doppler, the
// Doppler corrected for the receiver's clock drift when the epoch has one.
// Doppler is positive for an approaching satellite (RINEX, UBX). False, out
// untouched, without clock offset, measurement, Doppler or known carrier.
bool steeredCode(const model::EpochRecord* epoch, const model::SatEntry* sat, const model::SignalEntry* signal,
                 model::SignalSlot slot, model::f64* out);
bool steeredPhase(const model::EpochRecord* epoch, const model::SatEntry* sat, const model::SignalEntry* signal,
                  model::SignalSlot slot, model::f64* out);

// The same with a clock offset in seconds given by the caller: the epoch's
// flags are not read, the offset is not wrapped and the Doppler is taken as
// it is.
bool steeredCodeAt(const model::EpochRecord* epoch, const model::SatEntry* sat, const model::SignalEntry* signal,
                   model::SignalSlot slot, model::f64* out, model::f64 clockSeconds);
bool steeredPhaseAt(const model::EpochRecord* epoch, const model::SatEntry* sat, const model::SignalEntry* signal,
                    model::SignalSlot slot, model::f64* out, model::f64 clockSeconds);

}  // namespace plot
