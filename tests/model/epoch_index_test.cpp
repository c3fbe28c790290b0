#include <algorithm>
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
    const Case cases[] = {{1980, 1, 6, 0},     {1980, 3, 1, 55},    {1981, 1, 1, 361}, {2000, 3, 1, 7360},
                          {2024, 5, 3, 16189}, {1979, 12, 31, -6},  {0, 0, 7, 7},      {2100, 2, 28, 43883},
                          {2100, 3, 1, 43884}, {2400, 3, 1, 153457}};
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
    // Each channel's own epoch time; the row's where it has no epoch.
    EXPECT_TRUE(s.index.byPosition());
    EXPECT_EQ(s.index.msOfDay(49, 0), 49'000);
    EXPECT_EQ(s.index.msOfDay(49, 1), 49'500);
    EXPECT_EQ(s.index.msOfDay(50, 1), 50'000);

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

    // After a build by position, the grid's rows give their own time again.
    ASSERT_EQ(s.byPosition(3), 0);
    ASSERT_EQ(s.byTime(3), 0);
    EXPECT_FALSE(s.index.byPosition());
    EXPECT_EQ(s.index.msOfDay(30, 2), s.row(30).msOfDay);
}

TEST(EpochIndex, ByTimeCrossesMidnightMonthAndYearEnds) {
    struct Case {
        int y, m, d;
        int ny, nm, nd;
    };
    const Case cases[] = {{2024, 5, 3, 2024, 5, 4},  {2024, 2, 28, 2024, 2, 29}, {2024, 2, 29, 2024, 3, 1},
                          {2023, 2, 28, 2023, 3, 1}, {2023, 12, 31, 2024, 1, 1}, {0, 0, 4, 0, 0, 5},
                          {2100, 2, 28, 2100, 3, 1}, {2400, 2, 28, 2400, 2, 29}};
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

TEST(EpochIndex, EmptyRowsAcrossMidnightTakeGregorianDates) {
    // 30 s across 2100-02-28/03-01 with the epochs at and after midnight
    // missed: the empty rows are dated by the calendar, 2100 being no leap year.
    Channels s;
    auto times = series(kDay - 90'000, kDay - 30'000, 30'000, 2100, 2, 28);
    for (auto t : series(60'000, 120'000, 30'000, 2100, 3, 1)) times.push_back(t);
    fillChannel(s.c[0], times);
    ASSERT_EQ(s.byTime(1), 0);
    ASSERT_EQ(s.index.rows().size(), 8u);
    for (std::size_t k = 3; k < 5; ++k) {
        EXPECT_EQ(s.row(k).epoch[0], kNoEpoch);
        EXPECT_EQ(s.row(k).year, 2100);
        EXPECT_EQ(s.row(k).month, 3);
        EXPECT_EQ(s.row(k).day, 1);
        EXPECT_EQ(s.row(k).msOfDay, static_cast<int>(k - 3) * 30'000);
    }
    EXPECT_EQ(s.row(5).epoch[0], 3);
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

TEST(EpochIndex, EpochsOffTheGridGetRowsOfTheirOwn) {
    Channels s;
    fillChannel(s.c[0], series(0, 20'000, 1000));
    // Between the grid points, then on them: every epoch has a row.
    auto odd = series(300, 5300, 1000);
    for (auto t : series(6000, 10'000, 1000)) odd.push_back(t);
    fillChannel(s.c[1], odd);
    // Duplicates point at the later epoch; a jump back stays out.
    fillChannel(s.c[2], {timeAt(0), timeAt(1000), timeAt(2000), timeAt(2000), timeAt(3000), timeAt(1000)});
    ASSERT_EQ(s.byTime(3), 0);
    ASSERT_EQ(s.index.rows().size(), 21u + 6u);
    EXPECT_EQ(s.row(1).msOfDay, 300);
    EXPECT_EQ(s.row(1).epoch[1], 0);
    EXPECT_EQ(s.row(2).msOfDay, 1000);
    EXPECT_EQ(s.row(2).epoch[0], 1);
    EXPECT_EQ(s.row(11).msOfDay, 5300);
    EXPECT_EQ(s.row(11).epoch[1], 5);
    EXPECT_EQ(s.row(12).msOfDay, 6000);
    EXPECT_EQ(s.row(12).epoch[1], 6);
    EXPECT_EQ(s.row(12).epoch[0], 6);
    EXPECT_EQ(s.row(4).epoch[2], 3);
    EXPECT_EQ(s.row(2).epoch[2], 1);
    EXPECT_EQ(s.row(6).epoch[2], 4);
    EXPECT_EQ(s.index.leftOutEpochs(), 2);  // the earlier duplicate and the jump back
    EXPECT_TRUE(s.index.breakRows().empty());
}

TEST(EpochIndex, ByTimePlacesADayOfOffGridEpochsInOnePass) {
    // A day at 1 Hz beside a channel whose epochs all lie half a second off
    // its grid: the rows interleave, each epoch on its own.
    Channels s;
    fillChannel(s.c[0], series(0, kDay - 1000, 1000));
    auto off = series(500, kDay - 1500, 1000);
    off.push_back(timeAt(kDay - 1000));
    fillChannel(s.c[1], off);
    ASSERT_EQ(s.byTime(2), 0);
    ASSERT_EQ(s.index.rows().size(), 86'400u + 86'399u);
    EXPECT_EQ(s.index.leftOutEpochs(), 0);
    EXPECT_EQ(s.row(1).msOfDay, 500);
    EXPECT_EQ(s.row(1).epoch[1], 0);
    EXPECT_EQ(s.index.rows().back().epoch[1], static_cast<int>(off.size()) - 1);
    EXPECT_EQ(s.index.rows().back().epoch[0], 86'399);
}

TEST(EpochIndex, ByTimeStatusCases) {
    {  // epochs that run back as a whole (the span comes from the epochs, not the first and last)
        Channels s;
        auto times = series(0, 10'000, 1000);
        std::reverse(times.begin(), times.end());
        fillChannel(s.c[0], times);
        EXPECT_EQ(s.byTime(1), ProcessingStatus::kTimeReversed);
        EXPECT_TRUE(s.index.rows().empty());
        EXPECT_EQ(s.index.timeReversal().lastChannel, 0);
        EXPECT_EQ(s.index.timeReversal().last.msOfDay, 0);
        EXPECT_EQ(s.index.timeReversal().first.msOfDay, 10'000);
        // First and last swapped on steady epochs are no reversal.
        Channels t;
        fillChannel(t.c[0], series(0, 10'000, 1000));
        std::swap(t.c[0].firstEpochTime, t.c[0].lastEpochTime);
        EXPECT_EQ(t.byTime(1), 0);
        EXPECT_EQ(t.index.rows().size(), 11u);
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
        // ... and alone takes its step from its epochs.
        ASSERT_EQ(s.byTime(1), 0);
        EXPECT_EQ(s.index.intervalMs(), 7000);
        EXPECT_EQ(s.index.rows().size(), 2u);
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
    {  // no timed epoch at all
        Channels s;
        model::EpochRecord untimed;
        model::appendEpoch(s.c[0], std::move(untimed));
        EXPECT_EQ(s.byTime(1), ProcessingStatus::kFatal);
    }
    {  // spans beyond 2^31 ms work in 64 bits, the month between folded
        Channels s;
        fillChannel(s.c[0], series(0, 300'000, 30'000, 2024, 5, 3));
        fillChannel(s.c[1], series(0, 300'000, 30'000, 2024, 6, 2));
        fillChannel(s.c[2], series(0, 90'000, 30'000, 2025, 6, 2));
        ASSERT_EQ(s.byTime(3), 0);
        EXPECT_EQ(s.index.leftOutEpochs(), 0);
        ASSERT_EQ(s.index.rows().size(), 11u + 1 + 11 + 1 + 4);
        EXPECT_EQ(s.index.breakRows(), (std::vector<int>{11, 23}));
        EXPECT_EQ(s.row(12).epoch[1], 0);
        EXPECT_EQ(s.row(12).month, 6);
        EXPECT_EQ(s.row(12).day, 2);
        EXPECT_EQ(s.row(24).year, 2025);
        EXPECT_EQ(s.row(27).epoch[2], 3);
    }
}

namespace {

// Epochs of the channels that no row points at, counted without the index's
// own tally: every timed epoch must have one.
long long epochsWithoutRow(const Channels& s, int count) {
    long long missing = 0;
    for (int c = 0; c < count; ++c) {
        const ChannelRecord& ch = s.c[static_cast<std::size_t>(c)];
        std::vector<bool> seen(ch.epochs.size(), false);
        for (const EpochIndexRow& r : s.index.rows())
            if (r.epoch[static_cast<std::size_t>(c)] != kNoEpoch)
                seen[static_cast<std::size_t>(r.epoch[static_cast<std::size_t>(c)])] = true;
        for (std::size_t i = 0; i < seen.size(); ++i)
            if (!seen[i] && (ch.epochs[i].time.valid || ch.epochs[i].positionType == PositionType::kGap)) ++missing;
    }
    return missing;
}

std::vector<EpochTime> join(std::vector<EpochTime> a, const std::vector<EpochTime>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Steps of 1 to 5 s from a fixed linear congruential sequence.
std::vector<EpochTime> irregularSteps(int count) {
    std::vector<EpochTime> out;
    unsigned x = 12345;
    int ms = 0;
    for (int i = 0; i < count; ++i) {
        out.push_back(timeAt(ms));
        x = x * 1103515245u + 12345u;
        ms += 1000 * static_cast<int>(1 + (x >> 16) % 5);
    }
    return out;
}

// 30 s epochs whose receiver clock steps 1 ms every ten minutes, up to 5 ms.
std::vector<EpochTime> clockSteps() {
    std::vector<EpochTime> out;
    for (int i = 0; i < 120; ++i) out.push_back(timeAt(i * 30'000 + std::min(i / 20, 5)));
    return out;
}

struct Shape {
    const char* name;
    std::vector<EpochTime> times;
    std::size_t rows;
    int stepMs;
    std::vector<int> breaks;
};

}  // namespace

TEST(EpochIndex, EveryTimedEpochHasARowWhateverTheShape) {
    const std::vector<EpochTime> ms1 = series(0, 12, 1);
    const Shape shapes[] = {
        {"1 Hz for 30 min, then 30 s",
         join(series(0, 1'799'000, 1000), series(1'800'000, kDay - 30'000, 30'000)),
         86'371,
         1000,
         {}},
        {"30 s, then 1 Hz for the last 30 min",
         join(series(0, kDay - 1'830'000, 30'000), series(kDay - 1'800'000, kDay - 1000, 1000)),
         86'400,
         1000,
         {}},
        {"irregular 1 to 5 s steps", irregularSteps(2433), 0, 1000, {}},
        {"a stray first epoch 15 s off",
         join({timeAt(15'000)}, series(30'000, kDay - 30'000, 30'000)),
         2880,
         30'000,
         {}},
        {"1 ms receiver clock steps", clockSteps(), 120, 30'000, {}},
        {"one epoch", {timeAt(7'000)}, 1, 0, {}},
        {"two epochs", {timeAt(0), timeAt(30'000)}, 2, 30'000, {}},
        {"three epochs 28.5 min apart", series(0, 3'420'000, 1'710'000), 3, 1'710'000, {}},
        {"four epochs", series(0, 90'000, 30'000), 4, 30'000, {}},
        {"a 9 h hole after 1 ms steps", join(ms1, {timeAt(9 * kH + 12)}), 15, 1, {13}},
        {"epochs a year apart", join(series(0, 9000, 1000), series(0, 9000, 1000, 2025, 5, 3)), 21, 1000, {10}},
        {"a 3 h hole at 1 Hz keeps its rows",
         join(series(0, 9000, 1000), series(10'810'000, 10'820'000, 1000)),
         10'821,
         1000,
         {}},
        {"one more second folds it", join(series(0, 9000, 1000), series(10'811'000, 10'821'000, 1000)), 22, 1000, {10}},
    };
    for (const Shape& shape : shapes) {
        SCOPED_TRACE(shape.name);
        Channels s;
        s.c[0].noGapFilling = 1;  // rows only; gap epochs have their own tests
        fillChannel(s.c[0], shape.times);
        ASSERT_EQ(s.byTime(1), 0);
        EXPECT_EQ(epochsWithoutRow(s, 1), 0);
        EXPECT_EQ(s.index.leftOutEpochs(), 0);
        const std::size_t rows =
            shape.rows != 0 ? shape.rows : static_cast<std::size_t>(shape.times.back().msOfDay / 1000 + 1);
        EXPECT_EQ(s.index.rows().size(), rows);
        EXPECT_EQ(s.index.intervalMs(), shape.stepMs);
        EXPECT_EQ(s.index.breakRows(), shape.breaks);
        for (int b : shape.breaks)
            for (int e : s.row(static_cast<std::size_t>(b)).epoch) EXPECT_EQ(e, kNoEpoch);
    }
}

TEST(EpochIndex, ClockStepsShareTheRowsOfASteadyChannel) {
    Channels s;
    fillChannel(s.c[0], series(0, 119 * 30'000, 30'000));
    fillChannel(s.c[1], clockSteps());
    EXPECT_EQ(s.c[1].missedEpochs, 0);  // a clock step misses no epoch
    ASSERT_EQ(s.byTime(2), 0);
    EXPECT_EQ(epochsWithoutRow(s, 2), 0);
    ASSERT_EQ(s.index.rows().size(), 120u);
    for (std::size_t k = 0; k < 120; ++k) {
        EXPECT_EQ(s.row(k).msOfDay, static_cast<int>(k) * 30'000);  // the grid's time, not the clock's
        EXPECT_EQ(s.row(k).epoch[0], static_cast<int>(k));
        EXPECT_EQ(s.row(k).epoch[1], static_cast<int>(k));
    }
}

TEST(EpochIndex, GapEpochsAndFoldedStretchesShareTheGrid) {
    // A 1 Hz channel with a 10 s outage (gap epochs fill it) beside a
    // channel that starts 5 h later: the 5 h before it fold to one break row.
    Channels s;
    fillChannel(s.c[0], join(series(0, 60'000, 1000), series(71'000, 120'000, 1000)));
    ASSERT_EQ(s.c[0].missedEpochs, 10);
    fillChannel(s.c[1], series(5 * kH, 5 * kH + 10'000, 1000));
    ASSERT_EQ(s.byTime(2), 0);
    EXPECT_EQ(epochsWithoutRow(s, 2), 0);
    ASSERT_EQ(s.index.rows().size(), 121u + 1 + 11);
    EXPECT_EQ(s.index.breakRows(), (std::vector<int>{121}));
    EXPECT_EQ(s.row(65).epoch[0], 65);
    EXPECT_EQ(s.row(65).msOfDay, 65'000);
    EXPECT_EQ(s.row(122).msOfDay, 5 * kH);
    EXPECT_EQ(s.row(122).epoch[1], 0);
}

TEST(EpochIndex, ManyShortStretchesFoldWhenTheyOutgrowTheEpochs) {
    // Bursts of four epochs 1 ms apart, 10 s and 5 s apart by turns: every
    // empty stretch is under the gap bound, together they pass the bound of
    // empty rows, so the longer stretches fold and the shorter keep their rows.
    Channels s;
    std::vector<EpochTime> times;
    int start = 0;
    for (int burst = 0; burst <= 200; ++burst) {
        for (int k = 0; k < 4; ++k) times.push_back(timeAt(start + k));
        start += burst % 2 == 0 ? 10'000 : 5'000;
    }
    s.c[0].noGapFilling = 1;
    fillChannel(s.c[0], times);
    ASSERT_EQ(s.byTime(1), 0);
    EXPECT_EQ(epochsWithoutRow(s, 1), 0);
    EXPECT_EQ(s.index.breakRows().size(), 100u);
    EXPECT_EQ(s.index.rows().size(), 201u * 4 + 100 + 100 * 4'996u);
    EXPECT_EQ(s.index.breakRows().front(), 4);
    EXPECT_EQ(s.row(5).epoch[0], 4);
}

TEST(EpochIndex, OddEpochsOfOneFileDoNotHideTheRestOrSetTheStep) {
    {  // one epoch of a 1 Hz hour dated a year on, then a minute back: only they stay out
        Channels s;
        auto times = series(0, 3'599'000, 1000);
        times[100] = timeAt(100'000, 2025);
        times[200] = timeAt(140'000);
        s.c[0].noGapFilling = 1;
        fillChannel(s.c[0], times);
        ASSERT_EQ(s.byTime(1), 0);
        EXPECT_EQ(s.index.leftOutEpochs(), 2);
        EXPECT_EQ(s.index.rows().size(), 3600u);
        EXPECT_EQ(s.row(3599).epoch[0], 3599);
        EXPECT_TRUE(s.index.breakRows().empty());
    }
    {  // four epochs 1 ms apart in a second file keep the 1 Hz day's grid
        Channels s;
        fillChannel(s.c[0], series(0, kDay - 1000, 1000));
        fillChannel(s.c[1], series(500, 503, 1));
        ASSERT_EQ(s.byTime(2), 0);
        EXPECT_EQ(s.index.intervalMs(), 1000);
        EXPECT_EQ(s.index.rows().size(), 86'400u + 4);
        EXPECT_TRUE(s.index.breakRows().empty());
        EXPECT_EQ(epochsWithoutRow(s, 2), 0);
    }
}

TEST(EpochIndex, EachChannelMissesEpochsAtItsOwnStepInsideItsOwnSpan) {
    {  // a 30 s hour with a 10 min outage beside a 1 Hz minute after it: the
       // outage takes 30 s rows, the 1 Hz minute fills nothing of the hour
        Channels s;
        s.c[0].noGapFilling = 1;
        fillChannel(s.c[0], join(series(0, 600'000, 30'000), series(1'200'000, 3'570'000, 30'000)));
        fillChannel(s.c[1], series(1'800'000, 1'859'000, 1000));
        ASSERT_EQ(s.byTime(2), 0);
        EXPECT_EQ(epochsWithoutRow(s, 2), 0);
        EXPECT_EQ(s.index.rows().size(), 120u + 58u);  // 30:00 and 30:30 shared
        EXPECT_EQ(s.row(21).msOfDay, 630'000);         // the first missed 30 s epoch
        EXPECT_EQ(s.row(21).epoch[0], kNoEpoch);
        EXPECT_EQ(s.index.intervalMs(), 30'000);
    }
    {  // inputs that do not overlap: a break row between them, no empty rows
        Channels s;
        fillChannel(s.c[0], series(0, 9000, 1000));
        fillChannel(s.c[1], series(12'000, 20'000, 1000));
        ASSERT_EQ(s.byTime(2), 0);
        EXPECT_EQ(s.index.rows().size(), 10u + 1 + 9);
        EXPECT_EQ(s.index.breakRows(), std::vector<i32>{10});
        // Back to back at the step: neither.
        Channels t;
        fillChannel(t.c[0], series(0, 9000, 1000));
        fillChannel(t.c[1], series(10'000, 20'000, 1000));
        ASSERT_EQ(t.byTime(2), 0);
        EXPECT_EQ(t.index.rows().size(), 21u);
        EXPECT_TRUE(t.index.breakRows().empty());
    }
}

TEST(EpochIndex, AnInputOfOneEpochHasASpanToo) {
    // One epoch after every other input's: its own row, after a break row.
    Channels s;
    fillChannel(s.c[0], series(0, 9000, 1000));
    fillChannel(s.c[1], {timeAt(5 * kH)});
    ASSERT_EQ(s.c[1].lastEpochTime.valid, 0);  // one epoch stores no first and last time
    ASSERT_EQ(s.byTime(2), 0);
    EXPECT_EQ(epochsWithoutRow(s, 2), 0);
    ASSERT_EQ(s.index.rows().size(), 12u);
    EXPECT_EQ(s.row(11).epoch[1], 0);
    EXPECT_EQ(s.row(11).msOfDay, 5 * kH);
}

TEST(EpochIndex, RowsOfAnUndatedAndADatedInputCarryTheirEpochsDates) {
    Channels s;
    fillChannel(s.c[0], series(0, 9000, 1000, 0, 0, 1));  // undated: day 1
    fillChannel(s.c[1], series(0, 9000, 1000));           // 2024-05-03
    ASSERT_EQ(s.byTime(2), 0);
    EXPECT_EQ(epochsWithoutRow(s, 2), 0);
    ASSERT_EQ(s.index.rows().size(), 21u);
    EXPECT_EQ(s.index.breakRows(), std::vector<i32>{10});
    EXPECT_EQ(s.row(0).year, 0);
    EXPECT_EQ(s.row(0).day, 1);
    for (std::size_t k = 11; k < 21; ++k) {
        EXPECT_EQ(s.row(k).year, 2024);
        EXPECT_EQ(s.row(k).month, 5);
        EXPECT_EQ(s.row(k).day, 3);
        EXPECT_EQ(s.row(k).msOfDay, static_cast<int>(k - 11) * 1000);
    }
}

TEST(EpochIndex, SpanOfRowsFollowsTheirTimes) {
    Channels s;
    fillChannel(s.c[0], join(series(0, 9000, 1000), series(0, 9000, 1000, 2025, 5, 3)));
    ASSERT_EQ(s.byTime(1), 0);
    EXPECT_EQ(s.index.spanMs(0, 10), 10'000);  // ten rows at 1 s, as on a steady grid
    EXPECT_EQ(s.index.spanMs(0, 21), 365LL * kDay + 10'000);
    EXPECT_EQ(s.index.spanMs(5, 5), 0);
    ASSERT_EQ(s.byPosition(1), 0);
    EXPECT_EQ(s.index.spanMs(0, 20), 0);
}
