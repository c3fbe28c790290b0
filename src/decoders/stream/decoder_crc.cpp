/*
 * Runs bytes through MSB-first CRCs and keeps no state: the caller passes the register in and gets
 * it back, so whole-byte pieces can be chained. One routine steps a byte at a time for four
 * widths; the CRC-24Q one takes eight bytes per step, then finishes with single bytes and bits.
 */
#include "decoders/stream/decoder_crc.h"

namespace decoders {

namespace {

// CRC-24Q eight bytes at a time: the 24-bit register kept in the top of a
// 32-bit one (polynomial 0x864CFB00), tables for the byte 0..7 places back.
using SliceTables = std::array<std::array<std::uint32_t, 256>, 8>;

constexpr SliceTables makeSliceTables() {
    SliceTables t{};
    for (std::uint32_t i = 0; i < 256; ++i) t[0][i] = kCrc24qTable[i] << 8;
    // Each table pushes the one before through a zero byte, so t[k][i] is what byte i contributes
    // once k more bytes have followed it.
    for (std::size_t k = 1; k < 8; ++k)
        for (std::size_t i = 0; i < 256; ++i) t[k][i] = (t[k - 1][i] << 8) ^ t[0][t[k - 1][i] >> 24];
    return t;
}
constexpr SliceTables kSlices = makeSliceTables();

inline std::uint32_t loadBigEndian32(const unsigned char* p) {
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

}  // namespace

std::uint32_t tableCrc(int widthIndex, std::uint32_t initial, const std::uint8_t* p, std::size_t length) {
    if (widthIndex < 0 || widthIndex > 3) return initial;
    const auto w = static_cast<std::size_t>(widthIndex);
    // Brings the register's top byte down to the table index: 8 for width 16, 0 for width 8.
    const int shift = kCrcWidths[w] - 8;
    const std::uint32_t mask = kCrcMasks[w];
    const auto& table = kCrcTables[w];
    std::uint32_t crc = initial & mask;
    for (std::size_t i = 0; i < length; ++i) crc = mask & ((crc << 8) ^ table[((crc >> shift) ^ p[i]) & 0xFFu]);
    return crc;
}

std::uint32_t crc24q(std::uint32_t initial, const std::uint8_t* p, std::size_t bitCount) {
    const std::size_t bytes = bitCount / 8;
    std::uint32_t wide = (initial & 0xFFFFFFu) << 8;
    std::size_t i = 0;
    for (; i + 8 <= bytes; i += 8) {
        // The register overlaps just the first three bytes, as its low byte is zero. The first
        // byte has seven behind it, hence table 7.
        const std::uint32_t a = wide ^ loadBigEndian32(p + i);
        const std::uint32_t b = loadBigEndian32(p + i + 4);
        wide = kSlices[7][a >> 24] ^ kSlices[6][(a >> 16) & 0xFFu] ^ kSlices[5][(a >> 8) & 0xFFu] ^
               kSlices[4][a & 0xFFu] ^ kSlices[3][b >> 24] ^ kSlices[2][(b >> 16) & 0xFFu] ^
               kSlices[1][(b >> 8) & 0xFFu] ^ kSlices[0][b & 0xFFu];
    }
    std::uint32_t crc = wide >> 8;
    for (; i < bytes; ++i) crc = ((crc << 8) & 0xFFFFFFu) ^ kCrc24qTable[((crc >> 16) ^ p[i]) & 0xFFu];
    const std::size_t rest = bitCount % 8;
    // For 70 bits, 8 bytes are done and bits 7 to 2 of p[8] remain; with no remainder p[bytes] is
    // not read.
    if (rest != 0) {
        const unsigned char last = p[bytes];
        for (std::size_t b = 0; b < rest; ++b) {
            const std::uint32_t dataBit = (last >> (7 - b)) & 1u;
            const std::uint32_t crcBit = (crc >> 23) & 1u;
            crc = (crc << 1) & 0xFFFFFFu;
            if (dataBit != crcBit) crc ^= kCrc24qPolynomial;
        }
    }
    return crc & 0xFFFFFFu;
}

}  // namespace decoders
