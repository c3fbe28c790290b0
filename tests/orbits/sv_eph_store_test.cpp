// Store, selection, IOD lookup, status order and cache of the ephemeris
// store, on a small fake system whose records say what they do.

#include <cmath>
#include <limits>
#include <memory>

#include <gtest/gtest.h>

#include "orbit_test_util.h"
#include "orbits/sv_eph.h"

namespace fake {

struct Rec {
    int ttx = 0;  // also the clock and orbit reference time, s of week 0
    int iod = 0;
    bool healthy = true;
    bool clockValid = true;
    bool orbitFails = false;
    double x = 1000;  // position x at the reference time, m
    double clock = 0;  // clock offset at the reference time, s
};

bool isSameEphemeris(const Rec& a, const Rec& b) { return a.ttx == b.ttx && a.iod == b.iod; }
orbits::IdentityTriple identityTriple(const Rec& r) { return {r.iod, r.ttx, 0}; }

using Time = util::GpsWeekSecond;

class Store : public orbits::SvEphStored<Rec, Time> {
public:
    explicit Store(int capacity = 0) : SvEphStored(capacity) {}
    std::unique_ptr<orbits::SvEph> clone() const override { return std::make_unique<Store>(*this); }
    double sinceTransmission(const Rec& r, const Time& t) const override { return Time::diff(t, Time(0, r.ttx)); }
    double sinceToc(const Rec& r, const Time& t) const override { return Time::diff(t, Time(0, r.ttx)); }
    double sinceToe(const Rec& r, const Time& t) const override { return Time::diff(t, Time(0, r.ttx)); }
    void positionFromCache(const Time& t, Cache& c, Cache& s) override {
        if (Time::diff(t, c.time) == 0) s = c;
    }
    bool computeOrbit(const Rec& r, const Time& t, Cache& s) const override {
        ++computed;
        if (r.orbitFails) return false;
        s.time = t;
        s.position.set(r.x + sinceToe(r, t), 0, 0);
        return true;
    }
    Time toSystemTime(const util::DateTime& time) const override { return util::toGpsWeekSecond(time).mod1024(); }
    bool isHealthy(const Rec& r) const override { return r.healthy; }
    bool isClockValid(const Rec& r) const override { return r.clockValid; }
    double clockBias(const Rec& r, double dt) const override { return r.clock + 1e-9 * dt; }
    double clockDrift(const Rec&, double) const override { return 1e-9; }
    int ephemerisIod(const Rec& r) const override { return r.iod; }
    double maxClockAge(const Rec&) const override { return 100; }
    double maxOrbitAge(const Rec&) const override { return 100; }
    float accuracy(const Rec&) const override { return 2.5f; }
    bool isTransmittedBefore(const Rec& a, const Rec& b) const override { return a.ttx < b.ttx; }

    mutable int computed = 0;
};

util::DateTime at(double seconds) { return orbittest::gpsTime(0, seconds); }

}  // namespace fake

using fake::at;
using fake::Rec;
using fake::Store;
using orbits::SvClockData;
using orbits::SvPosData;
namespace st = orbits::EphStatus;

TEST(SvEphStore, EmptyStoreSelectsNothingAndAnswersStatus1) {
    Store s;
    SvClockData c;
    SvPosData p;
    EXPECT_EQ(s.selectEphemeris(at(100)), -1);
    EXPECT_EQ(s.satClock(at(100), c, -1), st::kNoEphemeris);
    EXPECT_EQ(s.satPosition(at(100), p, -1), st::kNoEphemeris);
    EXPECT_FALSE(s.hasEphemerides());
    EXPECT_EQ(s.lastTwoIdentities().first, orbits::kNoIdentity);
}

TEST(SvEphStore, SelectsNewestRecordTransmittedNotAfterTheTime) {
    Store s;
    s.addEphemeris({.ttx = 300, .iod = 3});
    s.addEphemeris({.ttx = 100, .iod = 1});
    s.addEphemeris({.ttx = 200, .iod = 2});
    ASSERT_EQ(s.ephemerisCount(), 3);
    EXPECT_EQ(s.records()[0].ttx, 100);
    EXPECT_EQ(s.records()[2].ttx, 300);
    EXPECT_EQ(s.selectEphemeris(at(250)), 1);
    EXPECT_EQ(s.selectEphemeris(at(300)), 2);
    EXPECT_EQ(s.selectEphemeris(at(50)), 0);  // nothing earlier: the first

    // Many records, some sharing a transmission time: the newest one not after t.
    Store many;
    for (int i = 0; i < 60; ++i) many.addEphemeris({.ttx = 1000 + 37 * (i / 2) + (i % 2) * 11, .iod = i});
    for (double t = 900; t < 3300; t += 7.5) {
        int expected = 0;
        for (int n = 1; n < many.ephemerisCount(); ++n)
            if (many.records()[n].ttx <= t) expected = n;
        EXPECT_EQ(many.selectEphemeris(at(t)), expected) << t;
    }

    Store one;
    one.addEphemeris({.ttx = 500, .iod = 9});
    EXPECT_EQ(one.selectEphemeris(at(10)), 0);
    EXPECT_EQ(one.lastTwoIdentities().first, (orbits::IdentityTriple{9, 500, 0}));
    EXPECT_EQ(one.lastTwoIdentities().second, orbits::kNoIdentity);
}

TEST(SvEphStore, IodFindsOnlyCurrentAndPreviousRecord) {
    Store s;
    for (int i = 0; i < 3; ++i) s.addEphemeris({.ttx = 100 * (i + 1), .iod = 10 + i});
    s.selectEphemeris(at(350));
    SvClockData c;
    EXPECT_EQ(s.satClock(at(350), c, 11), st::kTooOld);  // record 1 found, 250 s > 100 s
    EXPECT_EQ(c.iod, 11);
    EXPECT_EQ(s.satClock(at(350), c, 10), st::kNoEphemeris);
    EXPECT_EQ(s.satClock(at(350), c, -1), st::kOk);
    EXPECT_EQ(c.iod, 12);
    EXPECT_DOUBLE_EQ(c.sinceToc, 50);
    EXPECT_DOUBLE_EQ(c.bias, 50e-9);

    int first = 0, second = 0;
    s.selectEphemeris(at(10));
    s.currentIods(first, second);
    EXPECT_EQ(first, 10);
    EXPECT_EQ(second, -1);
}

TEST(SvEphStore, StatusOrderAndLenientRules) {
    struct Case {
        Rec rec;
        double at;
        bool lenient;
        int status;
    };
    const Case cases[] = {
        {{.ttx = 100, .iod = 1}, 200, false, st::kOk},  // age equal to the maximum passes
        {{.ttx = 100, .iod = 1}, 200.5, false, st::kTooOld},
        {{.ttx = 100, .iod = 1}, -0.5, false, st::kTooOld},
        {{.ttx = 100, .iod = 1}, 5000, true, st::kOk},
        {{.ttx = 100, .iod = 1, .healthy = false, .clockValid = false}, 5000, false, st::kUnhealthy},
        {{.ttx = 100, .iod = 1, .healthy = false, .clockValid = false}, 5000, true, st::kClockInvalid},
        {{.ttx = 100, .iod = 1, .healthy = false}, 5000, false, st::kUnhealthy},
        {{.ttx = 100, .iod = 1, .healthy = false}, 5000, true, st::kOk},
        {{.ttx = 100, .iod = 1, .clockValid = false}, 150, true, st::kClockInvalid},
    };
    for (const Case& c : cases) {
        Store s;
        s.setLenient(c.lenient);
        s.addEphemeris(c.rec);
        s.selectEphemeris(at(c.at));
        SvClockData clock;
        SvPosData pos;
        EXPECT_EQ(s.satClock(at(c.at), clock, -1), c.status) << "at " << c.at << " lenient " << c.lenient;
        EXPECT_EQ(s.satPosition(at(c.at), pos, -1), c.status) << "at " << c.at << " lenient " << c.lenient;
        EXPECT_EQ(pos.iod, 1);
    }
}

TEST(SvEphStore, OrbitFailureKeepsCacheAndNonFiniteIsNeverCached) {
    Store s;
    s.addEphemeris({.ttx = 100, .iod = 1});
    s.selectEphemeris(at(110));
    SvPosData p;
    ASSERT_EQ(s.satPosition(at(110), p, -1), st::kOk);
    EXPECT_DOUBLE_EQ(p.position.x, 1010);
    EXPECT_EQ(s.cache().index, 0);
    EXPECT_FLOAT_EQ(p.accuracy, 2.5f);

    Store failing;
    failing.addEphemeris({.ttx = 100, .iod = 1, .orbitFails = true});
    failing.selectEphemeris(at(110));
    EXPECT_EQ(failing.satPosition(at(110), p, -1), st::kOrbitFailed);
    EXPECT_EQ(failing.cache().index, -1);

    for (double x : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
        Store bad;
        bad.addEphemeris({.ttx = 100, .iod = 1, .x = x});
        bad.selectEphemeris(at(110));
        EXPECT_EQ(bad.satPosition(at(110), p, -1), st::kNotFinite);
        EXPECT_EQ(bad.cache().index, -1);

        // A clock that is not a finite number is no answer either.
        Store badClock;
        badClock.addEphemeris({.ttx = 100, .iod = 1, .clock = x});
        badClock.selectEphemeris(at(110));
        SvClockData c;
        EXPECT_EQ(badClock.satClock(at(110), c, -1), st::kNotFinite);
        EXPECT_EQ(badClock.satPosition(at(110), p, -1), st::kOk);
    }
}

TEST(SvEphStore, AddingARecordInvalidatesThePositionCache) {
    Store s;
    s.addEphemeris({.ttx = 200, .iod = 2, .x = 2000});
    s.selectEphemeris(at(210));
    SvPosData p;
    ASSERT_EQ(s.satPosition(at(210), p, -1), st::kOk);
    ASSERT_EQ(s.cache().index, 0);
    // An earlier record shifts the first one to index 1; index 0 is now another record.
    s.addEphemeris({.ttx = 100, .iod = 1, .x = 1000});
    EXPECT_EQ(s.cache().index, -1);
    EXPECT_EQ(s.current(), 1);
    ASSERT_EQ(s.satPosition(at(210), p, -1), st::kOk);
    EXPECT_DOUBLE_EQ(p.position.x, 2010);
}

TEST(SvEphStore, InsertionKeepsOrderCurrentAndCapacity) {
    // Duplicates are dropped.
    Store d;
    EXPECT_TRUE(d.addEphemeris({.ttx = 100, .iod = 1}));
    EXPECT_FALSE(d.addEphemeris({.ttx = 100, .iod = 1}));
    EXPECT_EQ(d.ephemerisCount(), 1);

    // Capacity 2, current 1: the oldest goes, current follows its record.
    Store c2(2);
    c2.addEphemeris({.ttx = 100, .iod = 1});
    c2.addEphemeris({.ttx = 200, .iod = 2});
    c2.selectEphemeris(at(250));
    ASSERT_EQ(c2.current(), 1);
    c2.addEphemeris({.ttx = 300, .iod = 3});
    EXPECT_EQ(c2.current(), 0);
    EXPECT_EQ(c2.records()[0].iod, 2);
    EXPECT_EQ(c2.records()[1].iod, 3);

    // Capacity 2, current 0: current leaves with the first record.
    Store c0(2);
    c0.addEphemeris({.ttx = 100, .iod = 1});
    c0.addEphemeris({.ttx = 200, .iod = 2});
    c0.selectEphemeris(at(150));
    c0.addEphemeris({.ttx = 300, .iod = 3});
    EXPECT_EQ(c0.current(), -1);

    // Equal transmission time goes before the stored record; current follows.
    Store eq;
    eq.addEphemeris({.ttx = 100, .iod = 1});
    eq.addEphemeris({.ttx = 200, .iod = 2});
    eq.selectEphemeris(at(250));
    eq.addEphemeris({.ttx = 200, .iod = 7});
    EXPECT_EQ(eq.records()[1].iod, 7);
    EXPECT_EQ(eq.current(), 2);
    EXPECT_EQ(eq.records()[2].iod, 2);
    EXPECT_EQ(eq.lastTwoIdentities().first[0], 2);
    EXPECT_EQ(eq.lastTwoIdentities().second[0], 7);

    eq.clearEphemerides();
    EXPECT_EQ(eq.ephemerisCount(), 0);
    EXPECT_EQ(eq.current(), -1);
}

TEST(SvEphStore, RepeatedQueryIsAnsweredFromTheCache) {
    Store s;
    s.addEphemeris({.ttx = 100, .iod = 1});
    s.selectEphemeris(at(120));
    SvPosData p;
    s.satPosition(at(120), p, -1);
    s.satPosition(at(120), p, -1);
    EXPECT_EQ(s.computed, 1);
    s.satPosition(at(121), p, -1);
    EXPECT_EQ(s.computed, 2);
}
