// The point-and-line rule of the series drawers on a canvas that logs its
// calls: which points draw nothing, which jumps are joined and in which pen,
// the order of lines and dots, and where a polyline goes on.

#include "plot/panel_paint.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/recording_canvas.h"

namespace plot {
namespace {

const platform::Pen kPenA{platform::PenStyle::Solid, 1, {10, 20, 30}};
const platform::Pen kPenB{platform::PenStyle::Solid, 1, {200, 210, 220}};
const platform::Brush kBrush{false, {10, 20, 30}};

// A recording canvas that also logs its moves; calls read as
// "move 1,2", "line 1,2-3,4 B" and "dot 5,6 r3 A".
class LoggingCanvas : public platform::RecordingCanvas {
public:
    void moveTo(int x, int y) override {
        log.push_back("move " + std::to_string(x) + "," + std::to_string(y));
        RecordingCanvas::moveTo(x, y);
    }
    void lineTo(int x, int y) override {
        RecordingCanvas::lineTo(x, y);
        const platform::Rect& b = calls().back().box;
        log.push_back("line " + std::to_string(b.left) + "," + std::to_string(b.top) + "-" + std::to_string(b.right) +
                      "," + std::to_string(b.bottom) + " " + penName());
    }
    void ellipse(const platform::Rect& box) override {
        RecordingCanvas::ellipse(box);
        log.push_back("dot " + std::to_string((box.left + box.right) / 2) + "," +
                      std::to_string((box.top + box.bottom) / 2) + " r" + std::to_string((box.right - box.left) / 2) +
                      " " + penName() + (brush() == kBrush ? "" : " other brush"));
    }
    std::vector<std::string> log;

private:
    std::string penName() const { return pen() == kPenA ? "A" : pen() == kPenB ? "B" : "?"; }
};

struct Case {
    const char* what;
    PointLineOrder order;
    bool fromCorner;  // the walk starts on (0, 0)
    std::vector<ScreenPoint> points;
    std::vector<std::string> expected;
};

TEST(PointLineRule, JoinsJumpsAndDotsEachDrawnPoint) {
    const Case cases[] = {
        {"from the corner: a point on it and the first jump draw no line",
         PointLineOrder::kLineThenDot,
         true,
         {{0, 0}, {3, 2}, {3, 2}, {20, 2}, {25, 7}, {40, 7}},
         {"dot 3,2 r3 A", "dot 20,2 r3 A", "dot 25,7 r3 A", "move 25,7", "line 25,7-40,7 B", "dot 40,7 r3 A"}},
        {"without a corner the first point is joined to nothing",
         PointLineOrder::kLineThenDot,
         false,
         {{0, 0}, {6, 0}, {6, 5}, {6, 5}},
         {"dot 0,0 r3 A", "move 0,0", "line 0,0-6,0 B", "dot 6,0 r3 A", "dot 6,5 r3 A"}},
        {"a first jump from the corner itself",
         PointLineOrder::kLineThenDot,
         true,
         {{30, 30}, {60, 30}},
         {"dot 30,30 r3 A", "move 30,30", "line 30,30-60,30 B", "dot 60,30 r3 A"}},
        {"dot before its line",
         PointLineOrder::kDotThenLine,
         true,
         {{10, 0}, {10, 20}, {10, 40}},
         {"dot 10,0 r3 A", "dot 10,20 r3 A", "move 10,0", "line 10,0-10,20 B", "dot 10,40 r3 A", "move 10,20",
          "line 10,20-10,40 B"}},
        {"lines first, a joined run as one polyline, then the dots",
         PointLineOrder::kLinesFirst,
         false,
         {{0, 0}, {10, 0}, {20, 0}, {22, 0}, {40, 0}},
         {"move 0,0", "line 0,0-10,0 B", "line 10,0-20,0 B", "move 22,0", "line 22,0-40,0 B", "dot 0,0 r3 A",
          "dot 10,0 r3 A", "dot 20,0 r3 A", "dot 22,0 r3 A", "dot 40,0 r3 A"}},
    };
    for (const Case& c : cases) {
        LoggingCanvas dc;
        std::vector<ScreenPoint> held{{99, 99}};  // emptied by the painter
        PointLinePainter painter(dc, {kBrush, kPenA, kPenB, kDotRadius, c.order}, &held);
        if (c.fromCorner) painter.startAtCorner({0, 0});
        for (const ScreenPoint& q : c.points) painter.add(q);
        painter.finish();
        EXPECT_EQ(dc.log, c.expected) << c.what;
    }
}

// One pen for lines and dots (the difference plots), and a wider dot.
TEST(PointLineRule, OnePenAndTheDotRadius) {
    LoggingCanvas dc;
    PointLinePainter painter(dc, {kBrush, kPenA, kPenA, 4, PointLineOrder::kLineThenDot});
    for (const ScreenPoint q : {ScreenPoint{0, 0}, ScreenPoint{0, 9}}) painter.add(q);
    painter.finish();
    EXPECT_EQ(dc.log, (std::vector<std::string>{"dot 0,0 r4 A", "move 0,0", "line 0,0-0,9 A", "dot 0,9 r4 A"}));
}

}  // namespace
}  // namespace plot
