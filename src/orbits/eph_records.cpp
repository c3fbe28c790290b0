#include "orbits/eph_records.h"

#include <cmath>
#include <limits>

namespace orbits {

bool isSameEphemeris(const GpsEphData& a, const GpsEphData& b) {
    return a.week == b.week && a.IODC == b.IODC && a.toc == b.toc && a.IODE == b.IODE &&
           a.toe == b.toe;
}
bool isSameEphemeris(const GlnEphData& a, const GlnEphData& b) {
    return a.tb == b.tb && a.NT == b.NT && a.E == b.E;
}
bool isSameEphemeris(const GalEphData& a, const GalEphData& b) {
    return a.toc == b.toc && a.toe == b.toe && a.week == b.week;
}
bool isSameEphemeris(const BdsEphData& a, const BdsEphData& b) {
    return a.toc == b.toc && a.toe == b.toe && a.week == b.week;
}
bool isSameEphemeris(const SbasEphData& a, const SbasEphData& b) {
    return a.t0 == b.t0 && a.week == b.week;
}
bool isSameEphemeris(const IrnssEphData& a, const IrnssEphData& b) {
    return a.toc == b.toc && a.toe == b.toe && a.week == b.week;
}

IdentityTriple identityTriple(const GpsEphData& r) {
    return {r.IODE, r.ttx % kSecondsPerDay, r.IODE};
}
IdentityTriple identityTriple(const GlnEphData& r) { return {r.tb, r.tk, r.tb / 900}; }
IdentityTriple identityTriple(const GalEphData& r) {
    return {(r.toe / 720) % 240, r.ttx % kSecondsPerDay, r.toc % kSecondsPerDay};
}
IdentityTriple identityTriple(const BdsEphData& r) {
    return {(r.toe / 720) % 240, r.ttx % kSecondsPerDay, r.toc % kSecondsPerDay};
}
IdentityTriple identityTriple(const SbasEphData& r) {
    return {r.t0 % kSecondsPerDay, r.ttx % kSecondsPerDay, r.t0 % kSecondsPerDay};
}
IdentityTriple identityTriple(const IrnssEphData& r) {
    return {r.IODEC, r.ttx % kSecondsPerDay, r.toc % kSecondsPerDay};
}

int uraIndexFromMetres(double metres) {
    static constexpr double kThresholds[] = {2.4,   3.4,   4.85,  6.85,   9.65,
                                             13.65, 24.0,  48.0,  96.0,   192.0,
                                             384.0, 768.0, 1536.0, 3072.0, 6144.0};
    static_assert(std::size(kThresholds) == 15);
    if (std::isnan(metres)) return kUraIndexUnknown;
    for (int i = 0; i < 15; ++i) {
        if (metres <= kThresholds[i]) return i;
    }
    return kUraIndexUnknown;
}

int resolveTransmitTime(double rinexValue, int reference) {
    constexpr double kUnknownMark = 999999999.999;
    if (std::fabs(rinexValue - kUnknownMark) <= 0.001 + 1e-7) return reference;
    return truncToInt(rinexValue);
}

bool bringIntoWeek(int& seconds) {
    if (seconds < 0 && seconds >= -kSecondsPerWeek) {
        seconds += kSecondsPerWeek;
        return true;
    }
    return false;
}

namespace {
int correctWeek(int ttx, int reference, int week, int modulus) {
    const long long d = static_cast<long long>(ttx) - reference;
    if (d < -kHalfWeek) {
        ++week;
    } else if (d > kHalfWeek) {
        --week;
    }
    if (week < 0) {
        week += modulus;
    } else if (week >= modulus) {
        week -= modulus;
    }
    return week;
}
}  // namespace

int correctWeek1024(int ttx, int reference, int week) { return correctWeek(ttx, reference, week, 1024); }
int correctWeek8192(int ttx, int reference, int week) { return correctWeek(ttx, reference, week, 8192); }

int weekModulo(int week, int n) {
    if (n <= 0) return week;
    const int m = week % n;
    return m < 0 ? m + n : m;
}

int glnDayOfFourYears(int day) {
    const int m = (day - 1) % 1461;
    return (m < 0 ? m + 1461 : m) + 1;
}

int truncToInt(double v) {
    if (std::isnan(v)) return 0;
    if (v >= 2147483647.0) return std::numeric_limits<int>::max();
    if (v <= -2147483648.0) return std::numeric_limits<int>::min();
    return static_cast<int>(v);
}

f32 toF32(double v) {
    constexpr double kMax = std::numeric_limits<float>::max();
    if (v > kMax) return std::numeric_limits<float>::infinity();
    if (v < -kMax) return -std::numeric_limits<float>::infinity();
    return static_cast<f32>(v);
}

}  // namespace orbits
