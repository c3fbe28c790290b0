#pragma once
// Logs whose first few epochs come much closer together than all the others:
// a receiver that stamps a burst at switch-on, then settles into its rate.
// The tests and the index benchmark share them.

#include <cstdio>
#include <string>
#include <string_view>

namespace testsupport {

// Where the odd burst sits and how the log goes on.
struct OddStart {
    int burstEpochs = 4;     // epochs `burstStepMs` apart at the start
    int burstStepMs = 1;     // their spacing
    int laterEpochs = 1000;  // epochs `laterStepMs` apart after the burst
    int laterStepMs = 10'800;
};

namespace oddstart {

inline std::string headerLine(std::string text, std::string_view label) {
    text.resize(60, ' ');
    return text.append(label).append("\n");
}

// Time of day of epoch k, ms: the burst from 00:00:00, the later epochs on
// the grid of their step from there.
inline long long epochMs(const OddStart& s, int k) {
    if (k < s.burstEpochs) return static_cast<long long>(k) * s.burstStepMs;
    return static_cast<long long>(k - s.burstEpochs + 1) * s.laterStepMs;
}

inline unsigned nmeaChecksum(std::string_view content) {
    unsigned x = 0;
    for (char c : content) x ^= static_cast<unsigned char>(c);
    return x;
}

}  // namespace oddstart

// A RINEX 3.04 observation file of 2024-05-03 from 00:00:00, one GPS
// satellite per epoch (about 100 bytes an epoch).
inline std::string oddStartRinex3(const OddStart& s = {}) {
    using oddstart::headerLine;
    std::string text = headerLine("     3.04           OBSERVATION DATA    M", "RINEX VERSION / TYPE");
    text += headerLine("odd start", "MARKER NAME");
    text += headerLine("123                 RCVTYPE             1.0", "REC # / TYPE / VERS");
    text += headerLine("456                 ANTTYPE", "ANT # / TYPE");
    text += headerLine("  1122459.2250 -4763243.0070  4076945.5470", "APPROX POSITION XYZ");
    text += headerLine("G    3 C1C L1C S1C", "SYS / # / OBS TYPES");
    text += headerLine("  2024     5     3     0     0    0.0000000     GPS", "TIME OF FIRST OBS");
    text += headerLine("", "END OF HEADER");
    char line[128];
    for (int k = 0; k < s.burstEpochs + s.laterEpochs; ++k) {
        const long long ms = oddstart::epochMs(s, k);
        std::snprintf(line, sizeof line, "> 2024 05 03 %02lld %02lld%11.7f  0  1\n", ms / 3'600'000, ms / 60'000 % 60,
                      static_cast<double>(ms % 60'000) / 1000.0);
        text += line;
        std::snprintf(line, sizeof line, "G01%14.3f  %14.3f  %14.3f  \n", 2.1e7 + k, 1.1e8 + k, 45.0);
        text += line;
    }
    return text;
}

// An NMEA 0183 log of GGA sentences with times to the hundredth of a second.
inline std::string oddStartNmea(const OddStart& s = {}) {
    std::string text;
    char content[128];
    char line[160];
    for (int k = 0; k < s.burstEpochs + s.laterEpochs; ++k) {
        const long long ms = oddstart::epochMs(s, k) % 86'400'000;
        std::snprintf(content, sizeof content,
                      "GPGGA,%02lld%02lld%05.2f,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,", ms / 3'600'000,
                      ms / 60'000 % 60, static_cast<double>(ms % 60'000) / 1000.0);
        std::snprintf(line, sizeof line, "$%s*%02X\r\n", content, oddstart::nmeaChecksum(content));
        text += line;
    }
    return text;
}

}  // namespace testsupport
