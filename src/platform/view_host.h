#pragma once
// What the plot engine needs of the view window: the back buffer every plot
// area is drawn into, a synchronous repaint, and the overlay drawn over the
// shown picture (cursor line, markers, read-out boxes; gone at the next
// repaint).

#include "platform/canvas.h"

namespace platform {

class ViewHost {
public:
    virtual ~ViewHost() = default;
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
