#pragma once
// MD5 message digest (RFC 1321), the checksum of BINEX records that cover
// 1048576 bytes or more.

#include <array>
#include <cstddef>
#include <cstdint>

namespace decoders {

// The 16-byte digest of `length` bytes in the order RFC 1321 prints it.
std::array<std::uint8_t, 16> md5_encode(const std::uint8_t* data, std::size_t length);

// Incremental form: update with the pieces in order, then finish once.
class Md5 {
public:
    Md5();
    void update(const std::uint8_t* data, std::size_t length);
    std::array<std::uint8_t, 16> finish();

private:
    void block(const std::uint8_t* p);
    std::array<std::uint32_t, 4> state_;
    std::array<std::uint8_t, 64> buffer_{};
    std::uint64_t length_ = 0;  // bytes seen
};

}  // namespace decoders
