#pragma once
// A view host whose back buffer is an image, seen through a wrapping canvas
// (a bench's counting canvas) that passes every call on to it.

#include <memory>

#include "app/image_view_host.h"
#include "platform/view_host.h"

namespace bench {

template <class Wrapper>
class WrappedImageHost : public platform::ViewHost {
public:
    platform::Canvas* backBuffer() override { return wrapper_ ? wrapper_.get() : nullptr; }
    bool createBackBuffer(int width, int height) override {
        if (!image.createBackBuffer(width, height)) return false;
        wrapper_ = std::make_unique<Wrapper>(*image.backBuffer());
        return true;
    }
    void repaintNow() override { image.repaintNow(); }
    platform::Canvas* overlay() override { return image.overlay(); }
    Wrapper& counting() { return *wrapper_; }

    app::ImageViewHost image;

private:
    std::unique_ptr<Wrapper> wrapper_;
};

}  // namespace bench
