// The zoom window of the plots: the rows shown and the shift commands' moves.

#include "plot/zoom_window.h"

#include <cstdint>
#include <string>

#include <gtest/gtest.h>

namespace {

// The zoom range while it is active, else every row (at most INT32_MAX).
TEST(ZoomWindow, ActiveRangeOrEveryRow) {
    plot::EpochSelection zoom{};
    zoom.firstRow = 40;
    zoom.lastRow = 90;
    EXPECT_EQ(plot::zoomWindow(zoom, 2880), (plot::ZoomWindow{0, 2880}));
    EXPECT_EQ(plot::zoomWindow(zoom, 0xFFFFFFFFu), (plot::ZoomWindow{0, INT32_MAX}));
    zoom.active = 1;
    EXPECT_EQ(plot::zoomWindow(zoom, 2880), (plot::ZoomWindow{40, 90}));
}

TEST(ZoomWindowShift, MovesAThirdAndNarrowsSmallWindows) {
    struct Case {
        plot::i32 first, end;
        plot::u32 rows;
        bool right;
        plot::i32 newFirst, newEnd;
        bool narrowed;
    };
    const Case cases[] = {
        {600, 900, 2000, false, 500, 800, false},
        {600, 900, 2000, true, 700, 1000, false},
        {10, 70, 2000, false, 0, 60, false},
        {100, 145, 2000, false, 85, 103, true},  // 45 rows: step 15, then 18 rows
        {100, 145, 2000, true, 115, 133, true},
        {1800, 1950, 2000, true, 1850, 2000, false},  // end stops at the rows, the window shrinks
        {0, 2000, 2000, true, 667, 2000, false},
        {0, 2000, 2000, false, 0, 2000, false},
        {1990, 2000, 2000, true, 1993, 2000, true},  // 18 rows would pass the end
        {2000, 2000, 2000, true, 2000, 2000, true},  // already at the end: stays empty there
        {0, 10, 10, false, 0, 10, true},
    };
    for (const Case& c : cases) {
        const plot::ShiftedWindow s = plot::shiftZoomWindow({c.first, c.end}, c.rows, c.right);
        const std::string at = std::to_string(c.first) + "-" + std::to_string(c.end) + (c.right ? " right" : " left");
        EXPECT_EQ(s.window, (plot::ZoomWindow{c.newFirst, c.newEnd})) << at;
        EXPECT_EQ(s.narrowed, c.narrowed) << at;
        EXPECT_LE(s.window.end, static_cast<plot::i32>(c.rows)) << at;
        EXPECT_LE(s.window.first, s.window.end) << at;
    }
}

// Repeated shifts in either direction never leave the rows.
TEST(ZoomWindowShift, TheEndNeverPassesTheRows) {
    for (bool right : {false, true}) {
        plot::ZoomWindow w{300, 1000};
        for (int i = 0; i < 40; ++i) {
            w = plot::shiftZoomWindow(w, 1234, right).window;
            ASSERT_GE(w.first, 0);
            ASSERT_LE(w.first, w.end);
            ASSERT_LE(w.end, 1234);
        }
    }
}

}  // namespace
