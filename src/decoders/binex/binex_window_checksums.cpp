#include "decoders/binex/binex_window_checksums.h"

#include <algorithm>
#include <array>

#include "decoders/stream/decoder_crc.h"

namespace decoders {

namespace {

using std::int64_t;
using std::uint32_t;

const auto& kCrc16Table = kCrcTables[1];
const auto& kCrc32Table = kCrcTables[3];

std::uint16_t crc16Step(std::uint16_t crc, std::uint8_t byte) {
    return static_cast<std::uint16_t>((crc << 8) ^ kCrc16Table[((crc >> 8) ^ byte) & 0xFF]);
}
uint32_t crc32Step(uint32_t crc, std::uint8_t byte) { return (crc << 8) ^ kCrc32Table[((crc >> 24) ^ byte) & 0xFF]; }

// A CRC register times x, modulo the generator.
template <int bits>
constexpr uint32_t timesX(uint32_t v, uint32_t polynomial) {
    constexpr uint32_t top = uint32_t{1} << (bits - 1);
    constexpr uint32_t mask = bits == 32 ? 0xFFFFFFFFu : (uint32_t{1} << bits) - 1;
    return ((v << 1) ^ ((v & top) ? polynomial : 0u)) & mask;
}

// t x^bits modulo the generator, for the nibble t shifted out of a register.
template <int bits>
constexpr std::array<uint32_t, 16> makeNibbleReductions(uint32_t polynomial) {
    std::array<uint32_t, 16> r{};
    for (uint32_t t = 0; t < 16; ++t) {
        uint32_t v = t << (bits - 4);
        for (int i = 0; i < 4; ++i) v = timesX<bits>(v, polynomial);
        r[t] = v;
    }
    return r;
}
constexpr auto kReduce16 = makeNibbleReductions<16>(kCrcPolynomials[1]);
constexpr auto kReduce32 = makeNibbleReductions<32>(kCrcPolynomials[3]);

// Product of two CRC registers (polynomials of degree below `bits`) modulo
// the generator, a nibble of `a` at a time: carrying a register across n
// zero bytes multiplies it by x^(8n).
template <int bits>
uint32_t mulmod(uint32_t a, uint32_t b, uint32_t polynomial, const std::array<uint32_t, 16>& reduce) {
    constexpr uint32_t mask = bits == 32 ? 0xFFFFFFFFu : (uint32_t{1} << bits) - 1;
    std::array<uint32_t, 16> multiples{};  // b times each nibble
    multiples[1] = b;
    for (std::size_t k = 2; k < 16; k *= 2) multiples[k] = timesX<bits>(multiples[k / 2], polynomial);
    for (std::size_t k = 3; k < 16; ++k)
        if ((k & (k - 1)) != 0) multiples[k] = multiples[k & (k - 1)] ^ multiples[k & -k];
    uint32_t r = 0;
    for (int shift = bits - 4; shift >= 0; shift -= 4)
        r = ((r << 4) & mask) ^ reduce[r >> (bits - 4)] ^ multiples[(a >> shift) & 0xF];
    return r;
}

// x^(8n) modulo each generator, for windows of n bytes.
struct ZeroBytePowers {
    std::array<uint32_t, BinexWindowChecksums::kMaxWindow + 1> crc16{};
    std::array<uint32_t, BinexWindowChecksums::kMaxWindow + 1> crc32{};
    ZeroBytePowers() {
        crc16[0] = crc32[0] = 1;
        for (std::size_t n = 1; n < crc16.size(); ++n) {
            crc16[n] = crc16Step(static_cast<std::uint16_t>(crc16[n - 1]), 0);
            crc32[n] = crc32Step(crc32[n - 1], 0);
        }
    }
};
const ZeroBytePowers& zeroBytePowers() {
    static const ZeroBytePowers powers;
    return powers;
}

}  // namespace

void BinexWindowChecksums::allocate() {
    xor_.values.assign(kRing, 0);
    crc16_.values.assign(kRing, 0);
    crc32_.values.assign(kRing, 0);
    zeroBytePowers();
}

template <class T, class Step>
void BinexWindowChecksums::reach(Running<T>& r, const std::uint8_t* bytes, int64_t bytesStart, int64_t from, int64_t to,
                                 Step step) {
    if (from < r.low || from > r.high) {
        r.low = r.high = from;
        r.at(from) = 0;
    }
    for (int64_t o = r.high; o < to; ++o) r.at(o + 1) = step(r.at(o), bytes[o - bytesStart]);
    r.high = std::max(r.high, to);
    r.low = std::max(r.low, r.high - static_cast<int64_t>(kRing) + 1);
}

int BinexWindowChecksums::checksum(const std::uint8_t* bytes, int64_t bytesStart, int64_t start, std::int32_t length,
                                   uint32_t& value) {
    const int64_t end = start + length;
    if (length <= 127) {
        reach(xor_, bytes, bytesStart, start, end,
              [](std::uint8_t x, std::uint8_t b) { return static_cast<std::uint8_t>(x ^ b); });
        value = static_cast<uint32_t>(xor_.at(end) ^ xor_.at(start));
        return 1;
    }
    const ZeroBytePowers& powers = zeroBytePowers();
    const auto n = static_cast<std::size_t>(length);
    if (length <= 4095) {
        reach(crc16_, bytes, bytesStart, start, end, crc16Step);
        value = crc16_.at(end) ^ mulmod<16>(crc16_.at(start), powers.crc16[n], kCrcPolynomials[1], kReduce16);
        return 2;
    }
    reach(crc32_, bytes, bytesStart, start, end, crc32Step);
    uint32_t crc = crc32_.at(end) ^ mulmod<32>(crc32_.at(start), powers.crc32[n], kCrcPolynomials[3], kReduce32);
    // POSIX cksum: the covered bytes, then their count least significant
    // byte first in as many bytes as it needs, complemented.
    for (auto count = static_cast<uint32_t>(length); count != 0; count >>= 8)
        crc = crc32Step(crc, static_cast<std::uint8_t>(count & 0xFF));
    value = ~crc;
    return 4;
}

}  // namespace decoders
