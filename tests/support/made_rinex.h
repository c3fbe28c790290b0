#pragma once
// RINEX 3 observation files made from a list of epoch stamps: steady series
// with one thing wrong (a stray, swapped, late or jittered epoch). The tests
// and the project-open benchmark share them.

#include <cstdio>
#include <string>
#include <vector>

namespace testsupport {

// An epoch line: its date and time of day (ms; a time past the day's end is
// written on the next day), and whether it is out of its place in time.
struct MadeEpoch {
    int y = 2024, mo = 5, d = 3;
    long long ms = 0;
    bool stray = false;
};

namespace made {

// Days from 1970-01-01 of a civil date, and back (proleptic Gregorian).
inline long long daysFromCivil(int y, int m, int d) {
    y -= m <= 2;
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const long long yoe = y - era * 400;
    const long long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    return era * 146'097 + yoe * 365 + yoe / 4 - yoe / 100 + doy - 719'468;
}

struct Civil {
    long long y, m, d;
};

inline Civil civilFromDays(long long days) {
    const long long z = days + 719'468;
    const long long era = (z >= 0 ? z : z - 146'096) / 146'097;
    const long long doe = z - era * 146'097;
    const long long yoe = (doe - doe / 1460 + doe / 36'524 - doe / 146'096) / 365;
    const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const long long mp = (5 * doy + 2) / 153;
    const long long m = mp < 10 ? mp + 3 : mp - 9;
    return {yoe + era * 400 + (m <= 2), m, doy - (153 * mp + 2) / 5 + 1};
}

}  // namespace made

// Epochs every `stepMs` from `firstMs` up to and including `lastMs` of a date.
inline std::vector<MadeEpoch> steadyEpochs(long long firstMs, long long lastMs, long long stepMs, int y = 2024,
                                           int mo = 5, int d = 3) {
    std::vector<MadeEpoch> out;
    for (long long ms = firstMs; ms <= lastMs; ms += stepMs) out.push_back({y, mo, d, ms, false});
    return out;
}

// +-`amplitude` ms of fixed pseudo-random jitter on every epoch but the first.
inline std::vector<MadeEpoch> jitteredEpochs(std::vector<MadeEpoch> epochs, int amplitude) {
    unsigned x = 2024;
    for (std::size_t i = 1; i < epochs.size(); ++i) {
        x = x * 1103515245u + 12345u;
        epochs[i].ms += static_cast<int>((x >> 16) % static_cast<unsigned>(2 * amplitude + 1)) - amplitude;
    }
    return epochs;
}

// A RINEX 3.04 observation file of the epochs, `sats` GPS satellites each.
inline std::string madeRinex3(const std::vector<MadeEpoch>& epochs, int sats = 1) {
    std::string text;
    char buf[128];
    const auto header = [&text](std::string s, const char* label) {
        s.resize(60, ' ');
        text += s + label + "\n";
    };
    header("     3.04           OBSERVATION DATA    M", "RINEX VERSION / TYPE");
    header("made shape", "MARKER NAME");
    header("123                 RCVTYPE             1.0", "REC # / TYPE / VERS");
    header("456                 ANTTYPE", "ANT # / TYPE");
    header("  1122459.2250 -4763243.0070  4076945.5470", "APPROX POSITION XYZ");
    header("G    3 C1C L1C S1C", "SYS / # / OBS TYPES");
    if (!epochs.empty()) {
        std::snprintf(buf, sizeof buf, "  %04d    %2d    %2d     0     0    0.0000000     GPS", epochs.front().y,
                      epochs.front().mo, epochs.front().d);
        header(buf, "TIME OF FIRST OBS");
    }
    header("", "END OF HEADER");
    text.reserve(text.size() + epochs.size() * static_cast<std::size_t>(40 + 55 * sats));
    for (std::size_t k = 0; k < epochs.size(); ++k) {
        const MadeEpoch& e = epochs[k];
        const long long days = made::daysFromCivil(e.y, e.mo, e.d) + e.ms / 86'400'000;
        const long long ms = e.ms % 86'400'000;
        const made::Civil c = made::civilFromDays(days);
        std::snprintf(buf, sizeof buf, "> %04lld %02lld %02lld %02lld %02lld%11.7f  0 %2d\n", c.y, c.m, c.d,
                      ms / 3'600'000, ms / 60'000 % 60, static_cast<double>(ms % 60'000) / 1000.0, sats);
        text += buf;
        for (int s = 1; s <= sats; ++s) {
            std::snprintf(buf, sizeof buf, "G%02d%14.3f  %14.3f  %14.3f  \n", s, 2.1e7 + static_cast<double>(k),
                          1.1e8 + static_cast<double>(k), 40.0 + s);
            text += buf;
        }
    }
    return text;
}

}  // namespace testsupport
