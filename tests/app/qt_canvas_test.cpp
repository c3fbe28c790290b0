#include "app/qt_canvas.h"

#include <QDir>

#include <gtest/gtest.h>

namespace app {
namespace {

using platform::Brush;
using platform::Pen;
using platform::PenStyle;
using platform::Rect;

const QRgb kWhitePixel = qRgb(255, 255, 255);

// Bounding box of the pixels that are not white.
QRect inkBounds(const QImage& img) {
    QRect r;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if ((img.pixel(x, y) & 0xFFFFFF) != (kWhitePixel & 0xFFFFFF)) r = r.united(QRect(x, y, 1, 1));
    return r;
}

int countColour(const QImage& img, QRgb colour) {
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if ((img.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF)) ++n;
    return n;
}

TEST(QtCanvas, ShapesCoverTheirBoxWithRightAndBottomExclusive) {
    // Point marker: ellipse (6, 6, 14, 14) outlined in red.
    {
        ImageCanvas ic(30, 30);
        ic.canvas().selectPen(Pen{PenStyle::Solid, 1, {255, 0, 0}});
        ic.canvas().selectBrush(platform::kWhiteBrush);
        ic.canvas().ellipse(Rect{6, 6, 14, 14});
        const QImage& img = ic.image();
        EXPECT_EQ(inkBounds(img), QRect(QPoint(6, 6), QPoint(13, 13)));
        EXPECT_EQ(img.pixel(14, 10) & 0xFFFFFF, kWhitePixel & 0xFFFFFF);
        EXPECT_EQ(img.pixel(6, 10) & 0xFFFFFF, 0xFF0000u);
    }
    // The same ellipse drawn by the painter (too big to stamp) covers the same box.
    {
        ImageCanvas ic(80, 80);
        ic.canvas().selectPen(Pen{PenStyle::Solid, 1, {255, 0, 0}});
        ic.canvas().ellipse(Rect{6, 6, 46, 46});
        EXPECT_EQ(inkBounds(ic.image()), QRect(QPoint(6, 6), QPoint(45, 45)));
    }
    // A rectangle (0, 0, 15, 7) covers 15 x 7 pixels.
    {
        ImageCanvas ic(30, 30);
        ic.canvas().selectPen(Pen{PenStyle::Solid, 1, {0, 0, 0}});
        ic.canvas().selectBrush(Brush{false, {0, 0, 255}});
        ic.canvas().rectangle(Rect{0, 0, 15, 7});
        EXPECT_EQ(inkBounds(ic.image()), QRect(0, 0, 15, 7));
        EXPECT_EQ(countColour(ic.image(), qRgb(0, 0, 255)), 13 * 5);
    }
    // A fill covers exactly its box.
    {
        ImageCanvas ic(30, 30);
        ic.canvas().selectBrush(Brush{false, {0, 255, 0}});
        ic.canvas().fillRect(Rect{2, 3, 12, 8});
        EXPECT_EQ(inkBounds(ic.image()), QRect(2, 3, 10, 5));
    }
}

TEST(QtCanvas, TextIsPlacedByItsTopLeftCorner) {
    ImageCanvas ic(200, 60);
    QtCanvas& c = ic.canvas();
    c.selectFont(platform::Font{"Verdana", 16, 0});
    c.setTextBackground(false, platform::kWhite);
    c.textOut(10, 20, "Hxg");
    const QRect ink = inkBounds(ic.image());
    ASSERT_FALSE(ink.isEmpty());
    EXPECT_GE(ink.top(), 20);  // ink below y, unlike the painter's baseline form
    EXPECT_LE(ink.top(), 26);
    EXPECT_GE(ink.left(), 10);
    const platform::Size size = c.textExtent("Hxg");
    EXPECT_GT(size.width, 20);
    EXPECT_LE(ink.bottom(), 20 + size.height);
    // Bold text of the same face is wider.
    const int normal = c.textExtent("Channel").width;
    c.selectFont(platform::Font{"Verdana", 16, 700});
    EXPECT_GT(c.textExtent("Channel").width, normal);
}

TEST(QtCanvas, OpaqueTextFillsItsCell) {
    ImageCanvas ic(200, 60);
    QtCanvas& c = ic.canvas();
    c.selectFont(platform::Font{"Arial Cyr", 14, 0});
    c.setTextBackground(true, platform::Rgb{255, 255, 0});
    c.textOut(5, 5, "ab");
    const platform::Size size = c.textExtent("ab");
    EXPECT_EQ(ic.image().pixel(5, 5) & 0xFFFFFF, 0xFFFF00u);
    EXPECT_EQ(ic.image().pixel(5 + size.width - 1, 5 + size.height - 1) & 0xFFFFFF, 0xFFFF00u);
    EXPECT_EQ(ic.image().pixel(5 + size.width, 5) & 0xFFFFFF, kWhitePixel & 0xFFFFFF);
}

// Joined polylines and stamped markers give the pixels of one call per primitive.
TEST(QtCanvas, BatchedLinesAndStampsMatchSinglePainterCalls) {
    const int w = 300, h = 200;
    std::vector<QPoint> pts;
    unsigned seed = 7;
    for (int i = 0; i < 3000; ++i) {
        seed = seed * 1103515245u + 12345u;
        pts.push_back(QPoint(i / 10, 100 + static_cast<int>((seed >> 16) % 41) - 20));
    }
    ImageCanvas batched(w, h);
    QtCanvas& c = batched.canvas();
    c.selectPen(Pen{PenStyle::Solid, 1, {0, 128, 255}});
    c.moveTo(pts[0].x(), pts[0].y());
    for (const QPoint& p : pts) c.lineTo(p.x(), p.y());
    c.selectBrush(Brush{false, {25, 123, 48}});
    c.selectPen(Pen{PenStyle::Solid, 1, {25, 123, 48}});
    for (const QPoint& p : pts) c.ellipse(Rect{p.x() - 3, p.y() - 3, p.x() + 3, p.y() + 3});
    c.setClip(Rect{0, 0, 150, 200});
    for (const QPoint& p : pts) c.ellipse(Rect{p.x() - 3, p.y() + 30, p.x() + 3, p.y() + 36});

    QImage single(w, h, QImage::Format_RGB32);
    single.fill(Qt::white);
    {
        QPainter p(&single);
        p.setPen(QPen(QColor(0, 128, 255), 1));
        for (std::size_t i = 1; i < pts.size(); ++i) p.drawLine(pts[i - 1], pts[i]);
        p.drawPoint(pts[0]);
        p.setPen(QPen(QColor(25, 123, 48), 1));
        p.setBrush(QColor(25, 123, 48));
        for (const QPoint& q : pts) p.drawEllipse(QRect(q.x() - 3, q.y() - 3, 5, 5));
        p.setClipRect(QRect(0, 0, 150, 200));
        for (const QPoint& q : pts) p.drawEllipse(QRect(q.x() - 3, q.y() + 30, 5, 5));
    }
    const QImage& got = batched.image();
    int differing = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if ((got.pixel(x, y) & 0xFFFFFF) != (single.pixel(x, y) & 0xFFFFFF)) ++differing;
    EXPECT_EQ(differing, 0);
    EXPECT_GT(countColour(got, qRgb(25, 123, 48)), 1000);
}

// Disjoint pieces (a move between them) wait and are drawn together: the
// same pixels as one painter call each, and markers drawn after them on top.
TEST(QtCanvas, DisjointPiecesDrawnTogetherKeepTheirPixels) {
    const int w = 200, h = 120;
    ImageCanvas batched(w, h);
    QtCanvas& c = batched.canvas();
    QImage single(w, h, QImage::Format_RGB32);
    single.fill(Qt::white);
    QPainter p(&single);
    c.selectPen(Pen{PenStyle::Solid, 1, {0, 128, 255}});
    // A line leaves its end pixel out, as a device context's does.
    QPen flat(QColor(0, 128, 255), 1);
    flat.setCapStyle(Qt::FlatCap);
    p.setPen(flat);
    unsigned seed = 3;
    std::vector<QPoint> dots;
    for (int i = 0; i < 400; ++i) {
        seed = seed * 1103515245u + 12345u;
        const QPoint a(static_cast<int>(seed % 190), static_cast<int>((seed >> 8) % 110));
        const QPoint b = a + QPoint(static_cast<int>((seed >> 16) % 9), static_cast<int>((seed >> 20) % 7) - 3);
        const QPoint d = b + QPoint(3, static_cast<int>((seed >> 24) % 5));
        c.moveTo(a.x(), a.y());
        c.lineTo(b.x(), b.y());
        if (i % 3 == 0) c.lineTo(d.x(), d.y());  // some pieces of two segments
        if (a != b) p.drawLine(a, b);  // a move and a line to the same place draw nothing
        if (i % 3 == 0) p.drawLine(b, d);
        dots.push_back(a);
    }
    c.selectBrush(Brush{false, {0, 128, 255}});
    p.setBrush(QColor(0, 128, 255));
    for (const QPoint& d : dots) {
        c.ellipse(Rect{d.x() - 3, d.y() - 3, d.x() + 3, d.y() + 3});
        p.drawEllipse(QRect(d.x() - 3, d.y() - 3, 5, 5));
    }
    p.end();
    const QImage& got = batched.image();
    int differing = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if ((got.pixel(x, y) & 0xFFFFFF) != (single.pixel(x, y) & 0xFFFFFF)) ++differing;
    EXPECT_EQ(differing, 0);
}

}  // namespace
}  // namespace app
