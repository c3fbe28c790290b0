#include "orbits/orbit_reckoning.h"

#include <array>
#include <atomic>
#include <cmath>
#include <iterator>
#include <memory>
#include <type_traits>
#include <vector>

#include <gtest/gtest.h>

#include "model/workspace.h"
#include "orbits/rinex_eph_loader.h"
#include "rinex/nav_reader.h"
#include "support/test_data.h"

using namespace model;
using namespace orbits;

namespace {

// The station of 07590920.05o (Japan): X is negative.
constexpr f64 kStation[3] = {-3976219.5082, 3382372.5671, 3652512.9849};
// GPS satellites tracked there on 2005-04-02 at 00:00:00.
constexpr u8 kPrns[] = {3, 7, 8, 11, 19, 20, 24, 28};

std::unique_ptr<SvEphManager> loadNav(const std::filesystem::path& path) {
    auto manager = std::make_unique<SvEphManager>(0);
    manager->setLenient(true);
    RtkRinexEphLoader loader(manager.get());
    EXPECT_TRUE(rinex::readNavFile(path, loader));
    manager->clearGlnChannelMap();
    return manager;
}

// An epoch of the eight satellites at 2005-04-02 00:mm:00, without position.
EpochRecord makeEpoch(int minute, u8 positionType = PositionType::kNone, const f64* ecef = nullptr) {
    EpochRecord e;
    e.time.valid = 1;
    e.time.msOfDay = minute * 60000;
    e.time.minute = static_cast<u8>(minute);
    e.time.year = 2005;
    e.time.month = 4;
    e.time.day = 2;
    std::vector<SatEntry> sats;
    for (u8 prn : kPrns) {
        SatEntry s;
        s.system = kSysGps;
        s.prn = prn;
        s.gloFreq = kGloFreqUnknown;
        sats.push_back(s);
    }
    // A satellite without a number and one of no system are passed over.
    SatEntry none;
    none.system = kSysGps;
    sats.push_back(none);
    SatEntry noSystem;
    noSystem.system = kSysNone;
    noSystem.prn = 5;
    sats.push_back(noSystem);
    EXPECT_TRUE(e.assignSatellites(sats, {}));
    e.positionType = positionType;
    if (ecef) {
        e.flags |= EpochFlags::kPosition;
        for (int i = 0; i < 3; ++i) e.ecef[i] = ecef[i];
    }
    return e;
}

int orbitCount(const ChannelRecord& channel) {
    int n = 0;
    for (const EpochRecord& e : channel.epochs)
        for (const SatEntry& s : e.satellites())
            if ((s.flags & SatFlags::kOrbit) && s.orbit) ++n;
    return n;
}

struct Fixture {
    std::unique_ptr<Workspace> ws = std::make_unique<Workspace>();

    void index(int count) {
        ASSERT_TRUE(ws->epochIndex.attachChannels(ws->channels, count));
        ASSERT_EQ(ws->epochIndex.buildEpochIndexByPosition(), 0);
    }
    int run(SvEphManager& manager) { return reckonOrbitsWithStore(&ws->epochIndex, &manager); }
};

}  // namespace

// The two numberings are distinct types: a SatSystemId does not pass for an EphSystem.
static_assert(!std::is_convertible_v<SatSystemId, EphSystem> && !std::is_convertible_v<int, EphSystem>);

TEST(EphSystemOf, EachSatelliteSystemToTheManagersNumbering) {
    struct Case {
        SatSystemId system;
        EphSystem eph;
    };
    const Case cases[] = {{kSysGps, EphSystem::kGps},         {kSysGlonass, EphSystem::kGlonass},
                          {kSysSbas, EphSystem::kSbas},       {kSysQzss, EphSystem::kQzss},
                          {kSysGalileo, EphSystem::kGalileo}, {kSysBeidou, EphSystem::kBeidou},
                          {kSysIrnss, EphSystem::kIrnss}};
    for (const Case& c : cases) EXPECT_EQ(ephSystemOf(c.system), c.eph) << int{c.system};
    EXPECT_FALSE(ephSystemOf(kSysNone).has_value());
    EXPECT_FALSE(ephSystemOf(200).has_value());
}

TEST(ReckoningQueryTime, SystemShiftsAndTravelTime) {
    EpochTime t;
    t.valid = 1;
    t.msOfDay = 12 * 3600000;
    t.hour = 12;
    t.year = 2023;
    t.month = 3;
    t.day = 12;
    SatEntry sat;
    sat.system = kSysGlonass;
    sat.prn = 1;
    auto q = reckoningQueryTime(t, sat);
    ASSERT_TRUE(q);
    EXPECT_EQ(q->date(), util::Date(2023, 3, 12));
    EXPECT_EQ(q->time().hour(), 14);
    EXPECT_EQ(q->time().minute(), 59);
    EXPECT_NEAR(q->time().second(), 42.0, 1e-9);

    // Leap seconds of the epoch's own date: 13 s in 2005.
    EpochTime old = t;
    old.year = 2005;
    q = reckoningQueryTime(old, sat);
    ASSERT_TRUE(q);
    EXPECT_NEAR(q->time().secondsOfDay(), 12 * 3600 + 10800 - 13, 1e-9);

    sat.system = kSysBeidou;
    q = reckoningQueryTime(t, sat);
    ASSERT_TRUE(q);
    EXPECT_NEAR(q->time().secondsOfDay(), 12 * 3600 - 14, 1e-9);

    // Travel time from the code: slot 1 (1C) when it holds a range, else the
    // first signal that does. 0.4 m is no range; without any, reckoning
    // takes the travel time from the geometry and the query is the epoch.
    struct Codes {
        const char* what;
        std::vector<SignalEntry> signals;
        double travel;  // s
    };
    const auto signal = [](SignalSlot slot, f64 code) {
        SignalEntry g;
        g.slot = slot;
        g.code = code;
        return g;
    };
    const double nan = std::nan("");
    const Codes cases[] = {
        {"1C of 0.4 m only", {signal(1, 0.4)}, 0},
        {"1C of 22,000 km", {signal(1, 22000000.0)}, 0.0733841},
        {"1C of 0.4 m, then 1X", {signal(1, 0.4), signal(4, 22000000.0)}, 0.0733841},
        {"2X only (BeiDou B1I)", {signal(27, 22000000.0)}, 0.0733841},
        {"1C after 5X", {signal(39, 23000000.0), signal(1, 22000000.0)}, 0.0733841},
        {"no number, then 5X", {signal(4, nan), signal(4, 0.0), signal(39, 22000000.0)}, 0.0733841},
        {"no signal", {}, 0},
    };
    for (const Codes& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<SignalEntry> signals = c.signals;
        SatEntry gps;
        gps.system = kSysGps;
        gps.prn = 3;
        gps.signalCount = static_cast<u8>(signals.size());
        gps.signals = signals.empty() ? nullptr : signals.data();
        q = reckoningQueryTime(t, gps);
        ASSERT_TRUE(q);
        EXPECT_NEAR(q->time().secondsOfDay(), 12 * 3600.0 - c.travel, 1e-7);
        EXPECT_EQ(codeTravelTime(gps).has_value(), c.travel > 0);
    }
    SatEntry gps;
    gps.system = kSysGps;
    gps.prn = 3;

    // Undated epochs and satellites of no system have no query time.
    SatEntry noSystem;
    noSystem.system = kSysNone;
    EXPECT_FALSE(reckoningQueryTime(t, noSystem));
    EpochTime undated = t;
    undated.year = 0;
    EXPECT_FALSE(reckoningQueryTime(undated, gps));
}

TEST(OrbitReckoning, ReceiverPositionFallsBackToHeaderThenOtherChannels) {
    SKARVELIN_DATA_FILE(nav, "rinex-nav/07590920.05n");
    auto manager = loadNav(nav);
    Fixture f;
    ChannelRecord& c0 = f.ws->channels[0];
    for (int m = 0; m < 3; ++m) ASSERT_TRUE(appendEpoch(c0, makeEpoch(m)));
    f.index(1);

    // No position anywhere: nothing can be reckoned.
    EXPECT_EQ(f.run(*manager), 1);
    EXPECT_EQ(orbitCount(c0), 0);
    EXPECT_EQ(c0.orbitsComputed, 0);
    for (const EpochRecord& e : c0.epochs) EXPECT_FALSE(e.orbitStore) << "an epoch without orbits keeps no store";

    // The header position of the channel serves every epoch.
    c0.approxPosition = {kStation[0], kStation[1], kStation[2]};
    EXPECT_EQ(f.run(*manager), 1);
    EXPECT_EQ(orbitCount(c0), 3 * 8);
    EXPECT_EQ(c0.orbitsComputed, 1);
    for (const EpochRecord& e : c0.epochs) {
        ASSERT_TRUE(e.orbitStore);
        for (u8 i = 0; i < e.satCount; ++i) {
            if (e.sats[i].orbit) {
                EXPECT_EQ(e.sats[i].orbit, &e.orbitStore[i]);
            }
        }
    }

    // Running again replaces, never duplicates.
    EXPECT_EQ(f.run(*manager), 1);
    EXPECT_EQ(orbitCount(c0), 3 * 8);

    // A manager without ephemerides leaves no stale orbit behind.
    SvEphManager empty(0);
    EXPECT_EQ(f.run(empty), 1);
    EXPECT_EQ(orbitCount(c0), 0);
    for (const EpochRecord& e : c0.epochs) EXPECT_FALSE(e.orbitStore);
}

// A stop request ends the walk over the epochs: nothing more is reckoned.
TEST(OrbitReckoning, StopRequestEndsTheRun) {
    SKARVELIN_DATA_FILE(nav, "rinex-nav/07590920.05n");
    auto manager = loadNav(nav);
    Fixture f;
    ChannelRecord& c0 = f.ws->channels[0];
    for (int m = 0; m < 3; ++m) ASSERT_TRUE(appendEpoch(c0, makeEpoch(m)));
    c0.approxPosition = {kStation[0], kStation[1], kStation[2]};
    f.index(1);
    const std::atomic<bool> stop{true};
    EXPECT_EQ(reckonOrbitsWithStore(&f.ws->epochIndex, manager.get(), &stop), 1);
    EXPECT_EQ(orbitCount(c0), 0);
    EXPECT_EQ(c0.orbitsComputed, 0);
    const std::atomic<bool> go{false};
    EXPECT_EQ(reckonOrbitsWithStore(&f.ws->epochIndex, manager.get(), &go), 1);
    EXPECT_EQ(orbitCount(c0), 3 * 8);
}

TEST(OrbitReckoning, EpochPositionsWestOfNinetyAndAcrossChannels) {
    SKARVELIN_DATA_FILE(nav, "rinex-nav/07590920.05n");
    auto manager = loadNav(nav);
    Fixture f;
    // Channel 0: one own position (X < 0), then epochs without one.
    ChannelRecord& c0 = f.ws->channels[0];
    ASSERT_TRUE(appendEpoch(c0, makeEpoch(0, PositionType::kSingle, kStation)));
    ASSERT_TRUE(appendEpoch(c0, makeEpoch(1, PositionType::kNoFix)));
    ASSERT_TRUE(appendEpoch(c0, makeEpoch(2)));
    // Channel 1: no position and no header; it takes channel 0's.
    ChannelRecord& c1 = f.ws->channels[1];
    for (int m = 0; m < 3; ++m) ASSERT_TRUE(appendEpoch(c1, makeEpoch(m)));
    f.index(2);
    EXPECT_EQ(f.run(*manager), 1);
    EXPECT_EQ(orbitCount(c0), 3 * 8);
    EXPECT_EQ(orbitCount(c1), 3 * 8);
    const SatEntry& s = c1.epochs[2].satellites()[0];
    ASSERT_TRUE(s.orbit);
    EXPECT_GT(s.orbit->elevation, -90.0f);
    EXPECT_LT(s.orbit->elevation, 90.0f);
    EXPECT_GE(s.orbit->azimuth, 0.0f);
    EXPECT_LT(s.orbit->azimuth, 360.0f);
    EXPECT_GT(s.orbit->iode, 0);
    // Entries without a number or a system stay without orbit.
    EXPECT_EQ(c1.epochs[0].satellites()[8].orbit, nullptr);
    EXPECT_EQ(c1.epochs[0].satellites()[9].orbit, nullptr);
}

TEST(OrbitReckoning, LastEpochPositionThenHeaderThenOtherChannelsAndNothingKeptAcrossRuns) {
    SKARVELIN_DATA_FILE(nav, "rinex-nav/07590920.05n");
    auto manager = loadNav(nav);
    // The header position of york0440.15o, half a world away from kStation.
    const std::array<f64, 3> york = {1122459.2250, -4763243.0070, 4076945.5470};
    Fixture f;
    // Channel 0: its own position once, then none; its header says York.
    ChannelRecord& c0 = f.ws->channels[0];
    c0.approxPosition = york;
    ASSERT_TRUE(appendEpoch(c0, makeEpoch(0, PositionType::kSingle, kStation)));
    for (int m = 1; m < 3; ++m) ASSERT_TRUE(appendEpoch(c0, makeEpoch(m)));
    // Channel 1: no own position, header York. Channel 2: header kStation.
    ChannelRecord& c1 = f.ws->channels[1];
    ChannelRecord& c2 = f.ws->channels[2];
    c1.approxPosition = york;
    c2.approxPosition = {kStation[0], kStation[1], kStation[2]};
    for (int m = 0; m < 3; ++m) {
        ASSERT_TRUE(appendEpoch(c1, makeEpoch(m)));
        ASSERT_TRUE(appendEpoch(c2, makeEpoch(m)));
    }
    f.index(3);
    EXPECT_EQ(f.run(*manager), 1);
    for (int m = 1; m < 3; ++m)
        for (std::size_t s = 0; s < std::size(kPrns); ++s) {
            const SatOrbitRecord* a = c0.epochs[static_cast<std::size_t>(m)].satellites()[s].orbit;
            const SatOrbitRecord* b = c1.epochs[static_cast<std::size_t>(m)].satellites()[s].orbit;
            const SatOrbitRecord* c = c2.epochs[static_cast<std::size_t>(m)].satellites()[s].orbit;
            ASSERT_TRUE(a && b && c);
            // Channel 0 keeps its last epoch position over its header...
            EXPECT_EQ(a->elevation, c->elevation);
            EXPECT_EQ(a->azimuth, c->azimuth);
            // ...and channel 1 takes its header over channel 0's position.
            EXPECT_GT(std::fabs(a->elevation - b->elevation) + std::fabs(a->azimuth - b->azimuth), 5.0f);
        }

    // A later run on channels without any position gets nothing from it.
    Fixture g;
    for (int m = 0; m < 3; ++m) ASSERT_TRUE(appendEpoch(g.ws->channels[0], makeEpoch(m)));
    g.index(1);
    EXPECT_EQ(g.run(*manager), 1);
    EXPECT_EQ(orbitCount(g.ws->channels[0]), 0);
}

// A channel's last own position reaches the channels after it however far
// back in a long channel it lies: here after an earlier one and 83 minutes
// of 1 s epochs, followed by more than an hour without one (the survey
// walks such a channel in several runs of rows).
TEST(OrbitReckoning, LastPositionOfALongChannelReachesTheNext) {
    SKARVELIN_DATA_FILE(nav, "rinex-nav/07590920.05n");
    auto manager = loadNav(nav);
    const std::array<f64, 3> york = {1122459.2250, -4763243.0070, 4076945.5470};
    constexpr int kSeconds = 9000;
    constexpr int kLastOwn = 5000;
    Fixture f;
    ChannelRecord& c0 = f.ws->channels[0];
    for (int s = 0; s < kSeconds; ++s) {
        const bool own = s == 0 || s == kLastOwn;
        EpochRecord e =
            makeEpoch(0, own ? PositionType::kSingle : PositionType::kNone, s == 0 ? york.data() : kStation);
        e.time.msOfDay = s * 1000;
        e.time.hour = static_cast<u8>(s / 3600);
        e.time.minute = static_cast<u8>(s / 60 % 60);
        e.time.second = static_cast<f32>(s % 60);
        ASSERT_TRUE(appendEpoch(c0, std::move(e)));
    }
    // Channel 1: no position of its own, no header; channel 2: header kStation.
    ChannelRecord& c1 = f.ws->channels[1];
    ChannelRecord& c2 = f.ws->channels[2];
    c2.approxPosition = {kStation[0], kStation[1], kStation[2]};
    for (int m = 0; m < 3; ++m) {
        ASSERT_TRUE(appendEpoch(c1, makeEpoch(m)));
        ASSERT_TRUE(appendEpoch(c2, makeEpoch(m)));
    }
    f.index(3);
    EXPECT_EQ(f.run(*manager), 1);
    EXPECT_EQ(orbitCount(c0), kSeconds * 8);
    for (int m = 0; m < 3; ++m)
        for (std::size_t s = 0; s < std::size(kPrns); ++s) {
            const SatOrbitRecord* b = c1.epochs[static_cast<std::size_t>(m)].satellites()[s].orbit;
            const SatOrbitRecord* c = c2.epochs[static_cast<std::size_t>(m)].satellites()[s].orbit;
            ASSERT_TRUE(b && c) << m << " " << s;
            EXPECT_EQ(b->elevation, c->elevation) << m << " " << s;
            EXPECT_EQ(b->azimuth, c->azimuth) << m << " " << s;
        }
}

TEST(OrbitReckoning, OwnManagersOnlyForRinexChannels) {
    SKARVELIN_DATA_FILE(nav, "rinex-nav/07590920.05n");
    Fixture f;
    for (int c = 0; c < 2; ++c) {
        ChannelRecord& ch = f.ws->channels[static_cast<std::size_t>(c)];
        ch.approxPosition = {kStation[0], kStation[1], kStation[2]};
        ASSERT_TRUE(appendEpoch(ch, makeEpoch(0)));
        SvEphManager& m = ch.ephManager.emplace<SvEphManager>(0);
        m.setLenient(true);
        RtkRinexEphLoader loader(&m);
        ASSERT_TRUE(rinex::readNavFile(nav, loader));
    }
    f.ws->channels[0].sourceType = SourceType::kRinex;
    f.ws->channels[1].sourceType = SourceType::kNmea;
    f.index(2);
    EXPECT_EQ(reckonOrbits(&f.ws->epochIndex), 1);
    EXPECT_EQ(orbitCount(f.ws->channels[0]), 8);
    EXPECT_EQ(orbitCount(f.ws->channels[1]), 0);

    EXPECT_EQ(reckonOrbits(nullptr), 0);
    EXPECT_EQ(reckonOrbitsWithStore(&f.ws->epochIndex, nullptr), 0);
}
