/*
 * Turns the zoom state into a row range and shifts such a range by a third, computing in 64 bits
 * so that sums near the row limit cannot overflow.
 */
#include "plot/zoom_window.h"

#include <algorithm>
#include <cstdint>

namespace plot {

ZoomWindow zoomWindow(const EpochSelection& zoom, u32 rows) {
    if (zoom.active != 0) return {zoom.firstRow, zoom.lastRow};
    return {0, static_cast<i32>(std::min<u32>(rows, INT32_MAX))};
}

ShiftedWindow shiftZoomWindow(ZoomWindow window, u32 rows, bool right) {
    const i64 limit = rows;
    const i64 span = static_cast<i64>(window.end) - window.first;
    // Adding 0.5 before the cut rounds to nearest: a span of 100 steps 33, a span of 50 steps 17.
    const i64 step = static_cast<i64>(static_cast<double>(span) / 3.0 + 0.5);
    i64 first = 0;
    i64 end = 0;
    if (!right) {
        first = std::max<i64>(0, window.first - step);
        end = first + span;
        if (end >= limit) end = limit;
    } else {
        first = static_cast<i64>(window.first) + step;
        end = first + span;
        if (end >= limit || first >= limit) end = limit;
    }
    ShiftedWindow out;
    // Moving 62..120 right in 120 rows gives 81..120, 39 rows, which becomes 81..99.
    if (end - first < 50 && first - end < 50) {
        out.narrowed = true;
        end = std::min(first + 18, limit);
    }
    // A window moved past the last row (a direct call at the end) stays empty there.
    first = std::min(first, end);
    out.window = {static_cast<i32>(first), static_cast<i32>(end)};
    return out;
}

}  // namespace plot
