#pragma once
// GREIS message ids and the checksum kind each id prescribes.

#include <array>
#include <cstdint>

namespace decoders {

// A row of the id table: the two id characters (first one in the high byte)
// and the checksum kind (0 none, 1 8-bit checksum byte, 2 checksum as two
// hexadecimal digits, 3 CRC-16).
struct GreisIdRow {
    std::int16_t messageId;
    std::int32_t checksumKind;
};

inline constexpr int kGreisIdCount = 147;
extern const std::array<GreisIdRow, kGreisIdCount> kGreisIdTable;

// Id characters run from '0' to '~'.
inline constexpr int kGreisIdFirstChar = '0';
inline constexpr int kGreisIdLastChar = '~';

constexpr std::int16_t greisMessageId(char first, char second) {
    return static_cast<std::int16_t>((static_cast<unsigned char>(first) << 8) | static_cast<unsigned char>(second));
}

// Checksum kind of an id, or -1 when the id is not in the table (no frame
// start). Constant time: a lookup over the 79 x 79 possible ids.
class GreisIdTable {
public:
    static int checksumKind(unsigned char first, unsigned char second) {
        if (first < kGreisIdFirstChar || first > kGreisIdLastChar || second < kGreisIdFirstChar ||
            second > kGreisIdLastChar)
            return -1;
        return kinds_[static_cast<std::size_t>((first - kGreisIdFirstChar) * kSpan + (second - kGreisIdFirstChar))];
    }

private:
    static constexpr int kSpan = kGreisIdLastChar - kGreisIdFirstChar + 1;
    static const std::array<std::int8_t, kSpan * kSpan> kinds_;
};

}  // namespace decoders
