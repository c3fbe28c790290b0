#pragma once
// Reads one navigation record straight from the text of a RINEX file by its
// fixed columns, independently of the project's reader, so that tests can
// compare what the reader and the conversions give with the file itself.

#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "rinex/nav_data.h"

namespace testsupport {

// A Fortran real field ("D" exponents allowed); blank gives 0.
inline double fortranReal(std::string_view field) {
    std::string s(field);
    for (char& c : s) {
        if (c == 'D' || c == 'd') c = 'E';
    }
    return std::strtod(s.c_str(), nullptr);
}

inline std::string_view columns(std::string_view line, std::size_t from, std::size_t width) {
    if (from >= line.size()) return {};
    return line.substr(from, width);
}

// Lines of `text` (line ends removed).
inline std::vector<std::string> splitLines(std::string_view text) {
    std::vector<std::string> lines;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view l = text.substr(pos, end - pos);
        if (!l.empty() && l.back() == '\r') l.remove_suffix(1);
        lines.emplace_back(l);
        pos = end + 1;
    }
    return lines;
}

// The first line after the header that starts with `prefix`, and the
// `count` - 1 lines after it; empty when not found.
inline std::vector<std::string> recordLines(std::string_view fileText, std::string_view prefix,
                                            int count) {
    const std::size_t header = fileText.find("END OF HEADER");
    if (header == std::string_view::npos) return {};
    std::size_t pos = fileText.find('\n', header);
    while (pos != std::string_view::npos) {
        ++pos;
        if (fileText.substr(pos, prefix.size()) == prefix) break;
        pos = fileText.find('\n', pos);
    }
    if (pos == std::string_view::npos) return {};
    std::size_t end = pos;
    for (int i = 0; i < count && end != std::string_view::npos; ++i) {
        end = fileText.find('\n', end);
        if (end != std::string_view::npos && i + 1 < count) ++end;
    }
    std::vector<std::string> lines = splitLines(fileText.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos));
    if (lines.size() != static_cast<std::size_t>(count)) return {};
    return lines;
}

// Record of RINEX 3/4 layout (letter, 4-digit year, orbit indent 4), or of
// RINEX 2 layout (2-digit PRN and year, seconds of width 5, indent 3) with
// the system letter given.
inline rinex::NavData navFromLines(const std::vector<std::string>& lines, bool rinex2,
                                   char rinex2System = 'G') {
    rinex::NavData n;
    if (lines.empty()) return n;
    const std::string_view e = lines[0];
    auto integer = [](std::string_view f) { return std::atoi(std::string(f).c_str()); };
    std::size_t clockCol = 0;
    if (rinex2) {
        n.system = rinex2System;
        n.prn = integer(columns(e, 0, 2));
        n.year = integer(columns(e, 3, 2));
        n.year += n.year < 80 ? 2000 : 1900;
        n.month = integer(columns(e, 6, 2));
        n.day = integer(columns(e, 9, 2));
        n.hour = integer(columns(e, 12, 2));
        n.minute = integer(columns(e, 15, 2));
        n.second = fortranReal(columns(e, 17, 5));
        clockCol = 22;
    } else {
        n.system = e[0];
        n.prn = integer(columns(e, 1, 2));
        n.year = integer(columns(e, 4, 4));
        n.month = integer(columns(e, 9, 2));
        n.day = integer(columns(e, 12, 2));
        n.hour = integer(columns(e, 15, 2));
        n.minute = integer(columns(e, 18, 2));
        n.second = fortranReal(columns(e, 21, 2));
        clockCol = 23;
    }
    if (n.system == 'S') n.prn += 100;
    if (n.system == 'J') n.prn += 192;
    for (std::size_t k = 0; k < 3; ++k) n.clock[k] = fortranReal(columns(e, clockCol + 19 * k, 19));
    const std::size_t indent = rinex2 ? 3 : 4;
    for (std::size_t l = 1; l < lines.size() && l <= 7; ++l) {
        for (std::size_t k = 0; k < 4; ++k) {
            n.orbit[4 * (l - 1) + k] = fortranReal(columns(lines[l], indent + 19 * k, 19));
        }
        n.orbitLine = static_cast<int>(l);
    }
    return n;
}

}  // namespace testsupport
