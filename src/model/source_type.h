#pragma once
// Format codes of an input file and their display names.

#include <array>
#include <string_view>

#include "model/gnss_ids.h"

namespace model {

using SourceTypeCode = u8;

namespace SourceType {
inline constexpr SourceTypeCode kUnknown = 0;
inline constexpr SourceTypeCode kTps = 1;  // GREIS receiver stream
inline constexpr SourceTypeCode kTpsAnt2 = 2;
inline constexpr SourceTypeCode kTpsAnt3 = 3;
inline constexpr SourceTypeCode kTpsAsic2QzssL6 = 4;
inline constexpr SourceTypeCode kNmea = 5;
inline constexpr SourceTypeCode kRinex = 6;
inline constexpr SourceTypeCode kRtcm2 = 7;
inline constexpr SourceTypeCode kRtcm3 = 8;
inline constexpr SourceTypeCode kCmr = 9;
inline constexpr SourceTypeCode kSp3 = 10;
inline constexpr SourceTypeCode kSp3Clk = 11;
inline constexpr SourceTypeCode kBinex = 12;
inline constexpr SourceTypeCode kEwrapAuto = 13;
inline constexpr SourceTypeCode kUblox = 14;
inline constexpr SourceTypeCode kClimateEspec = 15;
inline constexpr SourceTypeCode kClimateThermotron = 16;
inline constexpr SourceTypeCode kSbf = 17;
inline constexpr SourceTypeCode kRinexNav = 18;
inline constexpr SourceTypeCode kAuto = 19;  // asks for detection
inline constexpr int kCount = 21;            // codes 0..20 have names
}  // namespace SourceType

inline constexpr std::array<std::string_view, SourceType::kCount> kSourceTypeNames = {
    "?",     "TPS",       "TPS-ANT2",  "TPS-ANT3",   "TPS-ASIC2-QZSS_L6",
    "NMEA",  "RINEX",     "RTCM2",     "RTCM3",      "CMR",
    "SP3:: SP3", "SP3:: CLK", "BINEX", "EWRAP-AUTO", "UBLOX",
    "CLIMATE_CHAMBER ESPEC", "CLIMATE_CHAMBER THERMOTRON", "SBF", "RINEX_NAV", "AUTO",
    "?",
};

// Name of a code; "?" for codes without a name.
constexpr std::string_view sourceTypeName(int code) {
    return code >= 0 && code < SourceType::kCount ? kSourceTypeNames[static_cast<std::size_t>(code)] : "?";
}

// The codes that the loader converts.
constexpr bool isLoadableSourceType(int code) {
    return code == SourceType::kNmea || code == SourceType::kRinex || code == SourceType::kRtcm3 ||
           code == SourceType::kBinex || code == SourceType::kUblox;
}

}  // namespace model
