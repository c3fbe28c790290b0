// Time-only NMEA logs (GGA sentences, no date sentence) beside dated RINEX
// files, named first or second: every GGA epoch on the row of the RINEX
// epoch of the same instant; without any dated input the progress log says
// which inputs have no date.

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "model/epoch_index.h"
#include "support/made_rinex.h"
#include "support/odd_start_logs.h"
#include "support/rtcm_copies.h"
#include "support/test_data.h"
#include "view_test_util.h"

namespace {

using namespace std::chrono;

struct Day {
    int year = 0, month = 0, day = 0;
};

// Seconds since 1970 of a civil date and a second of that day.
long long instant(const Day& d, long long secondOfDay) {
    const sys_days days = year_month_day{year{d.year}, month{static_cast<unsigned>(d.month)},
                                         std::chrono::day{static_cast<unsigned>(d.day)}};
    return days.time_since_epoch().count() * 86'400LL + secondOfDay;
}

Day dayOf(long long t) {
    const year_month_day ymd{sys_days{days{t >= 0 ? t / 86'400 : (t - 86'399) / 86'400}}};
    return {int(ymd.year()), static_cast<int>(unsigned(ymd.month())), static_cast<int>(unsigned(ymd.day()))};
}

long long secondOfDay(long long t) { return ((t % 86'400) + 86'400) % 86'400; }

// A RINEX 3.04 observation file of `count` GPS epochs 1 s apart from GPS
// instant `first`, one satellite each.
std::string rinex3(long long first, int count) {
    const Day d0 = dayOf(first);
    const long long s0 = secondOfDay(first);
    return testsupport::madeRinex3(testsupport::steadyEpochs(s0 * 1000, (s0 + count - 1) * 1000, 1000, d0.year,
                                                             d0.month, d0.day));
}


// GGA sentences 1 s apart from UTC second of day `firstUtc` (wrapping at
// midnight), no date anywhere.
std::string ggaLog(long long firstUtc, int count) {
    std::string text;
    char content[128];
    char line[160];
    for (int k = 0; k < count; ++k) {
        const long long s = secondOfDay(firstUtc + k);
        std::snprintf(content, sizeof content,
                      "GPGGA,%02lld%02lld%02lld.00,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,", s / 3600,
                      s / 60 % 60, s % 60);
        std::snprintf(line, sizeof line, "$%s*%02X\r\n", content, testsupport::oddstart::nmeaChecksum(content));
        text += line;
    }
    return text;
}

// The GGA sentences of a log, counted by their own lines.
int ggaLines(const std::string& text) {
    std::istringstream in(text);
    int n = 0;
    for (std::string line; std::getline(in, line);) n += line.rfind("$GPGGA,", 0) == 0 ? 1 : 0;
    return n;
}

// The GPS instants (s since 1970) of a RINEX 3 file's epoch lines.
std::set<long long> rinexInstants(const std::string& text) {
    std::istringstream in(text);
    std::set<long long> out;
    for (std::string line; std::getline(in, line);) {
        int y, mo, d, h, mi;
        double s;
        if (line.rfind("> ", 0) != 0 ||
            std::sscanf(line.c_str(), "> %d %d %d %d %d %lf", &y, &mo, &d, &h, &mi, &s) != 6)
            continue;
        out.insert(instant({y, mo, d}, h * 3600 + mi * 60 + static_cast<long long>(s)));
    }
    return out;
}

long long rowInstant(const model::EpochIndexRow& row) {
    return instant({row.year, row.month, row.day}, row.msOfDay / 1000);
}

struct Case {
    const char* what;
    bool nmeaFirst;
    long long rinexFirst;  // GPS instant; -1 for a second NMEA log instead
    int rinexCount;
    long long nmeaFirstUtc;  // UTC second of day
    int nmeaCount;
    int leapSeconds;   // GPS - UTC on the log's date
    Day nmeaDate;      // GPS date of the log's first epoch; year 0: undated
    const char* note;  // the start of the progress note, or empty for none
};

}  // namespace

TEST(TimeOnlyDating, GgaLogsLineUpWithDatedInputsWhereverNamed) {
    const long long noon = instant({2024, 5, 3}, 12 * 3600);
    const long long lateMay3 = instant({2024, 5, 3}, 23 * 3600 + 59 * 60);
    const long long may4 = instant({2024, 5, 4}, 0);
    const long long noon2013 = instant({2013, 3, 1}, 12 * 3600);
    const Case cases[] = {
        {"log first, the same ten minutes", true, noon, 600, 12 * 3600 - 18, 600, 18, {2024, 5, 3}, ""},
        {"log second, the same ten minutes", false, noon, 600, 12 * 3600 - 18, 600, 18, {2024, 5, 3}, ""},
        {"log first inside the file's span", true, noon, 600, 12 * 3600 + 100, 60, 18, {2024, 5, 3}, ""},
        {"log first, 2013: that date's leap seconds", true, noon2013, 300, 12 * 3600 - 16, 300, 16, {2013, 3, 1}, ""},
        {"file from 23:59, log from 00:00:05 of the next day", true, lateMay3, 180, 5 - 18, 100, 18, {2024, 5, 4}, ""},
        {"same, log second", false, lateMay3, 180, 5 - 18, 100, 18, {2024, 5, 4}, ""},
        {"log from 23:59:10 across midnight, file from 00:00",
         true,
         may4,
         120,
         86'400 - 50 - 18,
         100,
         18,
         {2024, 5, 3},
         ""},
        {"two logs, nothing dated", true, -1, 60, 12 * 3600, 60, 18, {}, "\"a.nmea\" and \"b.nmea\" have no date"},
        {"one log alone", true, -2, 0, 12 * 3600, 60, 18, {}, "\"a.nmea\" has no date"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::TempDir dir;
        const std::string log = ggaLog(c.nmeaFirstUtc, c.nmeaCount);
        const std::string other = c.rinexFirst >= 0    ? rinex3(c.rinexFirst, c.rinexCount)
                                  : c.rinexFirst == -1 ? ggaLog(c.nmeaFirstUtc + 30, c.rinexCount)
                                                       : std::string();
        const bool dated = c.rinexFirst >= 0;
        const std::string logPath = dir.write("a.nmea", log).string();
        const std::string otherPath =
            other.empty() ? std::string() : dir.write(dated ? "r.24o" : "b.nmea", other).string();
        std::vector<std::string> paths{logPath};
        if (!otherPath.empty()) paths.insert(c.nmeaFirst ? paths.end() : paths.begin(), otherPath);
        const std::size_t nmea = c.nmeaFirst ? 0 : 1;

        shelltest::HeadlessView v;
        ASSERT_TRUE(v.load(paths));
        const auto& rows = v.workspace.epochIndex.rows();
        const model::ChannelRecord& ch = v.workspace.channels[nmea];
        ASSERT_EQ(static_cast<int>(ch.epochs.size()), ggaLines(log));

        // The log's first epoch on its date, each epoch 1 s after the one before.
        const model::EpochTime& first = ch.epochs[0].time;
        EXPECT_EQ(first.year, c.nmeaDate.year);
        EXPECT_EQ(first.month, c.nmeaDate.month);
        EXPECT_EQ(first.day, c.nmeaDate.day);
        EXPECT_EQ(first.msOfDay, secondOfDay(c.nmeaFirstUtc + c.leapSeconds) * 1000);

        // Every GGA epoch on a row of its own instant; the file's epoch of
        // that instant on the same row.
        const std::set<long long> fileInstants = dated ? rinexInstants(other) : std::set<long long>{};
        std::set<int> nmeaOnRows;
        for (const model::EpochIndexRow& row : rows) {
            const int e = row.epoch[nmea];
            const int f = other.empty() ? model::kNoEpoch : row.epoch[1 - nmea];
            if (e != model::kNoEpoch) {
                nmeaOnRows.insert(e);
                EXPECT_EQ(ch.epochs[static_cast<std::size_t>(e)].time.msOfDay, row.msOfDay);
            }
            if (!dated) continue;
            EXPECT_NE(row.year, 0);
            const long long t = rowInstant(row);
            if (e != model::kNoEpoch && fileInstants.count(t) > 0) {
                EXPECT_NE(f, model::kNoEpoch) << "row at " << t;
            }
        }
        EXPECT_EQ(static_cast<int>(nmeaOnRows.size()), ggaLines(log));

        // Rows: the distinct instants of both inputs, counted from their texts.
        std::set<long long> instants = fileInstants;
        const Day logDay = c.nmeaDate.year != 0 ? c.nmeaDate : Day{1970, 1, 1};
        const long long logStart = instant(logDay, secondOfDay(c.nmeaFirstUtc + c.leapSeconds));
        for (int k = 0; k < ggaLines(log); ++k) instants.insert(logStart + k);
        if (c.rinexFirst == -1)
            for (int k = 0; k < ggaLines(other); ++k) instants.insert(logStart + 30 + k);
        EXPECT_EQ(rows.size(), instants.size());

        const std::string text = v.c().progressLog().logText();
        const bool noted = text.find("no date") != std::string::npos;
        EXPECT_EQ(noted, *c.note != '\0') << text;
        if (*c.note) {
            EXPECT_NE(text.find(c.note), std::string::npos) << text;
        }
    }
}

// An RTCM 3 capture (legacy GPS and GLONASS; its GLONASS times of day turned
// into GPS time by the leap seconds of its date) beside a dated file, named
// first or second: dated alike, on the day of week its GPS time of week
// gives, in the week that puts its first epoch within half a week of the
// file's first epoch.
TEST(TimeOnlyDating, RtcmCaptureTakesTheDatedFilesDateWhereverNamed) {
    SKARVELIN_DATA_FILE(capture, "rtcm3/testglo.rtcm3");
    testsupport::TempDir dir;
    const long long fileFirst = instant({2013, 3, 1}, 0);
    // The capture's first GPS time of week, from its bytes: Friday 23:07:00,
    // the day of the file's first epoch (a Friday; not the Thursday 53 min
    // before it).
    long long towFirst = -1;
    {
        const std::string bytes = testsupport::readAll(capture);
        const std::vector<std::uint8_t> log(bytes.begin(), bytes.end());
        for (const testsupport::RtcmFrameAt& f : testsupport::rtcmFrames(log)) {
            if (f.kind != testsupport::RtcmTimeKind::kWeekMs) continue;
            towFirst = static_cast<long long>(testsupport::rtcmWeekMs(&log[f.start]) / 1000);
            break;
        }
    }
    ASSERT_GE(towFirst, 0);
    const long long weekOfFile = instant({1980, 1, 6}, 0) + (fileFirst - instant({1980, 1, 6}, 0)) / 604'800 * 604'800;
    long long expectedFirst = weekOfFile + towFirst;
    if (expectedFirst - fileFirst > 302'400) expectedFirst -= 604'800;
    if (fileFirst - expectedFirst > 302'400) expectedFirst += 604'800;
    EXPECT_EQ(dayOf(expectedFirst).day, 1);
    const std::string file = dir.write("r.13o", rinex3(fileFirst, 10)).string();
    std::vector<std::vector<long long>> seen;  // per order: the capture's epoch instants
    for (const bool captureFirst : {true, false}) {
        SCOPED_TRACE(captureFirst ? "capture first" : "capture second");
        const std::vector<std::string> paths = captureFirst ? std::vector<std::string>{capture.string(), file}
                                                            : std::vector<std::string>{file, capture.string()};
        shelltest::HeadlessView v;
        ASSERT_TRUE(v.load(paths));
        const model::ChannelRecord& ch = v.workspace.channels[captureFirst ? 0 : 1];
        ASSERT_EQ(ch.sourceType, model::SourceType::kRtcm3);
        ASSERT_FALSE(ch.epochs.empty());
        std::vector<long long> instants;
        for (std::size_t k = 0; k < ch.epochs.size(); ++k) {
            const model::EpochTime& t = ch.epochs[k].time;
            if (!t.valid) continue;
            ASSERT_NE(t.year, 0);
            instants.push_back(instant({t.year, t.month, t.day}, t.msOfDay / 1000));
        }
        ASSERT_FALSE(instants.empty());
        EXPECT_EQ(instants.front(), expectedFirst) << instants.front() - fileFirst;
        EXPECT_EQ(v.c().progressLog().logText().find("no date"), std::string::npos);
        seen.push_back(std::move(instants));
    }
    EXPECT_EQ(seen[0], seen[1]);
}

// A rover's RINEX day at 30 s from 00:00 and a base station's RTCM 3 log
// (MSM of four systems) from 12:59:50 GPS the same day, its times of week
// moved there from a capture: the log stays on that day, so every row of a
// time both hold holds both receivers.
TEST(TimeOnlyDating, BaseLogFromTheAfternoonSharesRowsWithTheRoversDay) {
    SKARVELIN_DATA_FILE(capture, "rtcm3/ublox-zed-f9t-rtcm3.log");
    testsupport::TempDir dir;
    const Day day{2024, 5, 1};
    const std::string rover = testsupport::madeRinex3(
        testsupport::steadyEpochs(0, 86'400'000 - 30'000, 30'000, day.year, day.month, day.day));
    const long long weekStart = instant({2024, 4, 28}, 0);  // Sunday
    const long long logFirstMs = (instant(day, 12 * 3600 + 59 * 60 + 50) - weekStart) * 1000;
    const std::string bytes = testsupport::readAll(capture);
    const std::vector<std::uint8_t> original(bytes.begin(), bytes.end());
    // The capture's GPS times of week (BeiDou apart), then two copies of it
    // moved on so that the first starts at 12:59:50 and the second follows.
    std::vector<long long> tows;
    for (const testsupport::RtcmFrameAt& f : testsupport::rtcmFrames(original)) {
        if (f.kind != testsupport::RtcmTimeKind::kWeekMs || f.number / 10 == 112) continue;
        const auto t = static_cast<long long>(testsupport::rtcmWeekMs(&original[f.start]));
        if (tows.empty() || tows.back() != t) tows.push_back(t);
    }
    ASSERT_FALSE(tows.empty());
    constexpr long long kWeekMs = 604'800'000;
    const long long shift = ((logFirstMs - tows.front()) % kWeekMs + kWeekMs) % kWeekMs;
    const long long span = tows.back() - tows.front() + 1000;
    const std::vector<std::uint64_t> shifts{static_cast<std::uint64_t>(shift),
                                            static_cast<std::uint64_t>(shift + span)};
    const std::vector<std::uint8_t> log = testsupport::rtcmCopies(original, shifts);
    // The rows both hold: the log's instants on the rover's 30 s grid.
    int shared = 0;
    for (const long long copy : {0LL, span})
        for (const long long t : tows) {
            const long long ms = (t + shift + copy) % kWeekMs - (logFirstMs - (logFirstMs % 86'400'000));
            if (ms >= 0 && ms < 86'400'000 && ms % 30'000 == 0) ++shared;
        }
    ASSERT_GT(shared, 0);
    for (const bool logFirst : {false, true}) {
        SCOPED_TRACE(logFirst ? "log named first" : "log named second");
        const std::string roverPath = dir.write("rover.24o", rover).string();
        const std::string basePath = dir.write("base.rtcm3", std::string(log.begin(), log.end())).string();
        shelltest::HeadlessView v;
        ASSERT_TRUE(v.load(logFirst ? std::vector<std::string>{basePath, roverPath}
                                    : std::vector<std::string>{roverPath, basePath}));
        const model::ChannelRecord& base = v.workspace.channels[logFirst ? 0 : 1];
        ASSERT_FALSE(base.epochs.empty());
        const model::EpochTime& first = base.epochs.front().time;
        EXPECT_EQ(instant({first.year, first.month, first.day}, first.msOfDay / 1000), weekStart + logFirstMs / 1000);
        int both = 0;
        for (const model::EpochIndexRow& row : v.workspace.epochIndex.rows())
            both += row.epoch[0] != model::kNoEpoch && row.epoch[1] != model::kNoEpoch ? 1 : 0;
        EXPECT_EQ(both, shared);
    }
}
