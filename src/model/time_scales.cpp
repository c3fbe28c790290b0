#include "model/time_scales.h"

#include <cmath>
#include <limits>

namespace util {

namespace {

// Splits x seconds into whole days (floor) and 0 <= rest < 86400.
struct DaySplit {
    i64 days;
    f64 rest;
};

DaySplit splitDays(f64 x) {
    f64 days = std::floor(x / 86400.0);
    f64 rest = x - days * 86400.0;
    // Rounding can leave the rest a hair outside [0, 86400).
    if (rest >= 86400.0) {
        rest -= 86400.0;
        days += 1;
    }
    if (rest < 0) rest = 0;
    return {static_cast<i64>(days), rest};
}

bool isShiftable(f64 base, f64 s) {
    if (!std::isfinite(base) || !std::isfinite(s)) return false;
    return std::fabs(s) <= kMaxShiftSeconds && std::fabs(base + s) <= 2 * kMaxShiftSeconds;
}

bool fitsI32(i64 v) {
    return v >= std::numeric_limits<i32>::min() && v <= std::numeric_limits<i32>::max();
}

}  // namespace

std::optional<DateTime> DateTime::plusSeconds(f64 s) const {
    const f64 sod = time_.secondsOfDay();
    if (!isShiftable(sod, s)) return std::nullopt;
    const DaySplit split = splitDays(sod + s);
    const i64 jdn = static_cast<i64>(date_.julianDay()) + split.days;
    if (!fitsI32(jdn)) return std::nullopt;
    // No calendar date before the start of the Julian period (-4713-01-01).
    // A time without a date (year 0) still wraps its time of day.
    if (jdn < 0 && date_.year() != 0) return std::nullopt;
    DateTime r;
    r.date_ = split.days == 0 ? date_ : Date::fromJdn(static_cast<i32>(jdn));
    r.time_ = TimeOfDay::fromSeconds(split.rest);
    return r;
}

std::optional<GloDaySecond> GloDaySecond::plusSeconds(f64 s) const {
    if (!isShiftable(seconds_, s)) return std::nullopt;
    const DaySplit split = splitDays(seconds_ + s);
    const i64 day = static_cast<i64>(day_) + split.days;
    if (!fitsI32(day)) return std::nullopt;
    return GloDaySecond(static_cast<i32>(day), split.rest);
}

}  // namespace util
