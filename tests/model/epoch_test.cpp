#include "model/epoch.h"

#include <algorithm>
#include <memory>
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

// Stores placed in an unwritten block, run by run: each epoch's satellites
// get their own records, the runs' shares follow one another without
// overlap, old orbit pointers are cleared, an epoch's records outlive the
// block's other holders, and clone() copies only the records written (those
// a satellite points to).
TEST(EpochRecord, StoresPlacedInAnUnwrittenBlockStayEachEpochsOwn) {
    const auto epochWith = [](std::size_t satCount) {
        EpochRecord e;
        std::vector<SatEntry> sats(satCount);
        for (std::size_t i = 0; i < satCount; ++i) sats[i].prn = static_cast<u8>(i + 1);
        EXPECT_TRUE(e.assignSatellites(sats, {}));
        return e;
    };
    std::vector<EpochRecord> epochs;
    for (const std::size_t n : {2u, 0u, 3u, 1u, 2u}) epochs.push_back(epochWith(n));
    epochs[2].attachOrbits();  // an old store is replaced, its pointers cleared
    std::vector<EpochRecord*> first{&epochs[0], &epochs[1], &epochs[2]};
    std::vector<EpochRecord*> second{&epochs[3], &epochs[4]};

    EXPECT_FALSE(EpochRecord::unwrittenOrbitBlock(0)) << "no records, no block";
    std::shared_ptr<SatOrbitRecord[]> block = EpochRecord::unwrittenOrbitBlock(8);
    ASSERT_TRUE(block);
    ASSERT_EQ(EpochRecord::placeOrbitStores(first, block, 0), 5u);
    ASSERT_EQ(EpochRecord::placeOrbitStores(second, block, 5), 3u);

    EXPECT_FALSE(epochs[1].orbitStore) << "an epoch without satellites gets no store";
    std::size_t next = 0;
    for (std::size_t k = 0; k < epochs.size(); ++k)
        for (std::size_t i = 0; i < epochs[k].satCount; ++i) {
            EXPECT_EQ(epochs[k].sats[i].orbit, nullptr) << k << " " << i;
            EXPECT_EQ(&epochs[k].orbitStore[i], block.get() + next) << k << " " << i;
            ++next;
        }

    // Written records: every other one, as the reckoner writes those it reaches.
    for (std::size_t k = 0; k < epochs.size(); ++k)
        for (std::size_t i = 0; i < epochs[k].satCount; i += 2) {
            epochs[k].orbitStore[i] = SatOrbitRecord{};
            epochs[k].orbitStore[i].iode = static_cast<i32>(10 * k + i);
            epochs[k].sats[i].orbit = &epochs[k].orbitStore[i];
        }
    block.reset();
    EpochRecord kept = std::move(epochs[4]);
    epochs.clear();  // the block's other epochs and both runs' other holders end
    ASSERT_EQ(kept.satellites().size(), 2u);
    EXPECT_EQ(kept.sats[0].orbit->iode, 40);
    const EpochRecord copy = kept.clone();
    EXPECT_NE(copy.sats[0].orbit, kept.sats[0].orbit);
    EXPECT_EQ(copy.sats[0].orbit->iode, 40);
    EXPECT_EQ(copy.sats[1].orbit, nullptr) << "an unwritten record is not copied";
}
