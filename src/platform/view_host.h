#pragma once
// What the plot engine and the loading road need of the view window: the
// back buffer every plot area is drawn into, a synchronous repaint, the
// overlay drawn over the shown picture (cursor line, markers, read-out
// boxes; gone at the next repaint), and the synchronous private messages
// between the panes, dialogs, loading thread and view.

#include <cstdint>

#include "platform/canvas.h"

namespace platform {

// Private window messages; the data travels by pointer and is read before
// send() returns, so it may live on the sender's stack.
enum class ViewMessage : std::uint32_t {
    WM_DECODE_START = 0x400,
    WM_DECODE_ALL_DONE = 0x401,
    WM_TREE_SELECTION = 0x402,
    WM_DATA_TREE_RESET = 0x408,
    WM_DECODE_CHANNEL_BEGIN = 0x40A,
    WM_DECODE_COMPLETE = 0x40B,
    WM_DECODE_CHANNEL_END = 0x40C,
    WM_CHANNEL_VISIBILITY = 0x40D,
    WM_DECODE_ERROR = 0x40F,
    WM_SAT_TREE_REBUILD = 0x410,
    WM_SATSIG_SELECTION = 0x411,
    WM_SETTINGS_CHANGED = 0x414,
    WM_DECODE_SOURCE_TYPE = 0x415,
    WM_DECODE_SYNC_BEGIN = 0x416,
    WM_SELECTION_SCOPE = 0x418,
    WM_ACTIVE_PLOT = 0x419,
    WM_EXCLUDE_EPOCHS = 0x41A,
    WM_SHOW_SETTINGS = 0x41C,
    WM_WIZARD_RESULT = 0x41D,
    WM_RECKON_ORBITS = 0x41E,
    WM_RECKON_SA_POSITION = 0x41F,
    WM_DECODE_SKIP_CHANNEL = 0x420,
    WM_DATA_TREE_FILL = 0x421,
};

// Receiver of the synchronous private messages. A handler given null data
// answers 0 and does nothing.
class MessageTarget {
public:
    virtual ~MessageTarget() = default;
    virtual std::intptr_t send(ViewMessage id, const void* data) = 0;

    template <class T>
    std::intptr_t sendTyped(ViewMessage id, const T& data) {
        return send(id, &data);
    }
    std::intptr_t sendInt(ViewMessage id, int value) { return send(id, &value); }
};

class ViewHost : public MessageTarget {
public:
    // The back buffer, null until the view has created it.
    virtual Canvas* backBuffer() = 0;
    // Creates (or recreates) the back buffer at this size, filled white.
    virtual bool createBackBuffer(int width, int height) = 0;
    // Paints now: the back buffer, then what the view draws over it; the
    // overlay of the previous paint is gone.
    virtual void repaintNow() = 0;
    // Drawing over the shown picture until the next repaint; null when the
    // window cannot be drawn on.
    virtual Canvas* overlay() = 0;
};

}  // namespace platform
