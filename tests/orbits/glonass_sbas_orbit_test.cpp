// GLONASS integration (step rule, accuracy against a fine reference, cache
// restarts, record times, status rules) and the SBAS polynomial.

#include <cmath>

#include <gtest/gtest.h>

#include "orbit_test_util.h"
#include "orbits/glonass_orbit.h"
#include "orbits/sbas_orbit.h"

using namespace orbits;
namespace st = orbits::EphStatus;

namespace {

// Slot 2 of brdc0910.09g: 2009-04-01 00:15:00 UTC, tb = 00:15 + 3 h Moscow.
GlnEphData glnSlot2() {
    GlnEphData r;
    r.frequencyChannel = 1;
    r.tb = 900 + 10800;
    r.tk = 900 + 10800;
    r.NT = (util::GloEpochDate.daysUntil(util::Date(2009, 4, 1)) % 1461) + 1;
    r.tau = static_cast<float>(-0.206762924790e-04);
    r.gamma = static_cast<float>(-0.272848410532e-11);
    r.X = 0.936473925781e+04;
    r.Vx = -0.267867088318e+00;
    r.Ax = 0;
    r.Y = -0.159087973633e+05;
    r.Vy = 0.239853191376e+01;
    r.Ay = 0.186264514923e-08;
    r.Z = -0.176143896484e+05;
    r.Vz = -0.230765628815e+01;
    r.Az = 0.186264514923e-08;
    return r;
}

GlnState stateOf(const GlnEphData& r) {
    return {r.X * 1e3, r.Y * 1e3, r.Z * 1e3, r.Vx * 1e3, r.Vy * 1e3, r.Vz * 1e3, r.Ax * 1e3, r.Ay * 1e3, r.Az * 1e3};
}

// Reference: the GLONASS ICD equations of motion (PZ-90, J2, rotating
// frame) written out independently, integrated with 1 s RK4 steps.
void referenceDerivative(const double* y, const double* acc, double* d) {
    const double mu = 398600.4418e9, ae = 6378136.0, j2 = 1082625.75e-9, w = 7.292115e-5;
    const double r = std::sqrt(y[0] * y[0] + y[1] * y[1] + y[2] * y[2]);
    const double mu_ = mu / (r * r), rho = ae / r;
    const double x_ = y[0] / r, y_ = y[1] / r, z_ = y[2] / r;
    d[0] = y[3];
    d[1] = y[4];
    d[2] = y[5];
    d[3] = -mu_ * x_ - 1.5 * j2 * mu_ * x_ * rho * rho * (1 - 5 * z_ * z_) + w * w * y[0] + 2 * w * y[4] + acc[0];
    d[4] = -mu_ * y_ - 1.5 * j2 * mu_ * y_ * rho * rho * (1 - 5 * z_ * z_) + w * w * y[1] - 2 * w * y[3] + acc[1];
    d[5] = -mu_ * z_ - 1.5 * j2 * mu_ * z_ * rho * rho * (3 - 5 * z_ * z_) + acc[2];
}

GlnState referenceIntegration(GlnState s, double dt) {
    const int steps = static_cast<int>(std::ceil(std::abs(dt)));
    const double h = dt / steps;
    const double* acc = &s[6];
    for (int i = 0; i < steps; ++i) {
        double k[4][6], tmp[6];
        referenceDerivative(s.data(), acc, k[0]);
        for (int j = 0; j < 6; ++j) tmp[j] = s[j] + h / 2 * k[0][j];
        referenceDerivative(tmp, acc, k[1]);
        for (int j = 0; j < 6; ++j) tmp[j] = s[j] + h / 2 * k[1][j];
        referenceDerivative(tmp, acc, k[2]);
        for (int j = 0; j < 6; ++j) tmp[j] = s[j] + h * k[2][j];
        referenceDerivative(tmp, acc, k[3]);
        for (int j = 0; j < 6; ++j) s[j] += h / 6 * (k[0][j] + 2 * k[1][j] + 2 * k[2][j] + k[3][j]);
    }
    return s;
}

double positionError(const GlnState& a, const GlnState& b) {
    return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) + (a[2] - b[2]) * (a[2] - b[2]));
}

// Query time on the GLONASS (Moscow) scale for seconds of the day of the record.
util::DateTime glnAt(double secondsOfDay) {
    return orbittest::dateTime(2009, 4, 1, 0, 0, 0).plusSeconds(secondsOfDay).value();
}

}  // namespace

TEST(GlonassOrbit, StepRuleBoundaries) {
    const GlnState start = stateOf(glnSlot2());
    struct Case {
        double dt;
        int steps;
        bool rk4;
    };
    for (const Case& c : {Case{59.9, 1, true}, Case{-30, 1, true}, Case{60, 1, false}, Case{599.9, 1, false},
                          Case{600, 2, false}, Case{899.9, 2, false}, Case{900, 12, false}, Case{-2100, 12, false}}) {
        GlnState rule = start, manual = start;
        propagateGlnState(rule, c.dt);
        for (int i = 0; i < c.steps; ++i) {
            if (c.rk4) glnStepRk4(manual, c.dt / c.steps);
            else glnStepRk7(manual, c.dt / c.steps);
        }
        EXPECT_EQ(rule, manual) << "dt " << c.dt;
        EXPECT_EQ(rule[6], start[6]);  // accelerations carried unchanged
    }
}

TEST(GlonassOrbit, IntegrationMatchesFineStepReference) {
    const GlnState start = stateOf(glnSlot2());
    for (double dt : {30.0, -45.0, 300.0, 700.0, 1800.0, -2100.0}) {
        GlnState s = start;
        propagateGlnState(s, dt);
        EXPECT_LT(positionError(s, referenceIntegration(start, dt)), 0.01) << "dt " << dt;
    }
    // Chained 30 s steps, as successive epochs integrate on from the cache.
    GlnState chained = start;
    for (int i = 0; i < 70; ++i) propagateGlnState(chained, 30);
    EXPECT_LT(positionError(chained, referenceIntegration(start, 2100)), 0.01);
}

TEST(GlonassOrbit, QueriesRestartFromTheNearerOfReferenceAndCache) {
    const GlnEphData rec = glnSlot2();
    SvEphGln sv(0), fresh(0);
    sv.addEphemeris(rec);
    fresh.addEphemeris(rec);
    SvPosData p, f;
    const double tb = rec.tb;
    sv.selectEphemeris(glnAt(tb + 1000));
    fresh.selectEphemeris(glnAt(tb + 10));
    ASSERT_EQ(sv.satPosition(glnAt(tb + 1000), p, -1), st::kOk);
    // The cache (990 s away) is farther than tb (10 s away): start at tb.
    ASSERT_EQ(sv.satPosition(glnAt(tb + 10), p, -1), st::kOk);
    ASSERT_EQ(fresh.satPosition(glnAt(tb + 10), f, -1), st::kOk);
    EXPECT_EQ(p.position, f.position);
    // Now the cache is nearer: one 30 s step on from it.
    ASSERT_EQ(sv.satPosition(glnAt(tb + 40), p, -1), st::kOk);
    GlnState expect = stateOf(rec);
    propagateGlnState(expect, 10);
    propagateGlnState(expect, 30);
    EXPECT_EQ(p.position, GeoVector(expect[0], expect[1], expect[2]));
    EXPECT_DOUBLE_EQ(sv.cache().time.seconds(), tb + 40);

    // Velocity against differences of integrated positions.
    SvPosData pm, pp;
    sv.satPosition(glnAt(tb + 500 - 1), pm, -1);
    sv.satPosition(glnAt(tb + 500 + 1), pp, -1);
    sv.satPosition(glnAt(tb + 500), p, -1);
    EXPECT_NEAR((pp.position.x - pm.position.x) / 2, p.velocity.x, 1e-3);
    EXPECT_NEAR((pp.position.z - pm.position.z) / 2, p.velocity.z, 1e-3);
    EXPECT_DOUBLE_EQ(p.acceleration.y, rec.Ay * 1000);
}

TEST(GlonassOrbit, ClockAndAgeLimitEvenWhenLenient) {
    GlnEphData rec = glnSlot2();
    rec.tauC = 1e-7;
    SvEphGln sv(0);
    sv.addEphemeris(rec);
    sv.setLenient(true);
    const util::DateTime t = glnAt(rec.tb + 600);
    sv.selectEphemeris(t);
    SvClockData c;
    ASSERT_EQ(sv.satClock(t, c, -1), st::kOk);
    EXPECT_EQ(c.iod, rec.tb);
    EXPECT_NEAR(c.sinceToc, 600 - 1e-7, 1e-9);
    EXPECT_NEAR(c.bias, -rec.tau + rec.gamma * (600 - 1e-7), 1e-18);
    EXPECT_DOUBLE_EQ(c.drift, rec.gamma);
    EXPECT_EQ(c.relativistic, 0.0);

    SvPosData p;
    EXPECT_EQ(sv.satPosition(glnAt(rec.tb + 2100), p, -1), st::kOk);
    EXPECT_EQ(sv.satPosition(glnAt(rec.tb + 2101), p, -1), st::kTooOld);
    EXPECT_EQ(sv.satClock(glnAt(rec.tb - 3 * 3600), c, -1), st::kTooOld);

    rec.health = 1;
    SvEphGln sick(0);
    sick.addEphemeris(rec);
    sick.selectEphemeris(t);
    EXPECT_EQ(sick.satClock(t, c, -1), st::kUnhealthy);
    sick.setLenient(true);
    EXPECT_EQ(sick.satClock(t, c, -1), st::kOk);
}

TEST(GlonassOrbit, RecordTimesAndRules) {
    GlnEphData r;
    r.NT = 100;
    r.tk = 86000;
    r.tb = 900;
    EXPECT_EQ(glnTransmitTime(r), util::GloDaySecond(99, 86000));
    r.tk = 300;
    r.tb = 85500;
    EXPECT_EQ(glnTransmitTime(r), util::GloDaySecond(101, 300));
    r.NT = 1461;
    EXPECT_EQ(glnReferenceTime(r).day(), 0);
    EXPECT_EQ(glnTransmitTime(r).day(), 1);
    // Days compare modulo 1461: day 1461 and day 0 are the same day.
    EXPECT_DOUBLE_EQ(util::GloDaySecond::diff(util::GloDaySecond(1461, 85600), glnReferenceTime(r)), 100);
    r.tk = 86000;  // day 1461 is day 0; the day before it wraps to 1460
    r.tb = 900;
    EXPECT_EQ(glnTransmitTime(r).day(), 1460);

    SvEphGln sv(0);
    EXPECT_EQ(sv.glnFrequencyChannel(), 0);
    GlnEphData a = glnSlot2(), b = glnSlot2();
    b.tb += 1800;
    b.tk += 1800;
    b.frequencyChannel = -3;
    sv.addEphemeris(b);
    sv.addEphemeris(a);
    EXPECT_EQ(sv.glnFrequencyChannel(), -3);  // of the latest transmission

    GlnEphData c;
    c.tau = 0;
    c.gamma = 1e-12f;
    EXPECT_TRUE(sv.isClockValid(c));
    c.gamma = 0;
    EXPECT_FALSE(sv.isClockValid(c));
    c.E = 2;
    EXPECT_FLOAT_EQ(sv.accuracy(c), 13.5f);

    struct Plausible {
        double radiusKm, speedKms;
        bool ok;
    };
    for (const Plausible& q : {Plausible{25500, 3.9, true}, Plausible{19000, 3, true}, Plausible{18999, 3, false},
                               Plausible{25500, 4.1, false}}) {
        c.X = q.radiusKm;
        c.Vy = q.speedKms;
        EXPECT_EQ(sv.isOrbitPlausible(c), q.ok) << q.radiusKm << " " << q.speedKms;
    }
}

TEST(SbasOrbit, PolynomialReferenceTimeAndRules) {
    SbasEphData r;
    r.week = 1000;
    r.ttx = 3600;
    r.t0 = 3700;
    r.X = 42164000;
    r.Vx = 1;
    r.Ax = 0.01f;
    r.aGf0 = 1e-6f;
    r.aGf1 = 1e-11f;
    SvEphSbas sv(0);
    sv.addEphemeris(r);
    const util::DateTime t = orbittest::gpsTime(2024, 3800);  // week 1000 modulo 1024, dt = 100 s
    sv.selectEphemeris(t);
    SvPosData p;
    SvClockData c;
    ASSERT_EQ(sv.satPosition(t, p, -1), st::kOk);
    EXPECT_DOUBLE_EQ(p.position.x, 42164000 + 100 + 0.5 * double(0.01f) * 10000);
    EXPECT_DOUBLE_EQ(p.velocity.x, 1 + double(0.01f) * 100);
    EXPECT_EQ(sv.cache().index, 0);
    ASSERT_EQ(sv.satClock(t, c, -1), st::kOk);
    EXPECT_DOUBLE_EQ(c.bias, double(1e-6f) + double(1e-11f) * 100);
    EXPECT_EQ(c.iod, 3700);

    // Age limit holds in a lenient store too.
    sv.setLenient(true);
    EXPECT_EQ(sv.satPosition(orbittest::gpsTime(2024, 3700 + 1800), p, -1), st::kOk);
    EXPECT_EQ(sv.satPosition(orbittest::gpsTime(2024, 3700 + 1801), p, -1), st::kTooOld);

    SbasEphData a;
    a.week = 500;
    a.ttx = 259300;
    a.t0 = 86000;
    EXPECT_EQ(sbasReferenceTime(a), util::GpsWeekSecond(500, 258800));
    a.week = 1023;
    a.ttx = 604700;
    a.t0 = 200;
    EXPECT_EQ(sbasReferenceTime(a), util::GpsWeekSecond(0, 200));
    a.URA = 14;
    EXPECT_TRUE(sv.isHealthy(a));
    EXPECT_FLOAT_EQ(sv.accuracy(a), 4096.0f);
    a.URA = 15;
    EXPECT_FALSE(sv.isHealthy(a));
    EXPECT_FLOAT_EQ(sv.accuracy(a), 10000.0f);
}
