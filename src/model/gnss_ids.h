#pragma once
// Satellite-system codes and signal slots shared by every layer.

#include <cstdint>

namespace model {

using u8 = std::uint8_t;
using i8 = std::int8_t;
using u16 = std::uint16_t;
using i16 = std::int16_t;
using u32 = std::uint32_t;
using i32 = std::int32_t;
using u64 = std::uint64_t;
using i64 = std::int64_t;
using f32 = float;
using f64 = double;

// Satellite system code (u8). Per-system arrays have kSystemRows rows.
using SatSystemId = u8;
inline constexpr SatSystemId kSysGps = 0;
inline constexpr SatSystemId kSysGlonass = 1;
inline constexpr SatSystemId kSysSbas = 2;
inline constexpr SatSystemId kSysQzss = 3;
inline constexpr SatSystemId kSysGalileo = 4;
inline constexpr SatSystemId kSysBeidou = 5;
inline constexpr SatSystemId kSysIrnss = 6;
inline constexpr SatSystemId kSysNone = 7;
inline constexpr int kSystemRows = 8;
inline constexpr int kSystemCount = 7;  // real systems, 0..6

// Signal slot (u8): 1..76 after the RINEX 3 observation-code attributes,
// 0 none, 77 and above invalid.
using SignalSlot = u8;
inline constexpr SignalSlot kSlotNone = 0;
inline constexpr SignalSlot kSlotLast = 76;
inline constexpr int kSlotRows = 77;  // per-system arrays indexed by slot 0..76

// Satellite numbers 0..254 per system.
inline constexpr int kSatNumberRows = 255;

// GLONASS frequency number when none is known.
inline constexpr i8 kGloFreqUnknown = 25;

inline constexpr int kChannelCount = 6;
inline constexpr int kDataTypeCount = 855;

constexpr bool isValidSystem(int system) { return system >= 0 && system < kSystemCount; }
constexpr bool isValidSlot(int slot) { return slot > 0 && slot <= kSlotLast; }

}  // namespace model
