// The horizontal and UTM position views on the recording canvas: the scale
// picked from the half-widths, ring and axis labels, one dot per pixel, the
// joining rule with each channel's first line left out, far and non-finite
// positions, and the UTM orientation (northing to the right, easting down).

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "model/data_type_ids.h"
#include "plot/horizontal_view_drawer.h"
#include "plot/panel_stats.h"
#include "plot/utm_view_drawer.h"
#include "plot_test_util.h"

namespace plot {
namespace {

using platform::CanvasCall;

constexpr f64 kNaN = std::numeric_limits<f64>::quiet_NaN();
// An 800 x 600 back buffer: the square's side is 550, its centre 275 from
// its corner (20, 30).
constexpr int kSide = 550;
constexpr int kCentre = 275;

struct Pos {
    f64 east = 0;
    f64 north = 0;
    f64 utmNorth = 0;
    f64 utmEast = 0;
};

struct MapFixture : plottest::EngineFixture {
    // A shown channel with one epoch per row (row order) at these positions.
    void addChannel(const std::vector<Pos>& positions) {
        const int c = ws->job.inputCount++;
        model::ChannelRecord& ch = ws->channels[static_cast<std::size_t>(c)];
        i32 ms = 1000;
        for (const Pos& p : positions) {
            model::EpochRecord e;
            e.positionType = model::PositionType::kSingle;
            e.flags = model::EpochFlags::kPosition;
            e.time.msOfDay = ms;
            ms += 1000;
            e.offsetEast = p.east;
            e.offsetNorth = p.north;
            e.utmNorth = p.utmNorth;
            e.utmEast = p.utmEast;
            ASSERT_TRUE(ch.epochs.push_back(std::move(e)));
        }
        model::setFixedTextTruncated(ws->job.inputs[static_cast<std::size_t>(c)].channelName, "ch" + std::to_string(c));
        engine->channelFlags[static_cast<std::size_t>(c)] = ChannelShow::kShown;
    }
    void draw(void (*drawer)(const AreaContext&, AreaOutput&)) {
        ASSERT_TRUE(ws->epochIndex.attachChannels(ws->channels, ws->job.inputCount));
        ASSERT_EQ(ws->epochIndex.buildEpochIndexByPosition(), 0);
        canvas().clear();
        runAreaDrawer(*engine, 0, drawer);
    }
    // Dot centres of channel c, from the square's corner, in drawing order.
    std::vector<platform::Point> dots(int c) {
        std::vector<platform::Point> out;
        for (const CanvasCall& k : canvas().callsOf(CanvasCall::Kind::Ellipse))
            if (k.brush == engine->gdi.channelBrushes[static_cast<std::size_t>(c)])
                out.push_back({(k.box.left + k.box.right) / 2 - 20, (k.box.top + k.box.bottom) / 2 - 30});
        return out;
    }
    // Lines drawn with channel c's pen, as (x1, y1, x2, y2) from the corner.
    std::vector<platform::Rect> lines(int c) {
        std::vector<platform::Rect> out;
        for (const CanvasCall& k : canvas().callsOf(CanvasCall::Kind::Line))
            if (k.pen == engine->gdi.channelPensA[static_cast<std::size_t>(c)])
                out.push_back({k.box.left - 20, k.box.top - 30, k.box.right - 20, k.box.bottom - 30});
        return out;
    }
    // Texts in drawing order with their places.
    std::vector<CanvasCall> textsAt(int y) {
        std::vector<CanvasCall> out;
        for (const CanvasCall& k : canvas().callsOf(CanvasCall::Kind::Text))
            if (y < 0 || k.at.y == y) out.push_back(k);
        return out;
    }
};

bool hasText(const std::vector<std::string>& texts, const std::string& t) {
    return std::find(texts.begin(), texts.end(), t) != texts.end();
}

// The half-width is the first one strictly above the largest offset; the
// five ring labels are its fifths, left of the centre on the east axis.
TEST(HorizontalView, ScaleAndRingLabels) {
    const struct {
        std::vector<Pos> positions;
        std::vector<std::string> labels;  // empty: no sample, no labels
    } cases[] = {
        {{{0.5, 0}, {-0.2, 0.3}}, {"0.150", "0.300", "0.450", "0.600", "0.750"}},
        {{{0.1, -0.5}, {kNaN, 40}, {3, kNaN}}, {"0.150", "0.300", "0.450", "0.600", "0.750"}},  // non-finite: no value
        {{{3.75, 0}}, {"1.000", "2.000", "3.000", "4.000", "5.000"}},
        {{{2e7, 0}}, {"2000000.000", "4000000.000", "6000000.000", "8000000.000", "10000000.000"}},
        {{{kNaN, kNaN}}, {}},
    };
    for (const auto& k : cases) {
        MapFixture f;
        f.addChannel(k.positions);
        f.draw(drawHorizontalView);
        std::vector<std::string> labels;
        for (const CanvasCall& t : f.textsAt(30 + kCentre - 3)) labels.push_back(t.text);
        EXPECT_EQ(labels, k.labels) << k.positions.size();
        if (k.labels.size() == 5 && labels.size() == 5) {
            const auto at = f.textsAt(30 + kCentre - 3);
            EXPECT_EQ(at[0].at.x, 20 + kCentre - kSide / 10);
            EXPECT_EQ(at[4].at.x, 20 + kCentre - 5 * kSide / 10);
        }
        EXPECT_TRUE(hasText(f.canvas().texts(), "REF COORDS: average for EACH channel"));
    }
}

// One statistic record per channel holding each epoch's horizontal distance.
TEST(HorizontalView, StatisticsAreHorizontalDistances) {
    MapFixture f;
    f.addChannel({{3, 4}, {kNaN, 1}});
    f.addChannel({{0.6, -0.8}});
    f.draw(drawHorizontalView);
    const PanelStats& stats = f.engine->areas[0].stats;
    EXPECT_DOUBLE_EQ(findPanelSingleSample(stats, 0, 0).value_or(-1), 5.0);
    EXPECT_FALSE(findPanelSingleSample(stats, 0, 1).has_value());
    EXPECT_DOUBLE_EQ(findPanelSingleSample(stats, 1, 0).value_or(-1), 1.0);
}

// Far offsets keep the largest half-width and land outside the square,
// clamped to 16-bit pixels rather than wrapped into it.
TEST(HorizontalView, FarOffsetsLandOutsideTheSquare) {
    MapFixture f;
    f.addChannel({{0, 0}, {2e7, 0}, {1e12, 0}, {-1e12, 1e12}, {0, -1e300}});
    f.draw(drawHorizontalView);
    const auto d = f.dots(0);
    ASSERT_EQ(d.size(), 5u);
    EXPECT_EQ(d[0], (platform::Point{kCentre, kCentre}));
    EXPECT_EQ(d[1].x, kCentre + 2 * kCentre);
    EXPECT_EQ(d[2].x, 32767);
    EXPECT_EQ(d[3], (platform::Point{-32768, -32768}));
    EXPECT_EQ(d[4].y, 32767);
    for (std::size_t i = 1; i < d.size(); ++i)
        EXPECT_TRUE(d[i].x < 0 || d[i].x > kSide || d[i].y < 0 || d[i].y > kSide) << i;
}

// The channel legend starts after the "REF COORDS" heading above the title.
TEST(HorizontalView, LegendClearsTheReferenceHeading) {
    MapFixture f;
    f.ws->job.referenceSource = model::ReferenceSource::kMeanPosition;
    f.addChannel({{0.1, 0.2}});
    f.engine->gdi.fonts[PlotFont::kAxis].pixelHeight = 20;  // a heading wider than the legend's usual place
    f.draw(drawHorizontalView);
    const auto heading = f.textsAt(0);
    ASSERT_EQ(heading.size(), 1u);
    ASSERT_EQ(heading[0].text, "REF COORDS: average for EACH channel");
    const int h = heading[0].font.pixelHeight;
    const int headingEnd = heading[0].at.x + static_cast<int>(heading[0].text.size()) * ((h + 1) / 2);
    const auto boxes = f.canvas().callsOf(CanvasCall::Kind::Rectangle);
    ASSERT_FALSE(boxes.empty());
    EXPECT_GT(boxes.front().box.left, headingEnd);
}

// 55 pixels per metre (half-width 5 m): epochs at whole pixels east of the centre.
// Half a pixel inside, so the truncation lands on the pixel.
Pos eastPixels(int px, int northPx = 0) { return {(px + 0.5) / 55.0, (northPx - 0.5) / 55.0}; }

// A dot per new pixel (a pixel already dotted is not dotted again); a line
// only across more than 5 pixels and not to row 0; each channel's first line
// is left out, for the second channel the jump from the first one's last point.
TEST(HorizontalView, DotsAndJoiningLines) {
    MapFixture f;
    f.addChannel({eastPixels(0), eastPixels(3), eastPixels(13), eastPixels(23), eastPixels(220), eastPixels(3)});
    f.addChannel({eastPixels(-100, 55), eastPixels(-100, 110), eastPixels(-100, 113), eastPixels(-100, 200)});
    f.draw(drawHorizontalView);
    using P = platform::Point;
    using R = platform::Rect;
    const int c = kCentre;
    EXPECT_EQ(f.dots(0), (std::vector<P>{{c, c}, {c + 3, c}, {c + 13, c}, {c + 23, c}, {c + 220, c}}));
    EXPECT_EQ(f.lines(0), (std::vector<R>{{c + 13, c, c + 23, c}, {c + 23, c, c + 220, c}, {c + 220, c, c + 3, c}}));
    EXPECT_EQ(f.dots(1),
              (std::vector<P>{{c - 100, c - 55}, {c - 100, c - 110}, {c - 100, c - 113}, {c - 100, c - 200}}));
    // Row 0 takes no line; the jump to row 1 is the channel's first line.
    EXPECT_EQ(f.lines(1), (std::vector<R>{{c - 100, c - 113, c - 100, c - 200}}));
}

// Labels at the tenths of each axis, on the grid lines, none covering
// another (a northing too wide for its tenth leaves the next one out); a dot
// read back through the labels gives its coordinates; a larger northing lies
// further right and a larger easting further down.
TEST(UtmView, LabelsSitAtTheGridValues) {
    MapFixture f;
    const std::vector<Pos> epochs = {
        {0, 0, 6170001.25, 305002.5}, {0, 0, 6170004.75, 305000.5}, {0, 0, 6170003.0, 305004.0}};
    f.addChannel(epochs);
    f.draw(drawUtmView);
    const auto north = f.textsAt(30 + kSide + 1);
    std::vector<CanvasCall> east;
    for (const CanvasCall& t : f.textsAt(-1))
        if (t.at.x == 21) east.push_back(t);
    ASSERT_EQ(east.size(), 11u);
    for (int i = 0; i <= 10; ++i) EXPECT_EQ(east[static_cast<std::size_t>(i)].at.y, 30 + i * kSide / 10);
    // Each northing stands on a grid line; its tenth follows from its place.
    ASSERT_GE(north.size(), 5u);
    std::vector<int> tenth;
    for (std::size_t k = 0; k < north.size(); ++k) {
        const int x = north[k].at.x - 20;
        ASSERT_EQ(x % (kSide / 10), 0) << north[k].text;
        tenth.push_back(x / (kSide / 10));
        if (k > 0) {
            EXPECT_GT(north[k].at.x, north[k - 1].at.x + 5 * static_cast<int>(north[k - 1].text.size()))
                << "labels overlap";
        }
    }
    const f64 step = (std::stod(north.back().text) - std::stod(north.front().text)) / (tenth.back() - tenth.front());
    const f64 n0 = std::stod(north.front().text) - tenth.front() * step, n10 = n0 + 10 * step;
    for (std::size_t k = 0; k < north.size(); ++k)
        EXPECT_NEAR(std::stod(north[k].text), n0 + tenth[k] * step, 0.0015) << k;
    const f64 e0 = std::stod(east[0].text), e10 = std::stod(east[10].text);
    EXPECT_NEAR(std::stod(east[7].text), e0 + 0.7 * (e10 - e0), 0.0015);
    const auto d = f.dots(0);
    ASSERT_EQ(d.size(), epochs.size());
    for (std::size_t i = 0; i < d.size(); ++i) {
        EXPECT_NEAR(n0 + d[i].x * (n10 - n0) / kSide, epochs[i].utmNorth, (n10 - n0) / kSide) << i;
        EXPECT_NEAR(e0 + d[i].y * (e10 - e0) / kSide, epochs[i].utmEast, (e10 - e0) / kSide) << i;
    }
    EXPECT_GT(d[1].x, d[2].x);
    EXPECT_GT(d[2].x, d[0].x);
    EXPECT_GT(d[2].y, d[0].y);
    const auto records = f.engine->areas[0].stats.records(0);
    EXPECT_TRUE(records.size() == 1 && records[0].samples.empty());
}

// Without a finite position there is no axis: grid only, no labels, no dot.
TEST(UtmView, NoSampleDrawsNoAxis) {
    MapFixture f;
    f.addChannel({{0, 0, kNaN, 305000}, {0, 0, 6170000, std::numeric_limits<f64>::infinity()}});
    f.draw(drawUtmView);
    EXPECT_TRUE(f.dots(0).empty());
    EXPECT_TRUE(f.textsAt(30 + kSide + 1).empty());
    EXPECT_FALSE(f.canvas().callsOf(CanvasCall::Kind::Line).empty());
}

}  // namespace
}  // namespace plot
