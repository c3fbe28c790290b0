#include "app/qt_canvas.h"

#include <QFontMetrics>
#include <QPen>
#include <QStringList>

#include <algorithm>

#include "platform/vector_state.h"

namespace app {

namespace {

constexpr int kMaxStampSize = 32;

QColor toQColor(platform::Rgb c) { return QColor(c.r, c.g, c.b); }

QPen toQPen(const platform::Pen& pen) {
    if (pen.style == platform::PenStyle::Null) return QPen(Qt::NoPen);
    QPen p(toQColor(pen.colour));
    p.setWidth(std::max(1, pen.width));
    p.setStyle(pen.style == platform::PenStyle::Dot ? Qt::DotLine : Qt::SolidLine);
    p.setCapStyle(Qt::FlatCap);
    p.setJoinStyle(Qt::MiterJoin);
    return p;
}

QBrush toQBrush(const platform::Brush& brush) {
    return brush.null ? QBrush(Qt::NoBrush) : QBrush(toQColor(brush.colour));
}

QRect outlineRect(const platform::Rect& r) { return QRect(r.left, r.top, r.width() - 1, r.height() - 1); }

// On leaving a call that drew through Qt: Qt's drawing leaves the vector
// unit's upper state set, which slows the drawers' maths (vector_state.h).
struct AfterQtDrawing {
    AfterQtDrawing() = default;
    AfterQtDrawing(const AfterQtDrawing&) = delete;
    AfterQtDrawing& operator=(const AfterQtDrawing&) = delete;
    ~AfterQtDrawing() { platform::clearUpperVectorState(); }
};

QString toQString(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

}  // namespace

QFont qtFont(const platform::Font& font) {
    QFont f;
    // The drawers name Windows faces; fontconfig may alias them, DejaVu Sans stands in otherwise.
    QStringList families;
    if (!font.face.empty()) families << QString::fromStdString(font.face);
    families << QStringLiteral("DejaVu Sans");
    f.setFamilies(families);
    f.setStyleHint(QFont::SansSerif);
    f.setPixelSize(font.pixelHeight > 0 ? font.pixelHeight : 16);
    f.setWeight(font.weight >= 600 ? QFont::Bold : QFont::Normal);
    return f;
}

// An ellipse of one size in the current pen and brush, as the pixels it sets.
struct QtCanvas::Stamp {
    struct Pixel {
        int dx;
        int dy;
        QRgb colour;
    };
    std::vector<Pixel> pixels;
};

QtCanvas::QtCanvas(QPainter& painter, QImage* image) : painter_(painter), image_(image) {
    painter_.setRenderHint(QPainter::Antialiasing, false);
    qfont_ = qtFont(font_);
    painter_.setFont(qfont_);
    if (image_) stampMark_.assign(static_cast<std::size_t>(image_->width()) * image_->height(), 0);
}

QtCanvas::~QtCanvas() { flush(); }

void QtCanvas::flush() { flushLine(); }

void QtCanvas::selectPen(const platform::Pen& pen) {
    if (pen == pen_) return;
    flushLine();
    pen_ = pen;
    stamps_.clear();
    lastStampKey_ = -1;
    lastStamp_ = nullptr;
}

void QtCanvas::selectBrush(const platform::Brush& brush) {
    if (brush == brush_) return;
    flushLine();
    brush_ = brush;
    stamps_.clear();
    lastStampKey_ = -1;
    lastStamp_ = nullptr;
}

void QtCanvas::selectFont(const platform::Font& font) {
    if (font == font_) return;
    font_ = font;
    qfont_ = qtFont(font);
}

void QtCanvas::setTextColour(platform::Rgb colour) { textColour_ = colour; }

void QtCanvas::setTextBackground(bool opaque, platform::Rgb colour) {
    opaqueText_ = opaque;
    textBackground_ = colour;
}

void QtCanvas::setClip(std::optional<platform::Rect> clip) {
    const AfterQtDrawing after;
    beforeOtherDrawing();
    clip_ = clip;
    if (clip)
        painter_.setClipRect(QRect(clip->left, clip->top, clip->width(), clip->height()));
    else
        painter_.setClipping(false);
}

void QtCanvas::beforeOtherDrawing() {
    flushLine();
    ++stampGeneration_;
}

void QtCanvas::applyPen() { painter_.setPen(toQPen(pen_)); }
void QtCanvas::applyBrush() { painter_.setBrush(toQBrush(brush_)); }

void QtCanvas::moveTo(int x, int y) {
    closeLine();
    position_ = {x, y};
}

void QtCanvas::lineTo(int x, int y) {
    if (!lineOpen_) {
        lineStart_ = line_.size();
        lineOpen_ = true;
        runX_ = position_.x;
        runFirst_ = runMin_ = runMax_ = runLast_ = position_.y;
    }
    if (x == runX_) {
        runMin_ = std::min(runMin_, y);
        runMax_ = std::max(runMax_, y);
        runLast_ = y;
    } else {
        closeRun();
        runX_ = x;
        runFirst_ = runMin_ = runMax_ = runLast_ = y;
    }
    position_ = {x, y};
}

// A column's run drawn as first, lowest, highest, last: the same pixels.
void QtCanvas::closeRun() {
    auto add = [&](int y) {
        const QPoint p(runX_, y);
        if (line_.size() == lineStart_ || line_.back() != p) line_.push_back(p);
    };
    add(runFirst_);
    add(runMin_);
    add(runMax_);
    add(runLast_);
}

// Ends the open polyline; it waits with the others of the same pen.
void QtCanvas::closeLine() {
    if (!lineOpen_) return;
    closeRun();
    lineOpen_ = false;
    if (line_.size() - lineStart_ < 2) {
        line_.resize(lineStart_);
        return;
    }
    polylineStarts_.push_back(lineStart_);
}

// Draws the waiting polylines: single segments in one call, the others one
// call each. They share one pen, so their order sets no pixel.
void QtCanvas::flushLine() {
    const AfterQtDrawing after;
    closeLine();
    if (polylineStarts_.empty()) {
        line_.clear();
        return;
    }
    ++stampGeneration_;  // lines may cover earlier stamps
    if (pen_.style != platform::PenStyle::Null) {
        applyPen();
        segments_.clear();
        for (std::size_t i = 0; i < polylineStarts_.size(); ++i) {
            const std::size_t begin = polylineStarts_[i];
            const std::size_t end = i + 1 < polylineStarts_.size() ? polylineStarts_[i + 1] : line_.size();
            if (end - begin == 2)
                segments_.emplace_back(line_[begin], line_[begin + 1]);
            else
                painter_.drawPolyline(line_.data() + begin, static_cast<int>(end - begin));
        }
        if (!segments_.empty()) painter_.drawLines(segments_.data(), static_cast<int>(segments_.size()));
    }
    polylineStarts_.clear();
    line_.clear();
}

void QtCanvas::rectangle(const platform::Rect& box) {
    const AfterQtDrawing after;
    beforeOtherDrawing();
    if (pen_.style == platform::PenStyle::Null) {
        // Without an outline the filled area is one pixel smaller each way.
        if (!brush_.null && box.width() > 1 && box.height() > 1)
            painter_.fillRect(QRect(box.left, box.top, box.width() - 1, box.height() - 1), toQColor(brush_.colour));
        return;
    }
    if (box.width() <= 0 || box.height() <= 0) return;
    applyPen();
    applyBrush();
    painter_.drawRect(outlineRect(box));
}

const QtCanvas::Stamp& QtCanvas::stampFor(int width, int height) {
    const int key = width * 64 + height;
    auto it = stamps_.find(key);
    if (it != stamps_.end()) return *it->second;
    QImage img(width + 2, height + 2, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    {
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing, false);
        p.setPen(toQPen(pen_));
        p.setBrush(toQBrush(brush_));
        p.drawEllipse(QRect(0, 0, width - 1, height - 1));
    }
    auto stamp = std::make_unique<Stamp>();
    for (int y = 0; y < img.height(); ++y) {
        const QRgb* row = reinterpret_cast<const QRgb*>(img.constScanLine(y));
        for (int x = 0; x < img.width(); ++x)
            if (qAlpha(row[x]) == 255) stamp->pixels.push_back({x, y, row[x]});
    }
    return *stamps_.emplace(key, std::move(stamp)).first->second;
}

bool QtCanvas::stampEllipse(const platform::Rect& box) {
    if (!image_ || pen_.width > 1) return false;
    const int w = box.width();
    const int h = box.height();
    if (w <= 0 || h <= 0 || w > kMaxStampSize || h > kMaxStampSize) return false;
    const QImage::Format fmt = image_->format();
    if (fmt != QImage::Format_RGB32 && fmt != QImage::Format_ARGB32_Premultiplied && fmt != QImage::Format_ARGB32)
        return false;
    const int key = w * 64 + h;
    if (key != lastStampKey_ || !lastStamp_) {
        ++stampGeneration_;
        lastStampKey_ = key;
        lastStamp_ = &stampFor(w, h);
    }
    const int iw = image_->width();
    const int ih = image_->height();
    // One stamp per place and generation: the rest would set the same pixels.
    if (box.left >= 0 && box.top >= 0 && box.left < iw && box.top < ih) {
        std::uint32_t& mark = stampMark_[static_cast<std::size_t>(box.top) * iw + box.left];
        if (mark == stampGeneration_) return true;
        mark = stampGeneration_;
    }
    int cx0 = 0, cy0 = 0, cx1 = iw, cy1 = ih;
    if (clip_) {
        cx0 = std::max(cx0, clip_->left);
        cy0 = std::max(cy0, clip_->top);
        cx1 = std::min(cx1, clip_->right);
        cy1 = std::min(cy1, clip_->bottom);
    }
    uchar* bits = image_->bits();
    const qsizetype stride = image_->bytesPerLine();
    const bool inside = box.left >= cx0 && box.top >= cy0 && box.left + w + 2 <= cx1 && box.top + h + 2 <= cy1;
    for (const Stamp::Pixel& p : lastStamp_->pixels) {
        const int x = box.left + p.dx;
        const int y = box.top + p.dy;
        if (!inside && (x < cx0 || x >= cx1 || y < cy0 || y >= cy1)) continue;
        reinterpret_cast<QRgb*>(bits + y * stride)[x] = p.colour;
    }
    return true;
}

void QtCanvas::ellipse(const platform::Rect& box) {
    const AfterQtDrawing after;
    flushLine();
    if (pen_.style == platform::PenStyle::Null && brush_.null) return;
    if (stampEllipse(box)) return;
    ++stampGeneration_;
    if (box.width() <= 0 || box.height() <= 0) return;
    applyPen();
    applyBrush();
    painter_.drawEllipse(outlineRect(box));
}

void QtCanvas::fillRect(const platform::Rect& box) {
    const AfterQtDrawing after;
    beforeOtherDrawing();
    if (brush_.null || box.width() <= 0 || box.height() <= 0) return;
    painter_.fillRect(QRect(box.left, box.top, box.width(), box.height()), toQColor(brush_.colour));
}

void QtCanvas::textOut(int x, int y, std::string_view text) {
    const AfterQtDrawing after;
    beforeOtherDrawing();
    const QString s = toQString(text);
    const QFontMetrics fm(qfont_);
    if (opaqueText_) painter_.fillRect(QRect(x, y, fm.horizontalAdvance(s), fm.height()), toQColor(textBackground_));
    painter_.setFont(qfont_);
    painter_.setPen(toQColor(textColour_));
    painter_.drawText(QPoint(x, y + fm.ascent()), s);  // the painter's point is the baseline
}

platform::Size QtCanvas::textExtent(std::string_view text) {
    const AfterQtDrawing after;
    const QFontMetrics fm(qfont_);
    return platform::Size{fm.horizontalAdvance(toQString(text)), fm.height()};
}

ImageCanvas::ImageCanvas(int width, int height, QImage::Format format)
    : image_(std::max(1, width), std::max(1, height), format) {
    image_.fill(format == QImage::Format_RGB32 ? QColor(Qt::white) : QColor(Qt::transparent));
    image_.bits();  // detach before the painter takes the pixels
    painter_ = std::make_unique<QPainter>(&image_);
    canvas_ = std::make_unique<QtCanvas>(*painter_, &image_);
}

ImageCanvas::~ImageCanvas() {
    canvas_.reset();
    painter_->end();
}

const QImage& ImageCanvas::image() {
    canvas_->flush();
    return image_;
}

void ImageCanvas::clear(QColor colour) {
    const AfterQtDrawing after;
    canvas_->flush();
    const QPainter::CompositionMode mode = painter_->compositionMode();
    painter_->setCompositionMode(QPainter::CompositionMode_Source);
    painter_->setClipping(false);
    painter_->fillRect(image_.rect(), colour);
    painter_->setCompositionMode(mode);
    canvas_->setClip(std::nullopt);
}

}  // namespace app
