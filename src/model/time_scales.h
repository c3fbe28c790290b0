#pragma once
// Calendar dates, times of day and the week/day counts of the GNSS time
// scales (GPS, Galileo, BeiDou, GLONASS), with the GPS-UTC leap seconds.
// Small value types; nothing here allocates.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "model/gnss_ids.h"

namespace util {

using model::f64;
using model::i32;
using model::i64;

// Integer division rounded toward minus infinity and the matching
// non-negative remainder (b > 0).
constexpr i64 floorDiv(i64 a, i64 b) {
    const i64 q = a / b;
    return (a % b != 0 && a < 0) ? q - 1 : q;
}
constexpr i64 euclidMod(i64 a, i64 b) {
    const i64 r = a % b;
    return r < 0 ? r + b : r;
}

struct YearMonthDay {
    i32 year = 0;
    i32 month = 0;
    i32 day = 0;
    constexpr bool operator==(const YearMonthDay&) const = default;
};

// Julian day number of a calendar date: Julian calendar up to 1582-10-04,
// Gregorian from 1582-10-15, 0 for the ten days between. Years have no 0:
// year -1 precedes year 1.
constexpr i32 julianDayNumber(i32 year, i32 month, i32 day) {
    if (year == 1582 && month == 10 && day >= 5 && day <= 14) return 0;
    const bool gregorian =
        year > 1582 || (year == 1582 && (month > 10 || (month == 10 && day >= 15)));
    i64 y = year;
    const i64 m = month;
    const i64 d = day;
    if (y < 0) y += 1;  // astronomical year numbering
    if (gregorian) {
        const i64 a = y + (m - 14) / 12;
        return static_cast<i32>(d + (a + 4800) * 1461 / 4 + (((m - 14) % 12) + 12) * 367 / 12 -
                                ((a + 4900) / 100) * 3 / 4 - 32075);
    }
    return static_cast<i32>(d + (y - (14 - m) / 12 + 4800) * 1461 / 4 +
                            (1685 - ((14 - m) % 12) * 153) / 5 - 32083);
}

constexpr YearMonthDay calendarFromJdn(i32 jdn) {
    const i64 j = jdn;
    YearMonthDay r;
    if (j < 2299161) {  // Julian calendar
        const i64 b = (4 * j + 128331) / 1461;
        const i64 d = j + 32082 - 1461 * b / 4;
        const i64 m = (5 * d + 2) / 153;
        const i64 t = (5 * d + 2) / 1530;
        r.day = static_cast<i32>(d - (153 * m + 2) / 5 + 1);
        r.month = static_cast<i32>(m - 12 * t + 3);
        i64 year = b + t - 4800;
        if (year < 1) year -= 1;  // no year 0
        r.year = static_cast<i32>(year);
        return r;
    }
    const i64 b = 4 * (j + 68569) / 146097;
    i64 a = j + 68569 - (146097 * b + 3) / 4;
    const i64 c = 4000 * (a + 1) / 1461001;
    a = a + 31 - 1461 * c / 4;
    const i64 e = 80 * a / 2447;
    const i64 f = e / 11;
    r.day = static_cast<i32>(a - 2447 * e / 80);
    r.month = static_cast<i32>(e + 2 - 12 * f);
    r.year = static_cast<i32>(100 * b + c + f - 4900);
    return r;
}

// Gregorian rule for every year.
constexpr bool isLeapYear(i32 year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

constexpr bool isValidDate(i32 year, i32 month, i32 day) {
    if (month < 1 || month > 12 || day < 1 || day > 31) return false;
    if (year < -4713 || year == 0) return false;
    if (year == -4713 && month == 1 && day == 1) return false;
    if (year == 1582 && month == 10 && day >= 5 && day <= 14) return false;
    constexpr std::array<i32, 12> kMonthDays{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (day <= kMonthDays[static_cast<std::size_t>(month - 1)]) return true;
    return month == 2 && day == 29 && isLeapYear(year);
}

constexpr bool isValidTimeOfDay(i32 hour, i32 minute, f64 second) {
    return hour >= 0 && hour < 24 && minute >= 0 && minute < 60 && second >= 0 && second < 60;
}

// Calendar date with its Julian day number. No validation: see isValidDate.
class Date {
public:
    constexpr Date() = default;
    constexpr Date(i32 year, i32 month, i32 day)
        : year_(year), month_(month), day_(day), jdn_(julianDayNumber(year, month, day)) {}

    static constexpr Date fromJdn(i32 jdn) {
        const YearMonthDay c = calendarFromJdn(jdn);
        return Date(c.year, c.month, c.day);
    }

    constexpr i32 year() const { return year_; }
    constexpr i32 month() const { return month_; }
    constexpr i32 day() const { return day_; }
    constexpr i32 julianDay() const { return jdn_; }

    constexpr i32 dayOfYear() const {
        constexpr std::array<i32, 12> kBefore{0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
        if (month_ < 1 || month_ > 12) return day_;
        i32 n = kBefore[static_cast<std::size_t>(month_ - 1)] + day_;
        if (month_ > 2 && isLeapYear(year_)) n += 1;
        return n;
    }

    constexpr Date plusDays(i32 n) const {
        if (n == 0) return *this;
        return fromJdn(static_cast<i32>(static_cast<i64>(jdn_) + n));
    }

    // other's Julian day number minus this one's.
    constexpr i32 daysUntil(const Date& other) const {
        return static_cast<i32>(static_cast<i64>(other.jdn_) - jdn_);
    }

    constexpr bool operator==(const Date&) const = default;

private:
    i32 year_ = 0;
    i32 month_ = 0;
    i32 day_ = 0;
    i32 jdn_ = 0;
};

class TimeOfDay {
public:
    constexpr TimeOfDay() = default;
    constexpr TimeOfDay(i32 hour, i32 minute, f64 second) : hour_(hour), minute_(minute), second_(second) {}

    constexpr i32 hour() const { return hour_; }
    constexpr i32 minute() const { return minute_; }
    constexpr f64 second() const { return second_; }
    constexpr f64 secondsOfDay() const { return hour_ * 3600.0 + minute_ * 60.0 + second_; }

    // Splits seconds into hours, minutes and seconds (whole parts toward
    // zero). A value too large for the hour field, or not finite, is kept
    // whole in the seconds (isValidTimeOfDay then refuses it).
    static constexpr TimeOfDay fromSeconds(f64 s) {
        if (!(s > -1e12 && s < 1e12)) return TimeOfDay(0, 0, s);
        const i32 h = static_cast<i32>(s / 3600.0);
        const f64 rest = s - h * 3600.0;
        const i32 m = static_cast<i32>(rest / 60.0);
        return TimeOfDay(h, m, rest - m * 60.0);
    }

    constexpr bool operator==(const TimeOfDay&) const = default;

private:
    i32 hour_ = 0;
    i32 minute_ = 0;
    f64 second_ = 0;
};

// Largest shift plusSeconds accepts (about 31,700 years).
inline constexpr f64 kMaxShiftSeconds = 1e12;

class DateTime {
public:
    constexpr DateTime() = default;
    static constexpr DateTime fromDateAndTime(const Date& date, const TimeOfDay& time) {
        DateTime t;
        t.date_ = date;
        t.time_ = time;
        return t;
    }

    constexpr const Date& date() const { return date_; }
    constexpr const TimeOfDay& time() const { return time_; }
    constexpr void setDate(const Date& date) { date_ = date; }
    constexpr void setTime(const TimeOfDay& time) { time_ = time; }

    // The date-time s seconds later (s may be negative). Refuses a shift or
    // a time of day that is not finite or beyond kMaxShiftSeconds, and a
    // dated result before -4713-01-01.
    std::optional<DateTime> plusSeconds(f64 s) const;

    constexpr bool operator==(const DateTime&) const = default;

private:
    Date date_;
    TimeOfDay time_;
};

// Week number and seconds of week of a week-based scale.
class GpsWeekSecond {
public:
    constexpr GpsWeekSecond() = default;
    constexpr GpsWeekSecond(i32 week, f64 seconds) : week_(week), seconds_(seconds) {}

    constexpr i32 week() const { return week_; }
    constexpr f64 seconds() const { return seconds_; }

    constexpr GpsWeekSecond mod1024() const {
        return GpsWeekSecond(static_cast<i32>(euclidMod(week_, 1024)), seconds_);
    }

    // Seconds of a - b; weeks are compared modulo 1024 and taken to the
    // nearer rollover, so the two need not agree in their rollover count.
    static constexpr f64 diff(const GpsWeekSecond& a, const GpsWeekSecond& b) {
        i64 w = euclidMod(a.week_, 1024) - euclidMod(b.week_, 1024);
        if (w > 512)
            w -= 1024;
        else if (w < -512)
            w += 1024;
        return a.seconds_ - b.seconds_ + 604800.0 * static_cast<f64>(w);
    }

    constexpr bool operator==(const GpsWeekSecond&) const = default;

private:
    i32 week_ = 0;
    f64 seconds_ = 0;
};

// GLONASS day (1 = first day of the four-year period) and seconds of day.
class GloDaySecond {
public:
    constexpr GloDaySecond() = default;
    constexpr GloDaySecond(i32 day, f64 seconds) : day_(day), seconds_(seconds) {}

    constexpr i32 day() const { return day_; }
    constexpr f64 seconds() const { return seconds_; }

    // Day reduced to 1..1461.
    constexpr GloDaySecond normalised() const {
        return GloDaySecond(static_cast<i32>(euclidMod(static_cast<i64>(day_) - 1, 1461) + 1), seconds_);
    }

    // Seconds + s with whole days carried into the day, so that
    // 0 <= seconds < 86400. Refuses non-finite or absurd values.
    std::optional<GloDaySecond> plusSeconds(f64 s) const;

    // Seconds of a - b across four-year rollovers (nearer rollover).
    static constexpr f64 diff(const GloDaySecond& a, const GloDaySecond& b) {
        i64 d = euclidMod(a.day_, 1461) - euclidMod(b.day_, 1461);
        if (d > 730)
            d -= 1461;
        else if (d < -730)
            d += 1461;
        return 86400.0 * static_cast<f64>(d) + a.seconds_ - b.seconds_;
    }

    constexpr bool operator==(const GloDaySecond&) const = default;

private:
    i32 day_ = 0;
    f64 seconds_ = 0;
};

// Scale epochs.
inline constexpr Date GpsEpochDate{1980, 1, 6};   // GPS week 0 day 0
inline constexpr Date GloEpochDate{1996, 1, 1};   // GLONASS day 1
inline constexpr Date BdtEpochDate{2006, 1, 1};   // BeiDou week 0 day 0
inline constexpr Date GstEpochDate{1999, 8, 22};  // Galileo week 0 day 0

namespace detail {
constexpr GpsWeekSecond weekSecondFrom(const Date& epoch, const DateTime& t) {
    const i64 n = epoch.daysUntil(t.date());
    return GpsWeekSecond(static_cast<i32>(floorDiv(n, 7)),
                         static_cast<f64>(euclidMod(n, 7)) * 86400.0 + t.time().secondsOfDay());
}
}  // namespace detail

// Week and seconds of week; a date before the scale's epoch gives a negative
// week with seconds still in 0..604800.
constexpr GpsWeekSecond toGpsWeekSecond(const DateTime& t) { return detail::weekSecondFrom(GpsEpochDate, t); }
constexpr GpsWeekSecond toBdtWeekSecond(const DateTime& t) { return detail::weekSecondFrom(BdtEpochDate, t); }
constexpr GpsWeekSecond toGstWeekSecond(const DateTime& t) { return detail::weekSecondFrom(GstEpochDate, t); }

constexpr GloDaySecond toGloDaySecond(const DateTime& t) {
    return GloDaySecond(GloEpochDate.daysUntil(t.date()) + 1, t.time().secondsOfDay());
}

// GPS - UTC in seconds from the leap seconds announced since the GPS epoch
// (IERS Bulletin C): the count in force on a UTC date; 0 before 1981-07-01.
struct LeapSecondStep {
    i32 jdn;  // first UTC day with the new count
    i32 gpsMinusUtc;
};
inline constexpr std::array<LeapSecondStep, 18> kLeapSecondSteps{{
    {Date(1981, 7, 1).julianDay(), 1},  {Date(1982, 7, 1).julianDay(), 2},
    {Date(1983, 7, 1).julianDay(), 3},  {Date(1985, 7, 1).julianDay(), 4},
    {Date(1988, 1, 1).julianDay(), 5},  {Date(1990, 1, 1).julianDay(), 6},
    {Date(1991, 1, 1).julianDay(), 7},  {Date(1992, 7, 1).julianDay(), 8},
    {Date(1993, 7, 1).julianDay(), 9},  {Date(1994, 7, 1).julianDay(), 10},
    {Date(1996, 1, 1).julianDay(), 11}, {Date(1997, 7, 1).julianDay(), 12},
    {Date(1999, 1, 1).julianDay(), 13}, {Date(2006, 1, 1).julianDay(), 14},
    {Date(2009, 1, 1).julianDay(), 15}, {Date(2012, 7, 1).julianDay(), 16},
    {Date(2015, 7, 1).julianDay(), 17}, {Date(2017, 1, 1).julianDay(), 18},
}};
static_assert(kLeapSecondSteps.back().gpsMinusUtc == 18);

// GPS - UTC today.
constexpr i32 leapSeconds() { return kLeapSecondSteps.back().gpsMinusUtc; }

// GPS - UTC on a UTC date. Use it to bring UTC-stamped data to GPS time.
// A date of year 0 (no calendar date known, days only counted) takes
// today's value.
constexpr i32 leapSeconds(const Date& utcDate) {
    if (utcDate.year() == 0) return leapSeconds();
    i32 n = 0;
    for (const LeapSecondStep& s : kLeapSecondSteps) {
        if (utcDate.julianDay() < s.jdn) break;
        n = s.gpsMinusUtc;
    }
    return n;
}

// GPS - UTC at a GPS time: the count of the UTC date reached after taking
// it off, so the first seconds of a GPS day keep the previous day's count.
constexpr i32 leapSecondsForGpsTime(const DateTime& gps) {
    const i32 n = leapSeconds(gps.date());
    if (gps.date().year() == 0) return n;
    if (gps.time().secondsOfDay() < n) return leapSeconds(gps.date().plusDays(-1));
    return n;
}

}  // namespace util
