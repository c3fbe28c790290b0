#pragma once
// Builders of NMEA 0183 test text.

#include <cstdio>
#include <initializer_list>
#include <string>
#include <string_view>

namespace nmeatest {

inline unsigned xorChecksum(std::string_view content) {
    unsigned x = 0;
    for (char c : content) x ^= static_cast<unsigned char>(c);
    return x;
}

// "$" + content + "*" + the checksum in capital hex (no line end).
inline std::string sentence(std::string_view content) {
    char hex[4];
    std::snprintf(hex, sizeof hex, "%02X", xorChecksum(content));
    std::string out;
    out.reserve(content.size() + 4);
    out += '$';
    out.append(content);
    out += '*';
    out.append(hex, 2);
    return out;
}

// Sentences, each ended by CR LF.
inline std::string lines(std::initializer_list<std::string_view> contents) {
    std::string out;
    for (std::string_view c : contents) out += sentence(c) + "\r\n";
    return out;
}

}  // namespace nmeatest
