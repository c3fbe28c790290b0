// Kepler solver, Keplerian position/velocity/acceleration, relativistic clock
// term, cache step and the per-system rules of GPS/QZSS, Galileo, BeiDou and
// NavIC.

#include <cmath>
#include <numbers>

#include <gtest/gtest.h>

#include "orbit_test_util.h"
#include "orbits/gal_bds_irnss_orbit.h"
#include "orbits/gps_orbit.h"

using namespace orbits;
using orbittest::gpsTime;
namespace st = orbits::EphStatus;

namespace {

double norm(const GeoVector& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }
GeoVector diff(const GeoVector& a, const GeoVector& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }

// A BeiDou record made from the GPS sample elements (only the geometry matters).
BdsEphData bdsFromGps(const GpsEphData& g) {
    // The element values and the seconds of toc and toe carry over unchanged, while week is fixed
    // at 800, so queries on such a record go through bdtTime(800, ...). Health, URA, AODC and AODE
    // are not copied; a test that depends on them sets them itself.
    BdsEphData b;
    b.ttx = g.ttx;
    b.week = 800;
    b.toc = g.toc;
    b.toe = g.toe;
    b.sqrtA = g.sqrtA;
    b.e = g.e;
    b.omega = g.omega;
    b.deltaN = g.deltaN;
    b.M0 = g.M0;
    b.Omega0 = g.Omega0;
    b.OmegaDot = g.OmegaDot;
    b.i0 = g.i0;
    b.IDOT = g.IDOT;
    b.Cuc = static_cast<float>(g.Cuc);
    b.Cus = static_cast<float>(g.Cus);
    b.Crc = static_cast<float>(g.Crc);
    b.Crs = static_cast<float>(g.Crs);
    b.Cic = static_cast<float>(g.Cic);
    b.Cis = static_cast<float>(g.Cis);
    return b;
}

// selectEphemeris comes first because satPosition works on the record selected last. The check is
// EXPECT because ASSERT needs a void function; on failure the default position is returned and the
// caller's own checks run on it.
template <class Sv>
SvPosData position(Sv& sv, const util::DateTime& t) {
    SvPosData p;
    sv.selectEphemeris(t);
    EXPECT_EQ(sv.satPosition(t, p, -1), st::kOk);
    return p;
}

// Velocity and acceleration against central differences of the position
// (and of the velocity) over +-h seconds, at several times around toe.
template <class Sv, class TimeAt>
void checkDerivatives(Sv& sv, TimeAt timeAt, double toe) {
    // Half a second is longer than the step the position cache bridges, so the three samples are
    // solved separately instead of being extrapolated from one another with the very derivatives
    // under test. It is still short enough that the error of the central difference, a few 1e-6
    // m/s, stays well under the 1e-4 bound.
    const double h = 0.5;
    for (double dt : {-7000.0, -1800.0, 0.0, 2000.0, 7000.0}) {
        const double t = toe + dt;
        const SvPosData p0 = position(sv, timeAt(t));
        const SvPosData pm = position(sv, timeAt(t - h));
        const SvPosData pp = position(sv, timeAt(t + h));
        const GeoVector v = {(pp.position.x - pm.position.x) / (2 * h), (pp.position.y - pm.position.y) / (2 * h),
                             (pp.position.z - pm.position.z) / (2 * h)};
        // The velocities used here are the object's own, which is sound because velocity itself is
        // compared with the positions at each dt.
        const GeoVector a = {(pp.velocity.x - pm.velocity.x) / (2 * h), (pp.velocity.y - pm.velocity.y) / (2 * h),
                             (pp.velocity.z - pm.velocity.z) / (2 * h)};
        EXPECT_LT(norm(diff(v, p0.velocity)), 1e-4) << "dt " << dt;
        EXPECT_LT(norm(diff(a, p0.acceleration)), 1e-6) << "dt " << dt;
        EXPECT_GT(norm(p0.acceleration), 0.1);  // about 0.57 m/s^2 at GPS height
    }
}

}  // namespace

// solve returns true when it fails to converge, hence the EXPECT_FALSE on the good cases.
TEST(KeplerSolver, SolvesAndReportsNonConvergence) {
    const KeplerSolver solver;
    double E = 0;
    // On a circular orbit the eccentric anomaly equals the mean anomaly, so E must come back as M
    // itself.
    EXPECT_FALSE(solver.solve(0.0, 1.234, E));
    EXPECT_DOUBLE_EQ(E, 1.234);
    for (double e : {0.001, 0.02, 0.1, 0.3}) {
        for (double M : {-3.0, -0.5, 0.0, 0.7, 2.9}) {
            ASSERT_FALSE(solver.solve(e, M, E)) << e << " " << M;
            // Putting E back into Kepler's equation needs no table of known answers and covers
            // negative M as well.
            EXPECT_NEAR(E - e * std::sin(E) - M, 0.0, 1e-13);
        }
    }
    // Nearly parabolic orbit: five Newton steps are not enough.
    EXPECT_TRUE(solver.solve(0.999, 0.001, E));
}

TEST(GpsOrbit, DerivativesMatchNumericalDifferentiation) {
    SvEphGps sv(0);
    ASSERT_TRUE(sv.addEphemeris(orbittest::gpsPrn1()));
    sv.setLenient(true);
    checkDerivatives(sv, [](double s) { return gpsTime(1590, s); }, 345600);
    const SvPosData p = position(sv, gpsTime(1590, 345600));
    EXPECT_NEAR(norm(p.position), 26.56e6, 0.2e6);  // A (1 +- e)
    EXPECT_NEAR(norm(p.velocity), 3000, 1000);  // Earth-fixed speed
}

TEST(GpsOrbit, RelativisticTermUsesMeanAnomalyFromToe) {
    // BeiDou allows toc != toe; the term follows the orbit, not the clock epoch.
    BdsEphData rec = bdsFromGps(orbittest::gpsPrn1());
    // With toc an hour before toe, the query 1234 s after toe lies 4834 s after toc. A term
    // computed from the wrong epoch would therefore miss the expected value.
    rec.toc = rec.toe - 3600;
    SvEphBds sv(10, 0);
    ASSERT_TRUE(sv.addEphemeris(rec));
    const double t = rec.toe + 1234.0;
    const util::DateTime when = orbittest::bdtTime(800, t);
    sv.selectEphemeris(when);
    SvClockData c;
    // 4834 s from toc is beyond the 3900 s that an AODC of 0 or 1 allows; lenient mode lifts the
    // age limit.
    sv.setLenient(true);
    ASSERT_EQ(sv.satClock(when, c, -1), st::kOk);
    EXPECT_DOUBLE_EQ(c.sinceToc, 1234.0 + 3600.0);

    const double A = rec.sqrtA * rec.sqrtA;
    const double n = std::sqrt(3.986004418e14 / (A * A * A)) + rec.deltaN;
    const double M = rec.M0 + n * 1234.0;
    double E = M;
    // Fixed-point iteration shrinks the error by about a factor e per pass, so twenty passes
    // suffice for this small e, and the expected value does not depend on the solver under test.
    for (int i = 0; i < 20; ++i) E = M + rec.e * std::sin(E);
    const double expected = -4.442807309e-10 * rec.e * rec.sqrtA * std::sin(E);
    EXPECT_NEAR(c.relativistic, expected, 1e-16);
    EXPECT_GT(std::abs(c.relativistic), 1e-9);  // a few ns: the check means something

    // Its rate against the numerical derivative.
    SvClockData cm, cp;
    // No new selection is made, so both neighbours use the same record. They lie 2 s apart, hence
    // the division by 2.
    sv.satClock(orbittest::bdtTime(800, t - 1), cm, -1);
    sv.satClock(orbittest::bdtTime(800, t + 1), cp, -1);
    EXPECT_NEAR(c.relativisticRate, (cp.relativistic - cm.relativistic) / 2, 1e-15);
}

TEST(GpsOrbit, CacheStepWithinTwoTenthsOfASecond) {
    SvEphGps sv(0);
    sv.addEphemeris(orbittest::gpsPrn1());
    const util::DateTime t0 = gpsTime(1590, 346000);
    const SvPosData p0 = position(sv, t0);
    const SvPosData p1 = position(sv, gpsTime(1590, 346000.1));
    // Second-order step from the cached solution: over dt = 0.1 s the acceleration adds a dt / 2,
    // which is the factor 0.05.
    EXPECT_NEAR(p1.position.x, p0.position.x + (p0.velocity.x + p0.acceleration.x * 0.05) * 0.1, 1e-6);
    EXPECT_NEAR(p1.velocity.z, p0.velocity.z + p0.acceleration.z * 0.1, 1e-9);
    // The cache keeps the week modulo 1024: 1590 - 1024 = 566.
    EXPECT_EQ(sv.cache().time, util::GpsWeekSecond(566, 346000));  // not moved by the step

    SvEphGps fresh(0);
    fresh.addEphemeris(orbittest::gpsPrn1());
    // The step is measured from the solved time 346000, not from the query at 346000.1. Had that
    // query moved the cache, this one would be only 0.1 s away and would be extrapolated again.
    const SvPosData p2 = position(sv, gpsTime(1590, 346000.2));
    const SvPosData f2 = position(fresh, gpsTime(1590, 346000.2));
    EXPECT_EQ(p2.position, f2.position);  // recomputed, not stepped
    EXPECT_LT(norm(diff(p1.position, position(fresh, gpsTime(1590, 346000.1)).position)), 1e-4);
}

TEST(GpsOrbit, WeekRolloverOfReferenceTimes) {
    GpsEphData rec = orbittest::gpsPrn1();
    rec.week = 1023;
    rec.ttx = 604000;
    // The record is sent 800 s before the end of week 1023 but refers to second 0, which belongs
    // to the following week. The reference week must come from the nearness to ttx, and it wraps
    // to 0.
    rec.toc = rec.toe = 0;
    SvEphGps sv(0);
    ASSERT_TRUE(sv.addEphemeris(rec));
    EXPECT_EQ(sv.referenceTime(rec, rec.toe), util::GpsWeekSecond(0, 0));
    const util::DateTime t = gpsTime(2048, 10);  // week 0 modulo 1024
    sv.selectEphemeris(t);
    SvPosData p;
    SvClockData c;
    ASSERT_EQ(sv.satPosition(t, p, -1), st::kOk);
    EXPECT_DOUBLE_EQ(p.sinceToe, 10);
    ASSERT_EQ(sv.satClock(t, c, -1), st::kOk);
    EXPECT_DOUBLE_EQ(c.sinceToc, 10);
    // And before the rollover: week 1023 second 604790 is 10 s before toe.
    const util::DateTime before = gpsTime(2047, 604790);
    // The record selected above stays current. Week 2047 is 1023 modulo 1024, so the difference
    // has to cross the wrap and come out as -10 s, not as nearly a full cycle of weeks.
    ASSERT_EQ(sv.satClock(before, c, -1), st::kOk);
    EXPECT_DOUBLE_EQ(c.sinceToc, -10);
    // Transmission time stays in week 1023: 604790 - 604000 = 790.
    EXPECT_DOUBLE_EQ(sv.sinceTransmission(rec, sv.toSystemTime(before)), 790);
}

TEST(GpsOrbit, RecordRules) {
    GpsEphData r = orbittest::gpsPrn1();
    SvEphGps sv(0);
    r.toc = r.toe = 7200;
    // Only the low eight bits of IODC have to match IODE: 261 = 256 + 5.
    r.IODC = 261;
    r.IODE = 5;
    EXPECT_TRUE(sv.isAcceptable(r));
    r.IODC = 5;
    r.IODE = 6;
    EXPECT_FALSE(sv.isAcceptable(r));
    // The issue numbers agree again, so the rejection below comes from toc differing from toe
    // alone.
    r.IODE = 5;
    r.toc = 7230;
    EXPECT_FALSE(sv.isAcceptable(r));

    r.health = 63;
    EXPECT_FALSE(sv.isHealthy(r));
    r.health = 1;
    EXPECT_TRUE(sv.isHealthy(r));

    struct AgeCase {
        int fit, iodc;
        double age;
    };
    // Without the fit flag the limit is 9300 s; with it the IODC picks the limit, up to 264900 s.
    // An IODC of -1 falls back to 9300 s even with the flag set.
    for (const AgeCase& c : {AgeCase{0, 100, 9300}, AgeCase{1, 100, 12900}, AgeCase{1, 496, 27300},
                             AgeCase{1, 1022, 12900}, AgeCase{1, 245, 16500}, AgeCase{1, 1015, 264900},
                             AgeCase{1, -1, 9300}}) {
        r.fitInterval = c.fit;
        r.IODC = c.iodc;
        EXPECT_DOUBLE_EQ(sv.maxClockAge(r), c.age) << c.fit << " " << c.iodc;
        EXPECT_DOUBLE_EQ(sv.maxOrbitAge(r), c.age);
    }
    r.URA = 15;
    EXPECT_FLOAT_EQ(sv.accuracy(r), 10000.0f);
    r.URA = 0;
    EXPECT_FLOAT_EQ(sv.accuracy(r), 2.0f);
    // An index outside the table gets the same value as index 15.
    r.URA = 99;
    EXPECT_FLOAT_EQ(sv.accuracy(r), 10000.0f);
}

TEST(GalileoOrbit, AcceptanceHealthAndIod) {
    SvEphGal sv(0);
    GalEphData r;
    r.toe = 3600;
    // The issue number counts 720 s steps within the day: 3600 / 720 = 5, and 604200 is second
    // 85800 of its day, 85800 / 720 = 119.17, cut to 119.
    EXPECT_EQ(sv.ephemerisIod(r), 5);
    r.toe = 604200;
    EXPECT_EQ(sv.ephemerisIod(r), 119);
    r.dataSources = 2;  // F/NAV only
    EXPECT_FALSE(sv.isAcceptable(r));
    EXPECT_FALSE(sv.addEphemeris(r));
    // 5 has bit 0 set, which 2 lacks.
    r.dataSources = 5;
    EXPECT_TRUE(sv.isAcceptable(r));
    EXPECT_TRUE(sv.isHealthy(r));
    r.SHS = 0x4;  // E5b signal health does not concern E1-B
    EXPECT_TRUE(sv.isHealthy(r));
    r.SHS = 0x1;
    EXPECT_FALSE(sv.isHealthy(r));
    r.SHS = 0;
    r.DVS = 1;
    EXPECT_FALSE(sv.isHealthy(r));
    EXPECT_DOUBLE_EQ(sv.maxClockAge(r), 9300);
    EXPECT_FLOAT_EQ(galSisaMetres(30), 0.3f);
    // The index is not linear: 30 counts in steps of 0.01 m, while 60 gives 0.5 + 10 * 0.02 = 0.7
    // m.
    EXPECT_FLOAT_EQ(galSisaMetres(60), 0.7f);
    EXPECT_FLOAT_EQ(galSisaMetres(255), 10000.0f);
}

TEST(GalileoOrbit, SelectsByClockReferenceTime) {
    SvEphGal sv(0);
    GalEphData older, newer;
    older.dataSources = newer.dataSources = 1;
    older.week = newer.week = 1200;
    older.ttx = 3000;
    older.toc = older.toe = 3000;
    newer.ttx = 3500;  // transmitted before the query ...
    newer.toc = newer.toe = 4200;  // ... but its toc is after it
    sv.addEphemeris(older);
    sv.addEphemeris(newer);
    EXPECT_EQ(sv.selectEphemeris(orbittest::gstTime(1200, 4000)), 0);
    // The bound is inclusive: a query exactly at toc already takes the newer record.
    EXPECT_EQ(sv.selectEphemeris(orbittest::gstTime(1200, 4200)), 1);
}

TEST(BeidouOrbit, GeostationarySatellitesAndRotation) {
    // These are the edges of the two ranges, 1 to 5 and 59 to 63, and below them the nearest
    // numbers outside.
    for (int n : {1, 5, 59, 63}) EXPECT_TRUE(isBdsGeo(n)) << n;
    for (int n : {0, 6, 58, 64}) EXPECT_FALSE(isBdsGeo(n)) << n;
    EXPECT_TRUE(SvEphBds(5, 0).isGeo);
    EXPECT_FALSE(SvEphBds(6, 0).isGeo);

    // At tk = 0 the GEO position is the Keplerian one turned about x by -5 degrees.
    const BdsEphData rec = bdsFromGps(orbittest::gpsPrn1());
    // One record under two satellite numbers, so any difference in position comes from the
    // geostationary rule alone.
    SvEphBds geo(3, 0), meo(30, 0);
    geo.addEphemeris(rec);
    meo.addEphemeris(rec);
    const util::DateTime t = orbittest::bdtTime(800, rec.toe);
    const GeoVector pg = position(geo, t).position;
    const GeoVector pm = position(meo, t).position;
    const double phi = -5.0 * std::numbers::pi / 180.0;
    EXPECT_NEAR(pg.x, pm.x, 1e-6);
    EXPECT_NEAR(pg.y, pm.y * std::cos(phi) + pm.z * std::sin(phi), 1e-6);
    EXPECT_NEAR(pg.z, -pm.y * std::sin(phi) + pm.z * std::cos(phi), 1e-6);

    geo.setLenient(true);
    // Away from toe the turn about z also counts, about 0.51 rad at 7000 s, so its rate must be
    // part of velocity and acceleration.
    checkDerivatives(geo, [](double s) { return orbittest::bdtTime(800, s); }, rec.toe);
}

TEST(BeidouOrbit, AgeOfDataAndConstants) {
    // Values 0 and 1 both mean one hour, 24 a day, 25 two days and 31 eight days; 40 gives zero,
    // leaving just the 300 s margin.
    for (auto [n, age] : {std::pair{0, 3900}, {1, 3900}, {24, 86700}, {25, 173100}, {31, 691500}, {40, 300}})
        EXPECT_EQ(bdsAgeOfData(n) + 300, age) << n;

    BdsEphData rec = bdsFromGps(orbittest::gpsPrn1());
    rec.AODC = 0;
    rec.AODE = 24;
    SvEphBds sv(20, 0);
    sv.addEphemeris(rec);
    SvClockData c;
    // An AODC of 0 allows 3600 + 300 s, and the limit itself is still accepted; one second more is
    // not.
    const util::DateTime ok = orbittest::bdtTime(800, rec.toc + 3900);
    const util::DateTime late = orbittest::bdtTime(800, rec.toc + 3901);
    sv.selectEphemeris(ok);
    EXPECT_EQ(sv.satClock(ok, c, -1), st::kOk);
    EXPECT_EQ(sv.satClock(late, c, -1), st::kTooOld);
    SvPosData p;
    EXPECT_EQ(sv.satPosition(late, p, -1), st::kOk);  // AODE 24 allows a day
    sv.setLenient(true);
    EXPECT_EQ(sv.satClock(late, c, -1), st::kOk);
    EXPECT_DOUBLE_EQ(sv.relativisticConstant(), -4.442807309e-10);
    EXPECT_DOUBLE_EQ(sv.earthRotationRate(), 7.292115e-5);
    // accuracy reads the record passed in, so changing this local copy is enough.
    rec.URA = 20;
    EXPECT_FLOAT_EQ(sv.accuracy(rec), 10000.0f);
    rec.URA = 2;
    EXPECT_FLOAT_EQ(sv.accuracy(rec), 4.85f);
}

TEST(IrnssOrbit, AgeAndHealth) {
    SvEphIrnss sv(0);
    IrnssEphData r;
    r.week = 200;
    r.ttx = 1000;
    r.toc = r.toe = 7200;
    EXPECT_DOUBLE_EQ(sv.maxClockAge(r), 11900);
    EXPECT_DOUBLE_EQ(sv.maxOrbitAge(r), 11900);
    r.week = 200 + 3 * 1024;  // weeks up to 8191 are read modulo 1024
    EXPECT_EQ(sv.transmissionTime(r), util::GpsWeekSecond(200, 1000));
    r.healthFlags = 8;
    // Bit 3 of the flags does not affect health, while bit 2 does.
    EXPECT_TRUE(sv.isHealthy(r));
    r.healthFlags = 4;
    EXPECT_FALSE(sv.isHealthy(r));
}

TEST(GpsOrbit, KeplerFailureGivesStatus6AndNoRelativisticTerm) {
    GpsEphData r = orbittest::gpsPrn1();
    r.e = 0.999;
    r.M0 = 0.001;
    r.deltaN = -std::sqrt(3.986005e14) / (r.sqrtA * r.sqrtA * r.sqrtA);  // n = 0: M stays M0
    SvEphGps sv(0);
    sv.addEphemeris(r);
    const util::DateTime t = gpsTime(1590, r.toe + 60);
    sv.selectEphemeris(t);
    SvPosData p;
    SvClockData c;
    EXPECT_EQ(sv.satPosition(t, p, -1), st::kOrbitFailed);
    EXPECT_EQ(p.iod, r.IODE);
    EXPECT_DOUBLE_EQ(p.sinceToe, 60);
    // A failed solve must leave no cached solution, or a query shortly after could be stepped from
    // it.
    EXPECT_EQ(sv.cache().index, -1);
    // The clock does not depend on the orbit being solvable: it still reports success, with the
    // relativistic term and its rate at zero.
    ASSERT_EQ(sv.satClock(t, c, -1), st::kOk);
    EXPECT_EQ(c.relativistic, 0.0);
    EXPECT_EQ(c.relativisticRate, 0.0);
    EXPECT_DOUBLE_EQ(c.bias, r.af0 + r.af1 * 60);
}
