#include "model/time_scales.h"

#include <cmath>
#include <cstdio>
#include <limits>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "support/test_data.h"

using namespace util;

// The scale epochs are compile-time values.
static_assert(GpsEpochDate.julianDay() == 2444245);
static_assert(leapSeconds(Date(2017, 1, 1)) == 18);

namespace {

DateTime at(i32 y, i32 mo, i32 d, i32 h = 0, i32 mi = 0, f64 s = 0) {
    return DateTime::fromDateAndTime(Date(y, mo, d), TimeOfDay(h, mi, s));
}

void expectDateTime(const DateTime& t, i32 y, i32 mo, i32 d, i32 h, i32 mi, f64 s) {
    EXPECT_EQ(t.date(), Date(y, mo, d));
    EXPECT_EQ(t.time().hour(), h);
    EXPECT_EQ(t.time().minute(), mi);
    EXPECT_NEAR(t.time().second(), s, 1e-9);
}

}  // namespace

TEST(Calendar, KnownJulianDayNumbers) {
    struct Case {
        i32 y, m, d, jdn;
    };
    const Case cases[] = {
        {2000, 1, 1, 2451545},   // J2000.0 day
        {1980, 1, 6, 2444245},   // GPS epoch, JD 2444244.5 at midnight
        {1858, 11, 17, 2400001}, // MJD 0
        {1582, 10, 15, 2299161}, // first Gregorian day
        {1582, 10, 4, 2299160},  // last Julian day
        {1582, 10, 10, 0},       // does not exist
        {-4713, 1, 1, 0},        // start of the Julian period
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.y << "-" << c.m << "-" << c.d);
        EXPECT_EQ(julianDayNumber(c.y, c.m, c.d), c.jdn);
        EXPECT_EQ(Date(c.y, c.m, c.d).julianDay(), c.jdn);
        if (c.jdn != 0) {
            EXPECT_EQ(calendarFromJdn(c.jdn), (YearMonthDay{c.y, c.m, c.d}));
        }
    }
    EXPECT_EQ(calendarFromJdn(0), (YearMonthDay{-4713, 1, 1}));
}

TEST(Calendar, DayNumbersRoundTripAcrossTheCalendarChangeAndYearOne) {
    auto roundTrip = [](i32 j) {
        const YearMonthDay c = calendarFromJdn(j);
        ASSERT_EQ(julianDayNumber(c.year, c.month, c.day), j);
    };
    for (i32 j = 2299100; j < 2299200; ++j) roundTrip(j);  // 1582
    for (i32 j = 1721000; j < 1721500; ++j) roundTrip(j);  // around 1 BC / AD 1
    for (i32 j = 1; j < 2600000; j += 997) roundTrip(j);
    // No year 0: the day after 1 BC's last day is AD 1-01-01.
    EXPECT_EQ(Date(-1, 12, 31).plusDays(1), Date(1, 1, 1));
    // The ten days of October 1582 are skipped.
    EXPECT_EQ(Date(1582, 10, 4).plusDays(1), Date(1582, 10, 15));
}

TEST(Calendar, ValidityLeapYearsAndDayOfYear) {
    EXPECT_FALSE(isValidDate(1582, 10, 10));
    EXPECT_FALSE(isValidDate(0, 6, 1));
    EXPECT_FALSE(isValidDate(2019, 2, 29));
    EXPECT_FALSE(isValidDate(2000, 2, 30));
    EXPECT_FALSE(isValidDate(2021, 13, 1));
    EXPECT_FALSE(isValidDate(2021, 4, 31));
    EXPECT_FALSE(isValidDate(-4713, 1, 1));
    EXPECT_TRUE(isValidDate(2000, 2, 29));
    EXPECT_TRUE(isValidDate(-4713, 1, 2));
    EXPECT_FALSE(isLeapYear(1900));
    EXPECT_TRUE(isLeapYear(2000));
    EXPECT_TRUE(isLeapYear(2024));

    EXPECT_TRUE(isValidTimeOfDay(23, 59, 59.999));
    EXPECT_FALSE(isValidTimeOfDay(24, 0, 0));
    EXPECT_FALSE(isValidTimeOfDay(0, 0, 60));
    EXPECT_FALSE(isValidTimeOfDay(0, 0, std::numeric_limits<f64>::quiet_NaN()));

    EXPECT_EQ(Date(2019, 3, 1).dayOfYear(), 60);
    EXPECT_EQ(Date(2020, 3, 1).dayOfYear(), 61);
    EXPECT_EQ(Date(2020, 12, 31).dayOfYear(), 366);
    EXPECT_EQ(Date(2019, 12, 31).daysUntil(Date(2021, 1, 1)), 367);
    EXPECT_EQ(Date(2021, 1, 1).plusDays(-367), Date(2019, 12, 31));
}

TEST(TimeOfDay, SplitsSecondsOfDay) {
    const TimeOfDay t = TimeOfDay::fromSeconds(45296.5);
    EXPECT_EQ(t.hour(), 12);
    EXPECT_EQ(t.minute(), 34);
    EXPECT_DOUBLE_EQ(t.second(), 56.5);
    EXPECT_DOUBLE_EQ(t.secondsOfDay(), 45296.5);
}

TEST(DateTime, PlusSecondsCarriesDaysBothWays) {
    expectDateTime(*at(2019, 12, 31, 23, 59, 50).plusSeconds(20), 2020, 1, 1, 0, 0, 10);
    expectDateTime(*at(2020, 3, 1).plusSeconds(-86400), 2020, 2, 29, 0, 0, 0);
    expectDateTime(*at(2020, 3, 1, 0, 0, 5).plusSeconds(-3 * 86400.0 - 10), 2020, 2, 26, 23, 59, 55);
    // Decades in one step, without a loop per day: 1980-01-06 + 2048 weeks.
    expectDateTime(*at(1980, 1, 6).plusSeconds(2048 * 604800.0), 2019, 4, 7, 0, 0, 0);
    expectDateTime(*at(2020, 1, 1, 12).plusSeconds(0.25), 2020, 1, 1, 12, 0, 0.25);
    // A time of day without a date still wraps past midnight.
    const DateTime timeOnly = DateTime::fromDateAndTime(Date(), TimeOfDay(23, 59, 50));
    const TimeOfDay wrapped = timeOnly.plusSeconds(18)->time();
    EXPECT_EQ(wrapped.hour(), 0);
    EXPECT_EQ(wrapped.minute(), 0);
    EXPECT_NEAR(wrapped.second(), 8, 1e-9);
}

TEST(DateTime, PlusSecondsRefusesNonFiniteAndAbsurdShifts) {
    const DateTime t = at(2020, 1, 1);
    EXPECT_FALSE(t.plusSeconds(std::numeric_limits<f64>::quiet_NaN()));
    EXPECT_FALSE(t.plusSeconds(std::numeric_limits<f64>::infinity()));
    EXPECT_FALSE(t.plusSeconds(-std::numeric_limits<f64>::infinity()));
    EXPECT_FALSE(t.plusSeconds(1e300));
    EXPECT_FALSE(at(2020, 1, 1, 0, 0, std::numeric_limits<f64>::quiet_NaN()).plusSeconds(1));
    // Within the shift limit but before the first calendar day: no date exists.
    EXPECT_FALSE(t.plusSeconds(-kMaxShiftSeconds));
    EXPECT_FALSE(at(-4713, 1, 1).plusSeconds(-1));
    expectDateTime(*at(-4713, 1, 2).plusSeconds(-86400), -4713, 1, 1, 0, 0, 0);

    const GloDaySecond g(10, 0);
    EXPECT_FALSE(g.plusSeconds(std::numeric_limits<f64>::quiet_NaN()));
    EXPECT_FALSE(g.plusSeconds(-1e300));
    EXPECT_FALSE(GloDaySecond(1, std::numeric_limits<f64>::infinity()).plusSeconds(0));
}

TEST(TimeScales, WeekAndDayOfKnownDates) {
    struct Case {
        DateTime t;
        GpsWeekSecond (*convert)(const DateTime&);
        i32 week;
        f64 seconds;
    };
    const Case cases[] = {
        {at(1980, 1, 6), toGpsWeekSecond, 0, 0},
        {at(1980, 1, 13, 12), toGpsWeekSecond, 1, 43200},
        {at(1999, 8, 22), toGpsWeekSecond, 1024, 0},  // first GPS week rollover
        {at(1999, 8, 22), toGstWeekSecond, 0, 0},
        {at(2006, 1, 1), toGpsWeekSecond, 1356, 0},
        {at(2006, 1, 1), toBdtWeekSecond, 0, 0},
        {at(2019, 4, 7), toGpsWeekSecond, 2048, 0},  // second rollover
        {at(2019, 4, 6, 23, 59, 59.5), toGpsWeekSecond, 2047, 604799.5},
        // Before the epoch: Euclidean split, seconds stay within the week.
        {at(1980, 1, 5, 23), toGpsWeekSecond, -1, 601200},
        {at(2005, 12, 31, 12), toBdtWeekSecond, -1, 561600},
    };
    for (const Case& c : cases) {
        const GpsWeekSecond w = c.convert(c.t);
        SCOPED_TRACE(testing::Message() << c.t.date().year() << "-" << c.t.date().month() << "-"
                                        << c.t.date().day());
        EXPECT_EQ(w.week(), c.week);
        EXPECT_DOUBLE_EQ(w.seconds(), c.seconds);
    }
    const GloDaySecond g = toGloDaySecond(at(1996, 1, 1, 6));
    EXPECT_EQ(g.day(), 1);
    EXPECT_DOUBLE_EQ(g.seconds(), 21600);
    EXPECT_EQ(toGloDaySecond(at(2000, 1, 1)).day(), 1462);  // day 1 of the second four-year period
    EXPECT_EQ(toGloDaySecond(at(2000, 1, 1)).normalised().day(), 1);
}

TEST(TimeScales, ModuloIsEuclidean) {
    EXPECT_EQ(GpsWeekSecond(2048, 5).mod1024(), GpsWeekSecond(0, 5));
    EXPECT_EQ(GpsWeekSecond(2047, 5).mod1024().week(), 1023);
    EXPECT_EQ(GpsWeekSecond(-1, 5).mod1024().week(), 1023);
    EXPECT_EQ(GloDaySecond(1461, 0).normalised().day(), 1461);
    EXPECT_EQ(GloDaySecond(1462, 0).normalised().day(), 1);
    EXPECT_EQ(GloDaySecond(0, 0).normalised().day(), 1461);
    EXPECT_EQ(GloDaySecond(-1, 0).normalised().day(), 1460);
}

TEST(TimeScales, DiffAcrossWeekAndDayRollovers) {
    EXPECT_DOUBLE_EQ(GpsWeekSecond::diff({0, 10}, {1023, 604790}), 20);
    EXPECT_DOUBLE_EQ(GpsWeekSecond::diff({1023, 604790}, {0, 10}), -20);
    EXPECT_DOUBLE_EQ(GpsWeekSecond::diff({1, 0}, {0, 0}), 604800);
    // Full week numbers against 10-bit broadcast weeks.
    EXPECT_DOUBLE_EQ(GpsWeekSecond::diff({2048, 5}, {1023, 604795}), 10);
    EXPECT_DOUBLE_EQ(GpsWeekSecond::diff({2300, 100}, {252, 50}), 50);
    EXPECT_DOUBLE_EQ(GpsWeekSecond::diff({-1, 604799}, {0, 1}), -2);

    EXPECT_DOUBLE_EQ(GloDaySecond::diff({1, 0}, {1461, 0}), 86400);
    EXPECT_DOUBLE_EQ(GloDaySecond::diff({1461, 0}, {1, 0}), -86400);
    EXPECT_DOUBLE_EQ(GloDaySecond::diff({1462, 100}, {1, 40}), 60);
    EXPECT_DOUBLE_EQ(GloDaySecond::diff({0, 86399}, {1, 1}), -2);
}

TEST(TimeScales, GloPlusSecondsCarriesWholeDays) {
    EXPECT_EQ(*GloDaySecond(1461, 86000).plusSeconds(800), GloDaySecond(1462, 400));
    EXPECT_EQ(*GloDaySecond(5, 10).plusSeconds(-20), GloDaySecond(4, 86390));
    EXPECT_EQ(*GloDaySecond(5, 10).plusSeconds(-2 * 86400.0 - 10), GloDaySecond(3, 0));
}

TEST(LeapSeconds, FollowTheGpsUtcTable) {
    struct Case {
        Date d;
        i32 leap;
    };
    const Case cases[] = {
        {Date(1980, 1, 6), 0},    {Date(1981, 6, 30), 0},   {Date(1981, 7, 1), 1},
        {Date(1985, 6, 30), 3},   {Date(1985, 7, 1), 4},    {Date(1998, 12, 31), 12},
        {Date(1999, 1, 1), 13},   {Date(2005, 12, 31), 13}, {Date(2006, 1, 1), 14},
        {Date(2012, 7, 1), 16},   {Date(2016, 12, 31), 17}, {Date(2017, 1, 1), 18},
        {Date(2030, 6, 1), 18},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(leapSeconds(c.d), c.leap) << c.d.year() << "-" << c.d.month() << "-" << c.d.day();
    }
    EXPECT_EQ(leapSeconds(), 18);
    // Undated times (year 0, days only counted) take today's value.
    EXPECT_EQ(leapSeconds(Date()), 18);
    EXPECT_EQ(leapSeconds(Date(0, 0, 3)), 18);
    EXPECT_EQ(leapSecondsForGpsTime(DateTime::fromDateAndTime(Date(0, 0, 1), TimeOfDay(0, 0, 5))), 18);

    // UTC 2016-12-31 23:59:59 is GPS 2017-01-01 00:00:16; the count of a GPS
    // time is that of the UTC date it falls on.
    EXPECT_EQ(leapSecondsForGpsTime(at(2017, 1, 1, 0, 0, 16)), 17);
    EXPECT_EQ(leapSecondsForGpsTime(at(2017, 1, 1, 0, 0, 18)), 18);
    EXPECT_EQ(leapSecondsForGpsTime(at(2016, 12, 31, 23, 59, 59)), 17);
    EXPECT_EQ(leapSecondsForGpsTime(at(2020, 5, 1, 0, 0, 1)), 18);
    expectDateTime(*at(2016, 12, 31, 23, 59, 59).plusSeconds(leapSeconds(Date(2016, 12, 31))), 2017, 1, 1, 0,
                   0, 16);
}

// The LEAP SECONDS record of real RINEX headers against the table, on the
// file's day (before and after 2017).
TEST(LeapSeconds, AgreeWithRinexHeaders) {
    struct Case {
        const char* file;
        Date day;  // first epoch or first record of the file
    };
    const Case cases[] = {
        {"rinex-nav/07590920.05n", Date(2005, 4, 2)},       {"rinex-nav/brdc0910.09g", Date(2009, 4, 1)},
        {"rinex-obs/demo.10o", Date(2010, 3, 5)},           {"rinex-nav/brdc1820.10n", Date(2010, 7, 1)},
        {"rinex-nav/qzss_nav3.14n", Date(2014, 5, 13)},     {"rinex-nav/galileo3.15n", Date(2015, 6, 19)},
        {"rinex-obs/AJAC3550.21O", Date(2021, 12, 21)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        SKARVELIN_DATA_FILE(path, c.file);
        std::istringstream text(testsupport::readAll(path));
        int header = -1;
        for (std::string line; std::getline(text, line);) {
            if (line.find("END OF HEADER") != std::string::npos) break;
            if (line.size() > 60 && line.compare(60, 12, "LEAP SECONDS") == 0) header = std::stoi(line.substr(0, 6));
        }
        ASSERT_GE(header, 0) << "no LEAP SECONDS record";
        EXPECT_EQ(leapSeconds(c.day), header);
    }
}

// IGS precise-orbit header: the first epoch as a date (line 1) and as GPS
// week, seconds of week and modified Julian day (line 2).
TEST(TimeScales, GpsWeekAndMjdOfAnSp3Header) {
    SKARVELIN_DATA_FILE(path, "sp3/igs15904.sp3");
    std::istringstream text(testsupport::readAll(path));
    std::string line1, line2;
    ASSERT_TRUE(std::getline(text, line1) && std::getline(text, line2));
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, week = 0, mjd = 0;
    double s = 0, sow = 0;
    ASSERT_EQ(std::sscanf(line1.c_str() + 3, "%d %d %d %d %d %lf", &y, &mo, &d, &h, &mi, &s), 6);
    ASSERT_EQ(std::sscanf(line2.c_str() + 2, "%d %lf %*f %d", &week, &sow, &mjd), 3);
    const GpsWeekSecond w = toGpsWeekSecond(at(y, mo, d, h, mi, s));
    EXPECT_EQ(w.week(), week);
    EXPECT_DOUBLE_EQ(w.seconds(), sow);
    EXPECT_EQ(Date(y, mo, d).julianDay() - 2400001, mjd);
}
