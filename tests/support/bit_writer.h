#pragma once
// Builds bit fields MSB first, the way RTCM 3 packs them, and wraps a payload
// in an RTCM 3 frame (preamble 0xD3, 6 reserved bits, 10-bit length, payload,
// CRC-24Q). The CRC here is the bitwise polynomial division, independent of
// the program's table CRC.
//
//   BitWriter w;
//   w.u(12, 1005).u(12, 2003).u(6, 0) ... ;
//   std::string bytes = w.frame();

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace testsupport {

// CRC-24Q (polynomial 0x1864CFB, initial 0, no reflection) bit by bit.
inline std::uint32_t crc24qBitwise(const std::uint8_t* data, std::size_t length) {
    std::uint32_t crc = 0;
    for (std::size_t i = 0; i < length; ++i) {
        for (int b = 7; b >= 0; --b) {
            const std::uint32_t in = (data[i] >> b) & 1u;
            const std::uint32_t top = (crc >> 23) & 1u;
            crc = (crc << 1) & 0xFFFFFFu;
            if (top ^ in) crc ^= 0x864CFBu;
        }
    }
    return crc;
}

// An RTCM 3 frame around `payload` (at most 1023 bytes).
inline std::string rtcmFrame(const std::vector<std::uint8_t>& payload, unsigned reservedBits = 0) {
    if (payload.size() > 1023) throw std::invalid_argument("RTCM 3 payload longer than 1023 bytes");
    std::vector<std::uint8_t> f;
    f.reserve(payload.size() + 6);
    f.push_back(0xD3);
    f.push_back(static_cast<std::uint8_t>((reservedBits & 0x3F) << 2 | (payload.size() >> 8 & 0x03)));
    f.push_back(static_cast<std::uint8_t>(payload.size() & 0xFF));
    f.insert(f.end(), payload.begin(), payload.end());
    const std::uint32_t crc = crc24qBitwise(f.data(), f.size());
    f.push_back(static_cast<std::uint8_t>(crc >> 16));
    f.push_back(static_cast<std::uint8_t>(crc >> 8));
    f.push_back(static_cast<std::uint8_t>(crc));
    return std::string(f.begin(), f.end());
}

class BitWriter {
public:
    // Unsigned field of `width` bits (1..64); the value's low bits are taken.
    BitWriter& u(int width, std::uint64_t value) {
        if (width < 1 || width > 64) throw std::invalid_argument("field width outside 1..64");
        for (int b = width - 1; b >= 0; --b) bit(static_cast<unsigned>(value >> b & 1u));
        return *this;
    }
    // Two's-complement field.
    BitWriter& s(int width, std::int64_t value) { return u(width, static_cast<std::uint64_t>(value)); }
    // Sign-and-magnitude field (sign bit first), as the GLONASS ICD packs them.
    BitWriter& sm(int width, std::int64_t value) {
        const std::uint64_t magnitude = static_cast<std::uint64_t>(value < 0 ? -value : value);
        u(1, value < 0 ? 1 : 0);
        return u(width - 1, magnitude);
    }
    // 8-bit characters.
    BitWriter& chars(std::string_view text) {
        for (char c : text) u(8, static_cast<unsigned char>(c));
        return *this;
    }
    // n zero bits (fields a test leaves at 0).
    BitWriter& zeros(int n) {
        for (int i = 0; i < n; ++i) bit(0);
        return *this;
    }
    // Zero bits up to the next byte boundary.
    BitWriter& align() {
        while (bits_ % 8 != 0) bit(0);
        return *this;
    }

    std::size_t bitCount() const { return bits_; }
    // The fields so far, the last byte filled with zero bits.
    const std::vector<std::uint8_t>& bytes() const { return bytes_; }
    // The fields as the payload of an RTCM 3 frame.
    std::string frame(unsigned reservedBits = 0) const { return rtcmFrame(bytes_, reservedBits); }

private:
    void bit(unsigned v) {
        if (bits_ % 8 == 0) bytes_.push_back(0);
        if (v) bytes_.back() = static_cast<std::uint8_t>(bytes_.back() | 0x80u >> (bits_ % 8));
        ++bits_;
    }

    std::vector<std::uint8_t> bytes_;
    std::size_t bits_ = 0;
};

}  // namespace testsupport
