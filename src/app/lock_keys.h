#pragma once
// The state of the lock keys for the status bar's CAP, NUM and SCRL
// indicators. Qt does not tell it: it is read from the X keyboard extension
// where the display is X11; elsewhere it is unknown.

#include <optional>

namespace app {

struct LockKeys {
    bool caps = false;
    bool num = false;
    bool scroll = false;
};

// None when the display is not X11.
std::optional<LockKeys> readLockKeys();

}  // namespace app
