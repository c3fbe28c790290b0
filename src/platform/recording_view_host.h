#pragma once
// A view host for tests: recording canvases for the back buffer and the
// overlay, a count of repaints, the messages sent, and a configurable answer.

#include <functional>
#include <memory>
#include <vector>

#include "platform/recording_canvas.h"
#include "platform/view_host.h"

namespace platform {

class RecordingViewHost : public ViewHost {
public:
    struct SentMessage {
        ViewMessage id;
        const void* data;
    };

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
    std::intptr_t send(ViewMessage id, const void* data) override {
        sent.push_back({id, data});
        return handler ? handler(id, data) : 0;
    }

    RecordingCanvas* recordingBackBuffer() { return back_.get(); }
    RecordingCanvas& recordingOverlay() { return overlay_; }

    int repaints = 0;
    Size size{};
    std::vector<SentMessage> sent;
    std::function<std::intptr_t(ViewMessage, const void*)> handler;
    std::function<void()> onRepaint;

private:
    std::unique_ptr<RecordingCanvas> back_;
    RecordingCanvas overlay_;
};

}  // namespace platform
