#pragma once
// Display names of the position types by code (0..20).

#include <optional>
#include <string_view>

namespace model {

inline constexpr int kPositionTypeNameCount = 21;

// The name of a position-type code; none above 20 (gap and excluded epochs,
// unknown qualities have no name of their own).
std::optional<std::string_view> positionTypeName(int code);

}  // namespace model
