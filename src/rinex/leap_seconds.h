#pragma once
// The LEAP SECONDS header record of RINEX observation and navigation files.

#include <cstdint>

namespace rinex {

struct LeapSecondsData {
    std::int32_t leapSeconds = 0;
    std::int32_t futureLeapSeconds = -1;
    std::int32_t week = -1;
    std::int32_t day = -1;
    friend bool operator==(const LeapSecondsData&, const LeapSecondsData&) = default;
};

}  // namespace rinex
