#pragma once
// A canvas that keeps every drawing call with the state in force, for tests.
// Text is measured with a fixed metric (each character half the font height
// wide, rounded up; the height is the font height), so measured layouts do
// not depend on the fonts of the machine.

#include <vector>

#include "platform/canvas.h"

namespace platform {

struct CanvasCall {
    enum class Kind { Line, Rectangle, Ellipse, FillRect, Text };
    Kind kind = Kind::Line;
    Rect box{};          // rectangle, ellipse, fill; a line from (left, top) to (right, bottom)
    Point at{};          // text position
    std::string text;
    Pen pen{};
    Brush brush{};
    Font font{};
    Rgb textColour{};
    bool opaqueText = true;
    Rgb textBackground{};
    std::optional<Rect> clip;
};

class RecordingCanvas : public Canvas {
public:
    static constexpr int kDefaultFontHeight = 16;

    void selectPen(const Pen& pen) override { pen_ = pen; }
    void selectBrush(const Brush& brush) override { brush_ = brush; }
    void selectFont(const Font& font) override { font_ = font; }
    void setTextColour(Rgb colour) override { textColour_ = colour; }
    void setTextBackground(bool opaque, Rgb colour) override {
        opaque_ = opaque;
        background_ = colour;
    }
    void setClip(std::optional<Rect> clip) override { clip_ = clip; }
    Pen pen() const override { return pen_; }
    Brush brush() const override { return brush_; }
    Font font() const override { return font_; }

    void moveTo(int x, int y) override { position_ = {x, y}; }
    void lineTo(int x, int y) override;
    void rectangle(const Rect& box) override { record(CanvasCall::Kind::Rectangle, box); }
    void ellipse(const Rect& box) override { record(CanvasCall::Kind::Ellipse, box); }
    void fillRect(const Rect& box) override { record(CanvasCall::Kind::FillRect, box); }
    void textOut(int x, int y, std::string_view text) override;
    Size textExtent(std::string_view text) override;

    const std::vector<CanvasCall>& calls() const { return calls_; }
    std::vector<CanvasCall> callsOf(CanvasCall::Kind kind) const;
    std::vector<std::string> texts() const;
    void clear() { calls_.clear(); }

private:
    CanvasCall& record(CanvasCall::Kind kind, const Rect& box);

    std::vector<CanvasCall> calls_;
    Pen pen_ = kBlackPen;
    Brush brush_ = kWhiteBrush;
    Font font_{};
    Rgb textColour_ = kBlack;
    bool opaque_ = true;
    Rgb background_ = kWhite;
    std::optional<Rect> clip_;
    Point position_{};
};

}  // namespace platform
