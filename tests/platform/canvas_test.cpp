#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/canvas.h"
#include "platform/recording_canvas.h"

namespace platform {
namespace {

TEST(ClampToPixel, OutOfRangeAndNonFiniteValuesNeverOverflow) {
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double v;
        int expected;
    };
    const Case cases[] = {
        {10.9, 10}, {-10.9, -10}, {0.0, 0}, {1e300, 1'000'000}, {-1e300, -1'000'000},
        {inf, 1'000'000}, {-inf, -1'000'000}, {std::nan(""), -1'000'000},
    };
    for (const Case& c : cases) EXPECT_EQ(clampToPixel(c.v), c.expected) << c.v;
    EXPECT_EQ(clampToPixel16(40000.0), 32767);
    EXPECT_EQ(clampToPixel16(-40000.0), -32768);
    EXPECT_EQ(clampToPixel16(123.7), 123);
}

TEST(RecordingCanvas, KeepsEveryCallWithTheStateInForce) {
    RecordingCanvas c;
    const Pen red{PenStyle::Solid, 1, {255, 0, 0}};
    c.selectPen(red);
    c.moveTo(1, 2);
    c.lineTo(5, 2);
    c.lineTo(5, 9);
    c.selectBrush(kNullBrush);
    c.setClip(Rect{0, 0, 10, 10});
    c.ellipse(Rect{6, 6, 14, 14});
    c.selectFont(Font{"Verdana", 12, 700});
    c.setTextBackground(false, kWhite);
    c.textOut(3, 4, "abc");

    ASSERT_EQ(c.calls().size(), 4u);
    const auto lines = c.callsOf(CanvasCall::Kind::Line);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].box, (Rect{1, 2, 5, 2}));
    EXPECT_EQ(lines[1].box, (Rect{5, 2, 5, 9}));  // continues from the last end
    EXPECT_EQ(lines[1].pen, red);
    const CanvasCall& e = c.calls()[2];
    EXPECT_EQ(e.kind, CanvasCall::Kind::Ellipse);
    EXPECT_TRUE(e.brush.null);
    ASSERT_TRUE(e.clip.has_value());
    const CanvasCall& t = c.calls()[3];
    EXPECT_EQ(t.text, "abc");
    EXPECT_EQ(t.at, (Point{3, 4}));
    EXPECT_EQ(t.font.weight, 700);
    EXPECT_FALSE(t.opaqueText);
    // Fixed metric: half the height per character, rounded up.
    EXPECT_EQ(c.textExtent("abcd"), (Size{24, 12}));
    c.selectFont(Font{"Verdana", 13, 0});
    EXPECT_EQ(c.textExtent("ab"), (Size{14, 13}));
}

TEST(RecordingCanvas, StartsWithTheStockObjectsOfAFreshDevice) {
    RecordingCanvas c;
    c.rectangle(Rect{0, 0, 2, 2});
    EXPECT_EQ(c.calls()[0].pen, kBlackPen);
    EXPECT_EQ(c.calls()[0].brush, kWhiteBrush);
    EXPECT_TRUE(c.calls()[0].opaqueText);
    EXPECT_EQ(c.calls()[0].textBackground, kWhite);
}

}  // namespace
}  // namespace platform
