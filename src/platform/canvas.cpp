#include "platform/canvas.h"

#include <cmath>
#include <limits>

namespace platform {

int clampToPixel(double v, int lo, int hi, int nanValue) {
    if (std::isnan(v)) return nanValue;
    if (v <= static_cast<double>(lo)) return lo;
    if (v >= static_cast<double>(hi)) return hi;
    return static_cast<int>(v);
}

std::int16_t clampToPixel16(double v) {
    constexpr int lo = std::numeric_limits<std::int16_t>::min();
    constexpr int hi = std::numeric_limits<std::int16_t>::max();
    return static_cast<std::int16_t>(clampToPixel(v, lo, hi, lo));
}

}  // namespace platform
