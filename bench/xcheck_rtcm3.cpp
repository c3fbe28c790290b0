// Cross-checks the RTCM 3 message decoders against RTKLIB's convbin, message
// value by message value: convbin turns FILE into RINEX 3.04 observations and
// navigation data, our kernel decodes FILE through a decoder hub, and every
// value both hold is compared in RINEX units:
//   legacy 1002/1004/1010/1012 and MSM4-7: code (m), phase (cycles), Doppler
//   (Hz, -phase rate / wavelength), CNR (dB-Hz);
//   ephemerides 1019, 1020, 1042, 1044, 1045, 1046 field by field.
// Phases may differ by whole multiples of 1500 cycles where convbin unrolls a
// rolled-over phase-range field; those are counted apart.
//   xcheck_rtcm3 [--date YYYY/MM/DD] FILE
// --date: the capture's date, which convbin needs to date RTCM 3 times (-tr).

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <numbers>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <variant>
#include <vector>

#include "bench_util.h"
#include "decoders/rtcm3/rtcm3_client.h"
#include "decoders/rtcm3/rtcm3_records.h"
#include "decoders/stream/decoder_hub.h"

namespace {

using namespace decoders;

// Metres per second. Phases reach this program as ranges in metres, and range * frequency / kLight
// turns them into the cycles that RINEX prints.
constexpr double kLight = 299792458.0;
constexpr double kPi = std::numbers::pi;  // semicircles to radians (RINEX navigation data)

// ---------------------------------------------------------------------------
// Observations in RINEX terms

struct ObsValues {
    // This index order is shared by readRinexObs, put and the tables in main (tolerance, names,
    // q), so a reordering has to touch all of them. Units are metres, cycles, Hz and dB-Hz.
    double v[4] = {0, 0, 0, 0};  // C, L, D, S
    // Presence is kept apart from the value because 0 is a possible measurement. The comparison
    // takes a quantity when both sides have it set.
    bool has[4] = {false, false, false, false};
};
// GPS time of day (ms), satellite ("G05"), signal ("1C"; "1*" for the band
// of a legacy message).
using ObsKey = std::tuple<long long, std::string, std::string>;
using ObsMap = std::map<ObsKey, ObsValues>;

// Zero-pads to two digits, so ('G', 5) gives "G05". The result has to equal the first three
// characters of a RINEX satellite line, since readRinexObs uses those as its key.
std::string satName(char system, int number) {
    char b[8];
    std::snprintf(b, sizeof b, "%c%02d", system, number);
    return b;
}

// RINEX 3 code of an MSM signal ID, empty when the system has none.
std::string msmCode(char system, int id) {
    // The first character of each code is the RINEX band digit, which msm() passes on to
    // frequency(), and the second is the tracking attribute. GPS signal 2 gives "1C" while BeiDou
    // signal 2 gives "2I". An ID without an entry yields an empty string, and msm() then skips the
    // cell.
    static const std::map<int, const char*> gps{{2, "1C"},  {3, "1P"},  {4, "1W"},  {8, "2C"},  {9, "2P"},
                                                {10, "2W"}, {15, "2S"}, {16, "2L"}, {17, "2X"}, {22, "5I"},
                                                {23, "5Q"}, {24, "5X"}, {30, "1S"}, {31, "1L"}, {32, "1X"}};
    static const std::map<int, const char*> glo{{2, "1C"}, {3, "1P"}, {8, "2C"}, {9, "2P"}};
    static const std::map<int, const char*> gal{{2, "1C"},  {3, "1A"},  {4, "1B"},  {5, "1X"},  {6, "1Z"},
                                                {8, "6C"},  {9, "6A"},  {10, "6B"}, {11, "6X"}, {12, "6Z"},
                                                {14, "7I"}, {15, "7Q"}, {16, "7X"}, {18, "8I"}, {19, "8Q"},
                                                {20, "8X"}, {22, "5I"}, {23, "5Q"}, {24, "5X"}};
    static const std::map<int, const char*> sbs{{2, "1C"}, {22, "5I"}, {23, "5Q"}, {24, "5X"}};
    static const std::map<int, const char*> qzs{{2, "1C"},  {9, "6S"},  {10, "6L"}, {11, "6X"}, {15, "2S"},
                                                {16, "2L"}, {17, "2X"}, {22, "5I"}, {23, "5Q"}, {24, "5X"},
                                                {30, "1S"}, {31, "1L"}, {32, "1X"}};
    static const std::map<int, const char*> bds{{2, "2I"},  {3, "2Q"},  {4, "2X"},  {8, "6I"}, {9, "6Q"},
                                                {10, "6X"}, {14, "7I"}, {15, "7Q"}, {16, "7X"}};
    static const std::map<int, const char*> irn{{22, "5A"}};
    const std::map<int, const char*>* t = nullptr;
    switch (system) {
        case 'G': t = &gps; break;
        case 'R': t = &glo; break;
        case 'E': t = &gal; break;
        case 'S': t = &sbs; break;
        case 'J': t = &qzs; break;
        case 'C': t = &bds; break;
        case 'I': t = &irn; break;
        default: return {};
    }
    const auto it = t->find(id);
    return it == t->end() ? std::string() : std::string(it->second);
}

// Carrier frequency (Hz) of a system and band; GLONASS needs its channel k.
double frequency(char system, char band, int k) {
    switch (system) {
        // GLONASS satellites share a band by frequency division, so each channel k has its own
        // carrier: k = -7 on band 1 gives 1602 - 3.9375 = 1598.0625 MHz. A band without a
        // frequency returns 0, which msm() tests before converting to cycles.
        case 'R': return band == '1' ? 1602e6 + k * 0.5625e6 : band == '2' ? 1246e6 + k * 0.4375e6 : 0;
        case 'C':
            switch (band) {
                case '1': return 1575.42e6;
                // BeiDou needs its own table because RINEX band digits are not the same frequency
                // in each system: digit 2 is 1561.098 MHz here but 1227.60 MHz for GPS, and digit
                // 6 differs from Galileo's as well.
                case '2': return 1561.098e6;
                case '5': return 1176.45e6;
                case '6': return 1268.52e6;
                case '7': return 1207.14e6;
                default: return 0;
            }
        default:
            switch (band) {
                case '1': return 1575.42e6;
                case '2': return 1227.60e6;
                case '5': return 1176.45e6;
                case '6': return 1278.75e6;
                case '7': return 1207.14e6;
                case '8': return 1191.795e6;
                case '9': return 2492.028e6;
                default: return 0;
            }
    }
}

// Leap seconds (GPS - UTC) at a date, for GLONASS times.
int leapSecondsAt(int year, int month) {
    // Year and month pack into one comparable number, so 2024 and 1 give 202401 and the answer 18.
    // Month resolution is enough because these steps took effect on the first day of January or
    // July. Dates before 2009 all get 14.
    const int ym = year * 100 + month;
    if (ym >= 201701) return 18;
    if (ym >= 201507) return 17;
    if (ym >= 201207) return 16;
    if (ym >= 200901) return 15;
    return 14;
}

// The remainder in C++ keeps the sign of its dividend, so a day is added and the remainder taken
// again to land in 0..86399999. For example -7182000 becomes 79218000, and a time of week of
// 90000000 becomes 3600000.
long long gpsDayMs(long long ms) { return ((ms % 86400000) + 86400000) % 86400000; }

// GLONASS time of day (Moscow, UTC + 3 h) to GPS time of day.
long long gloToGpsDayMs(long long ms, int leap) { return gpsDayMs(ms - 10800000 + leap * 1000LL); }

// ---------------------------------------------------------------------------
// convbin's RINEX

struct RinexObs {
    // Each value is filed twice, under its exact code and under its band with "*", so that both
    // MSM and legacy messages find a partner.
    ObsMap values;
    // Taken from the RINEX header and lent to Ours, which falls back on it when an MSM satellite
    // comes without a valid channel.
    std::map<int, int> gloChannel;  // slot -> k
};

// Reads one fixed-width column. RINEX leaves a missing value blank, so ok tells a blank, a line
// that ends early or unreadable text apart from a true 0. The caller must look at ok before using
// the result.
double field(const std::string& line, std::size_t at, std::size_t width, bool& ok) {
    ok = false;
    if (line.size() <= at) return 0;
    const std::string f = line.substr(at, width);
    if (f.find_first_not_of(' ') == std::string::npos) return 0;
    char* end = nullptr;
    const double v = std::strtod(f.c_str(), &end);
    ok = end != f.c_str();
    return v;
}

// Works in two passes over one stream: the header gives the column order per system, and the body
// is then read by column position alone. A file that can't be opened gives an empty result.
RinexObs readRinexObs(const std::string& path) {
    RinexObs out;
    std::ifstream in(path);
    std::string line;
    std::map<char, std::vector<std::string>> types;
    char lastSys = 0;
    while (std::getline(in, line)) {
        // A RINEX header line carries its label from index 60 on, after the data columns.
        const std::string label = line.size() > 60 ? line.substr(60) : "";
        if (label.rfind("SYS / # / OBS TYPES", 0) == 0) {
            // A system with more than 13 types continues on lines whose first character is blank;
            // those belong to the system named last.
            if (line[0] != ' ') lastSys = line[0];
            // Types sit in four-character steps from index 7. The last start is 7 + 4 * 12 = 55,
            // which makes 13 per line and stops short of the label.
            for (std::size_t p = 7; p + 3 <= 58 && p + 3 <= line.size(); p += 4) {
                const std::string t = line.substr(p, 3);
                if (t != "   ") types[lastSys].push_back(t);
            }
        } else if (label.rfind("GLONASS SLOT / FRQ #", 0) == 0) {
            // Eight entries of seven characters from index 4, such as "R01  1 ": the letter, the
            // slot at p + 1 and the signed channel at p + 4. Unused entries are blank and fail the
            // test for 'R'.
            for (std::size_t p = 4; p + 7 <= 60 && p + 7 <= line.size(); p += 7) {
                if (line[p] != 'R') continue;
                out.gloChannel[std::atoi(line.substr(p + 1, 2).c_str())] = std::atoi(line.substr(p + 4, 3).c_str());
            }
        } else if (label.rfind("END OF HEADER", 0) == 0) {
            break;
        }
    }
    // -1 means that no epoch line has been read yet, and satellite lines are ignored until one
    // sets it.
    long long tod = -1;
    while (std::getline(in, line)) {
        if (line.empty()) continue;
        if (line[0] == '>') {
            const int h = std::atoi(line.substr(13, 2).c_str());
            const int m = std::atoi(line.substr(16, 2).c_str());
            const double s = std::strtod(line.substr(19, 11).c_str(), nullptr);
            // The date is dropped, so the key is a time of day in whole milliseconds, as on our
            // side. Rounding rather than truncating keeps a decimal such as 0.999 s from landing
            // one millisecond low and missing its partner.
            tod = (h * 3600 + m * 60) * 1000LL + std::llround(s * 1000);
            continue;
        }
        if (tod < 0 || line.size() < 3) continue;
        const std::string sat = line.substr(0, 3);
        // A system without declared types gets an empty list here, so its line contributes
        // nothing.
        const auto& list = types[line[0]];
        for (std::size_t j = 0; j < list.size(); ++j) {
            bool ok = false;
            // Each observation takes 16 characters, 14 for the value and two for the loss-of-lock
            // and strength digits, which are left out. The third column (j = 2) starts at 3 + 32 =
            // 35.
            const double v = field(line, 3 + 16 * j, 14, ok);
            if (!ok) continue;
            const std::string& t = list[j];
            const int q = t[0] == 'C' ? 0 : t[0] == 'L' ? 1 : t[0] == 'D' ? 2 : t[0] == 'S' ? 3 : -1;
            if (q < 0) continue;
            // "C1W" is stored under "1W" and under "1*". When several codes of a band are present,
            // "1*" keeps the first column that has a value, separately for C, L, D and S, because
            // a legacy message is looked up by band alone.
            for (const std::string& code : {t.substr(1, 2), t.substr(1, 1) + "*"}) {
                ObsValues& o = out.values[{tod, sat, code}];
                if (o.has[q] && code.back() == '*') continue;  // the band's first column
                o.v[q] = v;
                o.has[q] = true;
            }
        }
    }
    return out;
}

// A navigation record: system, number, epoch, then the broadcast values in
// file order.
struct NavRecord {
    char system = 0;
    int number = 0;
    int hour = 0, minute = 0, second = 0;
    // Three clock values from the first line, then four per continuation line. For the Keplerian
    // systems this puts the issue of data at index 3, toe at 11 and the week at 21, positions on
    // which main relies.
    std::vector<double> v;
};

// RINEX allows the Fortran exponent letter D, at which strtod would stop: "1.5D-05" would read as
// 1.5. The argument is taken by value so that it can be edited. A blank field gives 0.
double navValue(std::string f) {
    for (char& c : f)
        if (c == 'D' || c == 'd') c = 'E';
    return std::strtod(f.c_str(), nullptr);
}

std::vector<NavRecord> readRinexNav(const std::string& path) {
    std::vector<NavRecord> out;
    std::ifstream in(path);
    std::string line;
    // Consumes the header including its END OF HEADER line, so the next read is the first record.
    while (std::getline(in, line) && line.find("END OF HEADER") == std::string::npos) {}
    while (std::getline(in, line)) {
        // A record starts with a system letter and continuation lines start with a blank. Stray
        // continuations are passed over here, since the loop below normally consumes those of its
        // own record.
        if (line.size() < 23 || line[0] == ' ') continue;
        NavRecord r;
        r.system = line[0];
        r.number = std::atoi(line.substr(1, 2).c_str());
        r.hour = std::atoi(line.substr(15, 2).c_str());
        r.minute = std::atoi(line.substr(18, 2).c_str());
        r.second = std::atoi(line.substr(21, 2).c_str());
        for (int k = 0; k < 3; ++k) r.v.push_back(navValue(line.substr(23 + 19 * k, 19)));
        // GLONASS and SBAS records have three continuation lines, giving 3 + 3 * 4 = 15 values.
        // The Keplerian ones have seven, giving 31.
        const int more = (r.system == 'R' || r.system == 'S') ? 3 : 7;
        for (int l = 0; l < more && std::getline(in, line); ++l) {
            for (int k = 0; k < 4; ++k) {
                const std::size_t at = 4 + 19 * static_cast<std::size_t>(k);
                // Trailing blank fields may be cut from a line, so a missing one is filled with 0.
                // Skipping it would shift every later index of the record.
                r.v.push_back(line.size() > at ? navValue(line.substr(at, 19)) : 0.0);
            }
        }
        out.push_back(std::move(r));
    }
    return out;
}

// ---------------------------------------------------------------------------
// Our side: every message through a hub

struct Ours : IMessageSink {
    ObsMap values;
    // Runs parallel to ephKeys: entry e of one belongs to entry e of the other, so whatever
    // appends here must append there too. NAN marks a field that is not compared.
    std::vector<std::pair<int, std::vector<double>>> eph;  // message number, fields in RINEX order
    // The match time is toe in seconds for the Keplerian systems and the UTC time of day for
    // GLONASS.
    std::vector<std::tuple<char, int, double>> ephKeys;    // system, number, match time
    // Used as a set; only the presence of a key counts. main consults it to drop legacy values
    // that share an epoch and system with an MSM.
    std::map<std::pair<long long, char>, bool> msmEpochs;  // (time of day, system) with MSM observations
    // Must be set before the hub is fed, because GLONASS times are converted as the messages
    // arrive.
    int leap = 18;
    // Borrowed, not owned: it points into the result of readRinexObs, which has to stay alive
    // while messages are decoded. Null means no fallback channels.
    const std::map<int, int>* gloChannel = nullptr;

    // Creates the entry on first use and otherwise overwrites, so the last message for the same
    // time, satellite and code wins.
    void put(long long tod, const std::string& sat, const std::string& code, int q, double v) {
        ObsValues& o = values[{tod, sat, code}];
        o.v[q] = v;
        o.has[q] = true;
    }

    // One body serves all four legacy layouts. Each "if constexpr (requires ...)" drops the block
    // when the message's satellite type lacks that field, so L1-only messages compile without the
    // L2 part.
    template <class Msg>
    void legacy(const Msg& m) {
        // GPS observables have the lower message numbers, 1001-1004, and GLONASS has 1009-1012.
        const bool glonass = m.header.msgNumber >= 1009;
        // GLONASS sends Moscow time. With 18 leap seconds, 01:00:00 is 3600000 - 10800000 + 18000
        // = -7182000, which folds to 79218000 ms, or 22:00:18 GPS time.
        const long long tod =
            glonass ? gloToGpsDayMs(m.header.epochMs, leap) : gpsDayMs(static_cast<long long>(m.header.epochMs));
        for (int i = 0; i < m.header.satCount; ++i) {
            const auto& s = m.sats[static_cast<std::size_t>(i)];
            char system = glonass ? 'R' : 'G';
            int number = s.satId;
            // SBAS satellites travel in the GPS messages under their PRN from 120 on. RINEX writes
            // PRN minus 100, so 120 becomes "S20".
            if (!glonass && number >= 120) {
                system = 'S';
                number -= 100;
            }
            int k = 0;
            if constexpr (requires { s.freqChannel; }) k = s.freqChannel;
            const std::string sat = satName(system, number);
            double code = s.l1Pseudorange;
            // The pseudorange field is a remainder, and the ambiguity counts whole units of one
            // light-millisecond for GPS or two for GLONASS. A count of 70 with a remainder of 1000
            // m gives 70 * 299792.458 + 1000 = 20986472.06 m.
            if constexpr (requires { s.l1Ambiguity; }) code += s.l1Ambiguity * (glonass ? 599584.916 : 299792.458);
            const double f1 = frequency(system, '1', k);
            put(tod, sat, "1*", 0, code);
            // The phase is sent as its offset in metres from the L1 pseudorange, so the full code,
            // ambiguity included, is added back before scaling to cycles. Without the ambiguity
            // the phase would be off by millions of cycles.
            if (!(s.satObsFlags & kObsL1PhaseInvalid)) put(tod, sat, "1*", 1, (code + s.l1PhaseMinusPr) * f1 / kLight);
            // The field counts quarters of a dB-Hz: 180 is 45.0.
            if constexpr (requires { s.l1Cnr; }) put(tod, sat, "1*", 3, s.l1Cnr * 0.25);
            // L2 code and L2 phase are both offsets from the L1 pseudorange, not from each other,
            // so an invalid L2 code does not stop the L2 phase from being used.
            if constexpr (requires { s.l2PrDiff; }) {
                const double f2 = frequency(system, '2', k);
                if (!(s.satObsFlags & kObsL2PrDiffInvalid)) put(tod, sat, "2*", 0, code + s.l2PrDiff);
                if (!(s.satObsFlags & kObsL2PhaseInvalid))
                    put(tod, sat, "2*", 1, (code + s.l2PhaseMinusPr) * f2 / kLight);
                if constexpr (requires { s.l2Cnr; }) put(tod, sat, "2*", 3, s.l2Cnr * 0.25);
            }
        }
    }

    void msm(const RtcmMsmMsg& m) {
        const int type = rtcmMsmType(m.msgNumber);
        if (type < 4) return;  // convbin writes no compact messages
        // Indexed by the value of rtcmMsmSystem(), so the order of the letters has to follow
        // model::SatSystemId. The test below keeps the index within the seven letters.
        static constexpr char kLetters[] = "GRSJECI";
        const model::SatSystemId sys = rtcmMsmSystem(m.msgNumber);
        if (sys >= 7) return;
        const char system = kLetters[sys];
        const long long tod = system == 'R' ? gloToGpsDayMs(m.epochMs, leap) : gpsDayMs(m.epochMs);
        // Recorded before any cell is looked at, so the epoch counts as covered by MSM even if
        // none of its values can be used.
        msmEpochs[{tod, system}] = true;
        for (int i = 0; i < m.satCount; ++i) {
            const RtcmMsmSat& s = m.sats[static_cast<std::size_t>(i)];
            // SBAS satellite 1 in an MSM is PRN 120, written "S20" in RINEX, hence 1 + 19. This
            // agrees with the numbering that legacy() produces.
            const int number = system == 'S' ? s.satId + 19 : s.satId;
            const std::string sat = satName(system, number);
            int k = 0;
            // False only for a GLONASS satellite whose channel is still unknown. Its code and CNR
            // are kept, but phase and Doppler are left out because they need the exact carrier.
            bool haveK = system != 'R';
            if (system == 'R') {
                // The channel in the message itself takes precedence; the RINEX header's table is
                // the second choice.
                if (s.freqChannelValid) {
                    k = s.freqChannel;
                    haveK = true;
                } else if (gloChannel && gloChannel->count(s.satId)) {
                    k = gloChannel->at(s.satId);
                    haveK = true;
                }
            }
            for (const RtcmMsmCell& c : s.cells) {
                if (c.signalId < 0) continue;
                const std::string code = msmCode(system, c.signalId);
                if (code.empty()) continue;
                const double f = frequency(system, code[0], k);
                // Either of two marker values, one per field resolution, means that there is no
                // pseudorange. They are compared for exact equality and must be tested before any
                // scaling; the phase works the same way.
                const bool prInvalid = c.pseudorange == kMsmInvalidFinePr || c.pseudorange == kMsmInvalidFinePrExt;
                const bool phInvalid = c.phaseRange == kMsmInvalidFinePhase || c.phaseRange == kMsmInvalidFinePhaseExt;
                if (!prInvalid) put(tod, sat, code, 0, c.pseudorange);
                if (!phInvalid && haveK && f > 0) put(tod, sat, code, 1, c.phaseRange * f / kLight);
                // Only MSM5 and MSM7 carry a phase rate. The sign flips because a growing range
                // lowers the received frequency: +100 m/s at 1575.42 MHz is about -525.5 Hz.
                if ((type == 5 || type == 7) && c.phaseRate != kMsmInvalidFineRate && haveK && f > 0)
                    put(tod, sat, code, 2, -c.phaseRate * f / kLight);
                put(tod, sat, code, 3, c.cnr);
            }
        }
    }

    // Keplerian fields in the RINEX record's order (angles in radians).
    void kepler(int number, char system, int sat, double toe, std::vector<double> fields) {
        // The vector is passed by value and moved in. Both appends stay together so that eph and
        // ephKeys keep the same length.
        eph.emplace_back(number, std::move(fields));
        ephKeys.emplace_back(system, sat, toe);
    }

    // Called by the hub for the messages it decodes. The kind selects which pointer to take from
    // the record variant; std::get throws if kind and stored type disagree, so each case must name
    // the matching type.
    void onMessage(const HubMessage& h) override {
        const int kind = h.kinds.rtcm;
        if (h.rtcm == nullptr || kind == RtcmKind::Header) return;
        const RtcmRecord& p = h.rtcm->record;
        // The variant holds a pointer of one of several types. The generic lambda tests whichever
        // is present, so the dereferences below need no check of their own.
        if (std::visit([](const auto* r) { return r == nullptr; }, p)) return;
        switch (kind) {
            case RtcmKind::Msg1002: legacy(*std::get<const Rtcm1002Msg*>(p)); return;
            case RtcmKind::Msg1004: legacy(*std::get<const Rtcm1004Msg*>(p)); return;
            case RtcmKind::Msg1010: legacy(*std::get<const Rtcm1010Msg*>(p)); return;
            case RtcmKind::Msg1012: legacy(*std::get<const Rtcm1012Msg*>(p)); return;
            // The list follows the RINEX record position by position, 27 entries, and must stay in
            // step with kKeplerNames. Angles arrive in semicircles, so 0.5 becomes 1.5708 rad. The
            // shift binds tighter than &: gpsFlags = 13 gives 13 >> 2 & 3 = 3 for the codes and 13
            // & 1 = 1 for the L2P flag.
            case RtcmKind::Msg1019: {
                const auto& m = *std::get<const Rtcm1019Msg*>(p);
                kepler(1019, 'G', m.satId, m.toe,
                       {m.af0,
                        m.af1,
                        m.af2,
                        double(m.IODE),
                        m.Crs,
                        m.deltaN * kPi,
                        m.M0 * kPi,
                        m.Cuc,
                        m.e,
                        m.Cus,
                        m.sqrtA,
                        double(m.toe),
                        m.Cic,
                        m.Omega0 * kPi,
                        m.Cis,
                        m.i0 * kPi,
                        m.Crc,
                        m.omega * kPi,
                        m.OmegaDot * kPi,
                        m.IDOT * kPi,
                        double(m.gpsFlags >> 2 & 3),
                        double(m.week % 1024),
                        double(m.gpsFlags & 1),
                        NAN,
                        double(m.health),
                        m.TGD,
                        double(m.IODC)});
                return;
            }
            // Same order as 1019, but the L2 codes have a field of their own, and the L2P flag is
            // left out of the comparison along with the accuracy.
            case RtcmKind::Msg1044: {
                const auto& m = *std::get<const Rtcm1044Msg*>(p);
                kepler(1044, 'J', m.satId, m.toe,
                       {m.af0,
                        m.af1,
                        m.af2,
                        double(m.IODE),
                        m.Crs,
                        m.deltaN * kPi,
                        m.M0 * kPi,
                        m.Cuc,
                        m.e,
                        m.Cus,
                        m.sqrtA,
                        double(m.toe),
                        m.Cic,
                        m.Omega0 * kPi,
                        m.Cis,
                        m.i0 * kPi,
                        m.Crc,
                        m.omega * kPi,
                        m.OmegaDot * kPi,
                        m.IDOT * kPi,
                        double(m.L2codes),
                        double(m.week % 1024),
                        NAN,
                        NAN,
                        double(m.health),
                        m.TGD,
                        double(m.IODC)});
                return;
            }
            // AODE takes the issue-of-data position, which main also uses for matching. The week
            // goes in unreduced, and the last two positions hold the two group delays.
            case RtcmKind::Msg1042: {
                const auto& m = *std::get<const Rtcm1042Msg*>(p);
                kepler(1042, 'C', m.satId, m.toe,
                       {m.a0,
                        m.a1,
                        m.a2,
                        double(m.AODE),
                        m.Crs,
                        m.deltaN * kPi,
                        m.M0 * kPi,
                        m.Cuc,
                        m.e,
                        m.Cus,
                        m.sqrtA,
                        double(m.toe),
                        m.Cic,
                        m.Omega0 * kPi,
                        m.Cis,
                        m.i0 * kPi,
                        m.Crc,
                        m.omega * kPi,
                        m.OmegaDot * kPi,
                        m.IDOT * kPi,
                        NAN,
                        double(m.week),
                        NAN,
                        NAN,
                        double(m.SatH1),
                        m.TGD1,
                        m.TGD2});
                return;
            }
            // Both Galileo messages share one record type. The position for the second group delay
            // is filled for 1046 alone, and the codes, week, accuracy and health positions are
            // left out for both.
            case RtcmKind::Msg1045:
            case RtcmKind::Msg1046: {
                const auto& m = *std::get<const RtcmGalEphMsg*>(p);
                kepler(kind == RtcmKind::Msg1045 ? 1045 : 1046, 'E', m.satId, m.toe,
                       {m.af0,
                        m.af1,
                        m.af2,
                        double(m.IODnav),
                        m.Crs,
                        m.deltaN * kPi,
                        m.M0 * kPi,
                        m.Cuc,
                        m.e,
                        m.Cus,
                        m.sqrtA,
                        double(m.toe),
                        m.Cic,
                        m.Omega0 * kPi,
                        m.Cis,
                        m.i0 * kPi,
                        m.Crc,
                        m.omega * kPi,
                        m.OmegaDot * kPi,
                        m.IDOT * kPi,
                        NAN,
                        NAN,
                        NAN,
                        NAN,
                        NAN,
                        m.BGDa,
                        kind == RtcmKind::Msg1046 ? double(m.BGDb) : NAN});
                return;
            }
            case RtcmKind::Msg1020: {
                const auto& m = *std::get<const Rtcm1020Msg*>(p);
                // UTC time of day of tb (Moscow time) to match the record's epoch.
                const double tocUtc = std::fmod(m.tb + 86400.0 - 10800.0, 86400.0);
                // Clock terms first, then position, velocity and acceleration per axis, each row
                // closed by a fourth value. RINEX stores the clock bias negated, hence -tauN, and
                // the channel code is offset by 7, so code 8 is channel 1.
                eph.emplace_back(1020,
                                 std::vector<double>{-m.tauN, m.gamma, NAN, m.X, m.Vx, m.Ax, NAN, m.Y, m.Vy, m.Ay,
                                                     double(m.freqChannelCode) - 7, m.Z, m.Vz, m.Az, double(m.E)});
                ephKeys.emplace_back('R', m.satId, tocUtc);
                return;
            }
            default: break;
        }
        if (kind == RtcmKind::MsmOther || (kind >= 47 && kind <= 95)) msm(*std::get<const RtcmMsmMsg*>(p));
    }
};

// Indexed by field position in the lists that onMessage builds for kepler(). Adding or moving a
// field there requires the same change here.
const char* kKeplerNames[] = {"af0",  "af1", "af2", "IODE",   "Crs",      "deltaN",        "M0",
                              "Cuc",  "e",   "Cus", "sqrtA",  "toe",      "Cic",           "Omega0",
                              "Cis",  "i0",  "Crc", "omega",  "OmegaDot", "IDOT",          "codes",
                              "week", "L2P", "URA", "health", "TGD/BGDa", "IODC/BGDb/TGD2"};
// The counterpart for message 1020: 15 names for its 15 values.
const char* kGlonassNames[] = {"-tauN", "gamma", "tk", "X", "Vx", "Ax", "health", "Y",
                               "Vy",    "Ay",    "k",  "Z", "Vz", "Az", "E"};

struct Worst {
    // Keeps the sign of the largest deviation; comparisons use the magnitude.
    double diff = 0;
    std::string where;
    long long compared = 0;
    long long above = 0;
    // Counts every call and remembers where the largest magnitude occurred. The place stays empty
    // when all differences are exactly 0, since the test is strict.
    void take(double d, double tolerance, const std::string& at) {
        ++compared;
        if (std::fabs(d) > tolerance) ++above;
        if (std::fabs(d) > std::fabs(diff)) {
            diff = d;
            where = at;
        }
    }
};

}  // namespace

// The peer runs first because its header supplies the GLONASS channels needed while our decoder is
// fed. Differences are printed and do not change the exit code; 2 is returned for wrong usage
// alone, so a caller has to read the summary line.
int main(int argc, char** argv) {
    std::string date;
    int arg = 1;
    if (arg + 1 < argc && std::string_view(argv[arg]) == "--date") {
        date = argv[arg + 1];
        arg += 2;
    }
    if (arg >= argc) {
        std::fprintf(stderr, "usage: %s [--date YYYY/MM/DD] FILE\n", argv[0]);
        return 2;
    }
    const std::string path = argv[arg];
    // A missing convbin counts as a skip, with exit code 0, so machines without it do not report a
    // failure.
    if (!bench::peerInstalled("convbin")) {
        std::printf("peer not installed, skipped\n");
        return 0;
    }
    int year = 2024, month = 1;
    // Seven characters are enough for the year at 0 and the month at 5. Anything shorter is
    // replaced by 2024/01/01, so the leap seconds and the -tr argument rest on the same date.
    if (date.size() >= 7) {
        year = std::atoi(date.substr(0, 4).c_str());
        month = std::atoi(date.substr(5, 2).c_str());
    } else {
        date = "2024/01/01";
    }

    // mkdtemp replaces the X's in place and returns the same buffer, so this must be a writable
    // array that outlives dir.
    char dirTemplate[] = "/tmp/xcheck_rtcm3_XXXXXX";
    const char* dir = mkdtemp(dirTemplate);
    if (!dir) {
        std::printf("no temporary folder\n");
        return 0;
    }
    const std::string obsPath = std::string(dir) + "/peer.obs";
    const std::string navPath = std::string(dir) + "/peer.nav";
    // -od and -os ask for Doppler and signal strength, which the comparison needs next to code and
    // phase. If no output is written, the readers return empty results and the run still reports
    // its counts.
    const bench::PeerRun peer = bench::runPeer(
        "convbin", {"-r", "rtcm3", "-tr", date, "00:00:00", "-od", "-os", "-o", obsPath, "-n", navPath, path});
    const RinexObs theirs = readRinexObs(obsPath);
    const std::vector<NavRecord> theirNav = readRinexNav(navPath);
    std::error_code ec;
    // Both files have been parsed into memory by now. The error_code overload keeps a failed
    // removal from throwing.
    std::filesystem::remove_all(dir, ec);

    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Ours ours;
    // The leap seconds and channel table must be in place before feed(), because onMessage() uses
    // both while converting.
    ours.leap = leapSecondsAt(year, month);
    ours.gloChannel = &theirs.gloChannel;
    DecoderHub hub;
    const std::int32_t streams[] = {static_cast<std::int32_t>(DecoderStreamType::Rtcm3)};
    hub.open(nullptr, streams, 1);
    hub.setMessageSink(&ours);
    hub.feed(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
    hub.close();
    // Where a stream sends legacy and MSM observations of one epoch, convbin
    // writes the MSM values: its band columns are not the legacy message's.
    long long legacyBesideMsm = 0;
    // erase() returns the following iterator, which is why the loop advances by hand. Only band
    // keys ending in "*" can go, and the system letter is part of the test, so a GLONASS MSM does
    // not remove GPS legacy values.
    for (auto it = ours.values.begin(); it != ours.values.end();) {
        const auto& [tod, sat, code] = it->first;
        if (code.back() == '*' && ours.msmEpochs.count({tod, sat[0]})) {
            it = ours.values.erase(it);
            ++legacyBesideMsm;
        } else {
            ++it;
        }
    }

    std::printf("file %s, date %s\n", path.c_str(), date.c_str());
    std::printf(
        "convbin %s: %zu observation values, %zu navigation records; ours: %zu observation values, %zu "
        "ephemerides\n",
        peer.ran ? "ran" : "did not run", theirs.values.size(), theirNav.size(), ours.values.size(), ours.eph.size());

    // Observations.
    Worst q[4];
    // onlyOurs counts keys (time, satellite, code) absent from convbin's output, not single
    // quantities. Keys that only convbin has are not counted, since the loop runs over ours.
    long long rolled = 0, onlyOurs = 0;
    // RINEX prints three decimals, so rounding alone can cause 0.0005; the limit leaves one
    // further unit in the last place.
    const double tolerance[4] = {0.0015, 0.0015, 0.0015, 0.0015};
    for (const auto& [key, o] : ours.values) {
        const auto it = theirs.values.find(key);
        if (it == theirs.values.end()) {
            ++onlyOurs;
            continue;
        }
        const auto& [tod, sat, code] = key;
        char at[64];
        // For 79218000 this prints 22:00:18.000.
        std::snprintf(at, sizeof at, "%s %s at %02lld:%02lld:%06.3f", sat.c_str(), code.c_str(), tod / 3600000,
                      tod / 60000 % 60, static_cast<double>(tod % 60000) / 1000.0);
        for (int k = 0; k < 4; ++k) {
            if (!o.has[k] || !it->second.has[k]) continue;
            double d = o.v[k] - it->second.v[k];
            // A difference of 3000.002 cycles rounds to 2 * 1500, leaves 0.002 and is counted as
            // rolled. One of 700 rounds to 0, and one of 760 leaves -740, so both stay as they are
            // and show up as real deviations.
            if (k == 1 && std::fabs(d) > 1.0) {
                const double whole = std::round(d / 1500.0) * 1500.0;
                if (whole != 0 && std::fabs(d - whole) < 1.0) {
                    ++rolled;
                    d -= whole;
                }
            }
            q[k].take(d, tolerance[k], at);
        }
    }
    const char* names[4] = {"code m", "phase cycles", "doppler Hz", "cnr dB-Hz"};
    for (int k = 0; k < 4; ++k) {
        std::printf("  %-13s compared %7lld  above print resolution %5lld  largest %+.4f  (%s)\n", names[k],
                    q[k].compared, q[k].above, q[k].diff, q[k].where.c_str());
    }
    std::printf(
        "  phases apart by whole 1500-cycle multiples: %lld; values of ours convbin did not write: %lld; "
        "legacy values beside MSM of the same epoch, not compared: %lld\n",
        rolled, onlyOurs, legacyBesideMsm);

    // Ephemerides: each message against the record of its satellite and toe.
    std::map<std::string, std::pair<double, std::string>> worstField;  // relative difference per field
    long long ephCompared = 0, fieldsCompared = 0, ephUnmatched = 0;
    for (std::size_t e = 0; e < ours.eph.size(); ++e) {
        const auto& [number, fields] = ours.eph[e];
        const auto& [system, sat, time] = ours.ephKeys[e];
        const NavRecord* match = nullptr;
        for (const NavRecord& r : theirNav) {
            if (r.system != system || r.number != sat) continue;
            // GLONASS records are matched by epoch to half a second. The others need both toe and
            // issue of data, since two issues may share a toe; the size test protects the index.
            // The first record that fits is taken.
            if (system == 'R') {
                if (std::fabs((r.hour * 3600 + r.minute * 60 + r.second) - time) < 0.5) match = &r;
            } else if (r.v.size() > 11 && std::fabs(r.v[11] - time) < 0.5 && std::fabs(r.v[3] - fields[3]) < 0.5) {
                match = &r;
            }
            if (match) break;
        }
        if (!match) {
            ++ephUnmatched;
            continue;
        }
        ++ephCompared;
        // Stops at the shorter list: a Keplerian record holds 31 values against our 27, and the
        // rest is not compared.
        for (std::size_t f = 0; f < fields.size() && f < match->v.size(); ++f) {
            if (std::isnan(fields[f])) continue;
            double theirsV = match->v[f];
            // GPS and QZSS weeks go modulo 1024 in the message, in full in RINEX.
            if (f == 21 && (system == 'G' || system == 'J')) theirsV = std::fmod(theirsV, 1024.0);
            // The floor avoids a division by zero. If convbin has 0 and we don't, the ratio
            // becomes huge and the field stands out, while two equal values give exactly 0 below.
            const double scale = std::max(std::fabs(theirsV), 1e-30);
            const double rel = (fields[f] == theirsV) ? 0.0 : std::fabs(fields[f] - theirsV) / scale;
            ++fieldsCompared;
            const std::string name =
                std::to_string(number) + " " + (system == 'R' ? kGlonassNames[f] : kKeplerNames[f]);
            auto& w = worstField[name];
            // With >= a field that agrees everywhere still gets its entry and sample text, as w
            // starts at 0.
            if (rel >= w.first) {
                char at[96];
                std::snprintf(at, sizeof at, "%c%02d ours %.12g convbin %.12g", system, sat, fields[f], theirsV);
                w = {rel, at};
            }
        }
    }
    std::printf("ephemerides compared %lld (fields %lld), without a convbin record %lld\n", ephCompared, fieldsCompared,
                ephUnmatched);
    double worstRel = 0;
    std::string worstName;
    for (const auto& [name, w] : worstField) {
        // Smaller differences are not listed, but they still count towards the overall maximum
        // below.
        if (w.first > 1e-6)
            std::printf("  %-22s largest relative difference %.3g (%s)\n", name.c_str(), w.first, w.second.c_str());
        if (w.first > worstRel) {
            worstRel = w.first;
            worstName = name;
        }
    }
    // One line of key=value pairs for scripts. The maxima are magnitudes, whereas the table above
    // keeps the sign.
    std::printf(
        "obs_compared=%lld code_max_m=%.4f phase_max_cycles=%.4f doppler_max_hz=%.4f cnr_max=%.3f "
        "rolled_1500=%lld eph_compared=%lld eph_fields=%lld eph_max_rel=%.3g\n",
        q[0].compared + q[1].compared + q[2].compared + q[3].compared, std::fabs(q[0].diff), std::fabs(q[1].diff),
        std::fabs(q[2].diff), std::fabs(q[3].diff), rolled, ephCompared, fieldsCompared, worstRel);
    return 0;
}
