#include "app/lock_keys.h"

#include <QGuiApplication>

// Last: the X11 headers define macros that clash with Qt's names.
#include <X11/XKBlib.h>

namespace app {

std::optional<LockKeys> readLockKeys() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    Display* display = x11 ? x11->display() : nullptr;
    if (!display) return std::nullopt;
    auto named = [display](const char* name) {
        const Atom atom = XInternAtom(display, name, True);
        int on = 0;
        if (atom == 0 || !XkbGetNamedIndicator(display, atom, nullptr, &on, nullptr, nullptr)) return false;
        return on != 0;
    };
    return LockKeys{named("Caps Lock"), named("Num Lock"), named("Scroll Lock")};
}

}  // namespace app
