#include <array>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "model/epoch_index.h"
#include "model/processing_status.h"
#include "model_test_util.h"

using namespace model;
using modeltest::fillChannel;
using modeltest::series;
using modeltest::timeAt;

namespace {

constexpr int kH = 3'600'000;
constexpr int kDay = 86'400'000;

struct Channels {
    std::array<ChannelRecord, kChannelCount> c;
    EpochIndex index;

    int byTime(int count) {
        EXPECT_TRUE(index.attachChannels(c, count));
        return index.buildEpochIndexByTime();
    }
    int byPosition(int count) {
        EXPECT_TRUE(index.attachChannels(c, count));
        return index.buildEpochIndexByPosition();
    }
    const EpochIndexRow& row(std::size_t k) const { return index.rows().at(k); }
};

}  // namespace

TEST(EpochIndex, GpsDayNumber) {
    struct Case {
        int y, m, d, days;
    };
    // Reference values: calendar differences from 1980-01-06.
    const Case cases[] = {{1980, 1, 6, 0},   {1980, 3, 1, 55},     {1981, 1, 1, 361}, {2000, 3, 1, 7360},
                          {2024, 5, 3, 16189}, {1979, 12, 31, -6}, {0, 0, 7, 7}};
    for (const Case& k : cases) EXPECT_EQ(gpsDayNumber(timeAt(0, k.y, k.m, k.d)), k.days) << k.y << "-" << k.m;
}

TEST(EpochIndex, RefusesBadChannelListsAndEmptyData) {
    Channels s;
    EXPECT_EQ(s.index.buildEpochIndexByTime(), ProcessingStatus::kNoChannels);
    EXPECT_FALSE(s.index.attachChannels(s.c, 0));
    EXPECT_FALSE(s.index.attachChannels(s.c, 7));
    EXPECT_FALSE(s.index.attachChannels(std::span(s.c).first(2), 3));
    EXPECT_EQ(s.index.buildEpochIndexByPosition(), ProcessingStatus::kNoChannels);
    EXPECT_EQ(s.byPosition(2), ProcessingStatus::kNoEpochs);
    EXPECT_EQ(s.byTime(2), ProcessingStatus::kNoEpochs);
}

TEST(EpochIndex, ByPositionTakesTheLongestChannel) {
    Channels s;
    fillChannel(s.c[0], series(0, 99'000, 1000));
    fillChannel(s.c[1], series(500, 49'500, 1000));
    fillChannel(s.c[2], series(200, 99'200, 1000));
    ASSERT_EQ(s.byPosition(2), 0);
    ASSERT_EQ(s.index.rows().size(), 100u);
    EXPECT_EQ(s.row(50).epoch[0], 50);
    EXPECT_EQ(s.row(50).epoch[1], kNoEpoch);
    EXPECT_EQ(s.row(49).msOfDay, 49'500);  // the last channel holding the epoch
    EXPECT_EQ(s.row(99).msOfDay, 99'000);
    EXPECT_EQ(s.index.intervalMs(), 0);

    // A second build replaces the rows of the first.
    ASSERT_EQ(s.byPosition(3), 0);
    ASSERT_EQ(s.index.rows().size(), 100u);
    EXPECT_EQ(s.row(75).epoch[2], 75);
    EXPECT_EQ(s.row(75).epoch[1], kNoEpoch);
    EXPECT_EQ(s.row(75).msOfDay, 75'200);
}

TEST(EpochIndex, ByTimeLinesChannelsUpOnTheFinestGrid) {
    Channels s;
    fillChannel(s.c[0], series(10 * kH, 11 * kH, 1000));
    fillChannel(s.c[1], series(10 * kH + 5000, 11 * kH + 10'000, 1000));
    fillChannel(s.c[2], series(10 * kH, 11 * kH, 30'000));
    ASSERT_EQ(s.byTime(3), 0);
    ASSERT_EQ(s.index.rows().size(), 3611u);
    EXPECT_EQ(s.index.intervalMs(), 1000);
    EXPECT_EQ(s.row(0).msOfDay, 10 * kH);
    EXPECT_EQ(s.row(0).year, 2024);
    EXPECT_EQ(s.row(5).epoch[1], 0);
    EXPECT_EQ(s.row(4).epoch[1], kNoEpoch);
    EXPECT_EQ(s.row(3600).epoch[0], 3600);
    EXPECT_EQ(s.row(3610).epoch[0], kNoEpoch);
    EXPECT_EQ(s.row(3610).epoch[1], 3605);
    int filled = 0;
    for (std::size_t k = 0; k < s.index.rows().size(); ++k)
        if (s.row(k).epoch[2] != kNoEpoch) {
            EXPECT_EQ(k % 30, 0u);
            EXPECT_EQ(s.row(k).epoch[2], static_cast<int>(k / 30));
            ++filled;
        }
    EXPECT_EQ(filled, 121);

    // A second build replaces the rows.
    ASSERT_EQ(s.byTime(1), 0);
    EXPECT_EQ(s.index.rows().size(), 3601u);
}

TEST(EpochIndex, ByTimeCrossesMidnightMonthAndYearEnds) {
    struct Case {
        int y, m, d;
        int ny, nm, nd;
    };
    const Case cases[] = {{2024, 5, 3, 2024, 5, 4}, {2024, 2, 28, 2024, 2, 29}, {2024, 2, 29, 2024, 3, 1},
                          {2023, 2, 28, 2023, 3, 1}, {2023, 12, 31, 2024, 1, 1}, {0, 0, 4, 0, 0, 5}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.y * 10000 + k.m * 100 + k.d);
        Channels s;
        auto times = series(kDay - 5000, kDay - 1000, 1000, k.y, k.m, k.d);
        for (auto t : series(0, 5000, 1000, k.ny, k.nm, k.nd)) times.push_back(t);
        fillChannel(s.c[0], times);
        ASSERT_EQ(s.byTime(1), 0);
        ASSERT_EQ(s.index.rows().size(), 11u);
        const EpochIndexRow& r = s.row(5);
        EXPECT_EQ(r.msOfDay, 0);
        EXPECT_EQ(r.year, k.ny);
        EXPECT_EQ(r.month, k.nm);
        EXPECT_EQ(r.day, k.nd);
        for (int row = 0; row < 11; ++row) EXPECT_EQ(s.row(static_cast<std::size_t>(row)).epoch[0], row);
    }
}

TEST(EpochIndex, GridOffTheWholeStepKeepsItsPhaseAfterMidnight) {
    Channels s;
    auto times = series(kDay - 3500, kDay - 500, 1000);  // ... 23:59:59.500
    for (auto t : series(500, 3500, 1000, 2024, 5, 4)) times.push_back(t);
    fillChannel(s.c[0], times);
    ASSERT_EQ(s.byTime(1), 0);
    ASSERT_EQ(s.index.rows().size(), 8u);
    EXPECT_EQ(s.row(4).msOfDay, 500);
    EXPECT_EQ(s.row(4).day, 4);
    for (int row = 0; row < 8; ++row) EXPECT_EQ(s.row(static_cast<std::size_t>(row)).epoch[0], row);
}

TEST(EpochIndex, PlacesEpochsByTimeOnly) {
    Channels s;
    fillChannel(s.c[0], series(0, 20'000, 1000));
    // Between the grid points, then on them: the first are left out, the
    // later still found.
    auto odd = series(300, 5300, 1000);
    for (auto t : series(6000, 10'000, 1000)) odd.push_back(t);
    fillChannel(s.c[1], odd);
    // Duplicates point at the later epoch; a jump back stays out.
    fillChannel(s.c[2], {timeAt(0), timeAt(1000), timeAt(2000), timeAt(2000), timeAt(3000), timeAt(1000)});
    ASSERT_EQ(s.byTime(3), 0);
    for (int row = 0; row <= 5; ++row) EXPECT_EQ(s.row(static_cast<std::size_t>(row)).epoch[1], kNoEpoch);
    EXPECT_EQ(s.row(6).epoch[1], 6);
    EXPECT_EQ(s.row(10).epoch[1], 10);
    EXPECT_EQ(s.row(2).epoch[2], 3);
    EXPECT_EQ(s.row(1).epoch[2], 1);
    EXPECT_EQ(s.row(3).epoch[2], 4);
}

TEST(EpochIndex, ByTimePlacesADayOfUnmatchedEpochsInOnePass) {
    // A day at 1 Hz beside a channel whose epochs all lie half a second off
    // the grid, followed by one on it: finding each row from the epoch's time
    // keeps this linear (a rescan per unmatched epoch would not finish).
    Channels s;
    fillChannel(s.c[0], series(0, kDay - 1000, 1000));
    auto off = series(500, kDay - 1500, 1000);
    off.push_back(timeAt(kDay - 1000));
    fillChannel(s.c[1], off);
    ASSERT_EQ(s.byTime(2), 0);
    ASSERT_EQ(s.index.rows().size(), 86'400u);
    std::size_t placed = 0;
    for (const EpochIndexRow& r : s.index.rows()) placed += r.epoch[1] != kNoEpoch;
    EXPECT_EQ(placed, 1u);
    EXPECT_EQ(s.row(86'399).epoch[1], static_cast<int>(off.size()) - 1);
    EXPECT_EQ(s.row(86'399).epoch[0], 86'399);
}

TEST(EpochIndex, ByTimeStatusCases) {
    {  // reversed span
        Channels s;
        fillChannel(s.c[0], series(0, 10'000, 1000));
        std::swap(s.c[0].firstEpochTime, s.c[0].lastEpochTime);
        EXPECT_EQ(s.byTime(1), ProcessingStatus::kTimeReversed);
        EXPECT_TRUE(s.index.rows().empty());
    }
    {  // a channel without an interval does not collapse the grid ...
        Channels s;
        fillChannel(s.c[0], {timeAt(0), timeAt(7000)});
        fillChannel(s.c[1], series(1000, 9000, 1000));
        ASSERT_EQ(s.c[0].intervalMs, 0);
        ASSERT_EQ(s.byTime(2), 0);
        EXPECT_EQ(s.index.intervalMs(), 1000);
        EXPECT_EQ(s.index.rows().size(), 10u);
        EXPECT_EQ(s.row(7).epoch[0], 1);
        // ... and without any interval there is no grid.
        EXPECT_EQ(s.byTime(1), ProcessingStatus::kNoEpochs);
    }
    {  // a whole day ending at 00:00:00.000 is a real end
        Channels s;
        fillChannel(s.c[0], {timeAt(0)});
        s.c[0].firstEpochTime = s.c[0].lastEpochTime = timeAt(0);
        s.c[0].intervalMs = 1000;
        ASSERT_EQ(s.byTime(1), 0);
        ASSERT_EQ(s.index.rows().size(), 1u);
        EXPECT_EQ(s.row(0).epoch[0], 0);
    }
    {  // no valid first and last times
        Channels s;
        modeltest::appendAt(s.c[0], timeAt(0));
        EXPECT_EQ(s.byTime(1), ProcessingStatus::kFatal);
    }
    {  // spans beyond 2^31 ms work in 64 bits; a year at 1 s is too large
        Channels s;
        fillChannel(s.c[0], series(0, 300'000, 30'000, 2024, 5, 3));
        fillChannel(s.c[1], series(0, 300'000, 30'000, 2024, 6, 2));
        ASSERT_EQ(s.byTime(2), 0);
        EXPECT_EQ(s.index.rows().size(), 30u * 2880 + 11);
        EXPECT_EQ(s.row(30u * 2880 + 10).epoch[1], 10);
        EXPECT_EQ(s.row(30u * 2880).month, 6);
        EXPECT_EQ(s.row(30u * 2880).day, 2);
        fillChannel(s.c[2], series(0, 3000, 1000, 2025, 6, 2));
        EXPECT_EQ(s.byTime(3), ProcessingStatus::kFatal);
    }
}
