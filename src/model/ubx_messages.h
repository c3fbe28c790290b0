#pragma once
// The UBX messages the statistics know, one row each; the row index names a
// message in the UBX message statistics.

#include <array>
#include <string_view>

#include "model/gnss_ids.h"

namespace model {

struct UbxMessageRow {
    std::string_view className;
    std::string_view messageName;
    u8 classId;
    u8 messageId;
    std::string_view description;  // message title and its kind of use
};

inline constexpr int kUbxMessageCount = 134;

// Rows in order, then a terminating row with class and message id 0.
extern const std::array<UbxMessageRow, kUbxMessageCount + 1> UbxMessageTable;

// Row of the message with that class and id, searched from row 0; -1 when
// none (the terminating row is not a message).
i32 ubxMessageIndex(int classId, int messageId);

}  // namespace model
