#include "app/image_view_host.h"

#include <QPainter>

namespace app {

bool ImageViewHost::createBackBuffer(int width, int height) {
    if (width <= 0 || height <= 0) return false;
    back_ = std::make_unique<ImageCanvas>(width, height, QImage::Format_RGB32);
    overlay_ = std::make_unique<ImageCanvas>(width, height, QImage::Format_ARGB32_Premultiplied);
    return true;
}

void ImageViewHost::repaintNow() {
    ++repaints;
    if (back_) back_->canvas().flush();
    if (onRepaint) onRepaint();
    if (overlay_) overlay_->clear(Qt::transparent);
}

QImage ImageViewHost::composed() {
    if (!back_) return {};
    QImage out = back_->image().copy();
    QPainter p(&out);
    p.drawImage(0, 0, overlay_->image());
    return out;
}

}  // namespace app
