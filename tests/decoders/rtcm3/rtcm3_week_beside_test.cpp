// RTCM 3 logs beside a dated input, loaded as the loading worker loads a
// project (the other inputs first, the RTCM 3 log with the first dated
// input's first epoch as its seed, then dateTimeOnlyInputs). The log keeps
// the day of week its messages carry: GPS-timed observations their time of
// week, GLONASS MSM their day of week; only the week comes from the dated
// input, the one that puts the log's first epoch nearest that input's first
// epoch (within half a week either way). Legacy GLONASS messages carry a
// time of day alone: such a log takes the nearest day. The expected times
// are read here from the frames' bytes (tests/support/rtcm_copies.h).

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "decoders/input_loader.h"
#include "model/workspace.h"
#include "support/made_rinex.h"
#include "support/rtcm_copies.h"
#include "support/test_data.h"

namespace {

using testsupport::RtcmFrameAt;
using testsupport::RtcmTimeKind;
namespace Src = model::SourceType;

constexpr std::int64_t kSecondMs = 1000;
constexpr std::int64_t kHourMs = 3'600'000;
constexpr std::int64_t kDayMs = 86'400'000;
constexpr std::int64_t kWeekMs = 7 * kDayMs;
constexpr std::int64_t kLeapMs = 18'000;  // GPS - UTC from 2017 on: every date here

// Absolute GPS times: ms from 1970-01-01 on the GPS calendar.
std::int64_t at(int y, int mo, int d, std::int64_t msOfDay = 0) {
    return testsupport::made::daysFromCivil(y, mo, d) * kDayMs + msOfDay;
}
const std::int64_t kGpsWeekZero = at(1980, 1, 6);  // a Sunday

std::int64_t absoluteOf(const model::EpochTime& t) { return at(t.year, t.month, t.day, t.msOfDay); }

std::string shown(std::int64_t ms) {
    static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    const std::int64_t tod = ((ms % kDayMs) + kDayMs) % kDayMs;
    const auto c = testsupport::made::civilFromDays((ms - tod) / kDayMs);
    const std::int64_t weekDay = ((ms - kGpsWeekZero) / kDayMs % 7 + 7) % 7;
    char buf[64];
    std::snprintf(buf, sizeof buf, "%s %04lld-%02lld-%02lld %02lld:%02lld:%06.3f", kDays[weekDay], c.y, c.m, c.d,
                  static_cast<long long>(tod / kHourMs), static_cast<long long>(tod / 60'000 % 60),
                  static_cast<double>(tod % 60'000) / 1000.0);
    return buf;
}

std::int64_t weekMsOf(std::int64_t absolute) { return ((absolute - kGpsWeekZero) % kWeekMs + kWeekMs) % kWeekMs; }

// ---- Logs -----------------------------------------------------------------------

enum class LogKind { kMixedMsm, kGpsMsm, kGlonassMsm, kLegacyGlonass };

const char* nameOf(LogKind k) {
    switch (k) {
        case LogKind::kMixedMsm: return "mixed MSM";
        case LogKind::kGpsMsm: return "GPS MSM";
        case LogKind::kGlonassMsm: return "GLONASS MSM";
        case LogKind::kLegacyGlonass: return "legacy GLONASS";
    }
    return "";
}

// Clears a frame's bit (the chain bit of an observation message: each
// message then ends its epoch) and writes the CRC again.
void clearBit(std::vector<std::uint8_t>& frame, int bit) {
    testsupport::rtcmcopy::writeBits(frame.data(), bit, 1, 0);
    const std::uint32_t crc = testsupport::rtcmcopy::crc24q(frame.data(), frame.size() - 3);
    testsupport::rtcmcopy::writeBits(frame.data(), static_cast<int>(frame.size() - 3) * 8, 24, crc);
}

// The frames of a capture that a kind of log keeps: MSM of four systems
// (u-blox capture) as they are, its GPS MSM or its GLONASS MSM alone, or the
// legacy GLONASS 1012 alone (RTKLIB capture); every non-observation frame
// but the GPS ephemerides stays.
std::vector<std::uint8_t> logOf(const std::vector<std::uint8_t>& capture, LogKind kind) {
    if (kind == LogKind::kMixedMsm) return capture;
    std::vector<std::uint8_t> kept;
    for (const RtcmFrameAt& f : testsupport::rtcmFrames(capture)) {
        const bool gpsTimed = f.kind == RtcmTimeKind::kWeekMs;
        bool keep = f.kind == RtcmTimeKind::kNone;
        int chainBit = -1;
        if (kind == LogKind::kGpsMsm && gpsTimed && f.number / 10 == 107) keep = true;
        if (kind == LogKind::kGlonassMsm && f.kind == RtcmTimeKind::kGlonassWeekDay) {
            keep = true;
            chainBit = 78;  // MSM multiple-message bit
        }
        if (kind == LogKind::kLegacyGlonass && f.kind == RtcmTimeKind::kGlonassDay) {
            keep = true;
            chainBit = 75;  // legacy synchronous GNSS flag
        }
        if (!keep) continue;
        std::vector<std::uint8_t> frame(capture.begin() + static_cast<std::ptrdiff_t>(f.start),
                                        capture.begin() + static_cast<std::ptrdiff_t>(f.start + f.length));
        if (chainBit >= 0) clearBit(frame, chainBit);
        kept.insert(kept.end(), frame.begin(), frame.end());
    }
    return kept;
}

// The times its observation frames carry, in the order they come: GPS ms of
// week of the GPS-timed frames (BeiDou's own scale apart), else of the
// GLONASS MSM frames (Moscow day of week and time of day: UTC + 3 h), both
// `weekly`; else GPS ms of day of the legacy GLONASS frames.
struct FrameTimes {
    bool weekly = true;
    std::vector<std::int64_t> ms;  // distinct neighbours
};

FrameTimes frameTimes(const std::vector<std::uint8_t>& log) {
    std::vector<std::int64_t> gps, glonass, legacy;
    const auto add = [](std::vector<std::int64_t>& to, std::int64_t t) {
        if (to.empty() || to.back() != t) to.push_back(t);
    };
    for (const RtcmFrameAt& f : testsupport::rtcmFrames(log)) {
        const std::uint8_t* p = &log[f.start];
        if (f.kind == RtcmTimeKind::kWeekMs && f.number / 10 != 112)
            add(gps, static_cast<std::int64_t>(testsupport::rtcmWeekMs(p)));
        if (f.kind == RtcmTimeKind::kGlonassWeekDay) {
            const auto raw = static_cast<std::int64_t>(testsupport::rtcmWeekMs(p));
            const std::int64_t moscow = (raw >> 27) * kDayMs + (raw & ((1 << 27) - 1));
            add(glonass, ((moscow - 3 * kHourMs + kLeapMs) % kWeekMs + kWeekMs) % kWeekMs);
        }
        if (f.kind == RtcmTimeKind::kGlonassDay) {
            const auto moscow = static_cast<std::int64_t>(testsupport::rtcmcopy::readBits(p, 48, 27));
            add(legacy, ((moscow - 3 * kHourMs + kLeapMs) % kDayMs + kDayMs) % kDayMs);
        }
    }
    if (!gps.empty()) return {true, gps};
    if (!glonass.empty()) return {true, glonass};
    return {false, legacy};
}

// The absolute times of the log's epochs beside a dated input whose first
// epoch is `reference`: by time of week, the first in the week nearest the
// reference (within half a week); by time of day alone, on the day nearest
// it (within half a day). Later epochs lie their step of week (or day) on.
std::vector<std::int64_t> expectedTimes(const FrameTimes& t, std::int64_t reference) {
    const std::int64_t period = t.weekly ? kWeekMs : kDayMs;
    const std::int64_t start = t.weekly ? kGpsWeekZero : 0;
    std::vector<std::int64_t> out;
    if (t.ms.empty()) return out;
    // The time with the first epoch's time of week (day) nearest the reference.
    std::int64_t n = (reference - start - t.ms.front() + period / 2);
    n = (n >= 0 ? n / period : -((-n + period - 1) / period));
    out.push_back(start + n * period + t.ms.front());
    for (std::size_t i = 1; i < t.ms.size(); ++i) {
        const std::int64_t step = ((t.ms[i] - t.ms[i - 1]) % period + period) % period;
        out.push_back(out.back() + step);
    }
    return out;
}

// A capture moved so that its first observation time is `firstMs`
// (absolute), written `copies` times one after another (a second between).
std::vector<std::uint8_t> movedLog(const std::vector<std::uint8_t>& log, std::int64_t firstMs, int copies = 1) {
    const FrameTimes t = frameTimes(log);
    const std::int64_t period = t.weekly ? kWeekMs : kDayMs;
    const std::int64_t target = t.weekly ? weekMsOf(firstMs) : ((firstMs % kDayMs) + kDayMs) % kDayMs;
    const std::int64_t shift = ((target - t.ms.front()) % period + period) % period;
    const std::int64_t span = ((t.ms.back() - t.ms.front()) % period + period) % period;
    std::vector<std::uint64_t> shifts;
    for (int k = 0; k < copies; ++k) shifts.push_back(static_cast<std::uint64_t>(shift + k * (span + kSecondMs)));
    return testsupport::rtcmCopies(log, shifts);
}

// ---- Loading as the worker does ---------------------------------------------------

struct Input {
    model::SourceTypeCode type;
    std::string bytes;
};

// Loads the inputs in order, the RTCM 3 ones last with the first epoch of
// the earliest-named input dated by its own data, then dates the time-only
// ones.
// Each file written `fileTimes[i]` (GPS, absolute) where given.
std::unique_ptr<model::Workspace> loadProject(const testsupport::TempDir& dir, const std::vector<Input>& inputs,
                                              const std::vector<std::int64_t>& fileTimes = {}) {
    auto ws = std::make_unique<model::Workspace>();
    ws->job.inputCount = static_cast<int>(inputs.size());
    ws->job.syncLess = 1;
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        const std::filesystem::path path = dir.write("input" + std::to_string(i), inputs[i].bytes);
        model::setFixedTextTruncated(ws->job.inputs[i].path, path.string());
        if (i < fileTimes.size())
            std::filesystem::last_write_time(path, std::chrono::file_clock::from_sys(std::chrono::sys_seconds{
                                                       std::chrono::seconds{(fileTimes[i] - kLeapMs) / 1000}}));
    }
    const int count = static_cast<int>(inputs.size());
    for (int i = 0; i < count; ++i) {
        if (inputs[static_cast<std::size_t>(i)].type == Src::kRtcm3) continue;
        EXPECT_EQ(decoders::loadInputFile(*ws, i, inputs[static_cast<std::size_t>(i)].type,
                                          decoders::InputLoadOptions{model::EpochTime{}, nullptr}),
                  model::ProcessingStatus::kOk);
    }
    model::EpochTime date;
    for (int i = 0; i < count; ++i) {
        if (inputs[static_cast<std::size_t>(i)].type == Src::kRtcm3) continue;
        if (const std::optional<model::EpochTime> own = decoders::ownDate(ws->channels[static_cast<std::size_t>(i)])) {
            date = *own;
            break;
        }
    }
    for (int i = 0; i < count; ++i) {
        if (inputs[static_cast<std::size_t>(i)].type != Src::kRtcm3) continue;
        EXPECT_EQ(decoders::loadInputFile(*ws, i, Src::kRtcm3, decoders::InputLoadOptions{date, nullptr}),
                  model::ProcessingStatus::kOk);
    }
    decoders::dateTimeOnlyInputs(ws->channelSpan(), count);
    return ws;
}

// A RINEX file of two epochs, 30 s apart, from `firstMs` (GPS time).
std::string rinexFrom(std::int64_t firstMs) {
    const auto c = testsupport::made::civilFromDays(firstMs / kDayMs);
    const int y = static_cast<int>(c.y), mo = static_cast<int>(c.m), d = static_cast<int>(c.d);
    return testsupport::madeRinex3({{y, mo, d, firstMs % kDayMs}, {y, mo, d, firstMs % kDayMs + 30'000}});
}

// The log's epochs against the expected times; the first few misses named.
::testing::AssertionResult epochsAt(const model::ChannelRecord& ch, const std::vector<std::int64_t>& expected) {
    if (ch.epochs.size() != expected.size())
        return ::testing::AssertionFailure()
               << ch.epochs.size() << " epochs, the frames hold " << expected.size() << " times";
    int wrong = 0;
    ::testing::AssertionResult result = ::testing::AssertionSuccess();
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const std::int64_t got = absoluteOf(ch.epochs[i].time);
        if (got == expected[i]) continue;
        if (wrong++ == 0) result = ::testing::AssertionFailure();
        if (wrong <= 3) result << "epoch " << i << " at " << shown(got) << ", expected " << shown(expected[i]) << "; ";
    }
    if (wrong > 0) result << wrong << " of " << expected.size() << " epochs wrong";
    return result;
}

std::vector<std::uint8_t> readCapture(const std::filesystem::path& path) {
    const std::string s = testsupport::readAll(path);
    return {s.begin(), s.end()};
}

}  // namespace

// Logs moved in time beside a RINEX file or a u-blox log: each epoch where
// its time of week (day of week) puts it, in the reference's week (nearest
// day for legacy GLONASS alone); first, last and every epoch in between.
TEST(RtcmWeekBesideDatedInput, KeepsTheDayOfWeekItsMessagesCarry) {
    SKARVELIN_DATA_FILE(ublox, "rtcm3/ublox-zed-f9t-rtcm3.log");
    SKARVELIN_DATA_FILE(rtklib, "rtcm3/testglo.rtcm3");
    SKARVELIN_DATA_FILE(msm3, "rtcm3/pygpsdata-RTCMMSM3.log");
    SKARVELIN_DATA_FILE(ubxFriday, "ubx/ublox-zed-f9p_hpg1.11.log");
    const std::vector<std::uint8_t> mixed = readCapture(ublox);
    const std::vector<std::uint8_t> legacy = logOf(readCapture(rtklib), LogKind::kLegacyGlonass);
    const std::vector<std::uint8_t> glonass = logOf(mixed, LogKind::kGlonassMsm);
    // The u-blox log's first RXM-RAWX: week 2048, 436761.998 s (Friday
    // 2019-04-12 01:19:21.998 GPS); the MSM3 capture's time of week is
    // Sunday 23:36:07 (GPS, Galileo; GLONASS Monday 02:35:49 Moscow).
    const std::int64_t fridayUbx = kGpsWeekZero + 2048 * kWeekMs + 436'761'998;
    const std::string ubxBytes = testsupport::readAll(ubxFriday);
    const std::string msm3Bytes = testsupport::readAll(msm3);

    const std::int64_t saturday = at(2024, 5, 4);  // the week of Sunday 2024-04-28
    struct Case {
        const char* what;
        std::vector<std::uint8_t> log;
        std::int64_t reference;  // the dated input's first epoch
        bool rtcmFirst = false;  // the log named before the dated input
        std::string referenceBytes{};
        model::SourceTypeCode referenceType = Src::kRinex;
    };
    const Case cases[] = {
        {"RINEX day from 00:00, log from 13:00 the same day", movedLog(mixed, at(2024, 5, 1, 13 * kHourMs)),
         at(2024, 5, 1)},
        {"RINEX from 00:00, log from 23:59 the same day", movedLog(mixed, at(2024, 5, 1, kDayMs - 60'000)),
         at(2024, 5, 1)},
        {"log Sat 23:59:44 to Sun 00:04, RINEX from Sat 00:00", movedLog(mixed, saturday + kDayMs - 16'000, 10),
         saturday},
        {"log Sat 23:59:44 to Sun 00:04, RINEX from Sat 10:00", movedLog(mixed, saturday + kDayMs - 16'000, 10),
         saturday + 10 * kHourMs},
        {"log Sat 23:59:44 to Sun 00:04, RINEX from Sun 13:00", movedLog(mixed, saturday + kDayMs - 16'000, 10),
         saturday + kDayMs + 13 * kHourMs},
        {"log Sat 23:59:44 to Sun 00:04 named first, RINEX from Sun 13:00",
         movedLog(mixed, saturday + kDayMs - 16'000, 10), saturday + kDayMs + 13 * kHourMs, true},
        {"GLONASS MSM alone Sat 23:59:44 to Sun 00:04, RINEX from Sun 13:00",
         movedLog(glonass, saturday + kDayMs - 16'000, 10), saturday + kDayMs + 13 * kHourMs},
        {"GLONASS MSM alone from Wed 13:00, RINEX from Wed 00:00", movedLog(glonass, at(2024, 5, 1, 13 * kHourMs)),
         at(2024, 5, 1)},
        {"log 3 days 11 h after the RINEX start", movedLog(mixed, at(2024, 5, 1, 11 * kHourMs) + 3 * kDayMs),
         at(2024, 5, 1)},
        {"log 3 days 11 h before the RINEX start", movedLog(mixed, at(2024, 5, 1, 13 * kHourMs) - 4 * kDayMs),
         at(2024, 5, 1)},
        {"Sunday MSM3 capture beside a Friday u-blox log",
         {msm3Bytes.begin(), msm3Bytes.end()},
         fridayUbx,
         false,
         ubxBytes,
         Src::kUblox},
        {"legacy GLONASS alone from 13:00, RINEX from 00:00: the nearest day",
         movedLog(legacy, at(2024, 5, 1, 13 * kHourMs)), at(2024, 5, 1)},
        {"legacy GLONASS alone from 11:00, RINEX from 00:00: the nearest day",
         movedLog(legacy, at(2024, 5, 1, 11 * kHourMs)), at(2024, 5, 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::TempDir dir;
        const Input rtcm{Src::kRtcm3, std::string(c.log.begin(), c.log.end())};
        const Input dated{c.referenceType, c.referenceBytes.empty() ? rinexFrom(c.reference) : c.referenceBytes};
        auto ws = loadProject(dir, c.rtcmFirst ? std::vector<Input>{rtcm, dated} : std::vector<Input>{dated, rtcm});
        const model::ChannelRecord& reference = ws->channels[c.rtcmFirst ? 1 : 0];
        const model::ChannelRecord& log = ws->channels[c.rtcmFirst ? 0 : 1];
        ASSERT_FALSE(reference.epochs.empty());
        // The reference as its input holds it (the u-blox log to the second).
        EXPECT_NEAR(static_cast<double>(absoluteOf(reference.epochs.front().time)), static_cast<double>(c.reference),
                    1000.0);
        const std::vector<std::int64_t> expected = expectedTimes(frameTimes(c.log), c.reference);
        EXPECT_TRUE(epochsAt(log, expected));
        if (!log.epochs.empty()) {
            std::printf("  %-72s first %s\n", c.what, shown(absoluteOf(log.epochs.front().time)).c_str());
            EXPECT_EQ(absoluteOf(log.firstEpochTime), expected.front());
            EXPECT_EQ(absoluteOf(log.lastEpochTime), expected.back());
        }
    }
}

// Drawn logs of GPS, GLONASS and mixed MSM (and legacy GLONASS alone), one to
// three copies long (a quarter from the last 40 s of a week), beside a
// RINEX file whose first epoch lies anywhere within half a week before or
// after the log's first epoch (a third of the draws on a Saturday or a
// Sunday), named before or after the log. The
// expected times come from the frames' bytes and the reference's first
// epoch alone. SKARVELIN_RTCM_WEEK_SEED replays a printed seed.
TEST(RtcmWeekBesideDatedInput, DrawnLogsAndReferences) {
    SKARVELIN_DATA_FILE(ublox, "rtcm3/ublox-zed-f9t-rtcm3.log");
    SKARVELIN_DATA_FILE(rtklib, "rtcm3/testglo.rtcm3");
    const std::vector<std::uint8_t> mixed = readCapture(ublox);
    const LogKind kinds[] = {LogKind::kMixedMsm, LogKind::kGpsMsm, LogKind::kGlonassMsm, LogKind::kLegacyGlonass};
    const std::vector<std::uint8_t> logs[] = {mixed, logOf(mixed, LogKind::kGpsMsm), logOf(mixed, LogKind::kGlonassMsm),
                                              logOf(readCapture(rtklib), LogKind::kLegacyGlonass)};
    const char* replay = std::getenv("SKARVELIN_RTCM_WEEK_SEED");
    const unsigned first = replay ? static_cast<unsigned>(std::strtoul(replay, nullptr, 10)) : std::random_device{}();
    const unsigned draws = replay ? 1 : 400;
    unsigned acrossWeekEnd = 0, referenceOnWeekEnds = 0;
    for (unsigned n = 0; n < draws; ++n) {
        const unsigned seed = first + n;
        std::mt19937_64 draw(seed);
        const std::size_t which = draw() % std::size(kinds);
        // The reference: a day of 2018 to 2025, a time of day to the second;
        // Saturday or Sunday a third of the time.
        std::int64_t reference = at(2018, 1, 1) + static_cast<std::int64_t>(draw() % (8 * 365)) * kDayMs +
                                 static_cast<std::int64_t>(draw() % 86'400) * kSecondMs;
        if (draw() % 3 == 0) {
            const std::int64_t weekDay = (reference - kGpsWeekZero) / kDayMs % 7;
            reference += ((draw() % 2 == 0 ? 6 : 7) - weekDay) * kDayMs;
        }
        // The log's first epoch within half a week of it, either way (a second
        // short of the half).
        const std::int64_t offset =
            static_cast<std::int64_t>(draw() % static_cast<std::uint64_t>(kWeekMs / kSecondMs - 1)) * kSecondMs -
            (kWeekMs / 2 - kSecondMs);
        const int copies = 1 + static_cast<int>(draw() % 3);
        const bool rtcmFirst = draw() % 2 == 0;
        std::int64_t logFirst = reference + offset + static_cast<std::int64_t>(draw() % 1000);
        // A quarter of the logs start in the last 40 s of a week, so
        // that they cross the week's end.
        if (draw() % 4 == 0) {
            const std::int64_t weekEnd = logFirst - weekMsOf(logFirst) + kWeekMs;
            const std::int64_t moved = weekEnd - 1 - static_cast<std::int64_t>(draw() % 40'000);
            if (std::abs(moved - reference) < kWeekMs / 2 - kSecondMs) logFirst = moved;
        }
        const std::vector<std::uint8_t> log = movedLog(logs[which], logFirst, copies);
        const std::string what = "seed " + std::to_string(seed) +
                                 " (SKARVELIN_RTCM_WEEK_SEED): " + nameOf(kinds[which]) + " log from " +
                                 shown(logFirst) + ", " + std::to_string(copies) + " copies, beside RINEX from " +
                                 shown(reference) + (rtcmFirst ? ", log named first" : "");
        SCOPED_TRACE(what);
        testsupport::TempDir dir;
        const Input rtcm{Src::kRtcm3, std::string(log.begin(), log.end())};
        const Input dated{Src::kRinex, rinexFrom(reference)};
        auto ws = loadProject(dir, rtcmFirst ? std::vector<Input>{rtcm, dated} : std::vector<Input>{dated, rtcm});
        const model::ChannelRecord& ch = ws->channels[rtcmFirst ? 0 : 1];
        const std::vector<std::int64_t> expected = expectedTimes(frameTimes(log), reference);
        // A log of times of week lands where it was made; one of times of day
        // on the day nearest the reference.
        if (kinds[which] != LogKind::kLegacyGlonass) {
            EXPECT_EQ(shown(expected.front()), shown(logFirst));
        }
        EXPECT_TRUE(epochsAt(ch, expected));
        if (HasFailure()) break;
        const bool weekly = kinds[which] != LogKind::kLegacyGlonass;
        if (weekly && weekMsOf(expected.back()) < weekMsOf(expected.front())) ++acrossWeekEnd;
        if ((reference - kGpsWeekZero) / kDayMs % 7 % 6 == 0) ++referenceOnWeekEnds;
    }
    std::printf("  %u draws from seed %u: %u logs across a week's end, %u references on a Saturday or Sunday\n", draws,
                first, acrossWeekEnd, referenceOnWeekEnds);
}

// Logs with no dated input beside them, dated by their file times: a log of
// times of week takes the last week that puts its last epoch at or before
// its file time (a minute's grace), keeping the day of week its messages
// carry; legacy GLONASS alone the last day. Two logs of one session, written
// days apart, land on the same instants.
TEST(RtcmWeekBesideDatedInput, FileTimesGiveOnlyTheWeekOfLogsAlone) {
    SKARVELIN_DATA_FILE(ublox, "rtcm3/ublox-zed-f9t-rtcm3.log");
    SKARVELIN_DATA_FILE(rtklib, "rtcm3/testglo.rtcm3");
    const std::vector<std::uint8_t> mixed = readCapture(ublox);
    // Legacy GLONASS observations alone: no ephemeris or station frame dates it.
    std::vector<std::uint8_t> legacy;
    const std::vector<std::uint8_t> legacyWhole = logOf(readCapture(rtklib), LogKind::kLegacyGlonass);
    for (const RtcmFrameAt& f : testsupport::rtcmFrames(legacyWhole))
        if (f.kind == RtcmTimeKind::kGlonassDay)
            legacy.insert(legacy.end(), legacyWhole.begin() + static_cast<std::ptrdiff_t>(f.start),
                          legacyWhole.begin() + static_cast<std::ptrdiff_t>(f.start + f.length));
    // Thursday 13:00 and Saturday 23:59:44 (across the week's end).
    const std::int64_t thursday = at(2024, 5, 2, 13 * kHourMs);
    const std::int64_t saturday = at(2024, 5, 4, kDayMs - 16'000);
    struct Case {
        const char* what;
        std::vector<std::vector<std::uint8_t>> logs;  // each with its file written `late` after its last epoch
        std::vector<std::int64_t> late;
        std::int64_t lateDays = 0;  // legacy GLONASS alone: the days its file time moves it
    };
    const Case cases[] = {
        {"written a minute after", {movedLog(mixed, thursday)}, {60'000}},
        {"written 30 s before its last epoch (the grace)", {movedLog(mixed, thursday)}, {-30'000}},
        {"written 5 h after", {movedLog(mixed, thursday)}, {5 * kHourMs}},
        {"written 4 days after", {movedLog(mixed, thursday)}, {4 * kDayMs}},
        {"written 6 days 23 h after", {movedLog(mixed, thursday)}, {6 * kDayMs + 23 * kHourMs}},
        {"across the week's end, written 3 days after", {movedLog(mixed, saturday, 10)}, {3 * kDayMs}},
        {"GLONASS MSM alone, written 2 days after",
         {movedLog(logOf(mixed, LogKind::kGlonassMsm), thursday)},
         {2 * kDayMs}},
        {"two logs of one session, written 1 min and 3 days after",
         {movedLog(mixed, thursday), movedLog(logOf(mixed, LogKind::kGpsMsm), thursday)},
         {60'000, 3 * kDayMs}},
        {"two logs of one session, written 5 days and 1 min after",
         {movedLog(mixed, thursday), movedLog(logOf(mixed, LogKind::kGpsMsm), thursday)},
         {5 * kDayMs, 60'000}},
        {"legacy GLONASS alone, written 5 h after", {movedLog(legacy, thursday)}, {5 * kHourMs}},
        {"legacy GLONASS alone, written 3 days after", {movedLog(legacy, thursday)}, {3 * kDayMs}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::TempDir dir;
        std::vector<Input> inputs;
        std::vector<std::int64_t> fileTimes;
        std::vector<std::vector<std::int64_t>> expected;
        for (std::size_t k = 0; k < c.logs.size(); ++k) {
            const FrameTimes times = frameTimes(c.logs[k]);
            const std::int64_t first =
                times.weekly ? (times.ms.front() == weekMsOf(thursday) ? thursday : saturday) : thursday;
            fileTimes.push_back(expectedTimes(times, first).back() + c.late[k]);
            expected.push_back(expectedTimes(times, first + c.lateDays * kDayMs));
            inputs.push_back({Src::kRtcm3, std::string(c.logs[k].begin(), c.logs[k].end())});
        }
        auto ws = loadProject(dir, inputs, fileTimes);
        for (std::size_t k = 0; k < c.logs.size(); ++k) EXPECT_TRUE(epochsAt(ws->channels[k], expected[k])) << k;
    }
}
