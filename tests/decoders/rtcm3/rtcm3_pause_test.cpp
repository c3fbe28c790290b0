// RTCM 3 logs that pause: copies of a real capture, each moved on in time
// (tests/support/rtcm_copies.h, as bench/make_rtcm writes them), so that
// the log pauses for hours, most of a day, or is a few minutes a day for a
// week. Every epoch must lie at the time its messages' time of week gives,
// counted here from the frames' own bytes: with a date seed (the first
// input's date) and without one (dated from the file), and on the time grid.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "decoders/input_loader.h"
#include "model/epoch_index.h"
#include "model/workspace.h"
#include "support/made_rinex.h"
#include "support/rtcm_copies.h"
#include "support/test_data.h"

namespace {

using testsupport::RtcmFrameAt;
using testsupport::RtcmTimeKind;

constexpr std::int64_t kDayMs = 86'400'000;
constexpr std::int64_t kHourMs = 3'600'000;
constexpr std::int64_t kWeekMs = 7 * kDayMs;

struct Capture {
    const char* name;
    int y, mo, d;              // the date of its first epoch (GPS), as its test dates it
    bool glonassOnly = false;  // its GLONASS MSM frames alone (Moscow day of week and time of day)
};
// Legacy 1004/1012 with GPS ephemerides; MSM of four systems without any;
// the GLONASS MSM7 of that capture alone.
const Capture kCaptures[] = {{"rtcm3/testglo.rtcm3", 2009, 12, 18},
                             {"rtcm3/ublox-zed-f9t-rtcm3.log", 2024, 5, 1},
                             {"rtcm3/ublox-zed-f9t-rtcm3.log", 2024, 5, 1, true}};
constexpr std::int64_t kLeap2024Ms = 18'000;  // GPS - UTC then

std::vector<std::uint8_t> bytesOf(const std::filesystem::path& path, bool glonassOnly = false) {
    const std::string s = testsupport::readAll(path);
    const std::vector<std::uint8_t> all(s.begin(), s.end());
    if (!glonassOnly) return all;
    // Each GLONASS MSM now ends its epoch: its multiple-message bit (bit 78)
    // cleared, the CRC written again.
    std::vector<std::uint8_t> kept;
    for (const RtcmFrameAt& f : testsupport::rtcmFrames(all)) {
        if (f.kind == RtcmTimeKind::kWeekMs) continue;
        std::vector<std::uint8_t> frame(all.begin() + static_cast<std::ptrdiff_t>(f.start),
                                        all.begin() + static_cast<std::ptrdiff_t>(f.start + f.length));
        if (f.kind == RtcmTimeKind::kGlonassWeekDay) {
            testsupport::rtcmcopy::writeBits(frame.data(), 78, 1, 0);
            const std::uint32_t crc = testsupport::rtcmcopy::crc24q(frame.data(), frame.size() - 3);
            testsupport::rtcmcopy::writeBits(frame.data(), static_cast<int>(frame.size() - 3) * 8, 24, crc);
        }
        kept.insert(kept.end(), frame.begin(), frame.end());
    }
    return kept;
}

// The distinct GPS times of week of the observation frames, in ms, in the
// order they come: of the GPS-timed frames (BeiDou's own time scale apart),
// or in a log without any, of the GLONASS MSM frames (Moscow time is UTC +
// 3 h; GPS - UTC 18 s in 2024).
std::vector<std::int64_t> epochWeekTimes(const std::vector<std::uint8_t>& log) {
    std::vector<std::int64_t> gps, glonass;
    const auto add = [](std::vector<std::int64_t>& to, std::int64_t t) {
        if (to.empty() || to.back() != t) to.push_back(t);
    };
    for (const RtcmFrameAt& f : testsupport::rtcmFrames(log)) {
        const auto raw = static_cast<std::int64_t>(testsupport::rtcmWeekMs(&log[f.start]));
        if (f.kind == RtcmTimeKind::kWeekMs && f.number / 10 != 112) add(gps, raw);
        if (f.kind == RtcmTimeKind::kGlonassWeekDay) {
            const std::int64_t moscow = (raw >> 27) * kDayMs + (raw & ((1 << 27) - 1));
            add(glonass, ((moscow - 3 * kHourMs + kLeap2024Ms) % kWeekMs + kWeekMs) % kWeekMs);
        }
    }
    return gps.empty() ? glonass : gps;
}

// The epochs of the copies as absolute GPS ms from 1970: the capture's
// times, unwrapped from its first, plus each copy's shift; the first on the
// capture's date.
std::vector<std::int64_t> expectedEpochs(const Capture& c, const std::vector<std::int64_t>& weekTimes,
                                         const std::vector<std::uint64_t>& shifts) {
    const std::int64_t day0 = testsupport::made::daysFromCivil(c.y, c.mo, c.d) * kDayMs;
    const std::int64_t first = day0 + weekTimes.front() % kDayMs;
    std::vector<std::int64_t> out;
    for (const std::uint64_t shift : shifts)
        for (const std::int64_t t : weekTimes) {
            std::int64_t elapsed = t - weekTimes.front();
            if (elapsed < 0) elapsed += kWeekMs;
            out.push_back(first + elapsed + static_cast<std::int64_t>(shift));
        }
    return out;
}

std::int64_t absoluteOf(const model::EpochTime& t) {
    return testsupport::made::daysFromCivil(t.year, t.month, t.day) * kDayMs + t.msOfDay;
}

std::string shown(std::int64_t ms) {
    const auto c = testsupport::made::civilFromDays(ms / kDayMs);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%04lld-%02lld-%02lld %08lld ms", c.y, c.m, c.d,
                  static_cast<long long>(ms % kDayMs));
    return buf;
}

// Loads the log as input 1 behind an input 0 dated at the capture's date
// (seeded), or alone as input 0, dated from its content or file time.
std::unique_ptr<model::Workspace> loadLog(const std::filesystem::path& path, const Capture& c, bool seeded,
                                          std::int64_t lastMs) {
    // Written a minute after its last epoch (GPS ~ UTC within seconds here).
    std::filesystem::last_write_time(path, std::chrono::file_clock::from_sys(std::chrono::sys_seconds{
                                               std::chrono::seconds{(lastMs + 60'000) / 1000 - 18}}));
    auto ws = std::make_unique<model::Workspace>();
    const int input = seeded ? 1 : 0;
    model::setFixedTextTruncated(ws->job.inputs[static_cast<std::size_t>(input)].path, path.string());
    ws->job.inputCount = input + 1;
    ws->job.syncLess = 1;
    if (seeded) {
        model::EpochTime& date = ws->channels[0].firstEpochTime;
        date.year = static_cast<model::u16>(c.y);
        date.month = static_cast<model::u8>(c.mo);
        date.day = static_cast<model::u8>(c.d);
    }
    EXPECT_EQ(decoders::loadInputFile(*ws, input, model::SourceType::kRtcm3), model::ProcessingStatus::kOk);
    return ws;
}

// Every epoch at its expected time; seeded, on its own date; unseeded, at its
// time from the first epoch (the file's own dating of the first is tested
// elsewhere). The channel alone on a time grid: every epoch a row.
void expectEpochsAt(const model::Workspace& ws, int input, const std::vector<std::int64_t>& expected, bool seeded) {
    const model::ChannelRecord& ch = ws.channels[static_cast<std::size_t>(input)];
    ASSERT_EQ(ch.epochs.size(), expected.size());
    const std::int64_t offset = seeded ? 0 : absoluteOf(ch.epochs[0].time) - expected[0];
    int wrong = 0;
    for (std::size_t i = 0; i < expected.size() && wrong < 3; ++i) {
        const std::int64_t got = absoluteOf(ch.epochs[i].time) - offset;
        if (got != expected[i]) {
            ++wrong;
            ADD_FAILURE() << "epoch " << i << " at " << shown(got) << ", its messages say " << shown(expected[i]);
        }
    }
    EXPECT_EQ(ch.firstEpochTime.msOfDay, ch.epochs.front().time.msOfDay);
    EXPECT_EQ(absoluteOf(ch.lastEpochTime) - offset, expected.back());
}

void expectAllOnTheGrid(model::Workspace& ws, int input) {
    model::EpochIndex index;
    ASSERT_TRUE(index.attachChannels(std::span(ws.channels).subspan(static_cast<std::size_t>(input)), 1));
    ASSERT_EQ(index.buildEpochIndexByTime(), 0);
    EXPECT_EQ(index.leftOutEpochs(), 0);
}

struct Log {
    std::vector<std::uint64_t> shifts;
    std::vector<std::int64_t> expected;
};

// Copies of the capture, copy k shifted by shifts[k].
Log writeCopies(const testsupport::TempDir& dir, const Capture& c, const std::vector<std::uint8_t>& capture,
                const std::vector<std::uint64_t>& shifts, std::filesystem::path& path) {
    const std::vector<std::uint8_t> made = testsupport::rtcmCopies(capture, shifts);
    path = dir.write("paused.rtcm3", std::string(made.begin(), made.end()));
    return {shifts, expectedEpochs(c, epochWeekTimes(capture), shifts)};
}

// Shifts for copies that follow each other with `pauses` between them.
std::vector<std::uint64_t> shiftsFor(const std::vector<std::uint8_t>& capture,
                                     const std::vector<std::int64_t>& pauses) {
    const std::vector<std::int64_t> t = epochWeekTimes(capture);
    const std::int64_t span = t.back() - t.front();
    std::vector<std::uint64_t> shifts{0};
    for (const std::int64_t p : pauses) shifts.push_back(shifts.back() + static_cast<std::uint64_t>(span + p));
    return shifts;
}

}  // namespace

// A log that pauses for 11 h, 13 h or 23 h 55 min, and a capture of a few
// minutes at the same time each day for a week: every epoch on the date and
// at the time its messages give.
TEST(RtcmPauses, EveryEpochAtTheTimeOfItsMessages) {
    struct Case {
        const char* what;
        std::vector<std::int64_t> pauses;
        bool daily = false;
    };
    const Case cases[] = {
        {"11 h", {11 * kHourMs}},
        {"13 h", {13 * kHourMs}},
        {"23 h 55 min", {23 * kHourMs + 55 * 60'000}},
        {"13 h and 23 h 55 min", {13 * kHourMs, 23 * kHourMs + 55 * 60'000}},
        {"the same minutes each day for a week", {}, true},
    };
    for (const Capture& capture : kCaptures) {
        SKARVELIN_DATA_FILE(file, capture.name);
        const std::vector<std::uint8_t> bytes = bytesOf(file, capture.glonassOnly);
        for (const Case& c : cases) {
            for (const bool seeded : {true, false}) {
                SCOPED_TRACE(std::string(capture.name) + (capture.glonassOnly ? " (GLONASS)" : "") + ", " + c.what +
                             (seeded ? ", seeded" : ", unseeded"));
                std::vector<std::uint64_t> shifts = shiftsFor(bytes, c.pauses);
                if (c.daily) {
                    shifts.clear();
                    for (std::uint64_t k = 0; k < 7; ++k) shifts.push_back(k * kDayMs);
                }
                testsupport::TempDir dir;
                std::filesystem::path path;
                const Log log = writeCopies(dir, capture, bytes, shifts, path);
                auto ws = loadLog(path, capture, seeded, log.expected.back());
                const int input = seeded ? 1 : 0;
                expectEpochsAt(*ws, input, log.expected, seeded);
                expectAllOnTheGrid(*ws, input);
            }
        }
    }
}

// Two to five copies with pauses drawn from a seed, from a second to six and
// a half days (to twenty days with ephemerides), each dated by the messages.
TEST(RtcmPauses, DrawnPausesInsideTheWeek) {
    std::vector<std::vector<std::uint8_t>> bytes;
    for (const Capture& capture : kCaptures) {
        SKARVELIN_DATA_FILE(file, capture.name);
        bytes.push_back(bytesOf(file, capture.glonassOnly));
    }
    // SKARVELIN_RTCM_PAUSE_SEED replays a printed seed.
    const char* replay = std::getenv("SKARVELIN_RTCM_PAUSE_SEED");
    const unsigned first = replay ? static_cast<unsigned>(std::strtoul(replay, nullptr, 10)) : std::random_device{}();
    for (unsigned n = 0; n < 40; ++n) {
        const unsigned seed = first + n;
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 draw(seed);
        const std::size_t which = draw() % std::size(kCaptures);
        const Capture& capture = kCaptures[which];
        std::vector<std::int64_t> pauses(2 + draw() % 4 - 1);
        // A capture with ephemerides may pause for weeks; one without, inside
        // the week. Within a minute short of whole weeks a pause reads as a
        // step back, at whole weeks as the same time: no message tells.
        const std::int64_t longest = which == 0 ? 20 * kDayMs : 6 * kDayMs + 12 * kHourMs;
        for (std::int64_t& p : pauses) {
            do {
                p = 1000 + static_cast<std::int64_t>(draw() % static_cast<std::uint64_t>(longest));
            } while (p % kWeekMs > kWeekMs - 61'000 || p % kWeekMs < 1000);
        }
        const bool seeded = draw() % 2 == 0;
        testsupport::TempDir dir;
        std::filesystem::path path;
        const Log log = writeCopies(dir, capture, bytes[which], shiftsFor(bytes[which], pauses), path);
        auto ws = loadLog(path, capture, seeded, log.expected.back());
        expectEpochsAt(*ws, seeded ? 1 : 0, log.expected, seeded);
        if (HasFailure()) break;
    }
}

// A pause of a week or more looks a whole week shorter by time of week.
// With the file's ephemerides (moved on with each copy, as a receiver sends
// new ones) every epoch keeps its date and the progress log names the file
// and the pause; without any, the messages cannot date it: the epochs after
// it still follow every epoch before, never folded onto earlier days.
TEST(RtcmPauses, AWeekOrMore) {
    for (const Capture& capture : kCaptures) {
        SKARVELIN_DATA_FILE(file, capture.name);
        const std::vector<std::uint8_t> bytes = bytesOf(file, capture.glonassOnly);
        bool ephemerides = false;
        for (const RtcmFrameAt& f : testsupport::rtcmFrames(bytes))
            ephemerides = ephemerides || f.kind == RtcmTimeKind::kGpsEphemeris;
        // Eight days; a week and five hours; fifteen days; and two shapes drawn
        // seeds found: four pauses, the last nearly two weeks (a weighed
        // ephemeris sent before it), and a pause 46 minutes short of a week.
        const std::vector<std::vector<std::int64_t>> pauseLists = {
            {8 * kDayMs},
            {7 * kDayMs + 5 * kHourMs},
            {15 * kDayMs},
            {1'007'744'426, 673'787'595, 369'368'929, 1'204'055'185},
            {6 * kDayMs + 23 * kHourMs + 14 * 60'000},
        };
        for (const std::vector<std::int64_t>& pauses : pauseLists) {
            for (const bool seeded : {true, false}) {
                std::string what;
                for (const std::int64_t p : pauses) what += " " + std::to_string(p / kHourMs) + " h";
                SCOPED_TRACE(std::string(capture.name) + (capture.glonassOnly ? " (GLONASS)" : "") + ", pauses" + what +
                             (seeded ? ", seeded" : ", unseeded"));
                testsupport::TempDir dir;
                std::filesystem::path path;
                const Log log = writeCopies(dir, capture, bytes, shiftsFor(bytes, pauses), path);
                auto ws = loadLog(path, capture, seeded, log.expected.back());
                const int input = seeded ? 1 : 0;
                const model::ChannelRecord& ch = ws->channels[static_cast<std::size_t>(input)];
                if (ephemerides) {
                    expectEpochsAt(*ws, input, log.expected, seeded);
                    const bool weekOrMore =
                        std::any_of(pauses.begin(), pauses.end(), [](std::int64_t p) { return p >= kWeekMs; });
                    EXPECT_EQ(ch.loadNote.rfind("paused.rtcm3: a pause of a week or more from ", 0) == 0, weekOrMore)
                        << ch.loadNote;
                    continue;
                }
                ASSERT_EQ(ch.epochs.size(), log.expected.size());
                for (std::size_t i = 1; i < ch.epochs.size(); ++i)
                    ASSERT_GT(absoluteOf(ch.epochs[i].time), absoluteOf(ch.epochs[i - 1].time)) << i;
                expectAllOnTheGrid(*ws, input);
            }
        }
    }
}
