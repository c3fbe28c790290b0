/*
 * Checks the GREIS decoding chain at each stage: the id table and checksum, frame search and
 * acceptance, the records given to a client, and the messages a hub passes on. Test frames are
 * built as byte strings by frame(), which takes the checksum kind from the same table the decoder
 * uses. RecordingClient feeds them through a driver into the kernel, whose callbacks append to one
 * list, so tests can check kinds, values and order together. The later tests run two recorded logs
 * through the same path and compare counts, time steps and a position with known figures.
 */
#include "decoders/greis/greis_decoder.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <string>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "decoders/greis/greis_ids.h"
#include "decoders/stream/decoder_crc.h"
#include "decoders/stream/decoder_hub.h"
#include "model/geodesy.h"
#include "support/byte_span.h"
#include "support/test_data.h"

namespace {

using decoders::GreisIdTable;
using decoders::KernelStatus;
namespace Kind = decoders::GreisKind;

// What the client was given, in order.
struct Post {
    int kind;
    // Filled for kReceiverTime posts only; the other callbacks leave it value-initialised.
    decoders::GreisTimeRecord time;
    // Filled for kPg and kPv posts only, as a copy, so a test can read it after feed has returned.
    decoders::GreisPositionRecord position;
};

// Client, kernel and driver in one object: the kernel calls back into the client that owns it. The
// driver holds a pointer to the kernel member, so an instance has to stay where it was built; a
// copy's driver would still point at the first object's kernel.
class RecordingClient final : public decoders::TPS_Decoder_Client {
public:
    RecordingClient() { driver.kernel = &kernel; }

    // For the ephemeris, almanac and similar messages only the arrival is kept; the empty braces
    // stand for the time and position they don't carry.
    void onGE(const decoders::GreisGpsEphRecord*) override { posts.push_back({Kind::kGpsEph, {}, {}}); }
    void onNE(const decoders::GreisGloEphRecord*) override { posts.push_back({Kind::kGloEph, {}, {}}); }
    void onNM(const decoders::GreisGloEphExtRecord*) override { posts.push_back({Kind::kGloEphExt, {}, {}}); }
    void onDE(const decoders::GreisDeRecord*) override { posts.push_back({Kind::kDe, {}, {}}); }
    void onGA(const decoders::GreisGpsAlmRecord*) override { posts.push_back({Kind::kGpsAlm, {}, {}}); }
    void onNA(const decoders::GreisGloAlmRecord*) override { posts.push_back({Kind::kGloAlm, {}, {}}); }
    void onPG(const decoders::GreisPositionRecord* r) override { posts.push_back({Kind::kPg, {}, *r}); }
    void onPV(const decoders::GreisPositionRecord* r) override { posts.push_back({Kind::kPv, {}, *r}); }
    void onReceiverTime(const decoders::GreisTimeRecord* r) override { posts.push_back({Kind::kReceiverTime, *r, {}}); }
    // The full record goes to rx because a Post has no place for it; the entry in posts keeps its
    // position among the other messages and lets count() see it.
    void onRX(const decoders::GreisRxRecord* r) override {
        rx.push_back(*r);
        posts.push_back({Kind::kRx, {}, {}});
    }
    void onPX(const decoders::GreisPxRecord*) override { posts.push_back({Kind::kPx, {}, {}}); }

    void feed(const std::string& bytes) { driver.feed(testsupport::byteSpan(bytes)); }
    // Each call hands over a single byte, so header, body and checksum arrive in separate feeds
    // and the decoder has to carry its state from one to the next.
    void feedByBytes(const std::string& bytes) {
        for (const std::uint8_t& b : testsupport::byteSpan(bytes)) driver.feed({&b, 1});
    }
    int count(int kind) const {
        int n = 0;
        for (const Post& p : posts) n += p.kind == kind ? 1 : 0;
        return n;
    }

    // The kernel gets the client's address while posts and rx are not yet constructed, so no
    // callback may run before the constructor has finished.
    decoders::TPS_Decoder kernel{this};
    decoders::DecoderDriver driver;
    std::vector<Post> posts;
    std::vector<decoders::GreisRxRecord> rx;
};

// The length field of a frame: three upper-case hex digits, highest first. 5 gives "005" and 4095
// gives "FFF"; a larger value would lose its upper bits, 4096 giving "000".
std::string hexLength(std::size_t n) {
    static const char* digits = "0123456789ABCDEF";
    return {digits[(n >> 8) & 15], digits[(n >> 4) & 15], digits[n & 15]};
}

// Adds the raw bytes of a trivially copyable value. T sets the width written, so callers name it
// for literals: append<std::uint16_t>(body, 1) adds two bytes, while a bare 1 would be an int and
// add four, shifting every field after it.
template <class T>
void append(std::string& s, T value) {
    char bytes[sizeof(T)];
    std::memcpy(bytes, &value, sizeof(T));  // little-endian machine, as the receivers write
    s.append(bytes, sizeof(T));
}

// id + length + body + checksum of the id's kind (body excludes the checksum).
std::string frame(const char* id, const std::string& bodyWithoutChecksum) {
    // The id alone decides the checksum: one raw byte for kind 1, two bytes for kinds 2 and 3,
    // none for kind 0.
    const int kind = GreisIdTable::checksumKind(static_cast<unsigned char>(id[0]), static_cast<unsigned char>(id[1]));
    const std::size_t csBytes = kind == 1 ? 1 : kind >= 2 ? 2 : 0;
    // The length counts the checksum too, and the checksum covers the id and the length digits, so
    // the header must be complete before any sum is taken. A 4-byte "~~" body gives "~~005" and
    // then the body.
    std::string f = std::string(id, 2) + hexLength(bodyWithoutChecksum.size() + csBytes) + bodyWithoutChecksum;
    // This pointer is good only until f grows. Each branch finishes its sum before it appends, and
    // no more than one branch runs.
    const auto* data = reinterpret_cast<const unsigned char*>(f.data());
    if (kind == 1) f.push_back(static_cast<char>(decoders::greisChecksum(data, f.size())));
    if (kind == 2) {
        // Kind 2 writes the sum as two upper-case hex digits, high digit first: 0x83 becomes "83".
        // It is computed once, before the first digit makes f longer.
        const unsigned cs = decoders::greisChecksum(data, f.size());
        f += "0123456789ABCDEF"[cs >> 4];
        f += "0123456789ABCDEF"[cs & 15];
    }
    // Kind 3 is a 16-bit CRC over everything so far, stored low byte first by append.
    if (kind == 3)
        append<std::uint16_t>(
            f, static_cast<std::uint16_t>(decoders::tableCrc(1, 0, testsupport::byteSpan(f).data(), f.size())));
    return f;
}

// Four bytes of time and one of checksum make the length 5 and the whole frame 2 + 3 + 5 = 10
// bytes.
std::string timeFrame(std::int32_t ms) {
    std::string body;
    append(body, ms);
    return frame("~~", body);
}

TEST(GreisIdTable, RowsKindsAndLookup) {
    int perKind[4] = {0, 0, 0, 0};
    for (const decoders::GreisIdRow& row : decoders::kGreisIdTable) {
        // The range is asserted before the kind is used as an index into perKind.
        ASSERT_GE(row.checksumKind, 0);
        ASSERT_LE(row.checksumKind, 3);
        ++perKind[row.checksumKind];
        // A row's messageId holds the first character in its high byte and the second in its low
        // byte; looking up the two must lead back to the same row's kind.
        EXPECT_EQ(GreisIdTable::checksumKind(static_cast<unsigned char>(row.messageId >> 8),
                                             static_cast<unsigned char>(row.messageId & 0xFF)),
                  row.checksumKind);
    }
    // The four counts pin the table at 147 rows, so adding, removing or reclassifying an id has to
    // be matched here.
    EXPECT_EQ(perKind[0], 3);
    EXPECT_EQ(perKind[1], 118);
    EXPECT_EQ(perKind[2], 19);
    EXPECT_EQ(perKind[3], 7);
    EXPECT_EQ(GreisIdTable::checksumKind('r', 'X'), 3);
    EXPECT_EQ(GreisIdTable::checksumKind('~', '~'), 1);
    EXPECT_EQ(GreisIdTable::checksumKind('>', '>'), 2);
    EXPECT_EQ(GreisIdTable::checksumKind('E', 'R'), 0);
    EXPECT_EQ(GreisIdTable::checksumKind('X', 'X'), -1);   // not a message
    EXPECT_EQ(GreisIdTable::checksumKind('/', 'P'), -1);   // below '0'
    EXPECT_EQ(GreisIdTable::checksumKind('P', 0x7F), -1);  // above '~'
}

// The first "~~" frame of greis-raw-2m.log, checksum byte as the receiver wrote it.
TEST(GreisChecksum, MatchesTheReceiversByte) {
    // Two id bytes, the digits "005", four body bytes and the checksum. The body read low byte
    // first is 0x006E07F8, or 7211000 ms; the sum is taken over the first nine bytes and must give
    // the tenth.
    const unsigned char frame[] = {0x7e, 0x7e, 0x30, 0x30, 0x35, 0xf8, 0x07, 0x6e, 0x00, 0x83};
    EXPECT_EQ(decoders::greisChecksum(frame, 9), 0x83);
    EXPECT_EQ(decoders::greisChecksum(frame, 0), 0);
}

// findSync and checkFrame on one frame put whole: the status checkFrame gives,
// or NeedBytes when findSync finds no frame start.
KernelStatus frameStatus(const std::string& bytes) {
    RecordingClient c;
    c.kernel.put(testsupport::byteSpan(bytes).data(), static_cast<int>(bytes.size()));
    // checkFrame judges the frame findSync has located, so it is called only after SyncFound.
    if (c.kernel.findSync() != KernelStatus::SyncFound) return KernelStatus::NeedBytes;
    return c.kernel.checkFrame();
}

TEST(TpsDecoder, ChecksumKindsAcceptGoodAndRejectBadFrames) {
    // The space after \x04 also ends the hex escape; with "body" directly behind it, the b would
    // be read as another hex digit.
    std::string body = "\x01\x02\x03\x04 body";
    // Flips the lowest bit of the last byte, which belongs to the checksum in kinds 1 to 3. In
    // kind 2 a '9' becomes '8' and an 'A' becomes '@'; either way it no longer matches the sum.
    // The frame is taken by value, so the caller's stays intact.
    auto corrupt = [](std::string f) {
        f[f.size() - 1] = static_cast<char>(f.back() ^ 0x01);
        return f;
    };
    std::string lowerHex = frame("MF", body);
    for (std::size_t i = lowerHex.size() - 2; i < lowerHex.size(); ++i)
        lowerHex[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(lowerHex[i])));
    // tolower leaves 0 to 9 alone, so a checksum made only of decimal digits would give the same,
    // good frame; the lower-case check below runs only when a letter really changed.
    const bool lowerDiffers = lowerHex != frame("MF", body);
    // A wrong checksum must send the decoder back to Seek, while a header that cannot be a frame
    // start must not get that far. The "PV02e" case has all 46 bytes its length would announce, so
    // it is the lower-case digit that stops it, not a lack of data.
    struct Case {
        const char* what;
        std::string bytes;
        KernelStatus expected;
    } cases[] = {
        {"kind 0, any last bytes", "JP004\xff\xfe\xfd\xfc", KernelStatus::FrameGood},
        {"kind 0, empty body", "ER000", KernelStatus::FrameGood},
        {"kind 1 good", frame("~~", "\x10\x20\x30\x40"), KernelStatus::FrameGood},
        {"kind 1 bad", corrupt(frame("~~", "\x10\x20\x30\x40")), KernelStatus::Seek},
        {"kind 2 good", frame("MF", body), KernelStatus::FrameGood},
        {"kind 2 bad", corrupt(frame("MF", body)), KernelStatus::Seek},
        {"kind 3 good", frame("rE", body), KernelStatus::FrameGood},
        {"kind 3 bad", corrupt(frame("rE", body)), KernelStatus::Seek},
        {"kind 1, length 0", "~~000", KernelStatus::NeedBytes},
        {"kind 2, length 1", "MF001A", KernelStatus::NeedBytes},
        {"kind 3, length 1", "rE001\x00", KernelStatus::NeedBytes},
        {"lower-case length digit", "PV02e" + std::string(46, '\0'), KernelStatus::NeedBytes},
        {"id not in the table", "XX004abcd", KernelStatus::NeedBytes},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(frameStatus(c.bytes), c.expected);
    }
    if (lowerDiffers) {
        EXPECT_EQ(frameStatus(lowerHex), KernelStatus::Seek);  // checksum digits are upper case
    }
}

TEST(TpsDecoder, ReceiverTimeFrameIsTenBytesAndDecodedAtItsLastByte) {
    const std::string f = timeFrame(3600000);
    ASSERT_EQ(f.size(), 10u);
    RecordingClient c;
    // Nine of the ten bytes leave only the checksum out, so nothing may be posted; the tenth must
    // be enough by itself, with no following byte needed.
    c.feed(f.substr(0, 9));
    EXPECT_TRUE(c.posts.empty());
    EXPECT_EQ(c.driver.state, 1);  // waits in checkFrame
    c.feed(f.substr(9));
    ASSERT_EQ(c.posts.size(), 1u);
    EXPECT_EQ(c.posts[0].kind, Kind::kReceiverTime);
    EXPECT_EQ(c.posts[0].time.receiverTime, 3600000);
    EXPECT_EQ(c.posts[0].time.timeStep, 0);  // the first message has no step
}

TEST(TpsDecoder, ReceiverTimeStepsAcrossMidnight) {
    RecordingClient c;
    c.feed(timeFrame(86398000) + timeFrame(86399000) + timeFrame(0) + timeFrame(1000));
    ASSERT_EQ(c.posts.size(), 4u);
    // The receiver's time of day restarts at 0, but the record goes on counting past 86400000 ms.
    // The raw 0 is reported as 86400000, so its step is 86400000 - 86399000 = 1000 and not a large
    // negative number.
    const std::pair<int, int> expected[] = {{86398000, 0}, {86399000, 1000}, {86400000, 1000}, {86401000, 1000}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(c.posts[static_cast<std::size_t>(i)].time.receiverTime, expected[i].first) << i;
        EXPECT_EQ(c.posts[static_cast<std::size_t>(i)].time.timeStep, expected[i].second) << i;
    }
}

TEST(TpsDecoder, LongestBodyIsDecodedWhenItsLastByteIsPut) {
    // Three doubles fill the first 24 bytes, and z is the third of them. With the checksum the
    // length is 4095, "FFF", the most three hex digits can hold, which makes the frame 5 + 4095 =
    // 4100 bytes.
    std::string body;
    for (double v : {1.0, 2.0, 3.0}) append(body, v);
    body.resize(4094, '\0');  // 4095 with the checksum byte
    const std::string f = frame("PV", body);
    ASSERT_EQ(f.size(), 4100u);
    RecordingClient c;
    c.feed(f.substr(0, f.size() - 1));
    EXPECT_TRUE(c.posts.empty());
    c.feed(f.substr(f.size() - 1));
    ASSERT_EQ(c.posts.size(), 1u);
    EXPECT_EQ(c.posts[0].kind, Kind::kPv);
    EXPECT_EQ(c.posts[0].position.z, 3.0);
}

TEST(TpsDecoder, FalseStartIsSkippedAndTheFrameInsideItFound) {
    // A "PV" header whose body would swallow a real receiver-time frame.
    RecordingClient c;
    // 02E announces 46 bytes: the 10 of the time frame and 36 of the x's. All 60 x's are there so
    // that the false frame is complete and its checksum can fail; with too few, the decoder would
    // still be waiting for bytes. The search must then resume inside the rejected body, not behind
    // it.
    c.feed("PV02E" + timeFrame(5000) + std::string(60, 'x'));
    ASSERT_EQ(c.count(Kind::kReceiverTime), 1);
    EXPECT_EQ(c.posts[0].time.receiverTime, 5000);
}

TEST(TpsDecoder, ShortBodiesAreNotPosted) {
    RecordingClient c;
    // The checksums are right, so only the body length can keep these back: the PV body has 20
    // bytes where three doubles need 24, and the time body has 2 where the time needs 4.
    c.feed(frame("PV", std::string(20, '\0')) + frame("PG", std::string(10, '\0')) + frame("GE", "\x01") +
           frame("~~", "\x01\x02"));
    EXPECT_TRUE(c.posts.empty());
}

// rX body: 3 satellites of 2 signals, every optional field announced.
TEST(TpsDecoder, RxWithEveryOptionalFieldRoundTrips) {
    // The low bits hold the satellite count, 3 here; bits 8 to 15 each announce an optional part,
    // so all of them are present.
    const std::uint16_t flags =
        3 | (1u << 8) | (1u << 9) | (1u << 10) | (1u << 11) | (1u << 12) | (1u << 13) | (1u << 14) | (1u << 15);
    std::string body;
    // 45296789 ms is 12:34:56.789. Bit 30 is set on top of it and must be masked away in msOfDay.
    append<std::int32_t>(body, static_cast<std::int32_t>(0x40000000 | 45296789));  // top bits are not time
    append<std::uint16_t>(body, flags);
    append<std::int32_t>(body, 11);
    append<std::int32_t>(body, 12);
    // The number of 16-bit values that follow sits from bit 23 up. The record keeps the whole word
    // in c and the two values, 501 and 502, in a list.
    append<std::int32_t>(body, 2 << 23);  // two values follow
    append<float>(body, 1.5f);
    append<std::uint16_t>(body, 501);
    append<std::uint16_t>(body, 502);
    for (int s = 0; s < 3; ++s) {
        append<std::int32_t>(body, 1000 + s);
        append<std::uint16_t>(body, static_cast<std::uint16_t>(100 + s));  // identifier
        // Stored as the number of signals less one, so 1 means two signals.
        append<std::uint16_t>(body, 1);                                    // two signals
        body.push_back(static_cast<char>(10 + s));
        body.push_back(static_cast<char>(20 + s));
        for (int g = 0; g < 2; ++g) {
            // Gives every satellite and signal its own numbers: s = 2, g = 1 makes k = 21, so
            // word1 is 2021 and value1 is 3021. A field read at a wrong offset or from another
            // signal then shows up as a wrong value. The optional fields below are in wire order,
            // which is not the order of their flag bits.
            const int k = s * 10 + g;
            append<std::uint16_t>(body, static_cast<std::uint16_t>(2000 + k));
            append<std::int32_t>(body, 3000 + k);
            append<std::uint16_t>(body, static_cast<std::uint16_t>(4000 + k));                                // bit 14
            // The first signal has bits 2, 6 and 7 set (0xC4), or bits 2 and 3 for the middle
            // satellite (0x0C). The second signal has every bit set, so a summary taken from it,
            // or from both together, would fail the flag checks below.
            append<std::uint16_t>(body, static_cast<std::uint16_t>(g == 0 ? (s == 1 ? 0x0C : 0xC4) : 0xFF));  // bit 11
            append<std::int32_t>(body, 5000 + k);                                                             // bit 10
            append<std::uint16_t>(body, static_cast<std::uint16_t>(6000 + k));                                // bit 9
            append<std::int32_t>(body, 7000 + k);                                                             // bit 12
        }
    }
    RecordingClient c;
    c.feed(frame("rX", body));
    ASSERT_EQ(c.rx.size(), 1u);
    const decoders::GreisRxRecord& r = c.rx[0];
    EXPECT_EQ(r.msOfDay, 45296789u);
    EXPECT_EQ(r.satCount, 3);
    EXPECT_EQ(r.flag15, 1);
    EXPECT_EQ(r.optional.c, 2 << 23);
    EXPECT_EQ(r.optional.d, 1.5f);
    EXPECT_EQ(r.optional.values, (std::vector<std::uint16_t>{501, 502}));
    ASSERT_EQ(r.satellites.size(), 3u);
    ASSERT_EQ(r.summary.size(), 3u);
    for (int s = 0; s < 3; ++s) {
        SCOPED_TRACE(s);
        const decoders::GreisRxSatellite& sat = r.satellites[static_cast<std::size_t>(s)];
        EXPECT_EQ(sat.value, 1000 + s);
        EXPECT_EQ(sat.identifier, 100 + s);
        EXPECT_EQ(sat.extra1, 10 + s);
        EXPECT_EQ(sat.extra2, 20 + s);
        ASSERT_EQ(sat.signals.size(), 2u);
        for (int g = 0; g < 2; ++g) {
            const int k = s * 10 + g;
            const decoders::GreisRxSignal& sig = sat.signals[static_cast<std::size_t>(g)];
            EXPECT_EQ(sig.word1, 2000 + k);
            EXPECT_EQ(sig.value1, 3000 + k);
            EXPECT_EQ(sig.word2, 4000 + k);
            EXPECT_EQ(sig.value2, 5000 + k);
            EXPECT_EQ(sig.word3, 6000 + k);
            EXPECT_EQ(sig.value3, 7000 + k);
        }
        const decoders::GreisRxSummary& sum = r.summary[static_cast<std::size_t>(s)];
        EXPECT_EQ(sum.identifier, 100 + s);
        // The bits written for the first signal of this satellite; the summary flags must match
        // these and not the second signal's 0xFF.
        const int bits = s == 1 ? 0x0C : 0xC4;
        EXPECT_EQ(sum.flag2, (bits >> 2) & 1);
        EXPECT_EQ(sum.flag3, (bits >> 3) & 1);
        EXPECT_EQ(sum.flag6, (bits >> 6) & 1);
        EXPECT_EQ(sum.flag7, (bits >> 7) & 1);
    }
}

TEST(TpsDecoder, RxAnnouncingMoreThanItsBodyHoldsIsNotPosted) {
    std::string body;
    append<std::int32_t>(body, 1000);
    // 63 satellites would need at least 63 * 8 = 504 bytes for their fixed fields alone; this body
    // has 6 + 4 * 8 = 38. Its CRC is right, so the frame is accepted and the reader itself has to
    // notice the end of the body.
    append<std::uint16_t>(body, static_cast<std::uint16_t>(63 | (0x7F << 8)));  // 63 satellites, every option
    for (int s = 0; s < 4; ++s) {
        append<std::int32_t>(body, s);
        append<std::uint16_t>(body, 7);
        append<std::uint16_t>(body, 15);  // 16 signals each
    }
    RecordingClient c;
    c.feed(frame("rX", body) + timeFrame(2000));
    EXPECT_EQ(c.count(Kind::kRx), 0);
    EXPECT_EQ(c.count(Kind::kReceiverTime), 1);  // the stream goes on
}

// Position of an ECEF record in degrees and metres.
model::GeoVector geodeticOf(const decoders::GreisPositionRecord& p) {
    model::GeoVector geo;
    model::ecefToGeodetic(model::GeoVector{p.x, p.y, p.z}, geo);
    return geo;
}

// What one recorded log must yield: the number of receiver-time and PV posts, and the time steps
// that may occur in it.
struct LogExpectation {
    const char* file;
    int timePosts;
    int pvPosts;
    std::vector<int> steps;  // allowed steps after the first
};

TEST(TpsDecoder, RealLogsGiveTheirTimeAndPositionMessages) {
    const LogExpectation logs[] = {
        // Four false "ER" headers (checksum kind 0) swallow four real cycles.
        {"greis/greis-raw-2m.log", 115, 115, {1000, 2000}},
        {"greis/greis-test.log", 46, 46, {250, 500}},
    };
    for (const LogExpectation& log : logs) {
        SCOPED_TRACE(log.file);
        SKARVELIN_DATA_FILE(path, log.file);
        const std::string bytes = testsupport::readAll(path);
        RecordingClient block;
        block.feed(bytes);
        EXPECT_EQ(block.count(Kind::kReceiverTime), log.timePosts);
        EXPECT_EQ(block.count(Kind::kPv), log.pvPosts);

        // The same bytes one at a time must give the same posts, so the result cannot depend on
        // how the input is cut up. The sizes are asserted first because the loop indexes both
        // lists.
        RecordingClient byByte;
        byByte.feedByBytes(bytes);
        ASSERT_EQ(byByte.posts.size(), block.posts.size());
        for (std::size_t i = 0; i < block.posts.size(); ++i) {
            EXPECT_EQ(byByte.posts[i].kind, block.posts[i].kind);
            EXPECT_EQ(byByte.posts[i].time.receiverTime, block.posts[i].time.receiverTime);
        }

        // Steps are differences of consecutive times, the first 0.
        int previous = -1;
        for (const Post& p : block.posts) {
            if (p.kind != Kind::kReceiverTime) continue;
            if (previous < 0) {
                EXPECT_EQ(p.time.timeStep, 0);
            } else {
                EXPECT_EQ(p.time.timeStep, p.time.receiverTime - previous);
                EXPECT_TRUE(std::find(log.steps.begin(), log.steps.end(), p.time.timeStep) != log.steps.end())
                    << p.time.timeStep;
            }
            previous = p.time.receiverTime;
        }
    }
}

TEST(TpsDecoder, RawLogStepsAndFirstPositionAsGpsdecodeReportsIt) {
    SKARVELIN_DATA_FILE(path, "greis/greis-raw-2m.log");
    RecordingClient c;
    c.feed(testsupport::readAll(path));
    // The 115 time messages of this log give one step of 0 and 114 others: 110 of one second and 4
    // of two seconds, one for each cycle lost to a false header.
    int ones = 0;
    int twos = 0;
    for (const Post& p : c.posts) {
        if (p.kind != Kind::kReceiverTime) continue;
        ones += p.time.timeStep == 1000;
        twos += p.time.timeStep == 2000;
    }
    EXPECT_EQ(ones, 110);
    EXPECT_EQ(twos, 4);
    const auto pv = std::find_if(c.posts.begin(), c.posts.end(), [](const Post& p) { return p.kind == Kind::kPv; });
    ASSERT_NE(pv, c.posts.end());
    // The message carries Cartesian position and velocity but no geodetic position, so latitude,
    // longitude and height are computed from x, y and z below.
    EXPECT_EQ(pv->position.cartesianValid, 1);
    EXPECT_EQ(pv->position.velocityValid, 1);
    EXPECT_EQ(pv->position.geodeticValid, 0);
    const model::GeoVector geo = geodeticOf(pv->position);
    // ecefToGeodetic gives latitude in x and longitude in y as radians, and height in z as metres.
    // The tolerance of 5e-9 degrees is about half a millimetre on the ground.
    constexpr double kDeg = 180.0 / 3.14159265358979323846;
    // gpsd's gpsdecode: lat 44.068811947, lon -121.314307081, altHAE 1110.2769.
    EXPECT_NEAR(geo.x * kDeg, 44.068811947, 5e-9);
    EXPECT_NEAR(geo.y * kDeg, -121.314307081, 5e-9);
    EXPECT_NEAR(geo.z, 1110.277, 1e-3);
}

// Through a hub that selects the GREIS stream: the records arrive with their
// kinds, as GreisPosts alone; a position record is copied while valid.
class KindSink final : public decoders::IMessageSink {
public:
    void onMessage(const decoders::HubMessage& m) override {
        kinds.push_back(m.kinds);
        good.push_back(m.good);
        const decoders::GreisPost* typed = m.greis;
        // True only when the GREIS pointer is the one set and the other two kinds still have their
        // default values.
        typedAlone.push_back(typed != nullptr && m.rtcm == nullptr && m.binex == nullptr &&
                             m.kinds == decoders::MessageKindTriple{.greis = typed->kind});
        if (typed == nullptr) return;
        // The variant holds pointers and get_if returns a pointer to one of them, hence the double
        // dereference; the record itself is copied into the list.
        if (const auto* t = std::get_if<const decoders::GreisTimeRecord*>(&typed->record)) times.push_back(**t);
        if (const auto* r = std::get_if<const decoders::GreisPositionRecord*>(&typed->record)) positions.push_back(**r);
    }
    std::vector<decoders::MessageKindTriple> kinds;
    std::vector<bool> good;
    std::vector<bool> typedAlone;
    std::vector<decoders::GreisTimeRecord> times;
    std::vector<decoders::GreisPositionRecord> positions;
};

TEST(TpsDecoder, HubWithTheGreisStreamPostsGreisKinds) {
    decoders::DecoderHub hub;
    KindSink sink;
    const std::int32_t streams[] = {static_cast<std::int32_t>(decoders::DecoderStreamType::Greis)};
    hub.open(nullptr, streams, 1);
    // The sink has to be in place before feed, since messages are handed over during that call.
    hub.setMessageSink(&sink);
    std::string pv;
    // Eleven floats are 44 bytes; one more byte and the checksum make the length 46, or 02E. The
    // coordinates are all zero, and the position must still be marked valid.
    for (int i = 0; i < 11; ++i) append<float>(pv, 0.0f);
    pv.resize(45, '\0');
    const std::string bytes = timeFrame(1000) + frame("PV", pv);
    decoders::MessageKindTriple kinds;
    EXPECT_TRUE(hub.feed(testsupport::byteSpan(bytes), &kinds));
    ASSERT_EQ(sink.kinds.size(), 2u);
    // 11 and 142 are the default kinds of the other two streams, which stay unchanged when only a
    // GREIS message is posted.
    EXPECT_EQ(sink.kinds[0], (decoders::MessageKindTriple{11, 142, Kind::kReceiverTime}));
    EXPECT_EQ(sink.kinds[1], (decoders::MessageKindTriple{11, 142, Kind::kPv}));
    EXPECT_TRUE(sink.good[0] && sink.good[1]);
    EXPECT_EQ(sink.typedAlone, (std::vector<bool>{true, true}));
    ASSERT_EQ(sink.times.size(), 1u);
    EXPECT_EQ(sink.times[0].receiverTime, 1000);
    ASSERT_EQ(sink.positions.size(), 1u);
    EXPECT_EQ(sink.positions[0].cartesianValid, 1);
    EXPECT_EQ(kinds.greis, Kind::kPv);  // the kinds of the last post
    hub.close();
}

}  // namespace
