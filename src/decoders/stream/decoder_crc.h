#pragma once
// Table CRCs of the stream decoders.
//
// For others to build on: tableCrc(widthIndex, initial, data, length) is the
// MSB-first CRC of width {8, 16, 24, 32}[widthIndex] with the polynomials
// 0x07, 0x1021, 0x864CFB, 0x04C11DB7 (no reflection, no final XOR; width
// index 1 with initial 0 is the GREIS checksum kind 3). crc24q(initial, data,
// bitCount) is the RTCM 3 CRC-24Q over the first bitCount bits, MSB first.
// Tables and masks are constants built at compile time.

#include <array>
#include <cstddef>
#include <cstdint>

namespace decoders {

inline constexpr std::array<int, 4> kCrcWidths{8, 16, 24, 32};
inline constexpr std::array<std::uint32_t, 4> kCrcPolynomials{0x07u, 0x1021u, 0x864CFBu, 0x04C11DB7u};
inline constexpr std::array<std::uint32_t, 4> kCrcMasks{0xFFu, 0xFFFFu, 0xFFFFFFu, 0xFFFFFFFFu};
inline constexpr std::uint32_t kCrc24qPolynomial = 0x864CFBu;

namespace detail {
constexpr std::array<std::uint32_t, 256> makeCrcTable(int width, std::uint32_t polynomial) {
    std::array<std::uint32_t, 256> table{};
    const std::uint32_t top = std::uint32_t{1} << (width - 1);
    const std::uint32_t mask = width == 32 ? 0xFFFFFFFFu : (std::uint32_t{1} << width) - 1;
    for (std::uint32_t i = 0; i < 256; ++i) {
        std::uint32_t crc = i << (width - 8);
        for (int b = 0; b < 8; ++b) crc = (crc & top) ? ((crc << 1) ^ polynomial) : (crc << 1);
        table[i] = crc & mask;
    }
    return table;
}
}  // namespace detail

inline constexpr std::array<std::array<std::uint32_t, 256>, 4> kCrcTables{
    detail::makeCrcTable(8, 0x07u), detail::makeCrcTable(16, 0x1021u), detail::makeCrcTable(24, 0x864CFBu),
    detail::makeCrcTable(32, 0x04C11DB7u)};
inline constexpr std::array<std::uint32_t, 256> kCrc24qTable = detail::makeCrcTable(24, kCrc24qPolynomial);

// widthIndex outside 0..3 returns `initial` unchanged.
std::uint32_t tableCrc(int widthIndex, std::uint32_t initial, const std::uint8_t* data, std::size_t length);

// CRC-24Q over the first bitCount bits of data; the result is masked to 24 bits.
std::uint32_t crc24q(std::uint32_t initial, const std::uint8_t* data, std::size_t bitCount);

}  // namespace decoders
