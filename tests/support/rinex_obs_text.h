#pragma once
// One observation of one satellite through a RINEX 2 or 3 observation file,
// epoch by epoch, read here from the file's own text without the program's
// reader: each observation epoch's time (epoch flags 0 and 1; event records
// are stepped over) and the field's value when the satellite has one.

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace testsupport {

struct RinexObsEpoch {
    long long ms = 0;       // since 1980-01-06 00:00:00 of the file's time scale
    long long msOfDay = 0;  // of the epoch's own day
    std::optional<double> value;
};

namespace rinexobs {

inline std::string field(const std::string& line, std::size_t at, std::size_t width) {
    return at < line.size() ? line.substr(at, width) : std::string();
}

inline std::string trimmed(std::string s) {
    const auto first = s.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

inline int number(const std::string& line, std::size_t at, std::size_t width) {
    return std::atoi(field(line, at, width).c_str());
}

// Days from 1980-01-06 of a civil date.
inline long long gpsDays(int y, int m, int d) {
    y -= m <= 2;
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const long long yoe = y - era * 400;
    const long long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    return era * 146'097 + yoe * 365 + yoe / 4 - yoe / 100 + doy - 719'468 - 3'657;
}

// A 16-character observation field: the value, when the field holds one.
inline std::optional<double> observation(const std::string& line, std::size_t at) {
    const std::string text = trimmed(field(line, at, 14));
    if (text.empty()) return std::nullopt;
    return std::strtod(text.c_str(), nullptr);
}

struct Header {
    double version = 0;
    std::vector<std::string> types;  // of the satellite's system
};

inline Header readHeader(std::istream& in, char system) {
    Header h;
    std::string line;
    char continuing = 0;  // the system whose type list goes on
    while (std::getline(in, line) && line.find("END OF HEADER") == std::string::npos) {
        const std::string label = field(line, 60, 20);
        if (label.starts_with("RINEX VERSION")) h.version = std::strtod(field(line, 0, 9).c_str(), nullptr);
        if (label.starts_with("# / TYPES OF OBSERV")) {
            for (std::size_t at = 6; at + 6 <= 60; at += 6)
                if (const std::string t = trimmed(field(line, at, 6)); !t.empty()) h.types.push_back(t);
        }
        if (label.starts_with("SYS / # / OBS TYPES")) {
            if (line[0] != ' ') continuing = line[0];
            if (continuing != system) continue;
            for (std::size_t at = 7; at + 3 <= 60; at += 4)
                if (const std::string t = trimmed(field(line, at, 3)); !t.empty()) h.types.push_back(t);
        }
    }
    return h;
}

inline RinexObsEpoch epochTime(int y, int mo, int d, int h, int mi, double s) {
    RinexObsEpoch e;
    e.msOfDay = (h * 3600LL + mi * 60LL) * 1000 + std::llround(s * 1000.0);
    e.ms = gpsDays(y, mo, d) * 86'400'000LL + e.msOfDay;
    return e;
}

}  // namespace rinexobs

// Every observation epoch of the file in file order, with the value of
// `type` (a RINEX 2 type such as "C1", a RINEX 3 one such as "C1C") of
// satellite `sat` ("G07") where that field is not blank.
inline std::vector<RinexObsEpoch> rinexObsSeries(const std::filesystem::path& path, const std::string& sat,
                                                 const std::string& type) {
    using namespace rinexobs;
    std::ifstream in(path);
    const Header h = readHeader(in, sat[0]);
    std::size_t column = h.types.size();
    for (std::size_t k = 0; k < h.types.size(); ++k)
        if (h.types[k] == type) column = k;
    std::vector<RinexObsEpoch> out;
    std::string line;
    const bool v3 = h.version >= 3;
    while (std::getline(in, line)) {
        if (trimmed(line).empty()) continue;
        const int flag = number(line, v3 ? 31 : 28, 1);
        const int count = number(line, v3 ? 32 : 29, 3);
        if (flag > 1) {  // event: its records follow
            for (int k = 0; k < count && std::getline(in, line); ++k) {}
            continue;
        }
        RinexObsEpoch e;
        std::vector<std::string> sats;
        if (v3) {
            e = epochTime(number(line, 2, 4), number(line, 7, 2), number(line, 10, 2), number(line, 13, 2),
                          number(line, 16, 2), std::strtod(field(line, 18, 11).c_str(), nullptr));
        } else {
            const int yy = number(line, 1, 2);
            e = epochTime(yy < 80 ? 2000 + yy : 1900 + yy, number(line, 4, 2), number(line, 7, 2), number(line, 10, 2),
                          number(line, 13, 2), std::strtod(field(line, 15, 11).c_str(), nullptr));
            for (int k = 0; k < count; ++k) {
                if (k > 0 && k % 12 == 0) std::getline(in, line);
                std::string s = field(line, 32 + 3 * static_cast<std::size_t>(k % 12), 3);
                if (s[0] == ' ') s[0] = 'G';
                if (s[1] == ' ') s[1] = '0';
                sats.push_back(s);
            }
        }
        const std::size_t linesPerSat = v3 ? 1 : (h.types.size() + 4) / 5;
        for (int k = 0; k < count; ++k) {
            std::string record;
            for (std::size_t n = 0; n < linesPerSat && std::getline(in, line); ++n) {
                if (!v3) line.resize(80, ' ');  // five 16-character fields a line
                record += line;
            }
            const std::string name = v3 ? field(record, 0, 3) : sats[static_cast<std::size_t>(k)];
            if (name != sat || column >= h.types.size()) continue;
            e.value =
                v3 ? observation(record, 3 + 16 * column) : observation(record, 80 * (column / 5) + 16 * (column % 5));
        }
        out.push_back(e);
    }
    return out;
}

}  // namespace testsupport
