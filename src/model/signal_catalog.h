#pragma once
// Signal vocabulary: RINEX 3 observation codes of the signal slots, display
// names of the signals per system, carrier wavelengths, and the maps from
// RTCM 3 MSM signal-mask positions and BINEX observation codes to slots.

#include <array>
#include <string>
#include <string_view>

#include "model/epoch.h"
#include "model/gnss_ids.h"

namespace model {

// Short system names by SatSystemId (row 7: no system).
inline constexpr std::array<std::string_view, kSystemRows> SystemShortNames = {
    "GPS", "GLO", "SBAS", "QZSS", "GAL", "BDS", "IRNS", "?"};
static_assert(SystemShortNames.size() == 8);

// "?" for a code outside 0..6.
constexpr std::string_view systemShortName(int system) {
    return isValidSystem(system) ? SystemShortNames[static_cast<std::size_t>(system)] : SystemShortNames[kSysNone];
}

// Two-character RINEX 3 observation-code attribute of each slot; slots 0 and
// 77 read "?".
inline constexpr std::array<std::string_view, kSlotRows + 1> SignalCodeTable = {
    "?",                                                                       // 0
    "1C", "1S", "1L", "1X", "1P", "1W", "1Y", "1M", "1N", "1Z",                // 1-10
    "1A", "1B", "1I", "1Q", "1D", "1E", "1R", "2C", "2D", "2S",                // 11-20
    "2L", "2P", "2W", "2Y", "2M", "2N", "2X", "2I", "2Q", "2R",                // 21-30
    "3I", "3Q", "3X", "4A", "4B", "4X", "5I", "5Q", "5X", "5Z",                // 31-40
    "5S", "5L", "5A", "5B", "5C", "5D", "5P", "6S", "6L", "6X",                // 41-50
    "6A", "6B", "6C", "6Z", "6I", "6Q", "6E", "6D", "6P", "7I",                // 51-60
    "7Q", "7X", "7D", "7P", "7Z", "7i", "8I", "8Q", "8X", "8D",                // 61-70
    "8P", "8Z", "9A", "9B", "9C", "9X",                                        // 71-76
    "?"};                                                                      // 77
static_assert(SignalCodeTable.size() == 78);

// "?" for a slot outside 1..76.
constexpr std::string_view signalCode(int slot) {
    return isValidSlot(slot) ? SignalCodeTable[static_cast<std::size_t>(slot)] : SignalCodeTable[0];
}

// Display name of the slot's signal in the system ("L1CA", "E5B(I+Q)"...);
// empty when the system has no such signal or either code is out of range.
std::string_view signalNameView(int system, int slot);

// Writes the display name into `text` and returns true; returns false and
// leaves `text` unchanged when there is no name.
bool signalName(int system, int slot, std::string& text);

// The key of a satellite as it stands in a SatEntry.
struct SatKey {
    SatSystemId system = kSysNone;
    u8 prn = 0;
    i8 gloFreq = kGloFreqUnknown;
};

// Carrier wavelength in metres of the slot's signal for the satellite, or -1
// when the system has no such signal or for a GLONASS FDMA signal (slots 1,
// 5, 18, 22) whose frequency number is unknown (25).
f64 carrierWavelength(SatKey sat, int slot);
inline f64 carrierWavelength(const SatEntry& sat, int slot) {
    return carrierWavelength(SatKey{sat.system, sat.prn, sat.gloFreq}, slot);
}

// RTCM 3 MSM signal-mask position (1..32) to slot; 0 when not mapped.
SignalSlot msmSignalSlot(int system, int maskPosition);

// BINEX observation code to slot; 0 when the code is not listed for the system.
SignalSlot binexSignalSlot(int binexCode, int system);

}  // namespace model
