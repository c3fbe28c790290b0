#pragma once
// A view host for tests: recording canvases for the back buffer and the
// overlay, and a count of repaints.

#include <functional>
#include <memory>

#include "platform/recording_canvas.h"
#include "platform/view_host.h"

namespace platform {

class RecordingViewHost : public ViewHost {
public:
    Canvas* backBuffer() override { return back_.get(); }
    bool createBackBuffer(int width, int height) override {
        back_ = std::make_unique<RecordingCanvas>();
        size = {width, height};
        return true;
    }
    void repaintNow() override {
        ++repaints;
        overlay_.clear();
        if (onRepaint) onRepaint();
    }
    Canvas* overlay() override { return &overlay_; }

    RecordingCanvas* recordingBackBuffer() { return back_.get(); }
    RecordingCanvas& recordingOverlay() { return overlay_; }

    int repaints = 0;
    Size size{};
    std::function<void()> onRepaint;

private:
    std::unique_ptr<RecordingCanvas> back_;
    RecordingCanvas overlay_;
};

}  // namespace platform
