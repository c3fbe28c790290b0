#include "decoders/input_format.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "support/binex_writer.h"
#include "support/bit_writer.h"
#include "support/test_data.h"
#include "support/ubx_payloads.h"
#include "ubx/ubx_test_util.h"

namespace {

namespace Src = model::SourceType;

struct DetectCase {
    const char* file;
    model::SourceTypeCode expected;
};

// Every real sample file by the probes' own rules: the first probe in order
// that recognises a file decides.
TEST(DetectInputFormat, RealFilesByFirstMatchingProbe) {
    const DetectCase cases[] = {
        {"greis/greis-raw-2m.log", Src::kTps},
        {"greis/greis-test.log", Src::kTps},
        {"nmea/ublox-zed-f9p-nmea.log", Src::kNmea},
        {"nmea/sirfstarv-nmea.log", Src::kNmea},
        {"nmea/mt3339.log", Src::kNmea},
        {"nmea/haicom-305N.log", Src::kNmea},
        {"nmea/beidou-gb.log", Src::kNmea},
        {"nmea/pygpsdata-nmea4.log", Src::kNmea},
        {"nmea/trimble_nmea.log", Src::kUnknown},  // no good GGA
        {"nmea/pygpsdata-nmeabadck.log", Src::kUnknown},
        {"rtcm3/rtcm3.2.log", Src::kRtcm3},
        {"rtcm3/testglo.rtcm3", Src::kRtcm3},
        {"rtcm3/ublox-zed-f9t-rtcm3.log", Src::kRtcm3},
        {"rtcm3/pygpsdata-NTRIP-1300-1302.log", Src::kRtcm3},
        {"rtcm3/pygpsdata-NTRIP-4076.log", Src::kRtcm3},
        {"rtcm3/pygpsdata-NTRIP-USCL00CHL0.log", Src::kRtcm3},
        {"rtcm3/pygpsdata-MIXED-RTCM3BADCRC.log", Src::kUnknown},  // under 4096 bytes
        {"rtcm3/pygpsdata-RTCM3.log", Src::kUnknown},
        {"rtcm3/pygpsdata-RTCMMSM3.log", Src::kUnknown},
        {"rtcm3/pygpsdata-1240-1264.log", Src::kUnknown},  // 9 good frames in its first 5120 bytes
        {"ubx/pygpsdata-BADCK2.log", Src::kUblox},
        {"ubx/pygpsdata-MIXED.log", Src::kUblox},
        {"ubx/pygpsdata-MON.log", Src::kUblox},
        {"ubx/pygpsdata-NAV.log", Src::kUblox},
        {"ubx/pygpsdata-RXMRAWX.log", Src::kUblox},
        {"ubx/ublox-neo-m8t.log", Src::kUblox},
        // NMEA sentences between RXM-RAWX frames: the observations decide.
        {"ubx/ublox-zed-f9p_hpg1.11.log", Src::kUblox},
        // A GGA within its first 4001 bytes, and UBX configuration frames
        // only: the earlier probe wins.
        {"ubx/2023-4-17_82912_serial-COM3.ubx", Src::kNmea},
        {"sp3/igs15904.sp3", Src::kUnknown},
    };
    for (const DetectCase& c : cases) {
        SCOPED_TRACE(c.file);
        SKARVELIN_DATA_FILE(path, c.file);
        EXPECT_EQ(decoders::detectInputFormat(path.string()), c.expected);
    }
}

TEST(DetectInputFormat, EveryRinexObservationAndNavigationFile) {
    const auto dir = testsupport::dataDir();
    if (!dir) GTEST_SKIP() << "test data not found (set SKARVELIN_TEST_DATA)";
    int files = 0;
    for (const char* folder : {"rinex-obs", "rinex-nav"}) {
        for (const auto& entry : std::filesystem::directory_iterator(*dir / folder)) {
            SCOPED_TRACE(entry.path().string());
            EXPECT_EQ(decoders::detectInputFormat(entry.path().string()), Src::kRinex);
            ++files;
        }
    }
    EXPECT_GT(files, 20);
}

TEST(DetectInputFormat, NothingRecognisedOrNoFile) {
    testsupport::TempDir dir;
    std::string noise(60, '\0');
    for (std::size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<char>((i * 37 + 11) & 0xFF);
    EXPECT_EQ(decoders::detectInputFormat(dir.write("noise.bin", noise).string()), Src::kUnknown);
    EXPECT_EQ(decoders::detectInputFormat(dir.write("empty.txt", "").string()), Src::kUnknown);
    EXPECT_EQ(decoders::detectInputFormat((dir.path() / "missing.obs").string()), Src::kUnknown);
    // A GGA with a bad checksum is no NMEA log.
    EXPECT_EQ(
        decoders::detectInputFormat(
            dir.write("badck.log", "$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*00\r\n").string()),
        Src::kUnknown);
    EXPECT_EQ(
        decoders::detectInputFormat(
            dir.write("good.log", "$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47\r\n").string()),
        Src::kNmea);
}

// The NMEA probe reads no further than its window.
TEST(DetectInputFormat, NmeaOnlyWithinTheFirstBytes) {
    testsupport::TempDir dir;
    const std::string gga = "$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47\r\n";
    const std::string lateGga = std::string(static_cast<std::size_t>(decoders::kNmeaProbeBytes), 'x') + gga;
    EXPECT_EQ(decoders::detectInputFormat(dir.write("late.log", lateGga).string()), Src::kUnknown);
}

std::string repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

// A UBX frame with its Fletcher checksum (by default class 0x0A, id 0x04:
// MON-VER).
std::string ubxFrame(const std::string& payload, char messageClass = '\x0A', char messageId = '\x04') {
    std::string f = "\xB5\x62";
    f += messageClass;
    f += messageId;
    f += static_cast<char>(payload.size() & 0xFF);
    f += static_cast<char>(payload.size() >> 8);
    f += payload;
    unsigned a = 0, b = 0;
    for (std::size_t i = 2; i < f.size(); ++i) {
        a = (a + static_cast<unsigned char>(f[i])) & 0xFF;
        b = (b + a) & 0xFF;
    }
    f += static_cast<char>(a);
    f += static_cast<char>(b);
    return f;
}

// The zero-length RTCM 3 frame D3 00 00 47 EA 4B: a good CRC.
const std::string kEmptyRtcmFrame("\xD3\x00\x00\x47\xEA\x4B", 6);

TEST(DetectInputFormat, WrittenFilesAtEachProbesThreshold) {
    testsupport::TempDir dir;
    const std::string gga = "$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47\r\n";
    // RTCM 3 frames filling a file of exactly n bytes (padding in front).
    auto rtcmFile = [](std::size_t n) {
        const std::string frames = repeat(kEmptyRtcmFrame, 12);
        return std::string(n - frames.size(), 'x') + frames;
    };
    auto rtcmLate = [](std::size_t n) {  // frames from byte 0, padding behind
        const std::string frames = repeat(kEmptyRtcmFrame, 12);
        return frames + std::string(n - frames.size(), 'x');
    };
    // Zero bytes in front of `tail`, making a file of n bytes; the sixth
    // GREIS receiver-time header completed by byte n of a longer file.
    const std::size_t head = decoders::kFileHeadBytes;
    auto endingAt = [](std::size_t n, const std::string& tail) { return std::string(n - tail.size(), '\0') + tail; };
    auto headerEndingAt = [&](std::size_t n) { return endingAt(n, repeat("~~005xxxxx", 5) + "~~005") + "tail"; };
    // An RXM-RAWX frame (observations).
    const std::string rawxFrame = ubxFrame(std::string(16, 'r'), '\x02', '\x15');
    struct Case {
        const char* name;
        std::string bytes;
        model::SourceTypeCode expected;
    } cases[] = {
        {"five-time-headers", "junk" + repeat("~~005xxxxx", 5), Src::kUnknown},
        {"six-time-headers", "junk" + repeat("~~005xxxxx", 6), Src::kTps},
        {"five-r-headers", repeat("rX01Fyy", 5), Src::kUnknown},
        {"six-r-headers", repeat("rM01Fyy", 3) + repeat("rD003", 3), Src::kTps},
        // Headers right behind a run of their first byte still count.
        {"six-time-headers-behind-tildes", repeat("~~~~005", 6), Src::kTps},
        {"six-r-headers-behind-rs", repeat("rrX5", 6), Src::kTps},
        {"five-r-headers-and-a-cut-one", repeat("rD5", 5) + "rD", Src::kUnknown},
        // The last checksum digit, which completes the GGA, is byte 4001 of the file, then byte 4002.
        {"gga-ending-4001", std::string(4001 - (gga.size() - 2), ' ') + gga, Src::kNmea},
        {"gga-ending-4002", std::string(4002 - (gga.size() - 2), ' ') + gga, Src::kUnknown},
        {"nmea-with-six-time-headers", gga + repeat("~~005\r\n", 6) + gga, Src::kTps},
        {"rtcm-4095", rtcmLate(4095), Src::kUnknown},
        {"rtcm-4096", rtcmLate(4096), Src::kRtcm3},
        {"rtcm-after-5120", rtcmFile(5200), Src::kUnknown},  // frames end beyond the fifth block
        {"ubx-nine", repeat(ubxFrame("payload"), 9) + "tail", Src::kUnknown},
        {"ubx-ten", repeat(ubxFrame("payload"), 10) + "tail", Src::kUblox},
        {"ubx-tenth-far-in", std::string(3'000'000, '\0') + repeat(ubxFrame(std::string(900, 'p')), 10) + "tail",
         Src::kUblox},
        {"ubx-bad-checksums", repeat(ubxFrame("payload").substr(0, 13) + "\x00\x00", 12), Src::kUnknown},
        // The probes of the start share one read of the file's head: at its
        // end, and beyond it, where the probes that read on go to the file.
        {"greis-sixth-header-ending-at-head-end", headerEndingAt(head), Src::kTps},
        {"greis-sixth-header-ending-past-head", headerEndingAt(head + 1), Src::kUnknown},
        {"ubx-file-one-short-of-head", endingAt(head - 1, repeat(ubxFrame("payload"), 10)), Src::kUblox},
        {"ubx-file-as-long-as-head", endingAt(head, repeat(ubxFrame("payload"), 10)), Src::kUblox},
        {"ubx-tenth-straddling-head-end", endingAt(head + 20, repeat(ubxFrame(std::string(40, 'p')), 10)) + "tail",
         Src::kUblox},
        {"gga-then-rawx-past-head", gga + endingAt(2 * head, repeat(rawxFrame, 10)), Src::kUblox},
        {"gga-then-rawx-past-mixed-limit", gga + endingAt(3 * head, repeat(rawxFrame, 10)), Src::kNmea},
        {"espec", "LOG START TIME, 2024-01-01\nCHMBR MODEL, SH-242\nDATE CONVERTED, today\n", Src::kClimateEspec},
        {"espec-one-line", "DATE CONVERTED, x CHMBR MODEL, y LOG START TIME, z\n", Src::kClimateEspec},
        {"espec-two-texts", "LOG START TIME, 2024-01-01\nCHMBR MODEL, SH-242\n", Src::kUnknown},
        {"espec-text-after-line-50", repeat("row\n", 50) + "DATE CONVERTED,CHMBR MODEL,LOG START TIME,\n",
         Src::kUnknown},
        {"thermotron", "TIME STATUS PV1 SP1 PV2 SP2\n0 RUN 20.1 20.0\n", Src::kClimateThermotron},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(decoders::detectInputFormat(dir.write(c.name, c.bytes).string()), c.expected);
    }
}

// The whole RTCM 3 frames of a capture in file order (CRC-24Q checked bit by
// bit), and the NMEA sentences of a log from its first GGA on.
std::vector<std::string> rtcmFrames(const std::string& bytes, bool observations) {
    std::vector<std::string> out;
    const auto* d = reinterpret_cast<const std::uint8_t*>(bytes.data());
    for (std::size_t i = 0; i + 6 <= bytes.size();) {
        const std::size_t length = d[i] == 0xD3 ? ((d[i + 1] & 3u) << 8 | d[i + 2]) : 0;
        const bool whole = d[i] == 0xD3 && i + length + 6 <= bytes.size();
        const std::uint32_t sent =
            whole ? (std::uint32_t{d[i + length + 3]} << 16 | d[i + length + 4] << 8 | d[i + length + 5]) : 0;
        if (!whole || testsupport::crc24qBitwise(d + i, length + 3) != sent) {
            ++i;
            continue;
        }
        const int number = d[i + 3] << 4 | d[i + 4] >> 4;
        const bool observation = number >= 1071 && number <= 1137;
        if (observation == observations) out.push_back(bytes.substr(i, length + 6));
        i += length + 6;
    }
    return out;
}

std::vector<std::string> nmeaSentences(const std::string& text) {
    std::vector<std::string> out;
    std::size_t at = text.find("GGA,");
    at = text.rfind('$', at);
    while (at != std::string::npos && at < text.size()) {
        const std::size_t end = text.find('\n', at);
        if (text[at] == '$') out.push_back(text.substr(at, end == std::string::npos ? end : end + 1 - at));
        at = end == std::string::npos ? end : end + 1;
    }
    return out;
}

// Sentences and frames in turn, a sentence first, until both run out.
std::string interleave(const std::vector<std::string>& sentences, const std::vector<std::string>& frames) {
    std::string out;
    for (std::size_t k = 0; k < std::max(sentences.size(), frames.size()); ++k) {
        if (k < sentences.size()) out += sentences[k];
        if (k < frames.size()) out += frames[k];
    }
    return out;
}

// Real NMEA sentences interleaved with real binary frames: observation
// frames (RTCM 3 MSM, UBX RXM-RAWX) make the file the binary format, other
// frames (RTCM 3 station and bias messages, UBX navigation messages) leave
// it NMEA.
TEST(DetectInputFormat, NmeaMixedWithObservationFramesIsTheBinaryFormat) {
    SKARVELIN_DATA_FILE(nmeaLog, "nmea/ublox-zed-f9p-nmea.log");
    SKARVELIN_DATA_FILE(rtcmLog, "rtcm3/ublox-zed-f9t-rtcm3.log");
    SKARVELIN_DATA_FILE(rawxLog, "ubx/pygpsdata-RXMRAWX.log");
    SKARVELIN_DATA_FILE(navLog, "ubx/ublox-neo-m8t.log");
    const std::vector<std::string> sentences = nmeaSentences(testsupport::readAll(nmeaLog));
    const std::string rtcm = testsupport::readAll(rtcmLog);
    const auto ubxFrames = [](const std::string& log, std::uint8_t cls, std::uint8_t id) {
        std::vector<std::string> out;
        for (const testsupport::UbxPayload& p : testsupport::ubxPayloads(log, cls, id))
            out.push_back(ubxtest::text(ubxtest::frame(cls, id, p.bytes)));
        return out;
    };
    struct Case {
        const char* name;
        std::vector<std::string> frames;
        model::SourceTypeCode expected;
    };
    const Case cases[] = {
        {"nmea-rtcm-msm", rtcmFrames(rtcm, true), Src::kRtcm3},
        {"nmea-rtcm-station", rtcmFrames(rtcm, false), Src::kNmea},
        {"nmea-ubx-rawx", ubxFrames(testsupport::readAll(rawxLog), 0x02, 0x15), Src::kUblox},
        {"nmea-ubx-nav-sol", ubxFrames(testsupport::readAll(navLog), 0x01, 0x06), Src::kNmea},
    };
    testsupport::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_GE(c.frames.size(), 10u);
        const std::string mixed = interleave(sentences, c.frames);
        EXPECT_EQ(decoders::detectInputFormat(dir.write(c.name, mixed).string()), c.expected);
    }
    // The sentences alone stay NMEA.
    EXPECT_EQ(decoders::detectInputFormat(dir.write("nmea", interleave(sentences, {})).string()), Src::kNmea);
}

// BINEX files of written records: ten records of the known ids make a BINEX
// file; the probe looks at 15 records at most.
TEST(DetectInputFormat, BinexByItsKnownRecords) {
    using testsupport::Bytes;
    testsupport::BinexEpochWrite epoch;
    epoch.minutes = 22'000'000;
    epoch.sats.push_back({5, 0, false, {testsupport::BinexObsWrite{}}});
    const Bytes obsBody = testsupport::binexObsBody(epoch);
    const Bytes siteBody(200, 0x20);  // a CRC-16 record
    // Behind `lead` bytes of false candidates ('E2 00 CE 0F': each announces
    // a 9,999-byte body under a CRC-32).
    auto records = [&](int unknownFirst, int known, std::size_t lead = 0) {
        Bytes out = {'n', 'o', 'i', 's', 'e', 0xE2, 0x7F};  // a false sync in front
        for (std::size_t i = 0; i < lead; ++i)
            out.push_back(std::array<std::uint8_t, 4>{0xE2, 0x00, 0xCE, 0x0F}[i % 4]);
        for (int i = 0; i < unknownFirst; ++i) testsupport::appendBytes(out, testsupport::binexRecord(0x10, siteBody));
        for (int i = 0; i < known; ++i) {
            // Both byte orders, forward and reversible, ids 0x7F and 0x00.
            testsupport::BinexRecordOptions o{i % 2 == 0, i % 3 == 0};
            testsupport::appendBytes(out, i % 4 == 3 ? testsupport::binexRecord(0x00, siteBody, o)
                                                     : testsupport::binexRecord(0x7F, obsBody, o));
        }
        return testsupport::asString(out);
    };
    testsupport::TempDir dir;
    struct Case {
        const char* name;
        std::string bytes;
        model::SourceTypeCode expected;
    } cases[] = {
        {"nine-known", records(0, 9), Src::kUnknown},
        {"ten-known", records(0, 10), Src::kBinex},
        {"five-unknown-then-ten", records(5, 10), Src::kBinex},
        {"six-unknown-then-ten", records(6, 10), Src::kUnknown},  // the tenth known would be record 16
        // The records are looked for in the file's first megabyte only.
        {"ten-behind-false-candidates", records(0, 10, decoders::kBinexProbeSearchBytes - 8192), Src::kBinex},
        {"ten-behind-a-megabyte-of-them", records(0, 10, decoders::kBinexProbeSearchBytes), Src::kUnknown},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(decoders::detectInputFormat(dir.write(c.name, c.bytes).string()), c.expected);
    }
}

// A raised stop flag: detection answers 0 for files it would recognise.
TEST(DetectInputFormat, StoppedDetectionRecognisesNothing) {
    const DetectCase cases[] = {
        {"greis/greis-test.log", Src::kTps},     {"nmea/mt3339.log", Src::kNmea},
        {"rinex-obs/AJAC3550.21O", Src::kRinex}, {"rtcm3/rtcm3.2.log", Src::kRtcm3},
        {"ubx/pygpsdata-NAV.log", Src::kUblox},
    };
    for (const DetectCase& c : cases) {
        SCOPED_TRACE(c.file);
        SKARVELIN_DATA_FILE(path, c.file);
        std::atomic<bool> stop{false};
        EXPECT_EQ(decoders::detectInputFormat(path.string(), &stop), c.expected);
        stop = true;
        EXPECT_EQ(decoders::detectInputFormat(path.string(), &stop), Src::kUnknown);
    }
}

namespace {

// Bytes this process has read so far (rchar of /proc/self/io), -1 when unknown.
long long bytesReadByProcess() {
    std::ifstream io("/proc/self/io");
    std::string key;
    long long value = -1;
    while (io >> key >> value)
        if (key == "rchar:") return value;
    return -1;
}

}  // namespace

// An endless input (/dev/zero: no probe recognises it, and the UBX probe,
// which has no byte limit, would read it for ever): detection returns once
// the stop comes, raised after it has read far into the input.
TEST(DetectInputFormat, StopEndsDetectionOfAnEndlessInput) {
    if (!std::filesystem::exists("/dev/zero")) GTEST_SKIP() << "no /dev/zero";
    std::atomic<bool> stop{false};
    const long long before = bytesReadByProcess();
    std::jthread stopper([&](std::stop_token done) {
        // Past the bounded probes (well under 2 MB in all) into the UBX probe.
        while (!done.stop_requested() && before >= 0 && bytesReadByProcess() < before + (64LL << 20))
            std::this_thread::yield();
        stop = true;
    });
    EXPECT_EQ(decoders::detectInputFormat("/dev/zero", &stop), Src::kUnknown);
    EXPECT_TRUE(stop.load());
}

// NAV-PVT and RXM-RAWX frames among false starts that each announce the
// longest frame: at the start, right behind one, inside their spans (also
// behind a run longer than the file's head and a read block) and at the
// end. Ten good frames make a UBX log; nine do not. Frames behind a false
// start whose span runs past the end of the file are not looked for.
TEST(DetectInputFormat, UbxFramesAmongFalseStarts) {
    std::vector<ubxtest::Bytes> frames;
    for (std::uint32_t k = 0; k < 5; ++k) {
        ubxtest::Pvt p;
        p.iTOW = 1000 * k;
        frames.push_back(ubxtest::navPvt(p));
        frames.push_back(ubxtest::rxmRawx(k, 2100, {ubxtest::Meas{}}));
    }
    const std::vector<std::size_t> runs = {0, 0, 1, 0, 3, 0, 200000, 0, 2, 0, 0};
    const std::vector<ubxtest::Bytes> nine(frames.begin(), frames.end() - 1);
    // Bytes behind the last frame that end the spans of the false starts before it.
    const ubxtest::Bytes spansEnd(ubxtest::kFalseStartSpan, 0);
    auto withTail = [](ubxtest::Bytes b, const ubxtest::Bytes& tail) {
        ubxtest::append(b, tail);
        return ubxtest::text(b);
    };
    testsupport::TempDir dir;
    const DetectCase cases[] = {
        {"ten", Src::kUblox},
        {"nine", Src::kUnknown},
        {"ten-the-last-two-in-spans-past-the-end", Src::kUnknown},
    };
    const std::string bytes[] = {
        withTail(ubxtest::amongFalseStarts(frames, runs), spansEnd),
        withTail(ubxtest::amongFalseStarts(nine, runs), spansEnd),
        withTail(ubxtest::amongFalseStarts(frames, runs), {}),
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].file);
        EXPECT_EQ(decoders::detectInputFormat(dir.write(cases[i].file, bytes[i]).string()), cases[i].expected);
    }
}

// An endless stream of false starts (a socket: no size, no end until the
// writer stops at kEnd): the UBX probe, which has no byte limit, gives up
// once the stop comes, raised by the writer after kStopAfter bytes.
TEST(DetectInputFormat, StopEndsTheUbxScanOfFalseStarts) {
    int fds[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    std::FILE* in = fdopen(fds[0], "rb");
    ASSERT_NE(in, nullptr);
    std::setvbuf(in, nullptr, _IONBF, 0);
    constexpr std::size_t kStopAfter = std::size_t{16} << 20;
    constexpr std::size_t kEnd = std::size_t{256} << 20;
    std::atomic<bool> stop{false};
    std::atomic<std::size_t> written{0};
    std::jthread writer([&] {
        const ubxtest::Bytes chunk = ubxtest::falseStarts(10000);
        std::size_t at = 0;
        while (written < kEnd) {
            const ssize_t n = send(fds[1], chunk.data() + at, chunk.size() - at, MSG_NOSIGNAL);
            if (n <= 0) break;  // the probe's side is closed
            at = (at + static_cast<std::size_t>(n)) % chunk.size();
            if ((written += static_cast<std::size_t>(n)) >= kStopAfter) stop = true;
        }
        close(fds[1]);
    });
    const decoders::FileHead head = decoders::readFileHead(in);
    EXPECT_FALSE(decoders::probeUbx(in, head, &stop));
    const std::size_t atReturn = written.load();
    std::fclose(in);
    writer.join();
    EXPECT_TRUE(stop.load());
    EXPECT_LT(atReturn, kEnd);
}

}  // namespace
