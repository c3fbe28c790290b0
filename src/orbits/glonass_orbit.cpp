#include "orbits/glonass_orbit.h"

#include <cmath>

namespace orbits {

namespace {

constexpr double kGm = 3.986004418e14;         // m^3/s^2, PZ-90
constexpr double kJ2Term = 2.6332672512753784e25;  // 1.5 J2 GM ae^2
constexpr double kOmega2 = 5.3174941173225e-9;     // we^2, s^-2
constexpr double kTwoOmega = 1.458423e-4;          // 2 we, s^-1

using Vec6 = std::array<double, 6>;

// Derivative at y + h * sum(c_i k_i), accelerations taken from `y`.
template <std::size_t N>
void stage(const GlnState& y, double h, const std::array<double, N>& c, const std::array<const Vec6*, N>& k,
           Vec6& out) {
    GlnState tmp = y;
    for (std::size_t j = 0; j < 6; ++j) {
        double sum = 0;
        for (std::size_t i = 0; i < N; ++i) sum += c[i] * (*k[i])[j];
        tmp[j] = y[j] + h * sum;
    }
    glnDerivative(tmp, out);
}

}  // namespace

void glnDerivative(const GlnState& y, Vec6& d) {
    const double x = y[0], yy = y[1], z = y[2];
    const double r2 = x * x + yy * yy + z * z;
    const double r = std::sqrt(r2);
    const double r3 = r2 * r;
    const double r5 = r3 * r2;
    const double kr5 = kJ2Term / r5;
    const double c = -kGm / r3 + kr5 * (5.0 * z * z / r2 - 1.0) + kOmega2;
    d[0] = y[3];
    d[1] = y[4];
    d[2] = y[5];
    d[3] = c * x + kTwoOmega * y[4] + y[6];
    d[4] = c * yy - kTwoOmega * y[3] + y[7];
    d[5] = (c - 2.0 * kr5 - kOmega2) * z + y[8];
}

void glnStepRk4(GlnState& y, double h) {
    Vec6 k1, k2, k3, k4;
    glnDerivative(y, k1);
    stage<1>(y, h, {0.5}, {&k1}, k2);
    stage<1>(y, h, {0.5}, {&k2}, k3);
    stage<1>(y, h, {1.0}, {&k3}, k4);
    for (std::size_t j = 0; j < 6; ++j) y[j] += h * (k1[j] + 2.0 * k2[j] + 2.0 * k3[j] + k4[j]) / 6.0;
}

void glnStepRk7(GlnState& y, double h) {
    Vec6 k1, k2, k3, k4, k5, k6, k7;
    glnDerivative(y, k1);
    stage<1>(y, h, {0.00520833333333}, {&k1}, k2);
    stage<2>(y, h, {2.666666666667, -2.5}, {&k2, &k1}, k3);
    stage<3>(y, h, {26.166666666667, -27.2688172, 1.602150538}, {&k1, &k2, &k3}, k4);
    stage<4>(y, h, {674.0645161, 5.0, -33.06451613, -645.0}, {&k2, &k4, &k3, &k1}, k5);
    stage<5>(y, h, {97.76184787, -93.54938272, -4.527279968, 1.111111111111, 0.037037037037037},
             {&k2, &k1, &k3, &k4, &k5}, k6);
    stage<6>(y, h, {351.1190476, -366.7956989, 18.42665131, -0.214285714, 0.964285714, -2.5},
             {&k1, &k2, &k3, &k5, &k6, &k4}, k7);
    for (std::size_t j = 0; j < 6; ++j)
        y[j] += h * (0.046666666667 * k1[j] + 0.27 * k3[j] + 0.36666666667 * k4[j] + 0.27 * k6[j] +
                     0.046666666667 * k7[j]);
}

void propagateGlnState(GlnState& y, double dt) {
    const double a = std::abs(dt);
    if (a < 60) {
        glnStepRk4(y, dt);
    } else if (a < 600) {
        glnStepRk7(y, dt);
    } else if (a < 900) {
        for (int i = 0; i < 2; ++i) glnStepRk7(y, dt / 2);
    } else {
        for (int i = 0; i < 12; ++i) glnStepRk7(y, dt / 12);
    }
}

util::GloDaySecond glnReferenceTime(const GlnEphData& rec) { return util::GloDaySecond(rec.NT % 1461, rec.tb); }

util::GloDaySecond glnTransmitTime(const GlnEphData& rec) {
    i32 day = rec.NT % 1461;
    const i32 d = rec.tk - rec.tb;
    if (d > 43200) --day;
    else if (d < -21600) ++day;
    if (day < 0) day += 1461;
    else if (day > 1460) day -= 1461;
    return util::GloDaySecond(day, rec.tk);
}

namespace {

GlnState stateOf(const SvPosCache<util::GloDaySecond>& c) {
    return {c.position.x,     c.position.y,     c.position.z,     c.velocity.x,    c.velocity.y,
            c.velocity.z,     c.acceleration.x, c.acceleration.y, c.acceleration.z};
}

void setState(SvPosCache<util::GloDaySecond>& c, const GlnState& y) {
    c.position.set(y[0], y[1], y[2]);
    c.velocity.set(y[3], y[4], y[5]);
    c.acceleration.set(y[6], y[7], y[8]);
}

}  // namespace

void SvEphGln::positionFromCache(const Time& t, Cache& cache, Cache& out) {
    if (cache.index < 0 || cache.index >= static_cast<i32>(records_.size())) return;
    const double fromCache = Time::diff(t, cache.time);
    const double fromReference = sinceToc(records_[static_cast<std::size_t>(cache.index)], t);
    // Start afresh from the reference time when it is nearer than the cached state.
    if (std::abs(fromReference) < std::abs(fromCache)) return;
    GlnState y = stateOf(cache);
    propagateGlnState(y, fromCache);
    Cache next = cache;
    next.time = t;
    setState(next, y);
    if (!isFiniteState(next)) return;  // computed afresh by the caller
    cache = next;
    out = next;
}

bool SvEphGln::computeOrbit(const GlnEphData& rec, const Time& t, Cache& out) const {
    GlnState y = {rec.X * 1000, rec.Y * 1000, rec.Z * 1000, rec.Vx * 1000, rec.Vy * 1000,
                  rec.Vz * 1000, rec.Ax * 1000, rec.Ay * 1000, rec.Az * 1000};
    propagateGlnState(y, Time::diff(t, glnReferenceTime(rec).normalised()));
    out.time = t;
    setState(out, y);
    return true;
}

bool SvEphGln::isOrbitPlausible(const GlnEphData& rec) const {
    const double r = std::sqrt(rec.X * rec.X + rec.Y * rec.Y + rec.Z * rec.Z);
    const double v = std::sqrt(rec.Vx * rec.Vx + rec.Vy * rec.Vy + rec.Vz * rec.Vz);
    return std::abs(r - 25500.0) <= 6500.0 && std::abs(v - 3.0) <= 1.0;
}

}  // namespace orbits
