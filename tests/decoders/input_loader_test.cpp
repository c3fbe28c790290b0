/*
 * Loads small files as numbered inputs of a workspace and checks the returned status and what is
 * left in the input's channel, then checks how epochs that carry only a time of day get their
 * dates. The loading tests write logs to a temporary directory, name them in the workspace's job
 * and call loadInputFile. The dating tests build channels epoch by epoch and run the dating
 * functions directly, so day counters and seeds can be chosen freely. In those tests the order
 * matters: epochs first, then the date seed, then the function that turns the seed into dates, and
 * dateTimeOnlyInputs once all channels are filled.
 */
#include "decoders/input_loader.h"
#include "decoders/stream/channel_steps.h"

#include <array>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "decoders/nmea/nmea_parser.h"
#include "model/time_scales.h"
#include "model/workspace.h"
#include "nmea/nmea_test_util.h"
#include "support/test_data.h"
#include "ubx/ubx_test_util.h"

using namespace decoders;
using model::ChannelRecord;
using model::EpochTime;
namespace Status = model::ProcessingStatus;
namespace Src = model::SourceType;

namespace {

// The second input counts only when its path is not empty, so a call with one path gives
// inputCount 1 and leaves index 1 without an input. An empty path0 still counts as an input, which
// is how the empty-path case gets through.
std::unique_ptr<model::Workspace> workspaceWith(const std::string& path0, const std::string& path1 = {}) {
    auto ws = std::make_unique<model::Workspace>();
    model::setFixedTextTruncated(ws->job.inputs[0].path, path0);
    model::setFixedTextTruncated(ws->job.inputs[1].path, path1);
    ws->job.inputCount = path1.empty() ? 1 : 2;
    return ws;
}

// One call makes one epoch, so the number of calls joined in a log is the number of epochs
// expected from it.
std::string ggaAt(const std::string& time) {
    return nmeatest::sentence("GPGGA," + time + ",4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,") + "\r\n";
}

// Sets only the date and the valid mark; the time of day keeps its default. The result serves as a
// date seed and also as the first epoch time of an input that is already dated. The values are
// narrowed, so the year must fit 16 bits and month and day 8 bits.
EpochTime dated(int year, int month, int day) {
    EpochTime t;
    t.valid = 1;
    t.year = static_cast<model::u16>(year);
    t.month = static_cast<model::u8>(month);
    t.day = static_cast<model::u8>(day);
    return t;
}

}  // namespace

TEST(InputLoader, StatusCodes) {
    testsupport::TempDir dir;
    const std::string text = ggaAt("120000") + ggaAt("120001");
    // The good log must reach the 50-byte minimum, or the first case would fail for its size and
    // not for its content.
    ASSERT_GE(text.size(), 50u);
    const auto ok = dir.write("ok.nmea", text).string();
    const auto short49 = dir.write("short.nmea", std::string(49, 'x')).string();
    // 49 and 50 bytes lie on both sides of the minimum size: one byte less is refused as too
    // short, while exactly 50 are converted and only then found to hold no epoch.
    const auto exact50 = dir.write("fifty.nmea", std::string(50, 'x')).string();

    struct Case {
        const char* what;
        std::string path;
        model::SourceTypeCode type;
        // -1 accepts any status but kOk. It is used for folders, where opening or reading fails at
        // a different point from one platform to another.
        int status;
    };
    const Case cases[] = {
        {"NMEA log", ok, Src::kNmea, Status::kOk},
        {"NMEA log read as UBX: no epoch", ok, Src::kUblox, Status::kNoEpochsDecoded},
        {"NMEA log read as BINEX: no epoch", ok, Src::kBinex, Status::kNoEpochsDecoded},
        {"NMEA log read as RTCM 3: no epoch", ok, Src::kRtcm3, Status::kNoEpochsDecoded},
        {"an RTCM 3 folder cannot be read", dir.path().string(), Src::kRtcm3, -1},
        {"50 bytes go to the converter, which finds no epoch", exact50, Src::kNmea, Status::kNoEpochsDecoded},
        {"49 bytes", short49, Src::kNmea, Status::kFileTooShort},
        {"missing file", dir.path().string() + "/none.nmea", Src::kNmea, Status::kCannotOpenFile},
        {"empty path", "", Src::kNmea, Status::kCannotOpenFile},
        {"a folder cannot be read", dir.path().string(), Src::kNmea, -1},
        {"nothing detected", ok, Src::kUnknown, Status::kUnknownFormat},
        {"GREIS", ok, Src::kTps, Status::kUnknownFormat},
        {"climate chamber", ok, Src::kClimateEspec, Status::kUnknownFormat},
        {"climate chamber 2", ok, Src::kClimateThermotron, Status::kUnknownFormat},
        {"code outside the table", ok, 200, Status::kUnknownFormat},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new workspace for each case, so that a source type or file size left by an earlier
        // load cannot satisfy the checks below.
        auto ws = workspaceWith(c.path);
        const int status = loadInputFile(*ws, 0, c.type);
        if (c.status < 0) {
            EXPECT_NE(status, Status::kOk);
        } else {
            EXPECT_EQ(status, c.status);
        }
        const ChannelRecord& ch = ws->channels[0];
        // A format that cannot be loaded must not be recorded in the channel, not even code 200,
        // which the caller passed explicitly.
        if (c.status == Status::kUnknownFormat) {
            EXPECT_EQ(ch.sourceType, 0);
        }
        if (c.status == Status::kOk || c.status == Status::kNoEpochsDecoded) {
            EXPECT_EQ(ch.sourceType, c.type);
            // The cases that reach this line read either the good log or the 50-byte file, hence
            // the two sizes. The type and size are recorded even when no epoch was found.
            EXPECT_EQ(ch.fileSize, static_cast<model::i64>(c.path == ok ? text.size() : 50));
        }
    }

    // A disabled format; the size and the gap option are still recorded.
    auto ws = workspaceWith(ok);
    // syncLess is the job's switch that shows up in the channel as noGapFilling. It has to be set
    // before the load, which copies it over.
    ws->job.syncLess = 1;
    ws->job.sourceTypeEnabled[Src::kNmea] = 0;
    EXPECT_EQ(loadInputFile(*ws, 0, Src::kNmea), Status::kSourceTypeDisabled);
    EXPECT_EQ(ws->channels[0].fileSize, static_cast<model::i64>(text.size()));
    EXPECT_EQ(ws->channels[0].noGapFilling, 1);
    EXPECT_TRUE(ws->channels[0].epochs.empty());
    // Index without an input.
    EXPECT_EQ(loadInputFile(*ws, 6, Src::kNmea), Status::kCannotOpenFile);
    // inputCount is 1 here, so 6 and -1 both name no input. A negative index gets the same status
    // as one that is too high.
    EXPECT_EQ(loadInputFile(*ws, -1, Src::kNmea), Status::kCannotOpenFile);
}

// Inputs read through without a single epoch: a real u-blox log of
// configuration frames only, a UBX log of NAV-PVT without a valid time (no
// fix yet), one of RXM-RAW frames (the older raw data, not decoded), a RINEX
// file named RTCM 3 by the user.
TEST(InputLoader, NoEpochIsNoSuccess) {
    SKARVELIN_DATA_FILE(config, "ubx/2023-4-17_82912_serial-COM3.ubx");
    SKARVELIN_DATA_FILE(rinex, "rinex-obs/york0440.15o");
    testsupport::TempDir dir;
    ubxtest::Bytes noFix, raw;
    // The time of week moves on by 1000 ms per frame, so neither log can lack epochs merely
    // because its frames repeat one time.
    for (std::uint32_t k = 0; k < 12; ++k) {
        ubxtest::append(noFix, ubxtest::navPvt({.iTOW = 1000 * k, .valid = 0, .fixType = 0}));
        ubxtest::append(raw, ubxtest::rxmRaw(1000 * k, 2100, 2));
    }
    struct Case {
        const char* what;
        std::string path;
        model::SourceTypeCode type;
        int status;
    };
    // The same RINEX file is loaded under two types: failing as RTCM 3 and succeeding as RINEX
    // shows that the named type decides, not the file. RXM-RAW frames have a status of their own,
    // so a user can be told more than that nothing was decoded.
    const Case cases[] = {
        {"configuration frames", config.string(), Src::kUblox, Status::kNoEpochsDecoded},
        {"NAV-PVT without a valid time", dir.write("nofix.ubx", ubxtest::text(noFix)).string(), Src::kUblox,
         Status::kNoEpochsDecoded},
        {"RXM-RAW", dir.write("raw.ubx", ubxtest::text(raw)).string(), Src::kUblox, Status::kRxmRawNotDecoded},
        {"RINEX named RTCM 3", rinex.string(), Src::kRtcm3, Status::kNoEpochsDecoded},
        {"RINEX as RINEX", rinex.string(), Src::kRinex, Status::kOk},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto ws = workspaceWith(c.path);
        EXPECT_EQ(loadInputFile(*ws, 0, c.type), c.status);
        // The type stays recorded after a failed load too, unlike for an unknown format, where it
        // stays 0.
        EXPECT_EQ(ws->channels[0].sourceType, c.type);
        EXPECT_EQ(ws->channels[0].epochs.empty(), c.status != Status::kOk);
    }
}

// Time-only inputs: input 0 numbers its days from 0 in the day field; a later
// input takes input 0's first date and advances it at each day change.
TEST(InputLoader, DateSeedOfTimeOnlyInputs) {
    testsupport::TempDir dir;
    // 23:59:58 to 00:00:01 GPS.
    const std::string text = ggaAt("235940") + ggaAt("235941") + ggaAt("235942") + ggaAt("235943");
    const auto p = dir.write("a.nmea", text).string();
    // Both inputs read the same file, so any difference between their dates comes from the seed
    // and not from the data.
    auto ws = workspaceWith(p, p);
    // Without this, filled gaps could add epochs to the four that the GGA sentences give.
    ws->job.syncLess = 1;
    ASSERT_EQ(loadInputFile(*ws, 0, Src::kNmea), Status::kOk);
    const auto& e0 = ws->channels[0].epochs;
    ASSERT_EQ(e0.size(), 4u);
    EXPECT_EQ(e0[0].time.year, 0);
    EXPECT_EQ(e0[0].time.day, 0);
    // 23:59:43 UTC plus 18 s is 86401 s, which is 1000 ms into the next day. The day field
    // therefore goes from 0 to 1 while the year stays 0, the mark of an undated epoch.
    EXPECT_EQ(e0[3].time.msOfDay, 1000);
    EXPECT_EQ(e0[3].time.day, 1);
    EXPECT_EQ(e0[3].time.year, 0);

    // Input 1 behind a dated input 0 (as a RINEX input 0 would leave it).
    ws->channels[0].firstEpochTime = dated(2024, 2, 28);
    ASSERT_EQ(loadInputFile(*ws, 1, Src::kNmea), Status::kOk);
    const auto& e1 = ws->channels[1].epochs;
    ASSERT_EQ(e1.size(), 4u);
    EXPECT_EQ(e1[0].time.year, 2024);
    EXPECT_EQ(e1[0].time.month, 2);
    EXPECT_EQ(e1[0].time.day, 28);
    EXPECT_EQ(e1[3].time.month, 2);
    EXPECT_EQ(e1[3].time.day, 29);
    EXPECT_EQ(ws->channels[1].firstEpochTime.day, 28);
    EXPECT_EQ(ws->channels[1].lastEpochTime.day, 29);
}

// Each channel has two epochs just before midnight and two just after. The seed must advance once,
// at the third epoch, and then hold for the fourth. The seeds cover 28 February with and without a
// leap day, the leap day itself, the end of a year and the end of a 30-day month.
TEST(InputLoader, FillEpochDatesAdvancesTheCalendar) {
    struct Case {
        EpochTime seed;
        int year, month, day;  // after one day change
    };
    const Case cases[] = {
        {dated(2020, 2, 28), 2020, 2, 29}, {dated(2020, 2, 29), 2020, 3, 1}, {dated(2019, 2, 28), 2019, 3, 1},
        {dated(2020, 12, 31), 2021, 1, 1}, {dated(2021, 4, 30), 2021, 5, 1},
    };
    for (const Case& c : cases) {
        ChannelRecord ch;
        ch.noGapFilling = 1;
        // The counter only selects the time of day and is not stored in the epoch. The day change
        // has to come from the drop from 86399000 to 1000 ms, and two equal times in a row must
        // not count as one.
        for (int counter : {0, 0, 1, 1}) {
            model::EpochRecord e;
            e.time.valid = 1;
            e.time.msOfDay = counter == 0 ? 86399000 : 1000;
            ASSERT_TRUE(model::appendEpoch(ch, std::move(e)));
        }
        // The seed is the date of the first day, so it must be in place before finishTimeOnlyLoad,
        // which advances it.
        ch.dateSeed = c.seed;
        finishTimeOnlyLoad(ch);
        EXPECT_EQ(ch.epochs[1].time.day, c.seed.day);
        EXPECT_EQ(ch.epochs[2].time.year, c.year);
        EXPECT_EQ(ch.epochs[2].time.month, c.month);
        EXPECT_EQ(ch.epochs[2].time.day, c.day);
        EXPECT_EQ(ch.epochs[3].time.day, c.day);
        EXPECT_EQ(ch.lastEpochTime.day, c.day);
        EXPECT_EQ(ch.dateSeed.day, c.day);  // the seed ends at the last date
    }
    // A single epoch is both the first and the last.
    ChannelRecord one;
    model::EpochRecord e;
    e.time.valid = 1;
    e.time.msOfDay = 5000;
    ASSERT_TRUE(model::appendEpoch(one, std::move(e)));
    storeEpochSpan(one);
    EXPECT_EQ(one.firstEpochTime.valid, 1);
    EXPECT_EQ(one.firstEpochTime.msOfDay, 5000);
    EXPECT_EQ(one.lastEpochTime.msOfDay, 5000);
}

// Day counters that step back (even before the seed's day) and forth date
// each epoch by its own counter; the seed ends on the highest day.
TEST(InputLoader, FillEpochDatesStepsBackAndForth) {
    struct Case {
        EpochTime seed;
        std::vector<int> counters;
        std::vector<std::array<int, 3>> dates;  // year, month, day of each epoch
        std::array<int, 3> seedAfter;
    };
    // The seed is the date of counter 0, not of the first epoch: with seed 2020-02-28 and a first
    // counter of 1, the first epoch falls on 29 February. With seed 2021-01-01, counter -2 gives
    // 2020-12-30, and since no counter exceeds 0 the seed ends where it began.
    const Case cases[] = {
        {dated(2021, 3, 1),
         {0, -1, 0, -1, 1, 0},
         {{{2021, 3, 1}}, {{2021, 2, 28}}, {{2021, 3, 1}}, {{2021, 2, 28}}, {{2021, 3, 2}}, {{2021, 3, 1}}},
         {2021, 3, 2}},
        {dated(2021, 1, 1),
         {0, -1, -2, -1},
         {{{2021, 1, 1}}, {{2020, 12, 31}}, {{2020, 12, 30}}, {{2020, 12, 31}}},
         {2021, 1, 1}},
        {dated(2020, 2, 28), {1, 0, 2}, {{{2020, 2, 29}}, {{2020, 2, 28}}, {{2020, 3, 1}}}, {2020, 3, 1}},
    };
    for (const Case& c : cases) {
        ChannelRecord ch;
        for (int counter : c.counters) {
            model::EpochRecord e;
            e.time.valid = 1;
            e.time.dayCounter = counter;
            // The epochs are pushed directly and not through appendEpoch, so the counters stay as
            // given and can step back, with no time of day involved.
            ASSERT_TRUE(ch.epochs.push_back(std::move(e)));
        }
        ch.dateSeed = c.seed;
        fillEpochDates(ch);
        for (std::size_t i = 0; i < c.dates.size(); ++i) {
            SCOPED_TRACE(i);
            const EpochTime& t = ch.epochs[i].time;
            // The outer parentheses keep the commas inside the braces from being read as
            // separators of the macro's arguments.
            EXPECT_EQ((std::array<int, 3>{t.year, t.month, t.day}), c.dates[i]);
        }
        EXPECT_EQ((std::array<int, 3>{ch.dateSeed.year, ch.dateSeed.month, ch.dateSeed.day}), c.seedAfter);
    }
}

TEST(InputLoader, ReadRinexVersionAndFileSize) {
    testsupport::TempDir dir;
    // A RINEX header line has its content in columns 1 to 60 and its label from column 61. The
    // content is brought to exactly 60 characters, so the label lands in its column whatever the
    // length of the version text.
    auto header = [](const std::string& version) {
        std::string label = version + "           OBSERVATION DATA    M";
        label.resize(60, ' ');
        return label + "RINEX VERSION / TYPE\n";
    };
    // A compact RINEX file puts lines of its own ahead of the ordinary header, so the RINEX
    // version must be looked for below the first line.
    std::string crx = "1.0                 COMPACT RINEX FORMAT                    CRINEX VERS   / TYPE\n";
    struct Case {
        std::string text;
        bool ok;
        // The first element is 1 when the compact RINEX line was found, the others are the version
        // before and after the point: 2.11 gives 2 and 11, 3.04 gives 3 and 4. On failure the
        // version numbers are 0, but a compact RINEX line already seen still leaves its 1.
        std::array<model::u8, 3> version;
    };
    const Case cases[] = {
        {header("     3.04"), true, {0, 3, 4}},
        {header("     2.11"), true, {0, 2, 11}},
        {header("     4.01"), true, {0, 4, 1}},
        {crx + "CRINEX PROG / DATE\n" + header("     3.0"), true, {1, 3, 0}},
        {header("     1.00"), false, {0, 0, 0}},
        {header("     5.00"), false, {0, 0, 0}},
        {crx + std::string(10, '\n') + header("     3.04"), false, {1, 0, 0}},    // beyond ten lines
        {std::string(3000, 'x') + "\n" + header("     2.10"), true, {0, 2, 10}},  // long first line
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 40));
        const auto path = dir.write("h.rnx", c.text);
        std::FILE* f = std::fopen(path.string().c_str(), "rb");
        ASSERT_NE(f, nullptr);
        // Starting away from the beginning shows that the reader goes back to the header itself
        // and does not depend on where the caller left the file.
        std::fseek(f, 7, SEEK_SET);
        // The nines can only vanish if all three elements are written, which must happen on
        // failure as well.
        std::array<model::u8, 3> v{9, 9, 9};
        EXPECT_EQ(readRinexVersion(f, v), c.ok);
        EXPECT_EQ(v, c.version);
        EXPECT_EQ(std::ftell(f), 0);  // rewound
        std::fseek(f, 5, SEEK_SET);
        EXPECT_EQ(getFileSize(f), static_cast<model::i64>(c.text.size()));
        EXPECT_EQ(std::ftell(f), 5);  // position kept
        // The next case writes the same file name again, so the handle is closed first.
        std::fclose(f);
    }
    // Both functions accept a null file. The size is then -1 and not 0, so it cannot be mistaken
    // for that of an empty file.
    std::array<model::u8, 3> v{};
    EXPECT_FALSE(readRinexVersion(nullptr, v));
    EXPECT_EQ(getFileSize(nullptr), -1);
}

// The channel reset returns the NMEA parser to its empty state in place.
TEST(InputLoader, ChannelResetClearsNmeaState) {
    testsupport::TempDir dir;
    // The cut-off last sentence ends the log in the middle of a line. It is not counted, so the
    // parser reports two sentences, and nothing of it may run into the first GGA of the second
    // load.
    const auto p = dir.write("a.nmea", ggaAt("120000") + ggaAt("120001") + "$GPGGA,12").string();
    auto ws = workspaceWith(p);
    ASSERT_EQ(loadInputFile(*ws, 0, Src::kNmea), Status::kOk);
    ChannelRecord& ch = ws->channels[0];
    NmeaParser* parser = ch.nmeaParser.get<NmeaParser>();
    ASSERT_NE(parser, nullptr);
    EXPECT_EQ(parser->sentenceCount, 2);
    ch.reset();
    // The parser object must be the same one as before the reset. Only then does the pointer taken
    // earlier remain valid for the checks that follow.
    ASSERT_EQ(ch.nmeaParser.get<NmeaParser>(), parser);
    EXPECT_EQ(parser->sentenceCount, 0);
    EXPECT_TRUE(parser->sentenceStats.empty());
    EXPECT_TRUE(ch.epochs.empty());
    ASSERT_EQ(loadInputFile(*ws, 0, Src::kNmea), Status::kOk);
    EXPECT_EQ(ch.epochs.size(), 2u);
}

namespace {

// A channel of one format with epochs at these GPS times of day (a step
// from the afternoon into the morning is a day change), dated from `seed`
// (year 0: undated, days counted from 0).
struct MadeChannel {
    model::SourceTypeCode type = Src::kNmea;
    EpochTime seed;
    std::vector<int> msOfDay;
    bool zda = false;  // an NMEA log dated by its own ZDA
    // False makes a channel whose dates must not be touched; dateTimeOnlyInputs then lists it as
    // undated even when another input has a date.
    bool seedValid = true;
};

// Builds the state a finished load would leave. The epochs go in first so that their day changes
// are counted, then the seed is set and finishTimeOnlyLoad turns both into dates. A channel
// without times goes through the same steps. A failed ASSERT here leaves only this function, not
// the calling test.
void make(ChannelRecord& ch, const MadeChannel& m) {
    ch.noGapFilling = 1;
    ch.sourceType = m.type;
    ch.nmeaDateKnown = m.zda ? 1 : 0;
    ch.dateSeedValid = m.seedValid ? 1 : 0;
    for (int ms : m.msOfDay) {
        model::EpochRecord e;
        e.time.valid = 1;
        e.time.msOfDay = ms;
        ASSERT_TRUE(model::appendEpoch(ch, std::move(e)));
    }
    ch.dateSeed = m.seed;
    finishTimeOnlyLoad(ch);
}

constexpr int kNoon = 12 * 3'600'000;
constexpr int kDay = 86'400'000;

}  // namespace

// Time-only channels dated after every input is in: the source is the
// earliest-named input dated by its own data (else a self-dated RTCM 3
// input); each time-only channel's first epoch goes on the day that puts it
// nearest the source's first epoch.
TEST(InputLoader, TimeOnlyInputsTakeTheDateOfAnyDatedInput) {
    const EpochTime none;
    struct Case {
        const char* what;
        std::vector<MadeChannel> channels;
        // Index of the channel that gives the date, or -1 when no input has one.
        int source;
        // A year of 0 stands for an undated first epoch; the calendar checks are then skipped.
        std::vector<std::array<int, 4>> firsts;  // per channel: year, month, day, ms of day of its first epoch
        std::vector<int> undated;
    };
    // Nearest day, worked out: a log starting at 00:00:05 beside a file starting at 23:59:00 on 3
    // May would be almost 24 h early on the 3rd but only 65 s late on the 4th, so it gets the 4th.
    // Starts 11:59:59 apart keep the same day, as the neighbouring day would be 12:00:01 away. In
    // the 2013 case the log's time was made with 18 leap seconds and moves back by 2 s to the 16 s
    // of that date.
    const Case cases[] = {
        {"log named first, file second",
         {{Src::kNmea, none, {kNoon, kNoon + 1000}}, {Src::kRinex, dated(2024, 5, 3), {kNoon}}},
         1,
         {{2024, 5, 3, kNoon}, {2024, 5, 3, kNoon}},
         {}},
        {"file from 23:59, log from 00:00:05: the next day",
         {{Src::kNmea, none, {5000, 6000}}, {Src::kRinex, dated(2024, 5, 3), {kDay - 60'000}}},
         1,
         {{2024, 5, 4, 5000}, {2024, 5, 3, kDay - 60'000}},
         {}},
        {"file from 00:00:30, log from 23:59:50 across midnight: the day before",
         {{Src::kRinex, dated(2024, 5, 4), {30'000}}, {Src::kNmea, none, {kDay - 10'000, 1000}}},
         0,
         {{2024, 5, 4, 30'000}, {2024, 5, 3, kDay - 10'000}},
         {}},
        {"11:59:59 before the file's first epoch: the same day",
         {{Src::kNmea, none, {1000}}, {Src::kRinex, dated(2024, 5, 3), {kNoon}}},
         1,
         {{2024, 5, 3, 1000}, {2024, 5, 3, kNoon}},
         {}},
        {"11:59:59 after it: the same day",
         {{Src::kNmea, none, {kDay - 1000}}, {Src::kRinex, dated(2024, 5, 3), {kNoon}}},
         1,
         {{2024, 5, 3, kDay - 1000}, {2024, 5, 3, kNoon}},
         {}},
        {"the earliest-named dated input gives the date",
         {{Src::kNmea, none, {kNoon}},
          {Src::kRinex, dated(2024, 5, 3), {kNoon}},
          {Src::kBinex, dated(2024, 6, 1), {kNoon}}},
         1,
         {{2024, 5, 3, kNoon}, {2024, 5, 3, kNoon}, {2024, 6, 1, kNoon}},
         {}},
        {"a log dated by its ZDA is dated by its data",
         {{Src::kNmea, dated(2024, 5, 7), {kNoon}, true},
          {Src::kNmea, none, {kNoon}},
          {Src::kUblox, dated(2024, 5, 3), {kNoon}}},
         0,
         {{2024, 5, 7, kNoon}, {2024, 5, 7, kNoon}, {2024, 5, 3, kNoon}},
         {}},
        {"RTCM 3 takes a dated input's date over its own",
         {{Src::kRtcm3, dated(2024, 5, 10), {kNoon}}, {Src::kRinex, dated(2024, 5, 3), {kNoon}}},
         1,
         {{2024, 5, 3, kNoon}, {2024, 5, 3, kNoon}},
         {}},
        {"with nothing dated, a self-dated RTCM 3 input dates the log",
         {{Src::kNmea, none, {kNoon}},
          {Src::kRtcm3, dated(2024, 5, 10), {kNoon}},
          {Src::kRtcm3, dated(2024, 5, 11), {kNoon}}},
         1,
         {{2024, 5, 10, kNoon}, {2024, 5, 10, kNoon}, {2024, 5, 10, kNoon}},
         {}},
        {"an input without epochs is passed over",
         {{Src::kRinex, none, {}}, {Src::kNmea, none, {kNoon}}, {Src::kRinex, dated(2024, 5, 3), {kNoon}}},
         2,
         {{0, 0, 0, 0}, {2024, 5, 3, kNoon}, {2024, 5, 3, kNoon}},
         {}},
        {"a 2013 date: the log's times take that date's leap seconds",
         {{Src::kNmea, none, {kNoon + 18'000}}, {Src::kRinex, dated(2013, 3, 1), {kNoon + 16'000}}},
         1,
         {{2013, 3, 1, kNoon + 16'000}, {2013, 3, 1, kNoon + 16'000}},
         {}},
        {"nothing dated: the logs count their days",
         {{Src::kNmea, none, {kNoon}}, {Src::kNmea, none, {kNoon, kDay - 1000, 1000}}},
         -1,
         {{0, 0, 0, kNoon}, {0, 0, 0, kNoon}},
         {0, 1}},
        {"a channel that takes no seed is left alone",
         {{Src::kNmea, none, {kNoon}, false, false}, {Src::kRinex, dated(2024, 5, 3), {kNoon}}},
         1,
         {{0, 0, 0, kNoon}, {2024, 5, 3, kNoon}},
         {0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto ws = std::make_unique<model::Workspace>();
        // The position in the list is the order in which the inputs were named, and that order
        // decides between several dated inputs.
        for (std::size_t i = 0; i < c.channels.size(); ++i) make(ws->channels[i], c.channels[i]);
        const TimeOnlyDating dating = dateTimeOnlyInputs(ws->channelSpan(), static_cast<int>(c.channels.size()));
        EXPECT_EQ(dating.source, c.source);
        EXPECT_EQ(dating.undated, c.undated);
        for (std::size_t i = 0; i < c.channels.size(); ++i) {
            SCOPED_TRACE(i);
            const ChannelRecord& ch = ws->channels[i];
            ASSERT_EQ(ch.epochs.size(), c.channels[i].msOfDay.size());
            if (ch.epochs.empty()) continue;
            const EpochTime& t = ch.epochs[0].time;
            EXPECT_EQ(t.year, c.firsts[i][0]);
            EXPECT_EQ(t.month, c.firsts[i][1]);
            EXPECT_EQ(t.day, c.firsts[i][2]);
            EXPECT_EQ(t.msOfDay, c.firsts[i][3]);
            if (c.firsts[i][0] == 0) continue;
            // Later epochs follow their day changes; the span is the epochs'.
            const util::Date day0(c.firsts[i][0], c.firsts[i][1], c.firsts[i][2]);
            for (std::size_t k = 0; k < ch.epochs.size(); ++k) {
                const EpochTime& e = ch.epochs[k].time;
                // The distance is taken from the first epoch's counter, so the check holds
                // whatever number the counting starts with.
                EXPECT_EQ(util::Date(e.year, e.month, e.day), day0.plusDays(e.dayCounter - t.dayCounter)) << k;
            }
            if (ch.epochs.size() > 1) {
                EXPECT_EQ(ch.firstEpochTime.day, t.day);
                EXPECT_EQ(ch.lastEpochTime.day, ch.epochs.back().time.day);
            }
        }
    }
    // A channel without epochs has no date of its own and so can never be the source.
    EXPECT_FALSE(ownDate(ChannelRecord{}).has_value());
}
