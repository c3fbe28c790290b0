/*
 * Runs CRCs most significant bit first, with no final inversion, so a returned value can be passed
 * back as the initial one to continue over the next bytes.
 */
#include "decoders/decoder_crc.h"

namespace decoders {

std::uint32_t tableCrc(int widthIndex, std::uint32_t initial, const void* data, std::size_t length) {
    // An index outside 0 to 3 returns the initial value unmasked, with no data read.
    if (widthIndex < 0 || widthIndex > 3) return initial;
    const auto w = static_cast<std::size_t>(widthIndex);
    const int shift = kCrcWidths[w] - 8;
    const std::uint32_t mask = kCrcMasks[w];
    const auto& table = kCrcTables[w];
    const auto* p = static_cast<const unsigned char*>(data);
    std::uint32_t crc = initial & mask;
    for (std::size_t i = 0; i < length; ++i) crc = mask & ((crc << 8) ^ table[((crc >> shift) ^ p[i]) & 0xFFu]);
    return crc;
}

std::uint32_t crc24q(std::uint32_t initial, const void* data, std::size_t bitCount) {
    const auto* p = static_cast<const unsigned char*>(data);
    std::uint32_t crc = initial & 0xFFFFFFu;
    const std::size_t bytes = bitCount / 8;
    for (std::size_t i = 0; i < bytes; ++i) crc = ((crc << 8) & 0xFFFFFFu) ^ kCrc24qTable[((crc >> 16) ^ p[i]) & 0xFFu];
    // With 13 bits, the table takes p[0] and this loop the top five bits of p[1]; a multiple of 8
    // never touches p[bytes].
    const std::size_t rest = bitCount % 8;
    if (rest != 0) {
        const unsigned char last = p[bytes];
        for (std::size_t b = 0; b < rest; ++b) {
            const std::uint32_t dataBit = (last >> (7 - b)) & 1u;
            // Taken before the shift, which drops this bit.
            const std::uint32_t crcBit = (crc >> 23) & 1u;
            crc = (crc << 1) & 0xFFFFFFu;
            if (dataBit != crcBit) crc ^= kCrc24qPolynomial;
        }
    }
    return crc & 0xFFFFFFu;
}

}  // namespace decoders
