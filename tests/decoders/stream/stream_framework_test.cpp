// The pieces the stream decoders share: CRCs, bit reader, rings, driver.
#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "decoders/stream/bit_reader.h"
#include "decoders/stream/byte_ring.h"
#include "decoders/stream/decoder_crc.h"
#include "decoders/stream/stream_kernel.h"
#include "support/byte_span.h"

namespace {

using decoders::crc24q;
using decoders::tableCrc;
using testsupport::byteSpan;

std::vector<std::uint8_t> bytesOf(std::initializer_list<int> values) {
    std::vector<std::uint8_t> out;
    for (int v : values) out.push_back(static_cast<std::uint8_t>(v));
    return out;
}

// A frame verifies when the CRC-24Q of all but its last three bytes equals them.
bool frameVerifies(const std::vector<std::uint8_t>& f) {
    const std::size_t n = f.size() - 3;
    const std::uint32_t sent = (std::uint32_t{f[n]} << 16) | (std::uint32_t{f[n + 1]} << 8) | f[n + 2];
    return crc24q(0, f.data(), n * 8) == sent;
}

// Check values of the published CRC catalogue over "123456789": CRC-8/SMBUS,
// CRC-16/XMODEM, CRC-24/LTE-A and CRC-32/CKSUM without its final inversion.
TEST(TableCrc, CatalogueCheckValuesOfTheFourWidths) {
    const std::uint8_t* digits = byteSpan("123456789").data();
    EXPECT_EQ(tableCrc(0, 0, digits, 9), 0xF4u);
    EXPECT_EQ(tableCrc(1, 0, digits, 9), 0x31C3u);
    EXPECT_EQ(tableCrc(2, 0, digits, 9), 0xCDE703u);
    EXPECT_EQ(tableCrc(3, 0, digits, 9), 0x765E7680u ^ 0xFFFFFFFFu);
    EXPECT_EQ(tableCrc(4, 0x1234, digits, 9), 0x1234u);  // no such width
    EXPECT_EQ(decoders::kCrcMasks[2], 0xFFFFFFu);
}

TEST(Crc24q, ZeroBitsGiveTheMaskedInitialValue) {
    const std::uint8_t any = 0xFF;
    EXPECT_EQ(crc24q(0x12345678u, &any, 0), 0x345678u);
    EXPECT_EQ(crc24q(0, nullptr, 0), 0u);
}

// Every bit count over a buffer of 40 bytes (whole blocks of eight, bytes
// and trailing bits), and a non-zero initial value, against a bit-by-bit
// division.
TEST(Crc24q, MatchesTheBitwiseDivisionForEveryLength) {
    std::array<std::uint8_t, 40> data{};
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i * 151 + 29);
    for (std::uint32_t initial : {0u, 0xABCDEFu}) {
        std::uint32_t crc = initial;
        for (std::size_t bits = 0; bits <= data.size() * 8; ++bits) {
            EXPECT_EQ(crc24q(initial, data.data(), bits), crc) << bits << " bits";
            if (bits == data.size() * 8) break;
            const std::uint32_t in = (data[bits / 8] >> (7 - bits % 8)) & 1u;
            const std::uint32_t top = (crc >> 23) & 1u;
            crc = (crc << 1) & 0xFFFFFFu;
            if (in != top) crc ^= 0x864CFBu;
        }
    }
}

// The RTCM standard's 1005 example, a zero-length frame (its number, read
// from the CRC bytes, is 1150) and a one-byte frame naming 1258: each
// verifies, and any one flipped bit fails it.
TEST(Crc24q, RtcmFramesVerifyAndEveryFlippedBitFails) {
    const std::vector<std::vector<std::uint8_t>> frames = {
        bytesOf({0xD3, 0x00, 0x13, 0x3E, 0xD7, 0xD3, 0x02, 0x02, 0x98, 0x0E, 0xDE, 0xEF, 0x34,
                 0xB4, 0xBD, 0x62, 0xAC, 0x09, 0x41, 0x98, 0x6F, 0x33, 0x36, 0x0B, 0x98}),
        bytesOf({0xD3, 0x00, 0x00, 0x47, 0xEA, 0x4B}),
        bytesOf({0xD3, 0x00, 0x01, 0x4E, 0xAB, 0x09, 0x8A}),
    };
    const int numbers[] = {1005, 1150, 1258};
    for (std::size_t i = 0; i < frames.size(); ++i) {
        const auto& f = frames[i];
        SCOPED_TRACE(numbers[i]);
        EXPECT_EQ((f[3] << 4) | (f[4] >> 4), numbers[i]);
        EXPECT_TRUE(frameVerifies(f));
        for (std::size_t bit = 0; bit < f.size() * 8; ++bit) {
            auto flipped = f;
            flipped[bit / 8] = static_cast<std::uint8_t>(flipped[bit / 8] ^ (0x80u >> (bit % 8)));
            EXPECT_FALSE(frameVerifies(flipped)) << "bit " << bit;
        }
    }
}

struct BitCase {
    const char* what;
    int start;
    int end;
    int width;
    bool isSigned;
    std::int64_t value;
    int positionAfter;
    bool overrun;
};

TEST(BitReader, ReadsAsOneTable) {
    const std::array<std::uint32_t, 3> words{0x12345678u, 0x9ABCDEF0u, 0x80000000u};
    const BitCase cases[] = {
        {"32 bits at bit 0: the whole word, then the next word", 0, 96, 32, false, 0x12345678, 32, false},
        {"across a word boundary", 28, 96, 8, false, 0x89, 36, false},
        {"signed 5 bits 0b10000", 64, 96, 5, true, -16, 69, false},
        {"signed 32 bits", 32, 96, 32, true, static_cast<std::int32_t>(0x9ABCDEF0u), 64, false},
        {"ending exactly on the bound", 32, 40, 8, false, 0x9A, 40, false},
        {"crossing the bound: zero bits, flag set", 36, 40, 8, false, 0, 40, true},
        {"bound beyond the words is clamped", 88, 4096, 16, false, 0, 96, true},
        {"width 0 is refused", 0, 96, 0, false, 0, 0, true},
    };
    for (const BitCase& c : cases) {
        SCOPED_TRACE(c.what);
        decoders::BitReader r;
        r.init(words.data(), words.size(), c.start, c.end);
        std::int64_t got = 0;
        if (c.isSigned) got = r.getSignedBits(c.width);
        else got = r.getBits(c.width);
        EXPECT_EQ(got, c.value);
        EXPECT_EQ(r.bitPosition(), c.positionAfter);
        EXPECT_EQ(r.overrun(), c.overrun);
    }
    // After a whole word the reader stands at the start of the next one.
    decoders::BitReader r;
    r.init(words.data(), words.size(), 0, 96);
    r.getBits(32);
    EXPECT_EQ(r.wordIndex(), 1);
    EXPECT_EQ(r.bitInWord(), 0);
    EXPECT_EQ(r.getBits(4), 0x9u);
    // 38-bit signed fields (station coordinates) through the 64-bit read:
    // 0b110000 then 0x80000000.
    r.init(words.data(), words.size(), 58, 96);
    EXPECT_EQ(r.getSignedBits64(38), static_cast<std::int64_t>(0x3080000000) - (std::int64_t{1} << 38));
    EXPECT_FALSE(r.overrun());
}

TEST(BitHelpers, TestAndClearBitAndDayFraction) {
    std::array<unsigned char, 2> set{0x05, 0x80};
    EXPECT_TRUE(decoders::testAndClearBit(set.data(), 0));
    EXPECT_FALSE(decoders::testAndClearBit(set.data(), 0));  // tested once
    EXPECT_FALSE(decoders::testAndClearBit(set.data(), 1));
    EXPECT_TRUE(decoders::testAndClearBit(set.data(), 15));
    EXPECT_EQ(set[0], 0x04);
    EXPECT_EQ(set[1], 0x00);

    int h = 0, m = 0;
    double s = 0;
    const double returned = decoders::dayFractionToHms(0.75 + 30.5 / 86400.0, h, m, s);
    EXPECT_DOUBLE_EQ(returned, s);
    EXPECT_EQ(h, 18);
    EXPECT_EQ(m, 0);
    EXPECT_NEAR(s, 30.5, 1e-6);
    decoders::dayFractionToHms(1e300, h, m, s);  // garbage from a file converts safely
    EXPECT_EQ(h, 0);
}

// The first n bytes of a ring's output as text.
std::string textOf(const std::uint8_t* bytes, std::size_t n) { return {reinterpret_cast<const char*>(bytes), n}; }

template <class Ring>
void exerciseRing(Ring& ring) {
    std::uint8_t out[16] = {};
    EXPECT_EQ(ring.write(byteSpan("abcdefgh").data(), 8), 8);
    EXPECT_EQ(ring.write(byteSpan("ijk").data(), 3), 0);  // full
    EXPECT_TRUE(ring.full());
    EXPECT_EQ(ring.read(out, 3), 3);
    EXPECT_EQ(textOf(out, 3), "abc");
    EXPECT_EQ(ring.write(byteSpan("ijk").data(), 3), 3);  // wraps round the end
    EXPECT_EQ(ring.peek(out, 16), 8);
    EXPECT_EQ(textOf(out, 8), "defghijk");
    EXPECT_EQ(ring.peekAt(out, 4, 6), 2);  // lowered to what is held
    EXPECT_EQ(textOf(out, 2), "jk");
    EXPECT_EQ(ring.peekAt(out, 4, 8), 0);   // offset at the count
    EXPECT_EQ(ring.peekAt(out, 4, 50), 0);  // beyond it
    ring.drop(2);
    EXPECT_EQ(ring.size(), 6);
    ring.drop(6);  // as many as are held
    EXPECT_EQ(ring.size(), 0);
    EXPECT_EQ(ring.write(byteSpan("xyz").data(), 3), 3);
    ring.drop(100);  // more
    EXPECT_EQ(ring.size(), 0);
    EXPECT_FALSE(ring.full());
    EXPECT_EQ(ring.read(out, 4), 0);

    // Single bytes (a stream fed byte by byte) round the end and into a full ring.
    EXPECT_EQ(ring.write(byteSpan("vwxyz").data(), 5), 5);
    EXPECT_EQ(ring.read(out, 5), 5);
    int taken = 0;
    for (const std::uint8_t b : byteSpan("1234567890")) taken += ring.write(&b, 1);
    EXPECT_EQ(taken, 8);
    EXPECT_TRUE(ring.full());
    EXPECT_EQ(ring.peek(out, 16), 8);
    EXPECT_EQ(textOf(out, 8), "12345678");
}

TEST(Rings, WriteReadPeekDropOnBothRings) {
    decoders::ByteRing byteRing(8);
    exerciseRing(byteRing);
    decoders::RingBuffer<unsigned char> ringBuffer(8);
    exerciseRing(ringBuffer);

    // A trial read undone through setReadPosition and setCount.
    ringBuffer.write(byteSpan("12345").data(), 5);
    const int pos = ringBuffer.readPosition();
    const int count = ringBuffer.size();
    std::uint8_t out[4];
    ringBuffer.read(out, 4);
    ringBuffer.setReadPosition(pos);
    ringBuffer.setCount(count);
    EXPECT_EQ(ringBuffer.peek(out, 4), 4);
    EXPECT_EQ(textOf(out, 4), "1234");
    ringBuffer.setCount(1000);  // clamped to the capacity
    EXPECT_EQ(ringBuffer.size(), 8);
}

// A kernel that counts its steps and decodes a "frame" of each 3 bytes.
class CountingKernel : public decoders::NAV_Decoder_Kernel {
public:
    void reset() override { held = 0; }
    int freeSpace() override { return 4 - held; }
    int put(const std::uint8_t*, int length) override {
        held += length;
        ++puts;
        return length;
    }
    bool extraStep() override { return false; }
    decoders::KernelStatus findSync() override {
        ++steps;
        return held >= 1 ? decoders::KernelStatus::SyncFound : decoders::KernelStatus::NeedBytes;
    }
    decoders::KernelStatus checkFrame() override {
        ++steps;
        return held >= 3 ? decoders::KernelStatus::FrameGood : decoders::KernelStatus::NeedBytes;
    }
    decoders::KernelStatus decodeFrame() override {
        ++steps;
        held -= 3;
        ++frames;
        return decoders::KernelStatus::Seek;
    }
    int held = 0, puts = 0, steps = 0, frames = 0;
};

TEST(DecoderDriver, FeedsInPiecesThatFitAndKeepsItsState) {
    CountingKernel k;
    decoders::DecoderDriver d{&k, 0};
    EXPECT_FALSE(d.feed(byteSpan("")));  // puts nothing, steps nothing
    EXPECT_EQ(k.puts, 0);
    EXPECT_EQ(k.steps, 0);
    d.feed(byteSpan("ab"));
    EXPECT_EQ(d.state, 1);  // waiting for the rest of the frame
    d.feed(byteSpan("cdefghij"));  // more than the kernel holds at once
    EXPECT_EQ(k.frames, 3);
    EXPECT_EQ(k.held, 1);
    EXPECT_GE(k.puts, 3);
    // run with stopAfterFrame returns after one decoded frame.
    CountingKernel k2;
    k2.held = 4;
    decoders::DecoderDriver d2{&k2, 2};
    EXPECT_TRUE(d2.run(true));
    EXPECT_EQ(k2.frames, 1);
    EXPECT_EQ(d2.state, 0);
}

}  // namespace
