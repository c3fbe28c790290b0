// The General page's start, stop and duration count from the epochs the data
// holds: made files with epochs swapped, rotated or stray at either end or
// steps that vary, and inputs of one epoch in every format, loaded and lined up on the time grid (and by
// position, as SyncLess Mode does), against the files' own epoch lines.

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "decoders/input_loader.h"
#include "decoders/nmea/nmea_test_util.h"
#include "decoders/ubx/ubx_test_util.h"
#include "report_page_rig.h"
#include "reports/general_page.h"
#include "support/binex_writer.h"
#include "support/made_rinex.h"
#include "support/rtcm_copies.h"
#include "support/test_data.h"

namespace {

namespace SourceType = model::SourceType;
using testsupport::MadeEpoch;
using Texts = std::vector<std::string>;

constexpr long long kDayMs = 86'400'000;

std::string row(const std::string& label) { return "<tr><td class=textBl bgcolor=white>" + label + "</td>"; }

// The time cell of a date and time of day, worked out here: day of year,
// and whole weeks from 1980-01-06.
std::string timeCell(int y, int mo, int d, long long ms) {
    namespace made = testsupport::made;
    const long long days = made::daysFromCivil(y, mo, d);
    char buf[128];
    std::snprintf(buf, sizeof buf, "Date: %04d.%02d.%02d\nTime: %02lld.%02lld.%.2f\nDOY:  %lld\nWeek: %lld", y, mo, d,
                  ms / 3'600'000, ms / 60'000 % 60, static_cast<double>(ms % 60'000) / 1000.0,
                  days - made::daysFromCivil(y, 1, 1) + 1, (days - made::daysFromCivil(1980, 1, 6)) / 7);
    return buf;
}

std::string timeCell(const MadeEpoch& e) { return timeCell(e.y, e.mo, e.d, e.ms); }

// Loads the files as the project's inputs and lines them up by time, or by
// position (SyncLess Mode); the General page of the project.
struct Input {
    std::string bytes;
    model::SourceTypeCode type;
    const char* name;
};

std::string generalPage(const std::vector<Input>& inputs, bool syncLess) {
    testsupport::TempDir dir;
    reporttest::Project p;
    p.ws->job.syncLess = syncLess ? 1 : 0;
    for (const Input& in : inputs) {
        const int i = p.ws->job.inputCount++;
        const auto path = dir.write(std::string(in.name) + ".in", in.bytes);
        model::setFixedTextTruncated(p.ws->job.inputs[static_cast<std::size_t>(i)].path, path.string());
        model::setFixedTextTruncated(p.ws->job.inputs[static_cast<std::size_t>(i)].channelName, in.name);
        EXPECT_EQ(decoders::loadInputFile(*p.ws, i, in.type), 0) << in.name;
    }
    EXPECT_TRUE(p.ws->epochIndex.attachChannels(p.ws->channels, p.ws->job.inputCount));
    EXPECT_EQ(syncLess ? p.ws->epochIndex.buildEpochIndexByPosition() : p.ws->epochIndex.buildEpochIndexByTime(), 0);
    std::string page;
    reports::AntennaCalTable antennas;
    reports::writeGeneralStatistic(*p.ws, antennas, page);
    return page;
}

// 1 Hz over ten minutes, and a 30 s hour.
std::vector<MadeEpoch> tenMinutes() { return testsupport::steadyEpochs(0, 600'000, 1000); }
std::vector<MadeEpoch> hour() { return testsupport::steadyEpochs(0, 3'570'000, 30'000); }

// The lines with those from `at` on written in the order `from` gives
// (places counted from `at`): {1, 0} swaps a pair, {1, 2, 0} and {2, 0, 1}
// rotate three.
std::vector<MadeEpoch> reordered(const std::vector<MadeEpoch>& lines, std::size_t at,
                                 const std::vector<std::size_t>& from) {
    std::vector<MadeEpoch> out;
    for (std::size_t i = 0; i < lines.size(); ++i)
        out.push_back(i >= at && i - at < from.size() ? lines[at + from[i - at]] : lines[i]);
    return out;
}

std::vector<MadeEpoch> atEnd(const std::vector<MadeEpoch>& lines, const std::vector<std::size_t>& from) {
    return reordered(lines, lines.size() - from.size(), from);
}

// A stray line, first (dated ahead) or last (dated behind).
std::vector<MadeEpoch> strayFirst(std::vector<MadeEpoch> lines, long long ms) {
    lines.insert(lines.begin(), {2024, 5, 3, ms, true});
    return lines;
}

std::vector<MadeEpoch> strayLast(std::vector<MadeEpoch> lines, long long ms) {
    lines.push_back({2024, 5, 3, ms, true});
    return lines;
}

// Steps of 1 to 5 s over exactly 30 min: 607 epochs.
std::vector<MadeEpoch> varyingSteps() {
    std::vector<long long> steps;
    for (int k = 0; k < 600; ++k) steps.push_back(1000LL * (k % 5 + 1));
    for (int k = 0; k < 6; ++k) {  // six 5 s steps split into 1 s and 4 s
        steps[static_cast<std::size_t>(5 * k + 4)] = 4000;
        steps.push_back(1000);
    }
    std::vector<MadeEpoch> e{{2024, 5, 3, 0, false}};
    for (const long long s : steps) e.push_back({2024, 5, 3, e.back().ms + s, false});
    return e;
}

long long absolute(const MadeEpoch& e) { return testsupport::made::daysFromCivil(e.y, e.mo, e.d) * kDayMs + e.ms; }

}  // namespace

// Start and stop are the earliest and the latest line that is no stray,
// wherever it stands in the file (a swapped pair or a rotation at the first
// or last place); the duration runs from the first to one interval past the
// last (a steady file's epochs times its interval). Each file alone and
// beside a steady input, on the time grid and by position.
TEST(GeneralPageSpan, StartStopAndDurationFromTheEpochsKept) {
    struct Case {
        const char* what;
        std::vector<MadeEpoch> epochs;
        long long stepMs;
    };
    const Case cases[] = {
        {"a stray last line at 00:00:02.5", strayLast(tenMinutes(), 2500), 1000},
        {"a stray first line at 00:05:00.4", strayFirst(tenMinutes(), 300'400), 1000},
        {"steps of 1 to 5 s", varyingSteps(), 1000},
        {"a steady 30 s day", testsupport::steadyEpochs(0, kDayMs - 30'000, 30'000), 30'000},
        {"the last two swapped", atEnd(hour(), {1, 0}), 30'000},
        {"the first two swapped", reordered(hour(), 0, {1, 0}), 30'000},
        {"the first three 00:00:01, 00:00:02, 00:00:00", reordered(tenMinutes(), 0, {1, 2, 0}), 1000},
        {"the first three 00:00:02, 00:00:00, 00:00:01", reordered(tenMinutes(), 0, {2, 0, 1}), 1000},
        {"the last three rotated left", atEnd(hour(), {1, 2, 0}), 30'000},
        {"the last three rotated right", atEnd(hour(), {2, 0, 1}), 30'000},
        {"the middle two swapped", reordered(hour(), 60, {1, 0}), 30'000},
        {"a stray first line before the first two swapped", strayFirst(reordered(hour(), 0, {1, 0}), 1'800'400),
         30'000},
        {"the last two swapped before a stray last line", strayLast(atEnd(hour(), {1, 0}), 600'000), 30'000},
        {"both ends rotated", atEnd(reordered(tenMinutes(), 0, {2, 0, 1}), {1, 2, 0}), 1000},
    };
    const std::string steady = testsupport::madeRinex3(testsupport::steadyEpochs(0, 2 * 3'600'000, 30'000));
    for (const Case& c : cases) {
        // The earliest and latest line the file holds in place, by time.
        const MadeEpoch* first = nullptr;
        const MadeEpoch* last = nullptr;
        for (const MadeEpoch& e : c.epochs) {
            if (e.stray) continue;
            if (first == nullptr || absolute(e) < absolute(*first)) first = &e;
            if (last == nullptr || absolute(e) > absolute(*last)) last = &e;
        }
        const long long minutes = (absolute(*last) - absolute(*first) + c.stepMs) / 60'000;
        const std::string duration = std::to_string(minutes / 60) + " hours " + std::to_string(minutes % 60) + " min";
        const std::string made = testsupport::madeRinex3(c.epochs);
        for (const bool beside : {false, true})
            for (const bool syncLess : {false, true}) {
                SCOPED_TRACE(std::string(c.what) + (beside ? ", beside a steady input" : "") +
                             (syncLess ? ", by position" : ", on the time grid"));
                std::vector<Input> inputs;
                if (beside) inputs.push_back({steady, SourceType::kRinex, "steady"});
                inputs.push_back({made, SourceType::kRinex, "made"});
                const std::string page = generalPage(inputs, syncLess);
                // The made input's cell: the row's last.
                const auto cell = [&](const char* label) {
                    const Texts cells = reporttest::rowTexts(page, row(label));
                    return cells.size() == inputs.size() ? cells.back() : std::string("(no cell)");
                };
                EXPECT_EQ(cell("Start Time"), timeCell(*first));
                EXPECT_EQ(cell("Stop Time"), timeCell(*last));
                EXPECT_EQ(cell("Duration"), duration);
            }
    }
}

namespace {

// 2021-12-21 00:05:00 GPS: a Tuesday of GPS week 2189; GPS - UTC 18 s.
constexpr long long kOneMs = 5 * 60'000;

std::string oneRinex() { return testsupport::madeRinex3({{2021, 12, 21, kOneMs, false}}, 4); }

std::string oneNmea() {
    std::string s;
    s += nmeatest::sentence("GPRMC,000500.00,A,4807.038,N,01131.000,E,0.0,0.0,211221,,,A") + "\r\n";
    s += nmeatest::sentence("GPGGA,000500.00,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,") + "\r\n";
    return s;
}

std::string oneUbx() {
    const std::uint32_t tow = 2 * 86'400'000 + static_cast<std::uint32_t>(kOneMs) + 18'000;
    return ubxtest::text(ubxtest::navPvt({.iTOW = tow,
                                          .year = 2021,
                                          .month = 12,
                                          .day = 21,
                                          .hour = 0,
                                          .minute = 5,
                                          .second = 0,
                                          .lat = 481'000'000,
                                          .height = 500'000}));
}

std::string oneBinex() {
    testsupport::BinexEpochWrite e;
    const long long days =
        testsupport::made::daysFromCivil(2021, 12, 21) - testsupport::made::daysFromCivil(1980, 1, 6);
    e.minutes = static_cast<std::uint32_t>(days * 1440 + kOneMs / 60'000);
    testsupport::BinexObsWrite obs;
    obs.rangeMm = 21'000'000'000ULL;
    obs.longRange = true;
    e.sats = {{.id = 5, .system = 0, .obs = {obs}}};
    testsupport::Bytes b = testsupport::binexRecord(0x7F, testsupport::binexObsBody(e));
    while (b.size() < 60) b.push_back(0x11);
    return testsupport::asString(b);
}

// The first epoch of a real MSM capture (every frame before its second
// time of week), moved to 00:05:00 of 2021-12-21.
std::string oneRtcm() {
    const auto path = testsupport::dataFile("rtcm3/ublox-zed-f9t-rtcm3.log");
    if (!path) return {};
    const std::string text = testsupport::readAll(*path);
    const std::vector<std::uint8_t> log(text.begin(), text.end());
    std::size_t end = log.size();
    std::uint64_t firstTow = 0;
    bool seen = false;
    for (const testsupport::RtcmFrameAt& f : testsupport::rtcmFrames(log)) {
        if (f.kind != testsupport::RtcmTimeKind::kWeekMs || f.number / 10 == 112) continue;
        const std::uint64_t t = testsupport::rtcmWeekMs(&log[f.start]);
        if (!seen) firstTow = t;
        seen = true;
        if (t != firstTow) {
            end = f.start;
            break;
        }
    }
    const std::vector<std::uint8_t> first(log.begin(), log.begin() + static_cast<std::ptrdiff_t>(end));
    const std::uint64_t want = 2 * kDayMs + kOneMs;
    const std::uint64_t shift[1] = {(want + 7 * kDayMs - firstTow) % (7 * kDayMs)};
    const std::vector<std::uint8_t> moved = testsupport::rtcmCopies(first, shift);
    return std::string(moved.begin(), moved.end());
}

}  // namespace

// An input of one epoch has its date and time as both start and stop, in
// every format; the RTCM 3 input is dated by the RINEX input before it.
TEST(GeneralPageSpan, OneEpochInputsShowTheirTimeAsStartAndStop) {
    const std::string rtcm = oneRtcm();
    if (rtcm.empty()) GTEST_SKIP() << "no RTCM 3 capture";
    const std::vector<Input> inputs = {
        {oneRinex(), SourceType::kRinex, "RINEX"}, {rtcm, SourceType::kRtcm3, "RTCM3"},
        {oneUbx(), SourceType::kUblox, "UBX"},     {oneNmea(), SourceType::kNmea, "NMEA"},
        {oneBinex(), SourceType::kBinex, "BINEX"},
    };
    for (const bool syncLess : {false, true}) {
        SCOPED_TRACE(syncLess ? "by position" : "on the time grid");
        const std::string page = generalPage(inputs, syncLess);
        EXPECT_EQ(reporttest::rowTexts(page, row("Number of epochs")), Texts(5, "1"));
        // The NAV-PVT and NMEA times are UTC: 00:05:00 UTC is 00:05:18 GPS.
        const Texts want = {timeCell(2021, 12, 21, kOneMs), timeCell(2021, 12, 21, kOneMs),
                            timeCell(2021, 12, 21, kOneMs + 18'000), timeCell(2021, 12, 21, kOneMs + 18'000),
                            timeCell(2021, 12, 21, kOneMs)};
        EXPECT_EQ(reporttest::rowTexts(page, row("Start Time")), want);
        EXPECT_EQ(reporttest::rowTexts(page, row("Stop Time")), want);
    }
}
