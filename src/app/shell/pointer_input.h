#pragma once
// The mouse and keys over the plot areas as the view widget hands them on:
// a pointer event with its position and buttons, and the keys that step the
// cursor. The widget converts its toolkit's events once; nothing below it
// sees key codes or button words.

#include "model/gnss_ids.h"
#include "platform/canvas.h"

namespace shell {

// The button that went down or up; none for a move.
enum class PointerButton : model::u8 { kNone, kLeft, kRight, kOther };

struct PointerEvent {
    platform::Point position;  // in the view's pixels
    PointerButton button = PointerButton::kNone;
    bool leftHeld = false;  // the left button is down during the event
};

// Keys that step the cursor a row; every other key is kNone, which redraws
// the cursor where it stands.
enum class StepKey : model::u8 { kNone, kLeft, kRight };

}  // namespace shell
