#pragma once
// The canvas drawn with QPainter. Over an image (the view's back buffer or
// its overlay) small ellipses are stamped from cached pixels, skipping a
// stamp already made at the same place with nothing drawn since, and
// connected line segments are joined into polylines whose runs within one
// pixel column are cut to their first, lowest, highest and last points:
// the same pixels for a fraction of the painter calls.

#include <QFont>
#include <QImage>
#include <QLine>
#include <QPainter>

#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/canvas.h"

namespace app {

// The installed face that stands for a face the drawers ask for.
QFont qtFont(const platform::Font& font);

class QtCanvas : public platform::Canvas {
public:
    // Draws through `painter`; when `image` is the painter's device, small
    // ellipses are written into its pixels directly.
    explicit QtCanvas(QPainter& painter, QImage* image = nullptr);
    ~QtCanvas() override;

    void selectPen(const platform::Pen& pen) override;
    void selectBrush(const platform::Brush& brush) override;
    void selectFont(const platform::Font& font) override;
    void setTextColour(platform::Rgb colour) override;
    void setTextBackground(bool opaque, platform::Rgb colour) override;
    void setClip(std::optional<platform::Rect> clip) override;
    platform::Pen pen() const override { return pen_; }
    platform::Brush brush() const override { return brush_; }
    platform::Font font() const override { return font_; }

    void moveTo(int x, int y) override;
    void lineTo(int x, int y) override;
    void rectangle(const platform::Rect& box) override;
    void ellipse(const platform::Rect& box) override;
    void fillRect(const platform::Rect& box) override;
    void textOut(int x, int y, std::string_view text) override;
    platform::Size textExtent(std::string_view text) override;

    // Draws what is still pending (the open polyline).
    void flush();

private:
    struct Stamp;
    void closeLine();
    void flushLine();
    void beforeOtherDrawing();  // flushes the polyline and ends the stamp generation
    void applyPen();
    void applyBrush();
    const Stamp& stampFor(int width, int height);
    bool stampEllipse(const platform::Rect& box);

    QPainter& painter_;
    QImage* image_;
    platform::Pen pen_ = platform::kBlackPen;
    platform::Brush brush_ = platform::kWhiteBrush;
    platform::Font font_{};
    QFont qfont_;
    platform::Rgb textColour_ = platform::kBlack;
    bool opaqueText_ = true;
    platform::Rgb textBackground_ = platform::kWhite;
    std::optional<platform::Rect> clip_;
    platform::Point position_{};

    // Polylines waiting to be drawn (points already reduced; the open one
    // from lineStart_), plus the run of the current column.
    std::vector<QPoint> line_;
    std::vector<std::size_t> polylineStarts_;
    std::vector<QLine> segments_;
    std::size_t lineStart_ = 0;
    bool lineOpen_ = false;
    int runX_ = 0, runFirst_ = 0, runMin_ = 0, runMax_ = 0, runLast_ = 0;
    void closeRun();

    // Stamps by size for the current pen and brush; dropped when either changes.
    std::unordered_map<int, std::unique_ptr<Stamp>> stamps_;
    std::vector<std::uint32_t> stampMark_;  // per pixel: generation of the last stamp made there
    std::uint32_t stampGeneration_ = 1;
    int lastStampKey_ = -1;
    const Stamp* lastStamp_ = nullptr;
};

// An image with its painter and canvas: the view's back buffer and overlay,
// pictures written by tests and benchmarks.
class ImageCanvas {
public:
    ImageCanvas(int width, int height, QImage::Format format = QImage::Format_RGB32);
    ~ImageCanvas();
    QtCanvas& canvas() { return *canvas_; }
    // The picture with everything pending drawn.
    const QImage& image();
    // Fills the whole image (white, or transparent for an overlay).
    void clear(QColor colour);

private:
    QImage image_;
    std::unique_ptr<QPainter> painter_;
    std::unique_ptr<QtCanvas> canvas_;
};

}  // namespace app
