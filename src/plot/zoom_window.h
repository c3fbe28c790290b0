#pragma once
// The rows of the epoch index a plot shows, and the moves of the zoom window
// by the shift commands.

#include "plot/plot_records.h"

namespace plot {

// The rows shown: the zoom range while it is active, else every row.
struct ZoomWindow {
    i32 first = 0;
    i32 end = 0;  // one past the last row
    bool operator==(const ZoomWindow&) const = default;
};
ZoomWindow zoomWindow(const EpochSelection& zoom, u32 rows);

// The window moved by a third of its width (rounded): to the left it keeps
// its width and stops at row 0; to the right it keeps its width until its end
// reaches the rows and shrinks from then on. A window narrower than 50 rows
// after the move becomes 18 rows wide (`narrowed`). The end never passes the
// rows and the first row never passes the end.
struct ShiftedWindow {
    ZoomWindow window;
    bool narrowed = false;
};
ShiftedWindow shiftZoomWindow(ZoomWindow window, u32 rows, bool right);

}  // namespace plot
