#include "plot/sat_observables.h"

#include <cmath>

#include "model/signal_catalog.h"
#include "model/units.h"

namespace plot {

using model::EpochFlags::kClockDrift;
using model::EpochFlags::kClockOffset;
using model::f64;
using model::kSpeedOfLight;
using model::SignalFlags::kCode;
using model::SignalFlags::kDoppler;
using model::SignalFlags::kPhase;

namespace {

// What moving a measurement to true time needs: a receiver clock ahead by t
// measured the epoch at T - t, so the range has moved on by t x range rate,
// and range rate = -lambda x Doppler (Doppler positive when approaching).
struct Steering {
    f64 lambda = 0;        // m
    f64 clockSeconds = 0;  // t
    f64 doppler = 0;       // Hz, clock drift removed where asked
};

// lambda of the slot, or false for a slot without a known carrier.
bool wavelength(const model::SatEntry& sat, model::SignalSlot slot, f64& lambda) {
    lambda = model::carrierWavelength(sat, slot);
    return lambda > 0;
}

// The epoch's own clock offset (wrapped) and its drift applied to Doppler.
bool epochSteering(const model::EpochRecord* epoch, const model::SatEntry* sat, const model::SignalEntry* signal,
                   model::SignalSlot slot, model::u8 measurementBit, Steering& s) {
    if (!epoch || !sat || !signal) return false;
    if (!wavelength(*sat, slot, s.lambda)) return false;
    if (!(epoch->flags & kClockOffset) || !(signal->flags & measurementBit) || !(signal->flags & kDoppler))
        return false;
    s.doppler = signal->doppler;
    // A fast receiver clock (drift > 0) lowers every measured frequency by
    // drift x carrier.
    if (epoch->flags & kClockDrift) s.doppler += epoch->clockDrift * (kSpeedOfLight / s.lambda);
    f64 offsetMs = epoch->clockOffsetMs;
    wrapClockOffsetMs(&offsetMs);
    s.clockSeconds = offsetMs / 1000.0;
    return true;
}

bool givenSteering(const model::EpochRecord* epoch, const model::SatEntry* sat, const model::SignalEntry* signal,
                   model::SignalSlot slot, model::u8 measurementBit, f64 clockSeconds, Steering& s) {
    if (!epoch || !sat || !signal) return false;
    if (!wavelength(*sat, slot, s.lambda)) return false;
    if (!(signal->flags & measurementBit) || !(signal->flags & kDoppler)) return false;
    s.doppler = signal->doppler;
    s.clockSeconds = clockSeconds;
    return true;
}

// A result that is not a number (from a bad measurement or clock) is no value.
bool put(f64 value, f64* out) {
    if (!out || !std::isfinite(value)) return false;
    *out = value;
    return true;
}

f64 codeAt(const model::SignalEntry& signal, const Steering& s) {
    return signal.code - s.clockSeconds * kSpeedOfLight - s.clockSeconds * s.doppler * s.lambda;
}

f64 phaseAt(const model::SignalEntry& signal, const Steering& s) {
    return signal.phase - s.clockSeconds * kSpeedOfLight / s.lambda - s.clockSeconds * s.doppler;
}

}  // namespace

void wrapClockOffsetMs(f64* offsetMs) {
    if (!offsetMs) return;
    if (*offsetMs >= kClockWrapLimitMs)
        *offsetMs -= 1.0;
    else if (*offsetMs <= -kClockWrapLimitMs)
        *offsetMs += 1.0;
}

bool steeredCode(const model::EpochRecord* epoch, const model::SatEntry* sat, const model::SignalEntry* signal,
                 model::SignalSlot slot, f64* out) {
    Steering s;
    return out && epochSteering(epoch, sat, signal, slot, kCode, s) && put(codeAt(*signal, s), out);
}

bool steeredPhase(const model::EpochRecord* epoch, const model::SatEntry* sat, const model::SignalEntry* signal,
                  model::SignalSlot slot, f64* out) {
    Steering s;
    return out && epochSteering(epoch, sat, signal, slot, kPhase, s) && put(phaseAt(*signal, s), out);
}

bool steeredCodeAt(const model::EpochRecord* epoch, const model::SatEntry* sat, const model::SignalEntry* signal,
                   model::SignalSlot slot, f64* out, f64 clockSeconds) {
    Steering s;
    return out && givenSteering(epoch, sat, signal, slot, kCode, clockSeconds, s) && put(codeAt(*signal, s), out);
}

bool steeredPhaseAt(const model::EpochRecord* epoch, const model::SatEntry* sat, const model::SignalEntry* signal,
                    model::SignalSlot slot, f64* out, f64 clockSeconds) {
    Steering s;
    return out && givenSteering(epoch, sat, signal, slot, kPhase, clockSeconds, s) && put(phaseAt(*signal, s), out);
}

}  // namespace plot
