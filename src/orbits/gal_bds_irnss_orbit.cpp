#include "orbits/gal_bds_irnss_orbit.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace orbits {

f32 galSisaMetres(i32 n) {
    if (n < 0) return 10000.0f;
    if (n < 50) return static_cast<f32>(0.01 * n);
    if (n < 75) return static_cast<f32>(0.02 * n - 0.5);
    if (n < 100) return static_cast<f32>(0.04 * n - 2.0);
    if (n <= 125) return static_cast<f32>(0.16 * n - 14.0);
    return 10000.0f;
}

i32 bdsAgeOfData(i32 n) {
    if (n == 0) return 3600;
    if (n >= 1 && n <= 24) return n * 3600;
    if (n >= 25 && n <= 31) return (n - 23) * 86400;
    return 0;
}

bool isBdsGeo(i32 number) { return (number >= 1 && number <= 5) || (number >= 59 && number <= 63); }

void rotateBdsGeo(double tk, double we, SvPosCache<util::GpsWeekSecond>& s) {
    struct Constants {
        double cphi, sphi;
    };
    static const Constants k{std::cos(-5.0 * std::numbers::pi / 180.0), std::sin(-5.0 * std::numbers::pi / 180.0)};
    const double theta = we * tk;
    const double c = std::cos(theta);
    const double sn = std::sin(theta);
    const double we2 = we * we;

    const GeoVector p = s.position;
    const GeoVector v = s.velocity;
    const GeoVector a = s.acceleration;

    const double y2 = p.y * k.cphi + p.z * k.sphi;
    const double z2 = -p.y * k.sphi + p.z * k.cphi;
    const double y2d = v.y * k.cphi + v.z * k.sphi;
    const double z2d = -v.y * k.sphi + v.z * k.cphi;
    const double y2dd = a.y * k.cphi + a.z * k.sphi;
    const double z2dd = -a.y * k.sphi + a.z * k.cphi;

    s.position.set(p.x * c + y2 * sn, -p.x * sn + y2 * c, z2);
    s.velocity.set(v.x * c - we * p.x * sn + y2d * sn + we * y2 * c,
                   -v.x * sn - we * p.x * c + y2d * c - we * y2 * sn, z2d);
    s.acceleration.set(a.x * c - 2 * we * v.x * sn - we2 * p.x * c + y2dd * sn + 2 * we * y2d * c - we2 * y2 * sn,
                       -a.x * sn - 2 * we * v.x * c + we2 * p.x * sn + y2dd * c - 2 * we * y2d * sn - we2 * y2 * c,
                       z2dd);
}

util::GpsWeekSecond SvEphGal::toSystemTime(const util::DateTime& time) const {
    const util::GpsWeekSecond t = util::toGstWeekSecond(time);
    return util::GpsWeekSecond(((t.week() % 4096) + 4096) % 4096, t.seconds());
}

bool SvEphBds::computeOrbit(const BdsEphData& rec, const util::GpsWeekSecond& t,
                            SvPosCache<util::GpsWeekSecond>& s) const {
    if (!SvEphGpsBase::computeOrbit(rec, t, s)) return false;
    if (isGeo) rotateBdsGeo(sinceToe(rec, s.time), earthRotationRate(), s);
    return true;
}

util::GpsWeekSecond SvEphBds::toSystemTime(const util::DateTime& time) const {
    const util::GpsWeekSecond t = util::toBdtWeekSecond(time);
    return util::GpsWeekSecond(((t.week() % 8192) + 8192) % 8192, t.seconds());
}

util::GpsWeekSecond SvEphIrnss::toSystemTime(const util::DateTime& time) const {
    return util::toGpsWeekSecond(time).mod1024();
}

double SvEphIrnss::maxClockAge(const IrnssEphData& rec) const {
    const util::GpsWeekSecond r = transmissionTime(rec);
    return std::max(std::abs(sinceToe(rec, r)), std::abs(sinceToc(rec, r))) + 5400 + 300;
}

}  // namespace orbits
