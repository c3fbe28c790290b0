#include "decoders/ubx/ubx_frame_parser.h"

#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "support/test_data.h"
#include "ubx_test_util.h"

using namespace decoders;
using ubxtest::Bytes;

namespace {

struct Seen {
    std::uint8_t cls;
    std::uint8_t id;
    bool good;
    std::size_t length;
    bool operator==(const Seen&) const = default;
};

struct Recorder {
    std::vector<Seen> frames;
    std::vector<Bytes> payloads;  // of good frames
    int navPvtHandled = 0;
};

UbxHandler recordInto(Recorder& r) {
    return [&r](UbxFrameParser& p) {
        r.frames.push_back({p.messageClass(), p.messageId(), p.checksumGood(), p.payloadLength()});
        if (p.checksumGood()) r.payloads.emplace_back(p.payload().begin(), p.payload().end());
    };
}

UbxHandler countPvtInto(Recorder& r) {
    return [&r](UbxFrameParser&) { ++r.navPvtHandled; };
}

// Feeds `bytes` in blocks of `block` (0: all at once), then ends the input.
Recorder feed(const Bytes& bytes, std::size_t block = 0) {
    Recorder r;
    UbxFrameParser parser;
    parser.setHandler(kUbxKeyCatchAll, recordInto(r));
    parser.setHandler(kUbxKeyNavPvt, countPvtInto(r));
    if (block == 0) block = bytes.size() + 1;
    for (std::size_t i = 0; i < bytes.size(); i += block)
        parser.putBytes(std::span<const std::uint8_t>(bytes.data() + i, std::min(block, bytes.size() - i)));
    parser.finish();
    return r;
}

Bytes payloadOf(std::size_t n, std::uint8_t start) {
    Bytes b(n);
    for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>(start + 7 * i);
    return b;
}

}  // namespace

TEST(UbxFrameParser, ThreeGoodFramesAreAllHandedOverAtTheEnd) {
    Bytes log = ubxtest::frame(0x01, 0x22, payloadOf(20, 1));
    ubxtest::append(log, ubxtest::frame(0x01, 0x07, payloadOf(92, 2)));
    ubxtest::append(log, ubxtest::frame(0x0A, 0x04, payloadOf(40, 3)));
    const Recorder r = feed(log);
    const std::vector<Seen> want = {{0x01, 0x22, true, 20}, {0x01, 0x07, true, 92}, {0x0A, 0x04, true, 40}};
    EXPECT_EQ(r.frames, want);
    EXPECT_EQ(r.payloads[1], payloadOf(92, 2));
    EXPECT_EQ(r.navPvtHandled, 1);
}

TEST(UbxFrameParser, FailedFramesAreScannedAgain) {
    const Bytes clock = ubxtest::frame(0x01, 0x22, payloadOf(20, 9));
    const Bytes pvt = ubxtest::frame(0x01, 0x07, payloadOf(92, 4));
    struct Case {
        const char* what;
        Bytes log;
        std::vector<Seen> want;
    };
    std::vector<Case> cases;
    {
        // A false sync whose length spans a real NAV-CLOCK and two bytes after it.
        Bytes log = {0xB5, 0x62, 0x01, 0x07, static_cast<std::uint8_t>(clock.size() + 2), 0x00};
        ubxtest::append(log, clock);
        ubxtest::append(log, {0x11, 0x22, 0x33, 0x44});  // two payload bytes and a checksum that fails
        ubxtest::append(log, pvt);
        cases.push_back({"false sync spanning a frame",
                         log,
                         {{0x01, 0x07, false, clock.size() + 2}, {0x01, 0x22, true, 20}, {0x01, 0x07, true, 92}}});
    }
    {
        Bytes bad = clock;
        bad[bad.size() - 1] ^= 0x5A;  // CK_B
        Bytes log = bad;
        ubxtest::append(log, pvt);
        cases.push_back({"wrong CK_B", log, {{0x01, 0x22, false, 20}, {0x01, 0x07, true, 92}}});
    }
    {
        // 9000 bytes cannot be a frame: the reader looks again at once.
        Bytes log = {0xB5, 0x62, 0x01, 0x07, 0x28, 0x23};
        ubxtest::append(log, clock);
        ubxtest::append(log, pvt);
        cases.push_back({"length 9000", log, {{0x01, 0x22, true, 20}, {0x01, 0x07, true, 92}}});
    }
    {
        std::string noise = "$GPGGA,113315.00,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47\r\n";
        Bytes log(noise.begin(), noise.end());
        // 0xB5 0x62 right before the frame's own sync bytes reads as class
        // 0xB5, id 0x62 and a length of 0x2201, too long: scanned again.
        ubxtest::append(log, {0xB5, 0xB5, 0x00, 0xB5, 0x62});
        ubxtest::append(log, clock);
        ubxtest::append(log, {0x62, 0x00, 0xFF, 0xB5});
        ubxtest::append(log, pvt);
        ubxtest::append(log, Bytes(noise.begin(), noise.end()));
        cases.push_back({"garbage and NMEA between frames", log, {{0x01, 0x22, true, 20}, {0x01, 0x07, true, 92}}});
    }
    {
        // A false sync near the end whose length runs past the input hides
        // the last real frame until the input ends.
        Bytes log = clock;
        ubxtest::append(log, {0xB5, 0x62, 0x05, 0x01, 0x00, 0x02});
        ubxtest::append(log, pvt);
        cases.push_back({"false sync running past the end", log, {{0x01, 0x22, true, 20}, {0x01, 0x07, true, 92}}});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(feed(c.log).frames, c.want);
        for (std::size_t block : {1, 2, 7, 64}) EXPECT_EQ(feed(c.log, block).frames, c.want) << "block " << block;
    }
}

TEST(UbxFrameParser, BlockAndByteFeedingGiveTheSameFrames) {
    for (const char* name : {"ubx/ublox-zed-f9p_hpg1.11.log", "ubx/pygpsdata-BADCK2.log", "ubx/pygpsdata-MIXED.log",
                             "ubx/ublox-neo-m8t.log"}) {
        SCOPED_TRACE(name);
        const auto path = testsupport::dataFile(name);
        if (!path) GTEST_SKIP() << "test data not found: " << name;
        const std::string text = testsupport::readAll(*path);
        const Bytes log(text.begin(), text.end());
        const Recorder whole = feed(log);
        EXPECT_FALSE(whole.frames.empty());
        for (std::size_t block : {1, 3, 1000}) {
            const Recorder r = feed(log, block);
            EXPECT_EQ(r.frames, whole.frames) << "block " << block;
            EXPECT_EQ(r.payloads, whole.payloads) << "block " << block;
        }
    }
}

TEST(UbxFrameParser, DamagedFramesOfARealLog) {
    SKARVELIN_DATA_FILE(path, "ubx/pygpsdata-BADCK2.log");
    const std::string text = testsupport::readAll(path);
    const Recorder r = feed(Bytes(text.begin(), text.end()));
    std::map<std::tuple<int, int>, std::pair<int, int>> counts;  // good, bad
    int good = 0;
    for (const Seen& s : r.frames) {
        auto& c = counts[{s.cls, s.id}];
        (s.good ? c.first : c.second) += 1;
        good += s.good;
    }
    EXPECT_EQ(good, 25);
    EXPECT_EQ(counts[std::make_tuple(0x01, 0x35)].second, 1);
    EXPECT_EQ(counts[std::make_tuple(0x21, 0x01)].second, 1);  // a false sync inside the damaged frame
    EXPECT_EQ(static_cast<int>(r.frames.size()), 27);
}

TEST(UbxFrameParser, HandlerRows) {
    UbxFrameParser parser;
    Recorder r;
    // A key without a row changes nothing; the keyed rows are called for good frames only.
    parser.setHandler(ubxMessageKey(0x0A, 0x04), countPvtInto(r));
    parser.setHandler(kUbxKeyNavPvt, countPvtInto(r));
    Bytes log = ubxtest::frame(0x0A, 0x04, payloadOf(40, 1));
    Bytes bad = ubxtest::frame(0x01, 0x07, payloadOf(92, 1));
    bad[10] ^= 1;
    ubxtest::append(log, bad);
    ubxtest::append(log, ubxtest::frame(0x01, 0x07, payloadOf(92, 2)));
    parser.putBytes(log);
    parser.finish();
    EXPECT_EQ(r.navPvtHandled, 1);
    EXPECT_EQ(parser.messageKey(), kUbxKeyNavPvt);
    EXPECT_TRUE(parser.checksumGood());
    EXPECT_EQ(parser.framesCompleted(), 3u);
}

namespace {

// Frames as a plain scan finds them: at each sync byte, a frame when its
// length fits and its bytes are all there (judged by its checksum; a good
// one is stepped over), else on from the next byte.
std::vector<Seen> plainScan(const Bytes& b) {
    std::vector<Seen> out;
    std::size_t i = 0;
    while (i + 6 <= b.size()) {
        const std::size_t length = b[i + 4] | std::size_t{b[i + 5]} << 8;
        if (b[i] != 0xB5 || b[i + 1] != 0x62 || length > 8184 || i + length + 8 > b.size()) {
            ++i;
            continue;
        }
        std::uint8_t a = 0, c = 0;
        for (std::size_t k = i + 2; k < i + 6 + length; ++k) {
            a = static_cast<std::uint8_t>(a + b[k]);
            c = static_cast<std::uint8_t>(c + a);
        }
        const bool good = a == b[i + 6 + length] && c == b[i + 7 + length];
        out.push_back({b[i + 2], b[i + 3], good, length});
        i += good ? length + 8 : 1;
    }
    return out;
}

}  // namespace

// NAV-PVT and RXM-RAWX frames among false starts that each announce the
// longest frame: at the start, right behind one, inside their spans (also
// behind a run longer than the reader's room) and at the very end, inside
// spans that run past it. Every real frame is found, every false start
// whose span ends in the log is counted bad.
TEST(UbxFrameParser, RealFramesAmongFalseStarts) {
    std::vector<Bytes> frames;
    for (std::uint32_t k = 0; k < 5; ++k) {
        ubxtest::Pvt p;
        p.iTOW = 1000 * k;
        frames.push_back(ubxtest::navPvt(p));
        frames.push_back(ubxtest::rxmRawx(k, 2100, {ubxtest::Meas{}, ubxtest::Meas{.svId = 7}}));
    }
    const Bytes log = ubxtest::amongFalseStarts(frames, {0, 0, 1, 0, 3, 0, 6000, 0, 2, 0, 0});
    std::vector<Bytes> payloads;
    for (const Bytes& f : frames) payloads.emplace_back(f.begin() + 6, f.end() - 2);
    const std::size_t bad = ubxtest::falseStartsEndingWithin(log);
    ASSERT_GT(bad, 0u);
    for (std::size_t block : {0, 1, 7, 4096, 65536}) {
        SCOPED_TRACE(block);
        const Recorder r = feed(log, block);
        EXPECT_EQ(r.payloads, payloads);
        EXPECT_EQ(r.navPvtHandled, 5);
        EXPECT_EQ(r.frames.size(), bad + frames.size());
    }
}

// Long runs of false starts of assorted lengths (also longer than any
// frame), real frames, damaged frames, stray sync bytes and noise: the
// reader finds what a plain scan of the whole log finds, however the bytes
// come.
TEST(UbxFrameParser, MixedFalseStartsAsAPlainScanFindsThem) {
    std::mt19937 rng(2024);
    const auto uniform = [&rng](std::size_t n) { return static_cast<std::size_t>(rng() % n); };
    Bytes log;
    while (log.size() < 120000) {
        switch (uniform(6)) {
            case 0:
                for (std::size_t n = uniform(400); n > 0; --n) {
                    const std::size_t length = uniform(3) == 0 ? 8184 + uniform(3) : uniform(8185);
                    ubxtest::append(log, {0xB5, 0x62, 0x01, static_cast<std::uint8_t>(uniform(256)),
                                          static_cast<std::uint8_t>(length), static_cast<std::uint8_t>(length >> 8)});
                }
                break;
            case 1: ubxtest::append(log, ubxtest::falseStarts(uniform(2000))); break;
            case 2:
            case 3: {
                Bytes f =
                    ubxtest::frame(static_cast<std::uint8_t>(uniform(256)), static_cast<std::uint8_t>(uniform(256)),
                                   payloadOf(uniform(3000), static_cast<std::uint8_t>(uniform(256))));
                if (uniform(4) == 0) f[uniform(f.size())] ^= static_cast<std::uint8_t>(1 + uniform(255));
                ubxtest::append(log, f);
                break;
            }
            case 4: ubxtest::append(log, {0xB5, 0xB5, 0x62, 0xB5}); break;
            default:
                for (std::size_t n = uniform(500); n > 0; --n) log.push_back(static_cast<std::uint8_t>(uniform(256)));
        }
    }
    const std::vector<Seen> want = plainScan(log);
    ASSERT_GT(std::count_if(want.begin(), want.end(), [](const Seen& s) { return s.good; }), 10);
    for (std::size_t block : {0, 1, 13, 5000}) EXPECT_EQ(feed(log, block).frames, want) << "block " << block;
}
