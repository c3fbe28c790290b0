#pragma once
// Field reads shared by the RTCM 3 body decoders, all through the bounded
// bit reader: sign-and-magnitude fields (the GLONASS ICD's form, used by
// message 1020), powers of two for the scale factors, counted strings.

#include <cmath>
#include <cstdint>

#include "decoders/stream/bit_reader.h"
#include "model/fixed_text.h"

namespace decoders::rtcm3 {

// n bits (2..33): a sign bit, then the magnitude.
inline std::int64_t signMagnitude(BitReader& r, int n) {
    const bool negative = r.getBits(1) != 0;
    const std::int64_t magnitude = static_cast<std::int64_t>(r.getBits64(n - 1));
    return negative ? -magnitude : magnitude;
}

// 2^e as a double (exact for the exponents of the message scales).
constexpr double pow2(int e) {
    double v = 1.0;
    for (; e > 0; --e) v *= 2.0;
    for (; e < 0; ++e) v *= 0.5;
    return v;
}

// An 8-bit counter and that many 8-bit characters. A counter above the
// field's room stores an empty string and length 0, but its characters are
// still passed over so that the fields behind them are read from their own
// place. A counter that runs past the payload sets the reader's overrun flag.
template <std::size_t N>
inline std::uint8_t countedString(BitReader& r, model::FixedText<N>& text) {
    text.fill('\0');
    const int count = static_cast<int>(r.getBits(8));
    if (count > static_cast<int>(N)) {
        r.skip(count * 8);
        return 0;
    }
    if (count * 8 > r.bitsLeft()) {
        r.skip(count * 8);
        return 0;
    }
    for (int i = 0; i < count; ++i) text[static_cast<std::size_t>(i)] = static_cast<char>(r.getBits(8));
    return static_cast<std::uint8_t>(count);
}

}  // namespace decoders::rtcm3
