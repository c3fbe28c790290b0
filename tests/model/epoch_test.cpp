#include "model/epoch.h"

#include <vector>

#include <gtest/gtest.h>

using namespace model;

TEST(EpochRecord, AssignSatellitesLaysSignalsOutPerSatelliteAndClonesDeeply) {
    std::vector<SatEntry> sats(2);
    sats[0].system = kSysGps;
    sats[0].prn = 5;
    sats[0].signalCount = 2;
    sats[1].system = kSysGalileo;
    sats[1].prn = 11;
    sats[1].signalCount = 1;
    std::vector<SignalEntry> sigs(3);
    sigs[0].slot = 1;
    sigs[1].slot = 23;
    sigs[2].slot = 38;

    EpochRecord e;
    EXPECT_EQ(e.positionType, PositionType::kNone);
    ASSERT_TRUE(e.assignSatellites(sats, sigs));
    ASSERT_EQ(e.satellites().size(), 2u);
    EXPECT_EQ(e.satellites()[0].signalSpan()[1].slot, 23);
    EXPECT_EQ(e.satellites()[1].signalSpan()[0].slot, 38);
    e.attachOrbits();
    e.sats[1].orbit->iode = 77;

    EpochRecord c = e.clone();
    e = EpochRecord{};
    ASSERT_EQ(c.satellites().size(), 2u);
    EXPECT_EQ(c.satellites()[1].prn, 11);
    EXPECT_EQ(c.satellites()[1].orbit->iode, 77);
    EXPECT_EQ(c.satellites()[0].signalSpan()[0].slot, 1);

    // Counts that disagree with the signal list are refused.
    sats[1].signalCount = 5;
    EXPECT_FALSE(c.assignSatellites(sats, sigs));
    EXPECT_TRUE(c.satellites().empty());
}
