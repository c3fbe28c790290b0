#pragma once
// A test's byte string as the decoders take their input.

#include <cstdint>
#include <span>
#include <string_view>

namespace testsupport {

inline std::span<const std::uint8_t> byteSpan(std::string_view bytes) {
    return {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()};
}

}  // namespace testsupport
