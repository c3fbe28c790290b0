#pragma once
// The drawing surface of the plot engine and the view: a stateful device in
// the manner of a Windows device context. Pens, brushes, fonts and text
// colours are selected and stay in force until replaced; rectangles and
// ellipses take a bounding box whose right and bottom edges are exclusive;
// text is placed by its top-left corner. The application implements it with
// QPainter; tests use the recording canvas.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace platform {

struct Rgb {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
    bool operator==(const Rgb&) const = default;
};

inline constexpr Rgb kBlack{0, 0, 0};
inline constexpr Rgb kWhite{255, 255, 255};

enum class PenStyle : std::uint8_t { Solid, Dot, Null };

struct Pen {
    PenStyle style = PenStyle::Solid;
    int width = 1;
    Rgb colour{};
    bool operator==(const Pen&) const = default;
};

struct Brush {
    bool null = false;  // a hollow brush fills nothing
    Rgb colour{};
    bool operator==(const Brush&) const = default;
};

struct Font {
    std::string face;     // asked-for face; the implementation maps it to an installed one
    int pixelHeight = 0;  // character height in pixels; 0 the implementation's default
    int weight = 0;       // 0 default (normal), 700 bold
    bool operator==(const Font&) const = default;
};

// Stock objects of a fresh device.
inline const Pen kBlackPen{PenStyle::Solid, 1, kBlack};
inline const Pen kNullPen{PenStyle::Null, 1, kBlack};
inline const Pen kWhitePen{PenStyle::Solid, 1, kWhite};
inline const Brush kWhiteBrush{false, kWhite};
inline const Brush kNullBrush{true, kBlack};

struct Point {
    int x = 0;
    int y = 0;
    bool operator==(const Point&) const = default;
};

struct Size {
    int width = 0;
    int height = 0;
    bool operator==(const Size&) const = default;
};

// Right and bottom exclusive.
struct Rect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    int width() const { return right - left; }
    int height() const { return bottom - top; }
    bool operator==(const Rect&) const = default;
};

class Canvas {
public:
    virtual ~Canvas() = default;

    // State in force for the calls that follow.
    virtual void selectPen(const Pen& pen) = 0;
    virtual void selectBrush(const Brush& brush) = 0;
    virtual void selectFont(const Font& font) = 0;
    virtual void setTextColour(Rgb colour) = 0;
    // Opaque text fills its cell with the background colour first.
    virtual void setTextBackground(bool opaque, Rgb colour) = 0;
    // Drawing outside the rectangle is dropped; none removes the clip.
    virtual void setClip(std::optional<Rect> clip) = 0;

    virtual Pen pen() const = 0;
    virtual Brush brush() const = 0;
    virtual Font font() const = 0;

    // A line from the current position to (x, y), its end pixel left out
    // (the next line of a polyline draws it); the current position moves
    // to (x, y).
    virtual void moveTo(int x, int y) = 0;
    virtual void lineTo(int x, int y) = 0;
    // Outline with the pen, inside filled with the brush.
    virtual void rectangle(const Rect& box) = 0;
    virtual void ellipse(const Rect& box) = 0;
    // Fills with the brush alone (no outline).
    virtual void fillRect(const Rect& box) = 0;
    // Text with its top-left corner at (x, y), on one line.
    virtual void textOut(int x, int y, std::string_view text) = 0;
    // Width and height the text takes in the current font.
    virtual Size textExtent(std::string_view text) = 0;
};

// The pixel of a coordinate computed in floating point: rounded towards
// zero and kept inside what an i32 (or the caller's narrower type) holds, so
// no out-of-range float-to-integer conversion happens; NaN gives `nanValue`.
int clampToPixel(double v, int lo = -1'000'000, int hi = 1'000'000, int nanValue = -1'000'000);
std::int16_t clampToPixel16(double v);

}  // namespace platform
