// The receiver-level series on the recording canvas: hand-built channels of
// heights for the collecting, the point-and-line rule, the headings and the
// event rows.

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "model/data_type_ids.h"
#include "plot/plot_drawers.h"
#include "plot_test_util.h"

using namespace plot;
using model::i32;
using model::u8;
using platform::CanvasCall;
namespace PT = model::PositionType;

namespace {

// An 800 x 600 view with one area: frame from (20, 30), 660 x 520.
constexpr int kLeft = 20;
constexpr int kTop = 30;

// Appends a channel with one fixed epoch per height; NaN makes a gap epoch,
// -1e9 an excluded one.
void addChannel(plottest::EngineFixture& f, const std::vector<double>& heights, bool hidden = false) {
    const int c = f.ws->job.inputCount++;
    model::ChannelRecord& ch = f.ws->channels[static_cast<std::size_t>(c)];
    ch.intervalMs = 1000;
    for (std::size_t i = 0; i < heights.size(); ++i) {
        model::EpochRecord e;
        e.positionType = PT::kSingle;
        e.flags = model::EpochFlags::kPosition;
        if (std::isnan(heights[i])) e.positionType = PT::kGap;
        else if (heights[i] == -1e9) e.positionType = PT::kExcluded;
        else e.height = static_cast<float>(heights[i]);
        e.time.msOfDay = static_cast<i32>(1000 * (i + 1));
        EXPECT_TRUE(ch.epochs.push_back(std::move(e)));
    }
    model::setFixedTextTruncated(f.ws->job.inputs[static_cast<std::size_t>(c)].channelName, "ch" + std::to_string(c));
    f.engine->channelFlags[static_cast<std::size_t>(c)] = hidden ? ChannelShow::kHidden : ChannelShow::kShown;
}

std::vector<double> ramp(int n, double step = 1.0) {
    std::vector<double> v;
    for (int i = 0; i < n; ++i) v.push_back(100 + i * step);
    return v;
}

void draw(plottest::EngineFixture& f, i32 type = model::DataType::kAltitude, int area = 0) {
    installPlotDrawers(*f.engine);
    f.engine->areas[static_cast<std::size_t>(area)].dataType = type;
    f.canvas().clear();
    drawPanel(*f.engine, area);
}

// Markers drawn in a channel's pen A colour.
std::vector<CanvasCall> markersOf(plottest::EngineFixture& f, int channel) {
    std::vector<CanvasCall> out;
    const platform::Rgb colour = f.engine->gdi.channelPensA[static_cast<std::size_t>(channel)].colour;
    for (const CanvasCall& c : f.canvas().callsOf(CanvasCall::Kind::Ellipse))
        if (c.pen.colour == colour) out.push_back(c);
    return out;
}

std::vector<CanvasCall> linesOf(plottest::EngineFixture& f, int channel) {
    std::vector<CanvasCall> out;
    const platform::Rgb colour = f.engine->gdi.channelPensB[static_cast<std::size_t>(channel)].colour;
    for (const CanvasCall& c : f.canvas().callsOf(CanvasCall::Kind::Line))
        if (c.pen.colour == colour && c.pen.style == f.engine->gdi.channelPensB[0].style) out.push_back(c);
    return out;
}

bool hasText(plottest::EngineFixture& f, const std::string& text, int x, int y) {
    for (const CanvasCall& c : f.canvas().callsOf(CanvasCall::Kind::Text))
        if (c.text == text && c.at.x == x && c.at.y == y) return true;
    return false;
}

std::vector<std::string> epochLabels(plottest::EngineFixture& f) {
    std::vector<std::string> out;
    const int y = kTop + f.engine->areas[0].plotHeight + 10;
    for (const CanvasCall& c : f.canvas().callsOf(CanvasCall::Kind::Text))
        if (c.at.y == y) out.push_back(c.text);
    return out;
}

TEST(ReceiverSeries, HiddenChannelIsNeitherCollectedNorDrawn) {
    plottest::EngineFixture f;
    addChannel(f, ramp(50));
    addChannel(f, ramp(50, -1.0), true);
    f.indexByPosition();
    draw(f);
    const PanelStats& stats = f.engine->areas[0].stats;
    EXPECT_EQ(stats.mode, StatsMode::kPerChannel);
    ASSERT_EQ(stats.records(0).size(), 1u);
    EXPECT_EQ(stats.records(0)[0].samples.size(), 50u);
    ASSERT_EQ(stats.records(1).size(), 1u);
    EXPECT_TRUE(stats.records(1)[0].samples.empty());
    EXPECT_FALSE(markersOf(f, 0).empty());
    EXPECT_TRUE(markersOf(f, 1).empty());
    // Every collected epoch of the shown channel is registered on its row.
    const PointRegistry& reg = f.engine->areas[0].registry;
    for (i32 r = 0; r < 50; ++r) {
        EXPECT_EQ(reg.entry(r).row, r);
        EXPECT_GE(reg.entry(r).y[0], kTop);
        EXPECT_EQ(reg.entry(r).y[1], -1);
    }
}

TEST(ReceiverSeries, DeltaReferenceChannelIsCollectedNotDrawn) {
    plottest::EngineFixture f;
    addChannel(f, ramp(40));
    addChannel(f, ramp(40, 2.0));
    f.indexByPosition();
    f.engine->areas[0].maths.deltaPlot = 1;
    f.engine->areas[0].maths.deltaRefChannel = 0;
    draw(f);
    EXPECT_EQ(f.engine->areas[0].stats.records(0)[0].samples.size(), 40u);
    EXPECT_TRUE(markersOf(f, 0).empty());
    EXPECT_FALSE(markersOf(f, 1).empty());
}

// Markers never repeat a pixel in a row, and two markers in a row are
// joined exactly when more than 5 pixels apart, the first jump excepted.
TEST(ReceiverSeries, PointAndLineRule) {
    plottest::EngineFixture f;
    // Steps of a few pixels and jumps, on a 660 x 520 frame.
    std::vector<double> h;
    for (int i = 0; i < 60; ++i) h.push_back(100 + (i % 7 == 0 ? 30 : 0) + (i % 3) * 0.5);
    addChannel(f, h);
    f.indexByPosition();
    draw(f);
    const std::vector<CanvasCall> marks = markersOf(f, 0);
    const std::vector<CanvasCall> lines = linesOf(f, 0);
    ASSERT_GT(marks.size(), 10u);
    std::size_t expectedLines = 0;
    bool firstJump = true;
    int lastX = kLeft, lastY = kTop;
    for (const CanvasCall& m : marks) {
        const int x = m.box.left + 3, y = m.box.top + 3;
        EXPECT_EQ(m.box.right - m.box.left, 6);
        EXPECT_FALSE(x == lastX && y == lastY);
        if (std::abs(x - lastX) > 5 || std::abs(y - lastY) > 5) {
            if (!firstJump) {
                ++expectedLines;
                bool found = false;
                for (const CanvasCall& l : lines)
                    found |= l.box.left == lastX && l.box.top == lastY && l.box.right == x && l.box.bottom == y;
                EXPECT_TRUE(found) << "no line to " << x << "," << y;
            }
            firstJump = false;
        }
        lastX = x;
        lastY = y;
    }
    EXPECT_EQ(lines.size(), expectedLines);
    EXPECT_GT(expectedLines, 0u);
}

// The value labels at the frame's left, bottom first.
std::vector<double> valueLabels(plottest::EngineFixture& f) {
    std::vector<double> out;
    for (const CanvasCall& c : f.canvas().callsOf(CanvasCall::Kind::Text))
        if (c.at.x == kLeft + 10) out.push_back(std::stod(c.text));
    return out;
}

TEST(ReceiverSeries, NearPointsDrawMarkersOnlyFarOnesALine) {
    // 109 m, a run of 100 m values less than a pixel apart in x, then one
    // step of 2.6 or 6.4 px of the axis up.
    struct Case {
        double pixels;
        int dy;
        std::size_t lines;
    };
    for (const Case c : {Case{2.6, 3, 0}, Case{6.4, 6, 1}}) {
        plottest::EngineFixture f(800, 600);
        std::vector<double> h(2000, std::nan(""));
        h[0] = 109;
        for (int i = 1; i <= 1000; ++i) h[static_cast<std::size_t>(i)] = 100;
        addChannel(f, h);
        f.indexByPosition();
        draw(f);
        const std::vector<double> labels = valueLabels(f);
        ASSERT_EQ(labels.size(), 10u);
        const double metresPerPixel = (labels[9] - labels[0]) / f.engine->areas[0].plotHeight;
        f.ws->channels[0].epochs[1001].positionType = PT::kSingle;
        f.ws->channels[0].epochs[1001].height = static_cast<float>(100 + c.pixels * metresPerPixel);
        draw(f);
        ASSERT_EQ(valueLabels(f), labels);
        const std::vector<CanvasCall> marks = markersOf(f, 0);
        ASSERT_GE(marks.size(), 2u);
        const CanvasCall& a = marks[marks.size() - 2];
        const CanvasCall& b = marks.back();
        EXPECT_LE(std::abs(b.box.left - a.box.left), 1);
        EXPECT_NEAR(a.box.top - b.box.top, c.dy, 1) << c.pixels;
        // The corner to 109 m is the first jump, 109 m to the run a line.
        EXPECT_EQ(linesOf(f, 0).size(), 1 + c.lines) << c.pixels;
    }
}

TEST(ReceiverSeries, ReferenceCoordinatesLine) {
    struct Case {
        u8 source;
        const char* text;
    };
    for (const Case c : {Case{model::ReferenceSource::kMeanPosition, "REF COORDS: average for EACH channel"},
                         Case{model::ReferenceSource::kUserPoint, "REF COORDS: entered"}, Case{2, "REF COORDS: ?"}}) {
        plottest::EngineFixture f;
        addChannel(f, ramp(10));
        f.indexByPosition();
        f.ws->job.referenceSource = c.source;
        draw(f, model::DataType::kDeltaEast);
        EXPECT_TRUE(hasText(f, c.text, kLeft, kTop - 30)) << c.text;
    }
    plottest::EngineFixture f;
    addChannel(f, ramp(10));
    f.indexByPosition();
    draw(f);
    for (const CanvasCall& c : f.canvas().callsOf(CanvasCall::Kind::Text))
        EXPECT_EQ(c.text.rfind("REF COORDS", 0), std::string::npos) << "an altitude has no reference line";
}

TEST(ReceiverSeries, EpochLabelsCountFromTheZoom) {
    plottest::EngineFixture f;
    addChannel(f, ramp(300));
    f.indexByPosition();
    f.engine->zoom = EpochSelection{1, 0, 90, {}};
    draw(f);
    // Rows 0..89 are drawn: no label for row 90.
    EXPECT_EQ(epochLabels(f), (std::vector<std::string>{"0", "10", "20", "30", "40", "50", "60", "70", "80"}));
    f.engine->zoom = EpochSelection{1, 100, 190, {}};
    draw(f);
    EXPECT_EQ(epochLabels(f),
              (std::vector<std::string>{"100", "110", "120", "130", "140", "150", "160", "170", "180"}));
}

// The epoch labels of short, long and zoomed ranges: whole and distinct row
// numbers of the drawn range in ascending order, ten at most, from its first
// row (every row of a range of ten or fewer), each standing where its row's
// point is drawn (x = int(offset x width / rows - 0.5) from the frame's left).
TEST(ReceiverSeries, EpochLabelsAreDistinctRowsOfTheRangeAtTheirPoints) {
    struct Case {
        const char* name;
        int epochs;
        int first;  // zoom range, -1: none
        int last;
        std::vector<std::string> expected;  // empty: not pinned
    };
    const Case cases[] = {
        {"one row", 1, -1, -1, {"0"}},
        {"three rows", 3, -1, -1, {"0", "1", "2"}},
        {"ten rows", 10, -1, -1, {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"}},
        {"twelve rows", 12, -1, -1, {"0", "2", "4", "6", "8", "10"}},
        {"fifteen rows", 15, -1, -1, {"0", "2", "4", "6", "8", "10", "12", "14"}},
        {"120 rows", 120, -1, -1, {"0", "13", "26", "39", "52", "65", "78", "91", "104", "117"}},
        {"a day at 30 s keeps its steps",
         2880,
         -1,
         -1,
         {"0", "320", "640", "960", "1280", "1600", "1920", "2240", "2560"}},
        {"zoomed to 120 rows", 300, 37, 157, {"37", "50", "63", "76", "89", "102", "115", "128", "141", "154"}},
        {"zoomed to three rows", 300, 100, 103, {"100", "101", "102"}},
        {"zoomed to the last 17 rows", 300, 283, 300, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        plottest::EngineFixture f;
        addChannel(f, ramp(c.epochs));
        f.indexByPosition();
        if (c.first >= 0) f.engine->zoom = EpochSelection{1, c.first, c.last, {}};
        draw(f);
        const PlotPanel& p = f.engine->areas[0];
        const int first = c.first >= 0 ? c.first : 0;
        const int rows = c.first >= 0 ? c.last - c.first : c.epochs;
        std::vector<std::string> texts;
        int previous = first - 1;
        for (const CanvasCall& t : f.canvas().callsOf(CanvasCall::Kind::Text)) {
            if (t.at.y != kTop + p.plotHeight + 10) continue;
            texts.push_back(t.text);
            char* end = nullptr;
            const long row = std::strtol(t.text.c_str(), &end, 10);
            ASSERT_TRUE(!t.text.empty() && *end == '\0') << t.text;  // a whole number
            EXPECT_GT(row, previous) << "ascending and distinct";
            EXPECT_LT(row, first + rows) << "inside the drawn range";
            previous = static_cast<int>(row);
            const int pointX = kLeft + static_cast<int>((row - first) * static_cast<double>(p.plotWidth) / rows - 0.5);
            EXPECT_GE(t.at.x, pointX) << row;
            EXPECT_LE(t.at.x, pointX + 1) << row;
        }
        ASSERT_FALSE(texts.empty());
        EXPECT_EQ(texts.front(), std::to_string(first));
        EXPECT_LE(texts.size(), 10u);
        if (rows <= 10) {
            EXPECT_EQ(texts.size(), static_cast<std::size_t>(rows));
        }
        if (!c.expected.empty()) {
            EXPECT_EQ(texts, c.expected);
        }
    }
}

TEST(ReceiverSeries, GapRowsOncePerFullRedrawExcludedRowsEveryDraw) {
    plottest::EngineFixture f;
    std::vector<double> a = ramp(80), b = ramp(80), c = ramp(80);
    a[57] = std::nan("");
    a[60] = -1e9;
    c[60] = -1e9;
    addChannel(f, a);
    addChannel(f, b);
    addChannel(f, c);
    f.indexByPosition();
    installPlotDrawers(*f.engine);
    f.engine->areas[0].dataType = model::DataType::kAltitude;
    redrawAllPanels(*f.engine);
    EXPECT_EQ(f.engine->events.gapRows(), std::vector<model::u32>{57});
    EXPECT_EQ(f.engine->events.excludedRows(), std::vector<model::u32>{60});
    EXPECT_FALSE(f.engine->events.collectGap);
    // A gap or excluded epoch has no sample.
    EXPECT_EQ(f.engine->areas[0].stats.records(0)[0].samples.size(), 78u);
}

TEST(ReceiverSeries, EpochCounterUnderTheLastAreaOnly) {
    plottest::EngineFixture f;
    addChannel(f, ramp(30));
    f.indexByPosition();
    installPlotDrawers(*f.engine);
    f.engine->areaCount = 2;
    f.engine->areas[0].dataType = model::DataType::kAltitude;
    f.engine->areas[1].dataType = model::DataType::kAltitude;
    for (int area = 0; area < 2; ++area) {
        f.canvas().clear();
        drawPanel(*f.engine, area);
        int counters = 0;
        for (const CanvasCall& c : f.canvas().callsOf(CanvasCall::Kind::Text)) counters += c.text == "Epoch Counter";
        EXPECT_EQ(counters, area == 1 ? 1 : 0) << area;
    }
}

TEST(ReceiverSeries, AreaWithoutSamplesDrawsNoValueAxis) {
    plottest::EngineFixture f;
    addChannel(f, ramp(30), true);
    f.indexByPosition();
    draw(f);
    EXPECT_TRUE(f.canvas().callsOf(CanvasCall::Kind::Ellipse).empty());
    for (const CanvasCall& c : f.canvas().callsOf(CanvasCall::Kind::Text))
        EXPECT_NE(c.at.x, kLeft + 10) << "value label " << c.text;
    EXPECT_TRUE(hasText(f, "Epoch Counter", kLeft + f.engine->areas[0].plotWidth / 2,
                        kTop + f.engine->areas[0].plotHeight + 30));
}

}  // namespace
