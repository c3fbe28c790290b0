#include "model/sat_catalog.h"

#include <algorithm>
#include <cstdio>
#include <string_view>

namespace model {
namespace {

// GPS Block III satellites by PRN 0..35.
constexpr std::array<bool, 36> makeBlock3() {
    std::array<bool, 36> t{};
    for (int prn : {4, 11, 14, 18, 23}) t[static_cast<std::size_t>(prn)] = true;
    return t;
}
constexpr std::array<bool, 36> kGpsBlock3 = makeBlock3();

constexpr std::string_view kSbasProviders[] = {"?",    "WAAS", "EGNOS", "GAGAN", "MSAS",
                                               "QZSS-SAIF", "SDCM", "NSAS", "GATBP", "BDS"};
static_assert(std::size(kSbasProviders) == 10);

struct SbasProvider {
    u8 prn;
    u8 provider;
};
constexpr SbasProvider kSbasPrns[] = {
    {131, 1}, {133, 1}, {135, 1}, {138, 1},                                   // WAAS
    {120, 2}, {123, 2}, {124, 2}, {126, 2}, {136, 2},                         // EGNOS
    {127, 3}, {128, 3},                                                       // GAGAN
    {129, 4}, {137, 4},                                                       // MSAS
    {183, 5}, {184, 5}, {185, 5}, {189, 5}, {196, 5}, {197, 5}, {200, 5},     // QZSS-SAIF
    {125, 6}, {140, 6}, {141, 6},                                             // SDCM
    {147, 7},                                                                 // NSAS
    {122, 8},                                                                 // GATBP
    {130, 9}, {143, 9}, {144, 9}};                                            // BDS
static_assert(std::size(kSbasPrns) == 28);

// QZSS orbit kinds by satellite number 182 + i.
constexpr int kQzssKindBase = 182;
constexpr std::array<std::string_view, 22> makeQzssKinds() {
    std::array<std::string_view, 22> t{};
    for (auto& k : t) k = "-";
    for (int n = 183; n <= 186; ++n) t[static_cast<std::size_t>(n - kQzssKindBase)] = "QZO";
    t[189 - kQzssKindBase] = "GEO";
    for (int n = 193; n <= 196; ++n) t[static_cast<std::size_t>(n - kQzssKindBase)] = "QZO";
    t[199 - kQzssKindBase] = "GEO";
    t[203 - kQzssKindBase] = "?";
    return t;
}
constexpr std::array<std::string_view, 22> kQzssKinds = makeQzssKinds();

// BeiDou orbit kinds by PRN 0..64 (-2: BDS-2, -3: BDS-3, S: experimental).
constexpr std::array<std::string_view, 65> makeBdsKinds() {
    std::array<std::string_view, 65> t{};
    for (auto& k : t) k = "-";
    auto set = [&t](int first, int last, std::string_view kind) {
        for (int p = first; p <= last; ++p) t[static_cast<std::size_t>(p)] = kind;
    };
    set(1, 5, "GEO-2");
    set(6, 10, "IGSO-2");
    set(11, 12, "MEO-2");
    set(13, 13, "IGSO-2");
    set(14, 14, "MEO-2");
    set(16, 16, "IGSO-2");
    set(19, 30, "MEO-3");
    set(31, 31, "IGSO-3S");
    set(32, 37, "MEO-3");
    set(38, 40, "IGSO-3");
    set(41, 46, "MEO-3");
    set(56, 56, "IGSO-3S");
    set(57, 58, "MEO-3S");
    set(59, 63, "GEO-3");
    set(64, 64, "?");
    return t;
}
constexpr std::array<std::string_view, 65> kBdsKinds = makeBdsKinds();

// IRNSS orbit kinds by PRN 0..17.
constexpr std::array<std::string_view, 18> makeIrnssKinds() {
    std::array<std::string_view, 18> t{};
    for (auto& k : t) k = "-";
    for (int p : {1, 2, 4, 5, 9}) t[static_cast<std::size_t>(p)] = "IGSO";
    for (int p : {3, 6, 7}) t[static_cast<std::size_t>(p)] = "GEO";
    return t;
}
constexpr std::array<std::string_view, 18> kIrnssKinds = makeIrnssKinds();

constexpr const char* kPlainFormats[kSystemCount] = {"G%02d", "R%02d", "S%03d", "J%03d", "E%02d", "C%02d", "I%02d"};

template <typename Table>
bool inTable(const Table& t, int index) {
    return index >= 0 && index < static_cast<int>(t.size());
}

// Clears the buffer and writes "?" (as far as it fits).
void resetLabel(std::span<char> buffer) {
    std::fill(buffer.begin(), buffer.end(), '\0');
    if (buffer.size() >= 2) buffer[0] = '?';
}

// snprintf into the cleared buffer; on truncation the buffer goes back to "?".
template <typename... Args>
bool formatLabel(std::span<char> buffer, const char* format, Args... args) {
    const int n = std::snprintf(buffer.data(), buffer.size(), format, args...);
    if (n < 0 || static_cast<std::size_t>(n) >= buffer.size()) {
        resetLabel(buffer);
        return false;
    }
    return true;
}

bool plainLabel(int system, int number, std::span<char> buffer) {
    return formatLabel(buffer, kPlainFormats[system], number);
}

std::string labelString(bool (*fill)(int, int, std::span<char>), int system, int number) {
    std::array<char, 32> buf{};
    fill(system, number, buf);
    return std::string(buf.data());
}

}  // namespace

bool toUnifiedSatNumber(int system, int number, u8& out) {
    if (!isValidSystem(system) || number < 0 || number > 255) return false;
    int unified = -1;
    switch (system) {
        case kSysGps:
        case kSysSbas:
            unified = number;
            break;
        case kSysQzss:
            unified = number + 192;
            break;
        case kSysBeidou:
            if (number >= 1 && number <= 37)
                unified = number + 202;
            else if (number >= 59 && number <= 63)
                unified = number + 256 - 75;  // 59..63 -> 240..244
            break;
        default:  // GLONASS, Galileo, IRNSS follow one another from their first number
            unified = number + UnifiedSatNumber[static_cast<std::size_t>(system)].first - 1;
            break;
    }
    const UnifiedRange range = UnifiedSatNumber[static_cast<std::size_t>(system)];
    if (unified < range.first || unified > range.last) return false;
    out = static_cast<u8>(unified);
    return true;
}

bool satellitePlainLabel(int system, int number, std::span<char> buffer) {
    resetLabel(buffer);
    if (!isValidSystem(system)) return false;
    return plainLabel(system, number, buffer);
}

bool satelliteLabel(int system, int number, std::span<char> buffer) {
    resetLabel(buffer);
    if (!isValidSystem(system)) return false;
    switch (system) {
        case kSysGps:
            if (inTable(kGpsBlock3, number) && kGpsBlock3[static_cast<std::size_t>(number)])
                return formatLabel(buffer, "G%02d (Blk-3)", number);
            break;
        case kSysGlonass: {
            const int k = number >= 1 && number <= 32 ? GloFreqNumbers[static_cast<std::size_t>(number)] : 99;
            return formatLabel(buffer, "R%02d [%+02d]", number, k);
        }
        case kSysSbas: {
            u8 provider = 0;
            for (const SbasProvider& p : kSbasPrns)
                if (p.prn == number) {
                    provider = p.provider;
                    break;
                }
            return formatLabel(buffer, "S%03d (%s)", number, kSbasProviders[provider].data());
        }
        case kSysQzss:
            if (inTable(kQzssKinds, number - kQzssKindBase))
                return formatLabel(buffer, "J%03d (%s)", number,
                                   kQzssKinds[static_cast<std::size_t>(number - kQzssKindBase)].data());
            break;
        case kSysBeidou:
            if (inTable(kBdsKinds, number))
                return formatLabel(buffer, "C%02d (%s)", number, kBdsKinds[static_cast<std::size_t>(number)].data());
            break;
        case kSysIrnss:
            if (inTable(kIrnssKinds, number))
                return formatLabel(buffer, "I%02d (%s)", number,
                                   kIrnssKinds[static_cast<std::size_t>(number)].data());
            break;
        default:
            break;
    }
    return plainLabel(system, number, buffer);
}

std::string satelliteLabel(int system, int number) { return labelString(satelliteLabel, system, number); }

std::string satellitePlainLabel(int system, int number) { return labelString(satellitePlainLabel, system, number); }

const SatEntry* findSatEntry(std::span<const SatEntry> entries, int system, int prn) {
    for (const SatEntry& s : entries)
        if (s.system == system && s.prn == prn) return &s;
    return nullptr;
}

SatEntry* findSatEntry(std::span<SatEntry> entries, int system, int prn) {
    for (SatEntry& s : entries)
        if (s.system == system && s.prn == prn) return &s;
    return nullptr;
}

const SignalEntry* findSignalEntry(const SatEntry* sat, int slot) {
    if (!sat || !isValidSlot(slot)) return nullptr;
    for (const SignalEntry& g : sat->signalSpan())
        if (g.slot == slot) return &g;
    return nullptr;
}

SignalEntry* findSignalEntry(SatEntry* sat, int slot) {
    if (!sat || !isValidSlot(slot)) return nullptr;
    for (SignalEntry& g : sat->signalSpan())
        if (g.slot == slot) return &g;
    return nullptr;
}

}  // namespace model
