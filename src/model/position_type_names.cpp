#include "model/position_type_names.h"

#include <array>

namespace model {
namespace {

constexpr std::array<std::string_view, kPositionTypeNameCount> PositionTypeNames = {
    "NO_SOLUTION", "STAND_ALONE", "CODE_DIFF", "FLOAT",    "FIXED",    "FIXED_POS", "RTK MPR",
    "IMU",         "IMU_DEAD",    "DION",      "OMNI_HP",  "OMNI_XP",  "OMNI_VBS",  "VAR FIX",
    "VAR FLOAT",   "PPP_CONV",    "PPP_FLOAT", "PPP_FIXED", "Terra-L", "NO_INFO",   "?",
};

}  // namespace

std::optional<std::string_view> positionTypeName(int code) {
    if (code < 0 || code >= kPositionTypeNameCount) return std::nullopt;
    return PositionTypeNames[static_cast<std::size_t>(code)];
}

}  // namespace model
