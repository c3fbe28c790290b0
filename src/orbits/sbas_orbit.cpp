#include "orbits/sbas_orbit.h"

#include "model/units.h"
#include "orbits/keplerian_orbit.h"

namespace orbits {

namespace {
i32 week1024(i32 week) {
    const i32 w = week % 1024;
    return w < 0 ? w + 1024 : w;
}
}  // namespace

util::GpsWeekSecond sbasTransmitTime(const SbasEphData& rec) {
    return util::GpsWeekSecond(week1024(rec.week), rec.ttx);
}

util::GpsWeekSecond sbasReferenceTime(const SbasEphData& rec) {
    i32 s = (rec.ttx / kSecondsPerDay) * kSecondsPerDay + rec.t0;
    const i32 d = rec.t0 - rec.ttx % kSecondsPerDay;
    if (d < -kSecondsPerDay / 2) s += kSecondsPerDay;
    else if (d > kSecondsPerDay / 2) s -= kSecondsPerDay;
    i32 w = week1024(rec.week);
    if (s > kSecondsPerWeek) {
        s -= kSecondsPerWeek;
        ++w;
    } else if (s < 0) {
        s += kSecondsPerWeek;
        --w;
    }
    if (w > 1023) w -= 1024;
    else if (w < 0) w += 1024;
    return util::GpsWeekSecond(w, s);
}

bool SvEphSbas::computeOrbit(const SbasEphData& rec, const Time& t, Cache& out) const {
    const double dt = sinceToe(rec, t);
    const double vx = rec.Vx, vy = rec.Vy, vz = rec.Vz;
    const double ax = rec.Ax, ay = rec.Ay, az = rec.Az;
    out.time = t;
    out.position.set(rec.X + vx * dt + 0.5 * ax * dt * dt, rec.Y + vy * dt + 0.5 * ay * dt * dt,
                     rec.Z + vz * dt + 0.5 * az * dt * dt);
    out.velocity.set(vx + ax * dt, vy + ay * dt, vz + az * dt);
    out.acceleration.set(ax, ay, az);
    return true;
}

util::GpsWeekSecond SvEphSbas::toSystemTime(const util::DateTime& time) const {
    return util::toGpsWeekSecond(time).mod1024();
}

f32 SvEphSbas::accuracy(const SbasEphData& rec) const { return uraNominalMetres(rec.URA); }

}  // namespace orbits
