// Ephemeris manager: filing by system, range checks, lenient flag and the
// GLONASS frequency-channel map.

#include <gtest/gtest.h>

#include "orbit_test_util.h"
#include "orbits/eph_manager.h"

using namespace orbits;
namespace st = orbits::EphStatus;

namespace {

GlnEphData glnRecord(int channel, int tb) {
    GlnEphData r;
    r.frequencyChannel = static_cast<i16>(channel);
    r.tb = r.tk = tb;
    r.NT = 457;
    r.tau = 1e-5f;
    r.X = 20000;
    r.Y = 10000;
    r.Z = 10000;
    r.Vx = 1;
    return r;
}

}  // namespace

TEST(EphManager, FilesRecordsBySystemAndNumber) {
    SvEphManager m(0);
    const GpsEphData gps = orbittest::gpsPrn1();
    m.addGps(182, gps);
    m.addGps(183, gps);
    m.addGps(193, gps);
    m.addGps(193, gps);  // duplicate
    EXPECT_NE(m.findSv(EphSystem::kGps, 182), nullptr);
    EXPECT_EQ(m.findSv(EphSystem::kQzss, 182), nullptr);
    EXPECT_NE(m.findSv(EphSystem::kQzss, 183), nullptr);
    ASSERT_NE(m.findSv(EphSystem::kQzss, 193), nullptr);
    EXPECT_EQ(m.findSv(EphSystem::kQzss, 193)->ephemerisCount(), 1);

    GalEphData gal;
    gal.dataSources = 2;  // refused: F/NAV only
    m.addGal(11, gal);
    ASSERT_NE(m.findSv(EphSystem::kGalileo, 11), nullptr);
    EXPECT_EQ(m.findSv(EphSystem::kGalileo, 11)->ephemerisCount(), 0);
    m.addBds(3, BdsEphData{});
    m.addSbas(120, SbasEphData{});
    m.addIrnss(2, IrnssEphData{});
    EXPECT_NE(m.findSv(EphSystem::kBeidou, 3), nullptr);
    EXPECT_NE(m.findSv(EphSystem::kSbas, 120), nullptr);
    EXPECT_NE(m.findSv(EphSystem::kIrnss, 2), nullptr);
    EXPECT_EQ(m.satellites(EphSystem::kGps).size(), 1u);
}

TEST(EphManager, RefusesSystemsAndNumbersOutOfRange) {
    SvEphManager m(0);
    for (int number : {0, -5, 255, 100000}) {
        m.addGps(number, orbittest::gpsPrn1());
        m.addGln(number, glnRecord(1, 900));
        EXPECT_EQ(m.findSv(EphSystem::kGps, number), nullptr) << number;
        EXPECT_EQ(m.findSv(EphSystem::kQzss, number), nullptr) << number;
        EXPECT_EQ(m.getOrCreateSv(EphSystem::kSbas, number), nullptr) << number;
    }
    for (int code : {-1, 7, 1000}) {
        const auto system = static_cast<EphSystem>(code);
        EXPECT_EQ(m.getOrCreateSv(system, 5), nullptr);
        EXPECT_EQ(m.findSv(system, 5), nullptr);
        m.selectAllInSystem(orbittest::gpsTime(1590, 0), system);
        SvClockData c;
        SvPosData p;
        EXPECT_EQ(m.satClock(system, 5, orbittest::gpsTime(1590, 0), c, -1), st::kNoEphemeris);
        EXPECT_EQ(m.satPosition(system, 5, orbittest::gpsTime(1590, 0), p, -1), st::kNoEphemeris);
        EXPECT_TRUE(m.satellites(system).empty());
    }
}

TEST(EphManager, QueriesGoThroughTheSelectedRecord) {
    SvEphManager m(0);
    GpsEphData sick = orbittest::gpsPrn1();
    sick.health = 0x20;
    m.addGps(1, sick);
    const util::DateTime t = orbittest::gpsTime(1590, 346000);
    SvClockData c;
    SvPosData p;
    c.iod = -77;
    EXPECT_EQ(m.satClock(EphSystem::kGps, 2, t, c, -1), st::kNoEphemeris);
    EXPECT_EQ(c.iod, -77);  // untouched
    EXPECT_EQ(m.satClock(EphSystem::kGps, 1, t, c, -1), st::kNoEphemeris);  // nothing selected yet
    m.selectAllInSystem(t, EphSystem::kGps);
    EXPECT_EQ(m.satClock(EphSystem::kGps, 1, t, c, -1), st::kUnhealthy);
    m.setLenient(true);  // reaches existing objects ...
    EXPECT_EQ(m.satClock(EphSystem::kGps, 1, t, c, -1), st::kOk);
    EXPECT_EQ(m.satPosition(EphSystem::kGps, 1, t, p, -1), st::kOk);
    m.addGps(5, sick);  // ... and new ones
    m.selectAllInSystem(t, EphSystem::kGps);
    EXPECT_EQ(m.satClock(EphSystem::kGps, 5, t, c, -1), st::kOk);
}

TEST(EphManager, GlonassSlotsAreUsableOnlyWhileMapped) {
    SvEphManager m(0);
    m.setLenient(true);
    m.addGln(5, glnRecord(-3, 900));
    m.addGln(1, glnRecord(-3, 900));
    m.addGln(2, glnRecord(4, 900));
    m.clearGlnChannelMap();
    const util::DateTime t = util::DateTime::fromDateAndTime(util::Date(2009, 4, 1), util::TimeOfDay(0, 20, 0));
    m.selectAllInSystem(t, EphSystem::kGlonass);
    SvClockData c;
    EXPECT_EQ(m.satClock(EphSystem::kGlonass, 5, t, c, -1), st::kNoEphemeris);

    const int order[] = {5, 1};
    m.mapGlnChannels(order);
    int channel = 0;
    EXPECT_FALSE(m.glnChannelOfSlot(5, channel));
    ASSERT_TRUE(m.glnChannelOfSlot(1, channel));
    EXPECT_EQ(channel, -3);
    EXPECT_EQ(m.satClock(EphSystem::kGlonass, 5, t, c, -1), st::kNoEphemeris);
    EXPECT_EQ(m.satClock(EphSystem::kGlonass, 1, t, c, -1), st::kOk);

    const int again[] = {5};
    m.mapGlnChannels(again);
    EXPECT_EQ(m.satClock(EphSystem::kGlonass, 5, t, c, -1), st::kOk);
    EXPECT_EQ(m.satClock(EphSystem::kGlonass, 1, t, c, -1), st::kNoEphemeris);

    // A slot without object or records changes nothing.
    m.getOrCreateSv(EphSystem::kGlonass, 9);
    const int missing[] = {7, 9};
    m.mapGlnChannels(missing);
    EXPECT_FALSE(m.glnChannelOfSlot(7, channel));
    EXPECT_FALSE(m.glnChannelOfSlot(9, channel));
    EXPECT_TRUE(m.glnChannelOfSlot(5, channel));

    m.clearGlnChannelMap();
    EXPECT_EQ(m.satClock(EphSystem::kGlonass, 5, t, c, -1), st::kNoEphemeris);
}
