// Epochs excluded by the user over the rows of the common epoch index.

#include "model/epoch_exclusion.h"

#include <array>
#include <vector>

#include <gtest/gtest.h>

#include "model_test_util.h"

using namespace model;

namespace {

constexpr int kStep = 30'000;

// Channel 0 has an epoch on each of 10 rows (type single); channel 1 lacks
// rows 3 to 5 (type RTK fixed), so its epoch k sits on row k + 3 from row 6.
struct TwoChannels : ::testing::Test {
    std::array<ChannelRecord, kChannelCount> c;
    EpochIndex index;

    void SetUp() override {
        modeltest::fillChannel(c[0], modeltest::series(0, 9 * kStep, kStep));
        std::vector<EpochTime> times = modeltest::series(0, 2 * kStep, kStep);
        for (const EpochTime& t : modeltest::series(6 * kStep, 9 * kStep, kStep)) times.push_back(t);
        modeltest::fillChannel(c[1], times);
        for (EpochRecord& e : c[0].epochs) e.positionType = PositionType::kSingle;
        for (EpochRecord& e : c[1].epochs) e.positionType = PositionType::kRtkFixed;
        ASSERT_TRUE(index.attachChannels(c, 2));
        ASSERT_EQ(index.buildEpochIndexByTime(), 0);
        ASSERT_EQ(index.rows().size(), 10u);
        ASSERT_EQ(index.rows()[4].epoch[1], kNoEpoch);
    }

    // The epochs of a channel that are excluded, by their place in the channel.
    std::vector<int> excluded(int channel) const {
        std::vector<int> out;
        const EpochList& epochs = c[static_cast<std::size_t>(channel)].epochs;
        for (std::size_t e = 0; e < epochs.size(); ++e)
            if (epochs[e].positionType == PositionType::kExcluded) out.push_back(static_cast<int>(e));
        return out;
    }
};

TEST_F(TwoChannels, ExcludingTwiceKeepsTheFirstSavedTypeAndRestoreBringsItBack) {
    excludeEpochRows(c, index, 2, 7);
    EXPECT_EQ(excluded(0), (std::vector<int>{2, 3, 4, 5, 6, 7}));
    // Rows 3 to 5 have no epoch of channel 1; rows 6 and 7 hold its epochs 3 and 4.
    EXPECT_EQ(excluded(1), (std::vector<int>{2, 3, 4}));

    excludeEpochRows(c, index, 0, 7);  // rows 2 to 7 a second time
    EXPECT_EQ(excluded(0), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));
    for (std::size_t e = 0; e < 8; ++e) EXPECT_EQ(c[0].epochs[e].savedPositionType, PositionType::kSingle);
    EXPECT_EQ(c[1].epochs[3].savedPositionType, PositionType::kRtkFixed);

    restoreExcludedEpochs(c, index);
    EXPECT_TRUE(excluded(0).empty());
    EXPECT_TRUE(excluded(1).empty());
    for (const EpochRecord& e : c[0].epochs) EXPECT_EQ(e.positionType, PositionType::kSingle);
    for (const EpochRecord& e : c[1].epochs) EXPECT_EQ(e.positionType, PositionType::kRtkFixed);
}

// A range of an earlier project may reach past the rows; channels beyond the
// span given are left alone.
TEST_F(TwoChannels, RowsPastTheIndexAndChannelsPastTheSpanAreSkipped) {
    excludeEpochRows(std::span(c).first(1), index, 8, 0xFFFFFFFFu);
    EXPECT_EQ(excluded(0), (std::vector<int>{8, 9}));
    EXPECT_TRUE(excluded(1).empty());

    excludeEpochRows(c, index, 10, 20);
    EXPECT_EQ(excluded(0), (std::vector<int>{8, 9}));
    EXPECT_TRUE(excluded(1).empty());

    // A restore over an empty index changes nothing.
    EpochIndex empty;
    restoreExcludedEpochs(c, empty);
    EXPECT_EQ(excluded(0), (std::vector<int>{8, 9}));
}

}  // namespace
