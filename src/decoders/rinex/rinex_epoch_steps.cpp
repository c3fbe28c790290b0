/*
 * Turns the fields of RINEX observation records into model values and looks for the navigation
 * file beside an observation file. The functions share no state. A RINEX 2 code takes two steps:
 * rinex2Code gives the measurement and a frequency group without knowing the system, then
 * rinex2GroupSlot combines that group with the system into a signal slot. Input that cannot be
 * used comes back as false, kSysNone, group 0, slot 0 or an empty string, which callers have to
 * check.
 */
#include "decoders/rinex/rinex_epoch_steps.h"

#include <cmath>
#include <cstdio>

#include "model/time_scales.h"
#include "model/units.h"

namespace decoders {

using namespace model;

bool rinexEpochTime(int year, int month, int day, int hour, int minute, double second, EpochTime& out) {
    if (year < 1 || year > 65535 || !util::isValidDate(year, month, day)) return false;
    // Seconds up to 61 admit a leap second; the negated range test also refuses NaN, which would
    // pass a plain "second < 0.0 || second >= 61.0".
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || !(second >= 0.0 && second < 61.0)) return false;
    i64 ms = static_cast<i64>(hour) * kMsPerHour + static_cast<i64>(minute) * kMsPerMinute;
    ms += std::llround(second * 1000.0);
    util::Date date(year, month, day);
    // 23:59:59.9996 rounds to 86400000 ms and becomes 0 ms of the next day. The sum cannot exceed
    // 86401000, so one subtraction is enough. The year is tested again because the added day can
    // carry it past what u16 holds.
    if (ms >= kMsPerDay) {
        ms -= kMsPerDay;
        date = date.plusDays(1);
        if (date.year() > 65535) return false;
    }
    const i32 msOfDay = static_cast<i32>(ms);
    EpochTime t;
    t.valid = 1;
    t.msOfDay = msOfDay;
    const DayTimeParts tod = splitMsOfDay(msOfDay);
    t.hour = static_cast<u8>(tod.hour);
    t.minute = static_cast<u8>(tod.minute);
    t.second = static_cast<f32>(tod.second);
    t.year = static_cast<u16>(date.year());
    t.month = static_cast<u8>(date.month());
    t.day = static_cast<u8>(date.day());
    // The caller's day counter is carried over, since the assignment below replaces the whole
    // struct.
    t.dayCounter = out.dayCounter;
    out = t;
    return true;
}

SatSystemId rinex3System(char letter) {
    switch (letter) {
        case 'G': return kSysGps;
        case 'R': return kSysGlonass;
        case 'S': return kSysSbas;
        case 'J': return kSysQzss;
        case 'E': return kSysGalileo;
        case 'C': return kSysBeidou;
        case 'I': return kSysIrnss;
        default: return kSysNone;
    }
}

SatSystemId rinex2System(char letter) {
    switch (letter) {
        case 'G':
        case ' ': return kSysGps;
        case 'R': return kSysGlonass;
        case 'S': return kSysSbas;
        case 'E': return kSysGalileo;
        default: return kSysNone;
    }
}

Rinex2Code rinex2Code(std::string_view code) {
    if (code.size() < 2) return {};
    const char type = code[0];
    const char band = code[1];
    u8 flag = 0;
    switch (type) {
        case 'C':
        case 'P': flag = SignalFlags::kCode; break;
        case 'L': flag = SignalFlags::kPhase; break;
        case 'D': flag = SignalFlags::kDoppler; break;
        case 'S': flag = SignalFlags::kSnr; break;
        default: return {};
    }
    int group = 0;
    switch (band) {
        // Band 1 keeps P1 (group 2) apart from C1, L1, D1 and S1 (group 1); band 2 keeps C2 (group
        // 4) apart from P2, L2, D2 and S2 (group 3).
        case '1': group = type == 'P' ? 2 : 1; break;
        case '2': group = type == 'C' ? 4 : 3; break;
        case '5': group = 5; break;
        case '7': group = 6; break;
        case '8': group = 7; break;
        case '6': group = 8; break;
        default: return {};
    }
    // P5..P8 name no signal.
    if (type == 'P' && group > 4) return {};
    return {group, flag};
}

SignalSlot rinex2GroupSlot(SatSystemId system, int group) {
    // Rows: group 1..8; columns: GPS, GLONASS, SBAS, Galileo.
    static constexpr SignalSlot kSlots[8][4] = {
        {1, 1, 1, 4},    {6, 5, 0, 0},  {23, 22, 0, 0}, {27, 18, 0, 0},
        {39, 0, 39, 39}, {0, 0, 0, 62}, {0, 0, 0, 69},  {0, 0, 0, 50},
    };
    // Checked before the table is indexed, so the group 0 of an unused code gives slot 0. P1 is
    // group 2: row 1 holds slot 6 for GPS and 5 for GLONASS.
    if (group < 1 || group > 8) return 0;
    int column = -1;
    switch (system) {
        case kSysGps: column = 0; break;
        case kSysGlonass: column = 1; break;
        case kSysSbas: column = 2; break;
        case kSysGalileo: column = 3; break;
        default: return 0;
    }
    return kSlots[group - 1][column];
}

namespace {
bool canOpen(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    std::fclose(f);
    return true;
}
}  // namespace

std::string findCompanionNavFile(std::string_view obsPath) {
    std::string found;
    if (!obsPath.empty() && (obsPath.back() == 'o' || obsPath.back() == 'O')) {
        // For "site.24o" this tries "site.24p"; a "site.nav" found further down replaces it.
        std::string candidate(obsPath);
        candidate.back() = obsPath.back() == 'o' ? 'p' : 'P';
        if (canOpen(candidate)) found = std::move(candidate);
    }
    // The extension dot must lie in the file name, not at its start.
    const std::size_t slash = obsPath.rfind('/');
    const std::size_t nameStart = slash == std::string_view::npos ? 0 : slash + 1;
    const std::size_t dot = obsPath.rfind('.');
    // In "data.d/site" the last dot lies before the name, so no stem is taken.
    if (dot != std::string_view::npos && dot > nameStart) {
        const std::string stem(obsPath.substr(0, dot));
        for (const char* ext : {".nav", ".NAV"}) {
            std::string candidate = stem + ext;
            if (canOpen(candidate)) {
                found = std::move(candidate);
                break;
            }
        }
    }
    return found;
}

}  // namespace decoders
