#include "decoders/rtcm3/rtcm3_frame_check.h"

#include <algorithm>
#include <cstddef>

#include "decoders/stream/decoder_crc.h"

namespace decoders {

namespace {

// One byte into a CRC-24Q register (no reflection, initial 0): crc * x^8 +
// byte * x^24, modulo the polynomial.
constexpr std::uint32_t crcStep(std::uint32_t crc, std::uint8_t byte) {
    return ((crc << 8) & 0xFFFFFFu) ^ kCrc24qTable[((crc >> 16) ^ byte) & 0xFFu];
}

// x^(8n) modulo the CRC-24Q polynomial, for n bytes up to the longest frame.
using PowerTable = std::array<std::uint32_t, kRtcmMaxFrame + 1>;
constexpr PowerTable makePowers() {
    PowerTable t{};
    t[0] = 1;
    for (std::size_t n = 1; n < t.size(); ++n) t[n] = crcStep(t[n - 1], 0);
    return t;
}
constexpr PowerTable kBytePowers = makePowers();

// Multiples of x^(8n) by the sixteen 4-bit polynomials, for each n up to
// the longest frame: the carry-less product of a CRC register and x^(8n)
// from six reads.
using NibbleProducts = std::array<std::uint32_t, 16>;
using NibbleTable = std::array<NibbleProducts, kRtcmMaxFrame + 1>;
constexpr NibbleTable makeNibbleProducts() {
    NibbleTable table{};
    for (std::size_t n = 0; n < table.size(); ++n) {
        NibbleProducts& t = table[n];
        const std::uint32_t b = kBytePowers[n];
        t[1] = b;
        for (std::size_t k = 2; k < 16; ++k) t[k] = (k & 1u) ? t[k - 1] ^ b : t[k / 2] << 1;
    }
    return table;
}
alignas(64) constexpr NibbleTable kNibbleProducts = makeNibbleProducts();  // a row a cache line

// b * x^(8k) modulo the polynomial for each byte b: k = 3, 4, 5.
using ByteProducts = std::array<std::uint32_t, 256>;
constexpr ByteProducts timesZeroBytes(const ByteProducts& t) {
    ByteProducts next{};
    for (std::size_t b = 0; b < 256; ++b) next[b] = crcStep(t[b], 0);
    return next;
}
constexpr ByteProducts kTimesX24 = kCrc24qTable;
constexpr ByteProducts kTimesX32 = timesZeroBytes(kTimesX24);
constexpr ByteProducts kTimesX40 = timesZeroBytes(kTimesX32);

// a * x^(8n) modulo the polynomial (the register `a` run over n zero bytes),
// from the products of x^(8n) with a's six nibbles; the terms are
// independent, so that they overlap.
std::uint32_t shiftCrc(std::uint32_t a, const std::array<std::uint32_t, 16>& t) {
    const std::uint64_t product =  // 47 bits
        (std::uint64_t{t[a >> 20 & 15u]} << 20) ^ (std::uint64_t{t[a >> 16 & 15u]} << 16) ^
        (std::uint64_t{t[a >> 12 & 15u]} << 12) ^ (std::uint64_t{t[a >> 8 & 15u]} << 8) ^
        (std::uint64_t{t[a >> 4 & 15u]} << 4) ^ std::uint64_t{t[a & 15u]};
    // The bits above 24 are reduced by their three bytes' products.
    const auto high = static_cast<std::uint32_t>(product >> 24);
    return kTimesX40[high >> 16] ^ kTimesX32[high >> 8 & 0xFFu] ^ kTimesX24[high & 0xFFu] ^
           static_cast<std::uint32_t>(product & 0xFFFFFFu);
}

// The three CRC bytes behind `covered` bytes of a frame.
std::uint32_t sentCrc(const std::uint8_t* f, int covered) {
    return (std::uint32_t{f[covered]} << 16) | (std::uint32_t{f[covered + 1]} << 8) | f[covered + 2];
}

}  // namespace

void RtcmFrameCheck::Prefixes::extend(std::uint64_t to, const std::uint8_t* p) {
    std::uint64_t k = end;
    std::uint32_t r = at(k);
    // Three bytes a step: the register and the bytes times x^24 from three
    // independent table reads; the two prefixes between are side results.
    for (; k + 3 <= to; k += 3, p += 3) {
        const std::uint32_t x = r ^ ((std::uint32_t{p[0]} << 16) | (std::uint32_t{p[1]} << 8) | p[2]);
        const std::uint32_t hi = x >> 16, mid = (x >> 8) & 0xFFu, lo = x & 0xFFu;
        crc[(k + 1) % kSlots] = kTimesX24[hi] ^ ((r & 0xFFFFu) << 8);
        crc[(k + 2) % kSlots] = kTimesX32[hi] ^ kTimesX24[mid] ^ ((r & 0xFFu) << 16);
        r = kTimesX40[hi] ^ kTimesX32[mid] ^ kTimesX24[lo];
        crc[(k + 3) % kSlots] = r;
    }
    for (; k < to; ++k, ++p) {
        r = crcStep(r, *p);
        crc[(k + 1) % kSlots] = r;
    }
    end = to;
}

bool RtcmFrameCheck::prefixesMatch(std::uint64_t start, const std::uint8_t* f, int length, int available) {
    const int covered = length - 3;
    const std::uint64_t end = start + static_cast<std::uint64_t>(covered);
    if (prefixes_.end < start) prefixes_.startAt(start);  // the bytes since the last prefix are gone
    if (prefixes_.end < end) {
        // Well ahead, over the bytes here: the next candidates mostly find
        // their prefixes made.
        const std::uint64_t ahead = std::max(end, prefixes_.end + Prefixes::kAhead);
        prefixes_.extend(std::min(ahead, start + static_cast<std::uint64_t>(available)), f + (prefixes_.end - start));
    }
    return (prefixes_.at(end) ^ shiftCrc(prefixes_.at(start), kNibbleProducts[static_cast<std::size_t>(covered)])) ==
           sentCrc(f, covered);
}

bool RtcmFrameCheck::matches(std::uint64_t start, const std::uint8_t* f, int length, int available) {
    if (hunting_) {
        hunting_ = !prefixesMatch(start, f, length, available);
        return !hunting_;
    }
    const int covered = length - 3;
    if (crc24q(0, f, static_cast<std::size_t>(covered) * 8) == sentCrc(f, covered)) return true;
    // The prefixes start at the byte behind this false preamble.
    hunting_ = true;
    prefixes_.startAt(start + 1);
    return false;
}

}  // namespace decoders
