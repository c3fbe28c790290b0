#pragma once
// Satellite vocabulary: GLONASS frequency numbers, one-byte unified satellite
// numbers, satellite labels, navigation-status classes, and the lookups of
// satellite and signal entries inside an epoch.

#include <array>
#include <span>
#include <string>

#include "model/epoch.h"
#include "model/gnss_ids.h"

namespace model {

// GLONASS frequency number by orbital slot 0..32, for formats that give none;
// 25 (unknown) for slots 0 and 27..32.
inline constexpr std::array<i8, 33> GloFreqNumbers = {
    25, 1, -4, 5, 6, 1, -4, 5, 6, -2, -7, 0, -1, -2, -7, 0, -1,
    4, -3, 3, 2, 4, -3, 3, 2, -5, -6, 25, 25, 25, 25, 25, 25};
static_assert(GloFreqNumbers.size() == 33);

// 25 (unknown) for a slot outside 0..32.
constexpr i8 gloFreqNumber(int slot) {
    return slot >= 0 && slot < static_cast<int>(GloFreqNumbers.size()) ? GloFreqNumbers[static_cast<std::size_t>(slot)]
                                                                       : kGloFreqUnknown;
}

// One-byte satellite numbers: the range of each system, by SatSystemId.
struct UnifiedRange {
    u8 first;
    u8 last;
};
inline constexpr std::array<UnifiedRange, kSystemCount> UnifiedSatNumber = {{
    {1, 37},     // GPS
    {38, 70},    // GLONASS
    {120, 158},  // SBAS
    {183, 202},  // QZSS
    {71, 106},   // Galileo
    {203, 244},  // BeiDou
    {169, 182},  // IRNSS
}};
static_assert(UnifiedSatNumber.size() == 7);

// The unified number of a system's satellite number. False (and `out`
// unchanged) for an unknown system or a number whose result would leave the
// system's range.
bool toUnifiedSatNumber(int system, int number, u8& out);

// Writes the satellite's label ("G04 (Blk-3)", "R01 [+1]", "S131 (WAAS)",
// "J193 (QZO)", "E11", "C59 (GEO-3)", "I03 (GEO)") into `buffer`, which is
// first zero-filled and given "?". False for a system outside 0..6 or a
// buffer too short for the label (the buffer then holds "?" if it fits).
// Numbers beyond the tables of Block III flags and orbit kinds get the plain
// label.
bool satelliteLabel(int system, int number, std::span<char> buffer);

// The same without the bracketed extra: "G04", "R01", "S131", "J193", "E11",
// "C59", "I03".
bool satellitePlainLabel(int system, int number, std::span<char> buffer);

// Convenience forms; "?" for a system outside 0..6.
std::string satelliteLabel(int system, int number);
std::string satellitePlainLabel(int system, int number);

// Class bits of the receiver navigation-status codes 0..64.
namespace NavStatusClass {
inline constexpr u8 kUsedInRtk = 1u << 1;
inline constexpr u8 kUsedInPpp = 1u << 2;
inline constexpr u8 kSingleFreq = 1u << 3;
inline constexpr u8 kDualFreq = 1u << 4;
inline constexpr u8 kTripleFreq = 1u << 5;
inline constexpr u8 kUsedInPppFixed = 1u << 6;
}  // namespace NavStatusClass

namespace detail {
constexpr std::array<u8, 65> makeNavStatusClasses() {
    std::array<u8, 65> t{};
    auto set = [&t](int first, int last, u8 bit) {
        for (int c = first; c <= last; ++c) t[static_cast<std::size_t>(c)] |= bit;
    };
    using namespace NavStatusClass;
    set(31, 31, kUsedInRtk);
    set(41, 49, kUsedInRtk);
    set(51, 55, kUsedInRtk);
    set(57, 60, kUsedInRtk);
    set(33, 33, kUsedInPpp);
    set(56, 56, kUsedInPpp);
    set(46, 46, kSingleFreq);
    set(51, 53, kSingleFreq);
    set(57, 57, kSingleFreq);
    set(60, 60, kSingleFreq);
    set(41, 43, kDualFreq);
    set(47, 47, kDualFreq);
    set(54, 55, kDualFreq);
    set(58, 59, kDualFreq);
    set(44, 45, kTripleFreq);
    set(48, 49, kTripleFreq);
    set(33, 33, kUsedInPppFixed);
    return t;
}
}  // namespace detail

inline constexpr std::array<u8, 65> NavStatusClasses = detail::makeNavStatusClasses();
static_assert(NavStatusClasses.size() == 65);

constexpr bool navStatusHas(int code, u8 bit) {
    return code >= 0 && code < static_cast<int>(NavStatusClasses.size()) &&
           (NavStatusClasses[static_cast<std::size_t>(code)] & bit) != 0;
}
constexpr bool navStatusUsedInRtk(int code) { return navStatusHas(code, NavStatusClass::kUsedInRtk); }
constexpr bool navStatusUsedInPpp(int code) { return navStatusHas(code, NavStatusClass::kUsedInPpp); }
constexpr bool navStatusSingleFreq(int code) { return navStatusHas(code, NavStatusClass::kSingleFreq); }
constexpr bool navStatusDualFreq(int code) { return navStatusHas(code, NavStatusClass::kDualFreq); }
constexpr bool navStatusTripleFreq(int code) { return navStatusHas(code, NavStatusClass::kTripleFreq); }
constexpr bool navStatusUsedInPppFixed(int code) { return navStatusHas(code, NavStatusClass::kUsedInPppFixed); }

// First satellite of the list with that system and number, or nullptr.
const SatEntry* findSatEntry(std::span<const SatEntry> entries, int system, int prn);
SatEntry* findSatEntry(std::span<SatEntry> entries, int system, int prn);

// First signal of the satellite with that slot, or nullptr; nullptr also for
// a missing satellite and for slot 0 or 77 and above.
const SignalEntry* findSignalEntry(const SatEntry* sat, int slot);
SignalEntry* findSignalEntry(SatEntry* sat, int slot);

}  // namespace model
