/*
 * Converts a record's broadcast accuracy index to metres and its fit flag to hours, and derives
 * from the hours how old the record may get.
 */
#include "orbits/gps_orbit.h"

#include <array>

namespace orbits {

namespace {
constexpr std::array<f32, 15> kUraNominal = {2.0f,   2.8f,   4.0f,   5.7f,    8.0f,    11.3f,   16.0f,  32.0f,
                                             64.0f,  128.0f, 256.0f, 512.0f, 1024.0f, 2048.0f, 4096.0f};
constexpr std::array<f32, 15> kUraBound = {2.4f,  3.4f,   4.85f,  6.85f,  9.65f,   13.65f,  24.0f,  48.0f,
                                           96.0f, 192.0f, 384.0f, 768.0f, 1536.0f, 3072.0f, 6144.0f};
}  // namespace

// An index outside 0 to 14, negative ones included, gives 10000 m instead of reading past the
// table.
f32 uraNominalMetres(i32 index) {
    return index >= 0 && index < 15 ? kUraNominal[static_cast<std::size_t>(index)] : 10000.0f;
}

f32 uraBoundMetres(i32 index) {
    return index >= 0 && index < 15 ? kUraBound[static_cast<std::size_t>(index)] : 10000.0f;
}

// With the flag set, an IODC outside 0 to 1023 still gives 4 h, while one inside it but in no
// listed range gives 6 h.
i32 gpsFitIntervalHours(const GpsEphData& rec) {
    const i32 iodc = rec.IODC;
    if (rec.fitInterval == 0) return 4;
    if (iodc < 0 || iodc > 1023) return 4;
    if (iodc >= 240 && iodc <= 247) return 8;
    if ((iodc >= 248 && iodc <= 255) || iodc == 496) return 14;
    if (iodc >= 497 && iodc <= 503) return 26;
    if (iodc >= 504 && iodc <= 510) return 50;
    if (iodc == 511 || (iodc >= 752 && iodc <= 756)) return 74;
    if (iodc >= 757 && iodc <= 763) return 98;
    if ((iodc >= 764 && iodc <= 767) || (iodc >= 1008 && iodc <= 1010)) return 122;
    if (iodc >= 1011 && iodc <= 1020) return 146;
    return 6;
}

double SvEphGps::maxClockAge(const GpsEphData& rec) const {
    // Half the fit interval plus 2100 s: 4 h gives 7200 + 2100 = 9300 s.
    return gpsFitIntervalHours(rec) * 3600 / 2 + 1800 + 300;
}

util::GpsWeekSecond SvEphGps::toSystemTime(const util::DateTime& time) const {
    // Reduced by the same modulus as wrapWeek applies to the record's week.
    return util::toGpsWeekSecond(time).mod1024();
}

}  // namespace orbits
