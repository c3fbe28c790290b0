#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "model/channel.h"
#include "model_test_util.h"

using namespace model;
using modeltest::appendAt;
using modeltest::timeAt;

namespace {

constexpr int kHour = 3'600'000;

// A channel that has learned a 1000 ms interval; the last epoch is at `lastMs`.
void learn1Hz(ChannelRecord& c, int lastMs) {
    for (int k = 3; k >= 0; --k) ASSERT_TRUE(appendAt(c, timeAt(lastMs - k * 1000)));
    ASSERT_EQ(c.intervalMs, 1000);
}

}  // namespace

TEST(AppendEpoch, LearnsIntervalFromThreeEqualStepsAndRestartsOnUnequal) {
    ChannelRecord c;
    for (int ms : {0, 1000, 2000}) appendAt(c, timeAt(ms + kHour));
    EXPECT_EQ(c.intervalMs, 0);
    appendAt(c, timeAt(3000 + kHour));
    EXPECT_EQ(c.intervalMs, 1000);
    EXPECT_FLOAT_EQ(c.rateHz, 1.0f);

    // 1000, 1000, 2000 clears the probe; the next three equal steps count.
    ChannelRecord d;
    for (int ms : {0, 1000, 2000, 4000}) appendAt(d, timeAt(ms + kHour));
    EXPECT_EQ(d.intervalMs, 0);
    EXPECT_EQ(d.intervalProbe, (std::array<i32, 3>{0, 0, 0}));
    for (int ms : {4500, 5000}) appendAt(d, timeAt(ms + kHour));
    EXPECT_EQ(d.intervalMs, 0);
    appendAt(d, timeAt(5500 + kHour));
    EXPECT_EQ(d.intervalMs, 500);
    EXPECT_FLOAT_EQ(d.rateHz, 2.0f);

    // An epoch without a valid time takes no part.
    ChannelRecord e;
    appendAt(e, timeAt(kHour));
    appendAt(e, timeAt(kHour + 1000));
    appendAt(e, EpochTime{});
    appendAt(e, timeAt(kHour + 2000));
    appendAt(e, timeAt(kHour + 3000));
    EXPECT_EQ(e.intervalMs, 1000);
    EXPECT_EQ(e.jumpBackEpochs, 0);

    // A step into the next hour is not taken: 00:59:58 .. 01:00:02 learns
    // only at the last epoch.
    ChannelRecord h;
    for (int ms : {kHour - 2000, kHour - 1000, kHour, kHour + 1000}) appendAt(h, timeAt(ms));
    EXPECT_EQ(h.intervalMs, 0);
    appendAt(h, timeAt(kHour + 2000));
    EXPECT_EQ(h.intervalMs, 1000);
}

TEST(AppendEpoch, FillsGapsByStepWithinLimit) {
    struct Case {
        int step;
        int gaps;
        int jumpBacks;
    };
    // Whole missing intervals only: a late epoch (under one and a half
    // intervals) misses none.
    const Case cases[] = {{5000, 4, 0},      {1020, 0, 0}, {1200, 0, 0},  {1499, 0, 0},
                          {1500, 1, 0},      {1600, 1, 0}, {2000, 1, 0},  {2500, 2, 0},
                          {1000, 0, 0},      {0, 0, 1},    {-3000, 0, 1}, {10'801'000, 10'800, 0},
                          {10'802'000, 0, 0}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.step);
        ChannelRecord c;
        const int last = kHour + 3000;
        learn1Hz(c, last);
        const std::size_t before = c.epochs.size();
        EpochTime t = timeAt(last + k.step);
        ASSERT_TRUE(appendAt(c, t));
        insertGapEpochs(c);
        EXPECT_EQ(c.missedEpochs, k.gaps);
        EXPECT_EQ(c.jumpBackEpochs, k.jumpBacks);
        ASSERT_EQ(c.epochs.size(), before + static_cast<std::size_t>(k.gaps) + 1);
        for (int g = 0; g < k.gaps; ++g) {
            const EpochRecord& gap = c.epochs[before + static_cast<std::size_t>(g)];
            EXPECT_EQ(gap.positionType, PositionType::kGap);
            EXPECT_EQ(gap.time.valid, 0);
            EXPECT_EQ(gap.time.msOfDay, last + (g + 1) * 1000);
            EXPECT_EQ(gap.time.year, 2024);
            EXPECT_EQ(gap.time.day, 3);
            EXPECT_EQ(gap.satCount, 0);
        }
        EXPECT_EQ(c.epochs.back().time.msOfDay, last + k.step);
        EXPECT_EQ(c.positionTypeCount(PositionType::kGap), 0);
        EXPECT_EQ(c.positionTypeCount(PositionType::kNone), 5);
    }

    // An epoch without a valid time is no jump back; the next gap is counted
    // from the last valid time.
    ChannelRecord untimed;
    learn1Hz(untimed, kHour + 3000);
    appendAt(untimed, EpochTime{});
    EXPECT_EQ(untimed.jumpBackEpochs, 0);
    appendAt(untimed, timeAt(kHour + 5000));
    insertGapEpochs(untimed);
    EXPECT_EQ(untimed.missedEpochs, 1);
    EXPECT_EQ(untimed.epochs[5].time.msOfDay, kHour + 4000);

    ChannelRecord off;
    off.noGapFilling = 1;
    learn1Hz(off, kHour + 3000);
    appendAt(off, timeAt(kHour + 8000));
    insertGapEpochs(off);
    EXPECT_EQ(off.epochs.size(), 5u);
    EXPECT_EQ(off.missedEpochs, 0);
}

TEST(AppendEpoch, CountsDayChangesAndFillsNoGapAcrossMidnight) {
    ChannelRecord c;
    learn1Hz(c, 86'399'500);  // 23:59:59.500
    appendAt(c, EpochTime{});  // a time that is not set is no day change
    EXPECT_EQ(c.dayRollovers, 0);
    appendAt(c, timeAt(500, 2024, 5, 4));  // 00:00:00.500 next day
    EXPECT_EQ(c.dayRollovers, 1);
    EXPECT_EQ(c.epochs.back().time.dayCounter, 1);
    EXPECT_EQ(c.missedEpochs, 0);

    // Gap epochs of the new day carry its day counter.
    appendAt(c, timeAt(3500, 2024, 5, 4));
    insertGapEpochs(c);
    EXPECT_EQ(c.missedEpochs, 2);
    const std::size_t n = c.epochs.size();
    EXPECT_EQ(c.epochs[n - 2].time.dayCounter, 1);
    EXPECT_EQ(c.epochs[n - 3].time.dayCounter, 1);
    EXPECT_EQ(c.epochs[n - 3].time.day, 4);
}

TEST(AppendEpoch, MergesComponentSlotsWhenAsked) {
    auto epochWith = [](std::vector<SignalSlot> slots) {
        EpochRecord e;
        SatEntry s;
        s.system = kSysGps;
        s.prn = 7;
        s.signalCount = static_cast<u8>(slots.size());
        std::vector<SignalEntry> sigs(slots.size());
        for (std::size_t i = 0; i < slots.size(); ++i) sigs[i].slot = slots[i];
        e.assignSatellites(std::span(&s, 1), sigs);
        return e;
    };
    auto slotsOf = [](const EpochRecord& e) {
        std::vector<int> out;
        for (const SignalEntry& s : e.satellites()[0].signalSpan()) out.push_back(s.slot);
        return out;
    };

    ChannelRecord c;
    c.settings.XSIG_CHECK = 1;
    for (int slot : {1, 2, 3}) c.setSignalPresent(kSysGps, slot);
    ASSERT_TRUE(appendEpoch(c, epochWith({1, 2, 3})));  // 1C, 1S, 1L
    EXPECT_EQ(slotsOf(c.epochs.back()), (std::vector<int>{1, 4, 4}));
    EXPECT_TRUE(c.signalPresent(kSysGps, 1));
    EXPECT_TRUE(c.signalPresent(kSysGps, 4));
    EXPECT_FALSE(c.signalPresent(kSysGps, 2));
    EXPECT_FALSE(c.signalPresent(kSysGps, 3));

    // Eleven signals or more stay as they are; so does everything when off.
    std::vector<SignalSlot> eleven(11, 2);
    appendEpoch(c, epochWith(eleven));
    EXPECT_EQ(slotsOf(c.epochs.back()), std::vector<int>(11, 2));
    ChannelRecord off;
    appendEpoch(off, epochWith({2, 3}));
    EXPECT_EQ(slotsOf(off.epochs.back()), (std::vector<int>{2, 3}));

    struct Case {
        int system, slot, combined;
    };
    const Case table[] = {{kSysQzss, 21, 27}, {kSysGlonass, 32, 33}, {kSysSbas, 38, 39}, {kSysGalileo, 12, 4},
                          {kSysGalileo, 52, 50}, {kSysBeidou, 62, 60}, {kSysBeidou, 5, 15}, {kSysIrnss, 43, 39},
                          {kSysGlonass, 2, 0}, {kSysNone, 2, 0}, {8, 2, 0}, {kSysGps, 77, 0}, {kSysGps, -1, 0}};
    for (const Case& k : table)
        EXPECT_EQ(combinedSignalSlot(k.system, k.slot), k.combined) << k.system << "/" << k.slot;
}

TEST(AppendEpoch, HandsTheRecordOverWithUtmAndHistogram) {
    ChannelRecord c;
    EpochRecord e;
    e.time = timeAt(1000);
    e.positionType = PositionType::kOther;
    SatEntry s;
    s.prn = 3;
    s.signalCount = 1;
    SignalEntry sig;
    sig.slot = 1;
    sig.code = 2.2e7;
    ASSERT_TRUE(e.assignSatellites(std::span(&s, 1), std::span(&sig, 1)));
    ASSERT_TRUE(appendEpoch(c, std::move(e)));
    EXPECT_TRUE(e.satellites().empty());  // ownership went to the channel

    const EpochRecord& stored = c.epochs.back();
    ASSERT_EQ(stored.satellites().size(), 1u);
    EXPECT_EQ(stored.satellites()[0].signalSpan()[0].code, 2.2e7);
    // No position still gets the UTM of 0 N 0 E: zone 31, easting 166021.443 m.
    EXPECT_NEAR(stored.utmEast, 166021.443, 0.01);
    EXPECT_NEAR(stored.utmNorth, 0.0, 1e-6);
    EXPECT_EQ(c.positionTypeCount(255), 1);
    EXPECT_EQ(c.positionTypeCount(256), 0);
    EXPECT_EQ(c.positionTypeCount(-1), 0);
    EXPECT_EQ(channelEpochCount(c), 1u);
    int walked = 0;
    for (const EpochRecord& r : std::as_const(c.epochs)) walked += r.satCount;
    for (EpochRecord& r : c.epochs) r.satsUsedTotal = 1;
    EXPECT_EQ(walked, 1);
    EXPECT_EQ(c.epochs[0].satsUsedTotal, 1);
    EXPECT_EQ(c.lastAppendedTime.msOfDay, 1000);
}

namespace {

// A channel of epochs from 01:00:00 on at the given steps (ms), its gaps
// filled as the loader fills them.
void appendSteps(ChannelRecord& c, const std::vector<int>& stepsMs) {
    int ms = kHour;
    appendAt(c, timeAt(ms));
    for (int step : stepsMs) appendAt(c, timeAt(ms += step));
    insertGapEpochs(c);
}

std::vector<int> repeat(int stepMs, int times) { return std::vector<int>(static_cast<std::size_t>(times), stepMs); }

std::vector<int> joined(std::initializer_list<std::vector<int>> parts) {
    std::vector<int> out;
    for (const std::vector<int>& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

}  // namespace

TEST(AppendEpoch, IntervalIsTheStepTheProbeSettlesOnMostOften) {
    struct Case {
        const char* what;
        std::vector<int> steps;
        int intervalMs;
        int missed;
    };
    const Case cases[] = {
        {"a burst 1 ms apart at switch-on", joined({repeat(1, 3), repeat(10'800, 30)}), 10'800, 0},
        {"steady from the first epoch", repeat(1000, 9), 1000, 0},
        // Each 1 s step then misses one epoch at 500 ms.
        {"equal counts: the first to get there", joined({repeat(500, 3), repeat(1000, 3)}), 500, 3},
        {"a later rate that settles more often", joined({repeat(500, 3), repeat(1000, 6)}), 1000, 0},
        // The probe never settles in file order; in time order the steps are 1 s.
        {"every time twice: never three equal steps", {1000, 0, 1000, 0, 1000, 0, 1000, 0, 1000}, 1000, 0},
        // Jittered tags and a clock step: the step as the file writes it, not a mean.
        {"a 10 ms clock step in eight epochs", {1000, 1000, 1000, 1010, 1000, 1000, 1000}, 1000, 0},
        {"1 Hz tags jittered by up to 10 ms", {1000, 1010, 990, 1000, 1005, 995, 1000, 1000, 1010, 990}, 1000, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        ChannelRecord c;
        appendSteps(c, k.steps);
        EXPECT_EQ(c.intervalMs, k.intervalMs);
        if (k.intervalMs > 0) {
            EXPECT_FLOAT_EQ(c.rateHz, 1000.0f / static_cast<float>(k.intervalMs));
        }
        EXPECT_EQ(c.missedEpochs, k.missed);
        EXPECT_EQ(c.epochs.size(), k.steps.size() + 1 + static_cast<std::size_t>(k.missed));
    }
}

TEST(InsertGapEpochs, FillsOutagesUpToFourPerEpochOfTheChannel) {
    constexpr int kOneHour = 3'600'000;
    constexpr int kLongest = 10'801'000;  // 10,800 gap epochs at 1 Hz, the most one gap takes
    struct Case {
        const char* what;
        std::vector<int> steps;
        int missed;
    };
    const Case cases[] = {
        {"ten minutes, an hour off, ten minutes", joined({repeat(1000, 600), {kOneHour}, repeat(1000, 600)}), 3599},
        {"one longest gap in a short log", joined({repeat(1000, 10), {kLongest}, repeat(1000, 10)}), 10'800},
        // 5400 epochs may take 21,600 gap epochs; 5399 may not.
        {"two longest gaps, four per epoch", joined({repeat(1000, 3000), {kLongest, kLongest}, repeat(1000, 2397)}),
         21'600},
        {"two longest gaps, past four per epoch",
         joined({repeat(1000, 3000), {kLongest, kLongest}, repeat(1000, 2396)}), 0},
        // Bursts 1 ms apart settle the probe; 10.8 s steps never do: each
        // would open a gap of 10,796 epochs at 1 ms.
        {"bursts every 10.8 s",
         [] {
             std::vector<int> s;
             for (int b = 0; b < 50; ++b) s = joined({s, repeat(1, 3), {10'797}});
             return s;
         }(),
         0},
        // Before the probe first settles no interval is known.
        {"a gap before the interval is known", joined({{30'000, 30'000, 120'000}, repeat(30'000, 3), {60'000}}), 1},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        ChannelRecord c;
        appendSteps(c, k.steps);
        EXPECT_EQ(c.missedEpochs, k.missed);
        ASSERT_EQ(c.epochs.size(), k.steps.size() + 1 + static_cast<std::size_t>(k.missed));
        EXPECT_EQ(c.positionTypeCount(PositionType::kGap), 0);
        // Gap epochs sit at the interval after the last timed epoch before them.
        i32 lastMs = 0;
        for (const EpochRecord& e : c.epochs) {
            if (e.positionType == PositionType::kGap) {
                EXPECT_EQ(e.time.msOfDay, lastMs + c.intervalMs);
            }
            lastMs = e.time.msOfDay;
        }
    }
}
