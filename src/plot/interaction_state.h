#pragma once
// What the mouse and the keys leave between their events over the plot
// areas: the click mode, the area zoom with its rubber band, the cursor row
// and the registry entry each area picked for it. The view's mouse and key
// handlers own it; no drawer reads or writes it.

#include <array>

#include "plot/plot_records.h"

namespace plot {

struct InteractionState {
    MouseMode mouseMode = MouseMode::kPointer;
    bool areaZoomArmed = false;
    EpochSelection band{};                                    // the area zoom's rubber band
    i32 cursorRow = -1;                                       // epoch row under the cursor line, -1 none
    std::array<i32, kMaxAreas> pickedPoints{-1, -1, -1, -1};  // registry entry per area, -1 none

    // A new project: everything but the click mode, which outlives it.
    void resetForNewProject() {
        const MouseMode mode = mouseMode;
        *this = {};
        mouseMode = mode;
    }
};

}  // namespace plot
