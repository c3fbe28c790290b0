#pragma once
// A view host whose back buffer and overlay are images: the view paints
// the back buffer and then the overlay; pictures are written from the
// composition. `onRepaint` is the window's synchronous repaint.

#include <QImage>

#include <functional>
#include <memory>

#include "app/qt_canvas.h"
#include "platform/view_host.h"

namespace app {

class ImageViewHost : public platform::ViewHost {
public:
    platform::Canvas* backBuffer() override { return back_ ? &back_->canvas() : nullptr; }
    bool createBackBuffer(int width, int height) override;
    void repaintNow() override;
    platform::Canvas* overlay() override { return overlay_ ? &overlay_->canvas() : nullptr; }

    // The back buffer with the overlay drawn over it.
    QImage composed();
    const QImage* backImage() { return back_ ? &back_->image() : nullptr; }
    const QImage* overlayImage() { return overlay_ ? &overlay_->image() : nullptr; }

    std::function<void()> onRepaint;
    int repaints = 0;

private:
    std::unique_ptr<ImageCanvas> back_;
    std::unique_ptr<ImageCanvas> overlay_;
};

}  // namespace app
