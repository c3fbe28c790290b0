// RTCM 3 framing through the decoder hub: real captures, chunking, false
// preambles, the station ID of the frame and the kernel's edge cases.
#include <cstdint>
#include <map>
#include <random>
#include <string_view>
#include <utility>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../stream/hub_recorder.h"
#include "decoders/rtcm3/rtcm3_client.h"
#include "decoders/rtcm3/rtcm3_decoder.h"
#include "decoders/stream/decoder_hub.h"
#include "support/bit_writer.h"
#include "support/test_data.h"

namespace {

using testsupport::RecordedPost;
using Counts = std::map<int, int>;

struct CaptureCase {
    const char* file;
    Counts good;
    Counts bad;
};

// Counts from an independent framing of each file: every 0xD3 with four
// bytes behind it and six zero reserved bits is a candidate, a CRC-24Q match
// consumes the frame, a mismatch costs one byte.
const CaptureCase kCaptures[] = {
    {"rtcm3/ublox-zed-f9t-rtcm3.log",
     {{1005, 26}, {1077, 26}, {1087, 26}, {1097, 26}, {1127, 26}, {1230, 26}, {4072, 26}},
     {{4080, 3}}},
    {"rtcm3/rtcm3.2.log",
     {{63, 13},
      {1007, 3},
      {1008, 3},
      {1019, 32},
      {1020, 24},
      {1033, 3},
      {1044, 1},
      {1045, 9},
      {1046, 9},
      {1077, 23},
      {1087, 24},
      {1097, 24},
      {1107, 24}},
     {}},
    {"rtcm3/testglo.rtcm3", {{1004, 186}, {1012, 186}, {1005, 19}, {1019, 19}, {1020, 19}}, {}},
    {"rtcm3/pygpsdata-MIXED-RTCM3BADCRC.log",
     {{1077, 1}, {1087, 1}, {1097, 1}, {1127, 1}, {1230, 1}, {4072, 1}},
     {{1005, 1}}},
};

void countHeaders(const std::vector<RecordedPost>& posts, Counts& good, Counts& bad) {
    for (const RecordedPost& p : posts)
        if (p.kind == decoders::RtcmKind::Header) ++(p.good ? good : bad)[p.msgNumber];
}

TEST(Rtcm3Framing, RealCapturesGiveTheIndependentCounts) {
    for (const CaptureCase& c : kCaptures) {
        SCOPED_TRACE(c.file);
        SKARVELIN_DATA_FILE(path, c.file);
        const std::string bytes = testsupport::readAll(path);
        Counts good, bad;
        countHeaders(testsupport::postsInPieces(bytes, 0), good, bad);
        EXPECT_EQ(good, c.good);
        EXPECT_EQ(bad, c.bad);
    }
}

// One block, byte by byte and random pieces give the same posts in the same
// order, for every capture (the sink sees every post of a feed).
TEST(Rtcm3Framing, BlockByteAndRandomPiecesGiveTheSamePosts) {
    const char* files[] = {
        "rtcm3/ublox-zed-f9t-rtcm3.log",
        "rtcm3/rtcm3.2.log",
        "rtcm3/testglo.rtcm3",
        "rtcm3/pygpsdata-MIXED-RTCM3BADCRC.log",
        "rtcm3/pygpsdata-1240-1264.log",
        "rtcm3/pygpsdata-NTRIP-1300-1302.log",
        "rtcm3/pygpsdata-NTRIP-4076.log",
        "rtcm3/pygpsdata-NTRIP-USCL00CHL0.log",
        "rtcm3/pygpsdata-RTCM3.log",
        "rtcm3/pygpsdata-RTCMMSM3.log",
    };
    for (const char* file : files) {
        SCOPED_TRACE(file);
        SKARVELIN_DATA_FILE(path, file);
        const std::string bytes = testsupport::readAll(path);
        const auto whole = testsupport::postsInPieces(bytes, 0);
        ASSERT_FALSE(whole.empty());
        EXPECT_EQ(testsupport::postsInPieces(bytes, 1), whole);
        EXPECT_EQ(testsupport::postsInRandomPieces(bytes, 7, 3000), whole);
        EXPECT_EQ(testsupport::postsInRandomPieces(bytes, 11, 40), whole);
        // Every post also reaches the sink typed, and the two agree.
        for (const RecordedPost& p : whole) EXPECT_TRUE(p.typedAgrees) << p.kind << " " << p.msgNumber;
    }
}

// A header's station ID is its own frame's (bits 36-47) for the numbers that
// carry one and 0 for the others, whatever came before.
TEST(Rtcm3Framing, StationIdIsTheFramesOwn) {
    SKARVELIN_DATA_FILE(path, "rtcm3/rtcm3.2.log");
    const auto posts = testsupport::postsInPieces(testsupport::readAll(path), 0);
    int withStation = 0;
    for (const RecordedPost& p : posts) {
        if (p.kind != decoders::RtcmKind::Header || !p.good) continue;
        SCOPED_TRACE(p.msgNumber);
        if (decoders::rtcmCarriesStationId(p.msgNumber)) {
            EXPECT_EQ(p.stationId, 633);
            ++withStation;
        } else {
            EXPECT_EQ(p.stationId, 0);
        }
    }
    EXPECT_EQ(withStation, 23 + 24 * 3 + 3 + 3 + 3);
}

// A false 0xD3 whose length reads long holds the real frames behind it in
// the kernel's input; when its CRC fails they all complete in that one feed, and the
// sink sees the rejected header and every frame, in order.
TEST(Rtcm3Framing, FramesBehindALongFalseStartAllReachTheSink) {
    testsupport::BitWriter a, b;
    a.u(12, 1015).u(12, 77).u(24, 0x123456);
    b.u(12, 1016).u(12, 78);
    const std::string frameA = a.frame(), frameB = b.frame();
    std::string stream = std::string("\xD3\x00\x28", 3) + frameA + frameB;  // candidate of 46 bytes
    stream.resize(46 + 10, '\0');

    decoders::DecoderHub hub;
    testsupport::openRtcmHub(hub);
    testsupport::HubRecorder rec;
    hub.setMessageSink(&rec);
    std::vector<int> postsPerFeed;
    for (std::size_t at = 0; at < stream.size(); ++at) {
        const std::size_t before = rec.posts.size();
        hub.feed(testsupport::byteSpan(std::string_view(stream).substr(at, 1)));
        postsPerFeed.push_back(static_cast<int>(rec.posts.size() - before));
    }
    const std::vector<RecordedPost> expected = {
        {1, 0xD30, false, 0},  // the candidate's number is read from the next frame's first bytes
        {1, 1015, true, 0},
        {1, 1016, true, 0},
    };
    EXPECT_EQ(rec.posts, expected);
    EXPECT_EQ(postsPerFeed[45], 3);  // all three in the feed of the candidate's last byte
}

// Candidates by the rule of RTCM 10403, bit-wise CRC: a 0xD3 with four bytes
// behind it and zero reserved bits; a match consumes the frame, a mismatch
// one byte; a candidate longer than the bytes left ends the stream.
std::vector<std::pair<int, bool>> referenceHeaders(const std::string& s) {
    std::vector<std::pair<int, bool>> out;
    const auto* d = reinterpret_cast<const std::uint8_t*>(s.data());
    std::size_t i = 0;
    while (i + 4 < s.size()) {
        if (d[i] != 0xD3 || (d[i + 1] >> 2) != 0) {
            ++i;
            continue;
        }
        const std::size_t length = ((d[i + 1] & 3u) << 8) | d[i + 2];
        const int number = (d[i + 3] << 4) | (d[i + 4] >> 4);
        if (i + length + 6 > s.size()) break;
        const std::uint32_t sent = (std::uint32_t{d[i + length + 3]} << 16) | (d[i + length + 4] << 8) |
                                   d[i + length + 5];
        const bool good = testsupport::crc24qBitwise(d + i, length + 3) == sent;
        out.emplace_back(number, good);
        i += good ? length + 6 : 1;
    }
    return out;
}

// Runs of false starts (short, longest and random lengths, reserved bits
// set and clear, random bytes; some longer than the kernel's input) with
// real frames among them, inside the bodies the false starts announce:
// every real frame and every rejected candidate comes out as the reference
// rule has them, whole, fed in small pieces, or through a hub opened again
// after another stream.
TEST(Rtcm3Framing, FalseStartRunsGiveTheReferenceCandidates) {
    testsupport::BitWriter a, b;
    a.u(12, 1015).u(12, 77).u(24, 0x123456);
    b.u(12, 1230).u(12, 78).u(8, 0);
    std::mt19937 random(7);
    const auto noise = [&random](std::size_t n) {
        std::string s(n, '\0');
        for (char& c : s) c = static_cast<char>(random() & 0xFF);
        return s;
    };
    // 'D3 0x yy' headers back to back: every one a candidate of random length.
    const auto randomHeaders = [&random](std::size_t n) {
        std::string s;
        for (std::size_t k = 0; k < n; ++k) {
            const char header[3] = {'\xD3', static_cast<char>(random() & 3), static_cast<char>(random() & 0xFF)};
            s.append(header, 3);
        }
        return s;
    };
    const auto repeat = [](std::string_view unit, std::size_t times) {
        std::string s;
        for (std::size_t k = 0; k < times; ++k) s += unit;
        return s;
    };
    // 24 runs, each followed by a real frame.
    const auto framesAmong = [&](const auto& run) {
        std::string s;
        for (int k = 0; k < 24; ++k) s += run() + (k % 2 ? a : b).frame();
        return s;
    };
    const std::string cases[] = {
        repeat("\xD3", 3000) + a.frame() + repeat("\xD3", 40) + b.frame(),
        repeat(std::string("\xD3\x00", 2), 1500) + a.frame() + repeat(std::string("\xD3\x00", 2), 700) + b.frame(),
        repeat("\xD3\x03\xFF", 1200) + b.frame() + repeat("\xD3\x03\xFF", 500) + a.frame() + b.frame(),
        noise(5000) + a.frame() + noise(3000) + b.frame() + noise(2000),
        repeat(std::string("\xD3\x00\x05", 3), 900) + a.frame() + repeat(std::string("\xD3\x01\x40", 3), 900) +
            b.frame(),
        std::string("\xD3\x00\x05\x00", 4) + a.frame() + b.frame(),  // a frame one byte past a false start
        // Longer than the kernel's input, frames all along: runs checked
        // across its refills.
        framesAmong([&] { return repeat("\xD3\x03\xFF", 600); }),
        framesAmong([&] { return randomHeaders(300) + noise(40); }),
    };
    decoders::DecoderHub shared;  // reopened for each stream: as good as a new hub
    for (std::string stream : cases) {
        stream.append(1100, '\0');  // room for the last candidates to be checked
        const std::vector<std::pair<int, bool>> expected = referenceHeaders(stream);
        int goodFrames = 0;
        for (const auto& h : expected) goodFrames += h.second ? 1 : 0;
        EXPECT_GE(goodFrames, 2);
        for (std::size_t piece : {std::size_t{0}, std::size_t{37}}) {
            std::vector<std::pair<int, bool>> seen;
            for (const RecordedPost& p : testsupport::postsInPieces(stream, piece))
                if (p.kind == decoders::RtcmKind::Header) seen.emplace_back(p.msgNumber, p.good);
            EXPECT_EQ(seen, expected) << "piece " << piece;
        }
        testsupport::openRtcmHub(shared);
        testsupport::HubRecorder rec;
        shared.setMessageSink(&rec);
        const std::string other = repeat(std::string("\xD3\x00\x05", 3), 400) + a.frame();
        // False starts checked, a frame cut by the open.
        shared.feed(testsupport::byteSpan(std::string_view(other).substr(0, other.size() - 10)));
        testsupport::openRtcmHub(shared);
        rec.posts.clear();
        shared.setMessageSink(&rec);
        shared.feed(testsupport::byteSpan(stream));
        std::vector<std::pair<int, bool>> seen;
        for (const RecordedPost& p : rec.headers()) seen.emplace_back(p.msgNumber, p.good);
        EXPECT_EQ(seen, expected) << "reopened hub";
    }
}

// A payload shorter than its message's fields: the header is reported, no
// body, and nothing is read beyond the payload.
TEST(Rtcm3Framing, ShortPayloadReportsItsHeaderOnly) {
    for (int number : {1005, 1077, 1019, 1004, 1033, 1230, 4091, 1060, 1029}) {
        SCOPED_TRACE(number);
        testsupport::BitWriter w;
        w.u(12, static_cast<std::uint64_t>(number)).u(12, 5).u(8, 0xFF);
        const auto posts = testsupport::postsInPieces(w.frame(), 0);
        ASSERT_EQ(posts.size(), 1u);
        EXPECT_EQ(posts[0].kind, decoders::RtcmKind::Header);
        EXPECT_TRUE(posts[0].good);
    }
    // The zero-length frame's number (1150) is read from its CRC bytes; it
    // holds no payload at all.
    const auto posts = testsupport::postsInPieces(std::string("\xD3\x00\x00\x47\xEA\x4B", 6), 0);
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0].msgNumber, 1150);
    EXPECT_EQ(posts[0].stationId, 0);
}

// The kernel on its own: the input's decision point, a frame split across
// feeds, the frame counters.
TEST(Rtcm3Kernel, SyncSplitFramesAndCounters) {
    decoders::DecoderHub hub;
    testsupport::HubRecorder rec;
    hub.setMessageSink(&rec);
    decoders::RTC3_pureClient client(&hub);
    client.driver().kernel = &client.kernel();
    decoders::RTC3_Decoder& kernel = client.kernel();

    // Four bytes: too few to decide, nothing dropped.
    kernel.put(testsupport::byteSpan("\x01\xD3\x00\x00").data(), 4);
    EXPECT_EQ(kernel.findSync(), decoders::KernelStatus::NeedBytes);
    EXPECT_EQ(kernel.freeSpace(), decoders::kRtcmInputBytes - 4);
    kernel.reset();
    EXPECT_EQ(kernel.freeSpace(), decoders::kRtcmInputBytes);

    // A frame whose last byte comes in a later feed.
    testsupport::BitWriter w;
    w.u(12, 1015).u(12, 1).u(20, 0);
    const std::string frame = w.frame();
    const std::span<const std::uint8_t> frameBytes = testsupport::byteSpan(frame);
    client.driver().feed(frameBytes.first(frame.size() - 1));
    EXPECT_EQ(client.driver().state, 1);
    EXPECT_TRUE(rec.posts.empty());
    client.driver().feed(frameBytes.last(1));
    ASSERT_EQ(rec.posts.size(), 1u);
    EXPECT_EQ(rec.posts[0], (RecordedPost{1, 1015, true, 0}));
    EXPECT_EQ(kernel.goodFrames(), 1);

    // 10000 good frames: the counter reads 1 after 9999.
    std::string many;
    const std::string zero("\xD3\x00\x00\x47\xEA\x4B", 6);
    for (int i = 0; i < 9998; ++i) many += zero;
    client.driver().feed(testsupport::byteSpan(many));
    EXPECT_EQ(kernel.goodFrames(), 9999);
    client.driver().feed(testsupport::byteSpan(zero));
    EXPECT_EQ(kernel.goodFrames(), 1);
    EXPECT_EQ(kernel.badFrames(), 0);
}

}  // namespace
