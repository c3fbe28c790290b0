#pragma once
// UBX message payloads taken straight from a log's bytes, without the
// program's decoders: every 0xB5 0x62 frame whose Fletcher checksum (over
// class, id, length and payload) is right, in file order.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

struct UbxPayload {
    std::uint8_t classId = 0;
    std::uint8_t messageId = 0;
    std::vector<std::uint8_t> bytes;
};

inline std::vector<UbxPayload> ubxPayloads(const std::string& log, std::uint8_t classId, std::uint8_t messageId) {
    std::vector<UbxPayload> out;
    const auto at = [&log](std::size_t i) { return static_cast<std::uint8_t>(log[i]); };
    std::size_t i = 0;
    while (i + 8 <= log.size()) {
        if (at(i) != 0xB5 || at(i + 1) != 0x62) {
            ++i;
            continue;
        }
        const std::size_t length = at(i + 4) | static_cast<std::size_t>(at(i + 5)) << 8;
        if (i + 8 + length > log.size()) {
            ++i;
            continue;
        }
        std::uint8_t a = 0, b = 0;
        for (std::size_t k = i + 2; k < i + 6 + length; ++k) {
            a = static_cast<std::uint8_t>(a + at(k));
            b = static_cast<std::uint8_t>(b + a);
        }
        if (a != at(i + 6 + length) || b != at(i + 7 + length)) {
            ++i;
            continue;
        }
        if (at(i + 2) == classId && at(i + 3) == messageId) {
            UbxPayload p{classId, messageId, {}};
            p.bytes.assign(log.begin() + static_cast<std::ptrdiff_t>(i + 6),
                           log.begin() + static_cast<std::ptrdiff_t>(i + 6 + length));
            out.push_back(std::move(p));
        }
        i += 8 + length;
    }
    return out;
}

}  // namespace testsupport
