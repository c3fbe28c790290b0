#include "platform/recording_canvas.h"

namespace platform {

CanvasCall& RecordingCanvas::record(CanvasCall::Kind kind, const Rect& box) {
    CanvasCall call;
    call.kind = kind;
    call.box = box;
    call.pen = pen_;
    call.brush = brush_;
    call.font = font_;
    call.textColour = textColour_;
    call.opaqueText = opaque_;
    call.textBackground = background_;
    call.clip = clip_;
    calls_.push_back(std::move(call));
    return calls_.back();
}

void RecordingCanvas::lineTo(int x, int y) {
    record(CanvasCall::Kind::Line, Rect{position_.x, position_.y, x, y});
    position_ = {x, y};
}

void RecordingCanvas::textOut(int x, int y, std::string_view text) {
    CanvasCall& call = record(CanvasCall::Kind::Text, Rect{});
    call.at = {x, y};
    call.text = std::string(text);
}

Size RecordingCanvas::textExtent(std::string_view text) {
    const int h = font_.pixelHeight > 0 ? font_.pixelHeight : kDefaultFontHeight;
    return Size{static_cast<int>(text.size()) * ((h + 1) / 2), h};
}

std::vector<CanvasCall> RecordingCanvas::callsOf(CanvasCall::Kind kind) const {
    std::vector<CanvasCall> out;
    for (const CanvasCall& c : calls_)
        if (c.kind == kind) out.push_back(c);
    return out;
}

std::vector<std::string> RecordingCanvas::texts() const {
    std::vector<std::string> out;
    for (const CanvasCall& c : calls_)
        if (c.kind == CanvasCall::Kind::Text) out.push_back(c.text);
    return out;
}

}  // namespace platform
