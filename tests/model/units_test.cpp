#include "model/units.h"

#include <cmath>

#include <gtest/gtest.h>

using namespace model;

static_assert(kMsPerDay == 24 * 60 * 60 * 1000 && kSecondsPerWeek == 7 * kSecondsPerDay);

TEST(Units, MillisecondOfDaySplitsIntoHourMinuteSecond) {
    struct Case {
        i32 ms;
        i32 hour, minute;
        f64 second;
    };
    const Case cases[] = {
        {0, 0, 0, 0.0},
        {999, 0, 0, 0.999},
        {59'999, 0, 0, 59.999},
        {60'000, 0, 1, 0.0},
        {3'723'004, 1, 2, 3.004},      // 01:02:03.004
        {43'200'000, 12, 0, 0.0},      // noon
        {86'399'999, 23, 59, 59.999},  // last millisecond of the day
    };
    for (const Case& c : cases) {
        const DayTimeParts p = splitMsOfDay(c.ms);
        EXPECT_EQ(p.hour, c.hour) << c.ms;
        EXPECT_EQ(p.minute, c.minute) << c.ms;
        EXPECT_DOUBLE_EQ(p.second, c.second) << c.ms;
    }
}

TEST(Units, SecondsOfTheSplitRoundToTheF32QuotientForEveryMillisecondOfAMinute) {
    // Epoch records keep the second as f32: the split taken in double must
    // give the value a division in f32 gives.
    for (i32 ms = 0; ms < kMsPerMinute; ++ms) {
        const f32 expected = static_cast<f32>(ms) / 1000.0f;
        ASSERT_EQ(static_cast<f32>(splitMsOfDay(7 * kMsPerHour + ms).second), expected) << ms;
    }
}

TEST(Units, AnglesConvertBothWays) {
    EXPECT_EQ(degToRad(180.0), kPi);
    EXPECT_EQ(radToDeg(kPi), 180.0);
    EXPECT_EQ(degToRad(-90.0), -kPi / 2);
    EXPECT_NEAR(radToDeg(1.0), 57.29577951308232, 1e-13);
    EXPECT_NEAR(kDegPerRad * kRadPerDeg, 1.0, 1e-15);
    for (f64 deg = -360.0; deg <= 360.0; deg += 0.125) EXPECT_NEAR(radToDeg(degToRad(deg)), deg, 1e-12) << deg;
}
