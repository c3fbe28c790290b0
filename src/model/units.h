#pragma once
// Units shared by every layer: pi and angle conversion, the speed of light,
// the lengths of a day and a week, and the split of a millisecond of day
// into hours, minutes and seconds.

#include <numbers>

#include "model/gnss_ids.h"

namespace model {

inline constexpr f64 kPi = std::numbers::pi;

// One angle between degrees and radians: divided by 180 first on the way to
// radians and by pi last on the way back, as the epoch records are filled.
constexpr f64 degToRad(f64 deg) { return deg / 180.0 * kPi; }
constexpr f64 radToDeg(f64 rad) { return rad * 180.0 / kPi; }
// Factors for formulas that scale many terms by one multiply (UTM series,
// orbit angles). They may round differently from the functions above in the
// last bit.
inline constexpr f64 kRadPerDeg = kPi / 180.0;
inline constexpr f64 kDegPerRad = 180.0 / kPi;

inline constexpr f64 kSpeedOfLight = 299792458.0;  // m/s, as the GNSS interface documents fix it

inline constexpr i32 kSecondsPerDay = 86'400;
inline constexpr i32 kSecondsPerWeek = 604'800;
inline constexpr i32 kMsPerMinute = 60'000;
inline constexpr i32 kMsPerHour = 3'600'000;
inline constexpr i32 kMsPerDay = 86'400'000;
// Receiver clock steps and the jitter of free-running receiver clocks (phone
// logs): an epoch this close to where the data's step puts it is on time (up
// to 25 ms, at most a twentieth of the step; time tags jittering by +-10 ms
// step within twice that of each other).
inline constexpr i64 kClockStepMs = 25;
constexpr i64 clockStepTolerance(i64 stepMs) { return stepMs / 20 < kClockStepMs ? stepMs / 20 : kClockStepMs; }

// A millisecond of day as hour, minute and second (with its milliseconds).
struct DayTimeParts {
    i32 hour = 0;
    i32 minute = 0;
    f64 second = 0;
};

// Splits 0 <= msOfDay < kMsPerDay. The second is the milliseconds of the
// minute over 1000 in double; cast to f32 it equals that quotient taken in f32.
constexpr DayTimeParts splitMsOfDay(i32 msOfDay) {
    return {msOfDay / kMsPerHour, msOfDay / kMsPerMinute % 60, static_cast<f64>(msOfDay % kMsPerMinute) / 1000.0};
}

}  // namespace model
