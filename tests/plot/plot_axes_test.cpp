/*
 * Checks the axis search, tick labels, channel legend, event and break marks and the point
 * registry against fixed numbers or separately computed ones. referenceAxis repeats the axis
 * search and rinex2SatCounts reads an observation file as plain text, so those expected values do
 * not come from the functions being tested. The drawing tests build an EngineFixture, call a draw
 * function with its context and read back the calls the canvas recorded; clear() separates one
 * draw from the next. Row ranges are half-open: the first row belongs to the range, the last does
 * not.
 */
#include "plot/plot_axes.h"

#include <cmath>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "plot_test_util.h"
#include "support/test_data.h"

namespace plot {
namespace {

using platform::CanvasCall;
using plottest::EngineFixture;

// The axis search written out again, for agreement on many ranges.
bool referenceAxis(f64 hi, f64 lo, f64& bottom, f64& top, f64& step) {
    // A candidate step is one of these factors times a power of ten, which is what keeps the tick
    // values round.
    const f64 factors[] = {0.1, 0.2, 0.25, 0.5, 1.0};
    // The starting value is also a ceiling: an axis longer than the data by 1e11 or more is not
    // taken. If nothing is taken, the result is false and the three outputs stay unwritten.
    f64 best = 1e11;
    bool found = false;
    // Each pass starts again from the data and widens the trial range a hundred times at its own
    // rates; the best axis is kept across all passes.
    for (int pass = 0; pass < 6; ++pass) {
        f64 a = hi, b = lo;
        for (int rep = 0; rep < 100; ++rep) {
            // Nine steps make an axis, so a ninth of the trial range is the smallest step that
            // could span it.
            f64 s = std::fabs(a - b) / 9;
            if (s < 1e-14) {
                if (std::fabs(a) > 1e-9) {
                    a *= 1.1;
                    // This uses the a already raised above: for 5 and 5, a becomes 5.5 and b
                    // becomes 5 - 0.55 = 4.45.
                    b -= 0.1 * a;
                } else {
                    a += 1;
                    b -= 1;
                }
                s = std::fabs(a - b) / 9;
            }
            // Brings s into 0.1 to 1 and keeps the removed power of ten in m. For 10 and 0, s =
            // 1.111 becomes 0.111 with m = 10, so the steps tried are 1, 2, 2.5, 5 and 10.
            f64 m = 1;
            for (int i = 0; i < 20 && s >= 1; ++i) s /= 10, m *= 10;
            for (int i = 0; i < 20 && s <= 0.1; ++i) s *= 10, m /= 10;
            if (s >= 0.1 && s <= 1) {
                for (f64 fac : factors) {
                    const f64 st = fac * m;
                    // trunc rounds toward zero, so a negative b can get a base above it: -7.5 with
                    // step 1 gives -7. The shift one step down then supplies -8.
                    const f64 base = st * std::trunc(b / st);
                    const f64 baseTop = base + 9 * st;
                    for (int shift = 0; shift < 3; ++shift) {
                        const f64 bo = shift == 0 ? base : shift == 1 ? base - st : base + st;
                        const f64 to = shift == 0 ? baseTop : shift == 1 ? baseTop - st : baseTop + st;
                        // The test is against the original hi and lo, not the widened a and b;
                        // widening just offers other bases and steps.
                        if (bo > lo || to < hi || to - bo < std::fabs(hi - lo)) continue;
                        // An axis whose end touches the data is refused. For 10 and 0 this drops 0
                        // to 18 and leaves -2 to 16.
                        if (std::fabs(to - hi) < 1e-9 || std::fabs(bo - lo) < 1e-9) continue;
                        const f64 ex = (to - bo) - std::fabs(hi - lo);
                        // The strict comparison keeps the first of equally good axes, so the order
                        // of passes, factors and shifts decides ties.
                        if (ex < best) best = ex, bottom = bo, top = to, step = st, found = true;
                    }
                }
            }
            // Growth per repetition for the upper and lower end: none in pass 0, one end alone in
            // passes 1 and 2, both equally in pass 3, and one end ten times faster in passes 4 and
            // 5. It is relative to the value, so an end at zero stays there.
            const f64 wa[] = {0, 0, 0.0025, 0.0025, 0.025, 0.0025};
            const f64 wb[] = {0, 0.0025, 0, 0.0025, 0.0025, 0.025};
            a += wa[pass] * std::fabs(a);
            b -= wb[pass] * std::fabs(b);
        }
    }
    return found;
}

TEST(NiceAxisStep, RoundAxesOfNineStepsAroundTheData) {
    struct Case {
        f64 hi, lo, bottom, top, step;
    };
    const Case cases[] = {
        {10, 0, -2, 16, 2},
        {37.2, 21.5, 20, 38, 2},
        {-3, -7, -8, 1, 1},
        {1.0, 0.2, 0, 1.8, 0.2},
        {5, 5, 4.4, 5.3, 0.1},  // flat: widened to 4.45 .. 5.5
        {0, 0, -1, 0.8, 0.2},   // flat at zero: widened to -1 .. 1
        // Static receivers' coordinates at millimetre spread.
        {4100000.135, 4100000.123, 4100000.122, 4100000.140, 0.002},
        {5500000.0123, 5500000.0101, 5500000.0100, 5500000.0145, 0.0005},
        {-4100000.123, -4100000.135, -4100000.136, -4100000.118, 0.002},
    };
    // Row two shows the choice: 37.2 and 21.5 span 15.7, step 1 covers just 9, and step 2 from 20
    // reaches 38 with 2.3 to spare.
    for (const Case& c : cases) {
        AxisScale s{c.hi, c.lo};
        ASSERT_TRUE(niceAxisStep(&s)) << c.hi << " " << c.lo;
        const f64 tol = 1e-9 * std::max(1.0, std::fabs(c.top));
        EXPECT_NEAR(s.bottom, c.bottom, tol) << c.hi << " " << c.lo;
        EXPECT_NEAR(s.top, c.top, tol) << c.hi << " " << c.lo;
        EXPECT_NEAR(s.step, c.step, 1e-12 * std::max(1.0, c.step)) << c.hi << " " << c.lo;
        // Nine steps separate the ends, which gives the ten tick values that the labels need.
        EXPECT_NEAR(s.top - s.bottom, 9 * s.step, tol);
        EXPECT_LT(s.bottom, c.lo);  // the data never sits on the frame
        EXPECT_GT(s.top, c.hi);
    }
    const f64 nan = std::nan("");
    const f64 inf = std::numeric_limits<f64>::infinity();
    // The first element fixes the type of the list; the bare braces after it are converted to the
    // same pair of doubles.
    for (auto [hi, lo] : {std::pair{nan, 0.0}, {1.0, nan}, {inf, 0.0}, {0.0, -inf}}) {
        AxisScale s{hi, lo};
        EXPECT_FALSE(niceAxisStep(&s));
    }
    EXPECT_FALSE(niceAxisStep(nullptr));
}

TEST(NiceAxisStep, AgreesWithAnIndependentRunOfTheSearch) {
    // A fixed seed gives the same 300 ranges on each run, so a failure can be repeated.
    unsigned seed = 12345;
    auto next = [&] {
        seed = seed * 1664525u + 1013904223u;
        // Dropping the low 8 bits leaves 24, and dividing by 2^24 gives a value from 0 up to but
        // not including 1.
        return static_cast<f64>(seed >> 8) / (1u << 24);
    };
    for (int i = 0; i < 300; ++i) {
        // The exponent runs from -4 to 7, since the cast cuts next() * 12 to 0 through 11.
        const f64 scale = std::pow(10.0, static_cast<int>(next() * 12) - 4);
        const f64 lo = (next() - 0.5) * scale;
        // The added part is never negative, so hi is not below lo.
        const f64 hi = lo + next() * scale;
        f64 b = 0, t = 0, st = 0;
        const bool expected = referenceAxis(hi, lo, b, t, st);
        AxisScale s{hi, lo};
        // Both searches must also agree on failure; the outputs are compared only where an axis
        // was found.
        ASSERT_EQ(niceAxisStep(&s), expected) << hi << " " << lo;
        if (!expected) continue;
        // EXPECT_EQ compares doubles exactly, so both searches must do the same arithmetic in the
        // same order. Even a regrouped sum could fail here.
        EXPECT_EQ(s.bottom, b);
        EXPECT_EQ(s.top, t);
        EXPECT_EQ(s.step, st);
    }
}

TEST(TickLabels, TenValuesUpTheFrameWithTheAskedDecimals) {
    EngineFixture f;
    // The initialiser gives the top, 16, before the bottom, -2, unlike the argument order of
    // referenceAxis.
    AxisScale s{10, 0, 16, -2, 2};
    TickFrame frame{200, 20, 30, 0};
    ASSERT_TRUE(drawYTickLabels(f.context(), &s, &frame));
    const auto texts = f.canvas().callsOf(CanvasCall::Kind::Text);
    ASSERT_EQ(texts.size(), 10u);
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(texts[i].at.x, 30);
        // The whole-pixel spacing is multiplied afterwards, so the tenth label is 198 pixels above
        // the first, not 200, at y = 30.
        EXPECT_EQ(texts[i].at.y, 200 + 30 - i * 22 - 2);  // 200 / 9 = 22 first
    }
    EXPECT_EQ(texts[0].text, "-2.00");
    EXPECT_EQ(texts[9].text, "16.00");
    f.canvas().clear();
    // The frame as built printed two decimals; 255 selects three and 1 selects one.
    frame.decimals = 255;
    drawYTickLabels(f.context(), &s, &frame);
    EXPECT_EQ(f.canvas().texts().front(), "-2.000");
    f.canvas().clear();
    frame.decimals = 1;
    drawYTickLabels(f.context(), &s, &frame);
    EXPECT_EQ(f.canvas().texts().back(), "16.0");
    EXPECT_FALSE(drawYTickLabels(f.context(), nullptr, &frame));
    EXPECT_FALSE(drawYTickLabels(f.context(), &s, nullptr));
}

TEST(ChannelLegend, BoxesAndNamesPlacedByMeasuredWidths) {
    EngineFixture f;
    f.ws->job.inputCount = 3;
    model::setFixedTextTruncated(f.ws->job.inputs[0].channelName, "abc");
    model::setFixedTextTruncated(f.ws->job.inputs[1].channelName, "receiver two");
    // An empty name still produces a box and a text call, which the count of three below relies
    // on.
    model::setFixedTextTruncated(f.ws->job.inputs[2].channelName, "");
    f.engine->channelFlags = {ChannelShow::kShown, ChannelShow::kHidden, ChannelShow::kShown};
    // The font has to be selected before the legend is drawn, because the box positions depend on
    // the measured text width.
    f.canvas().selectFont(platform::Font{"Verdana", 10, 0});  // 5 px a character on the recording canvas
    drawChannelLegend(f.context(), 100);
    const auto boxes = f.canvas().callsOf(CanvasCall::Kind::Rectangle);
    const auto texts = f.canvas().callsOf(CanvasCall::Kind::Text);
    ASSERT_EQ(boxes.size(), 3u);  // hidden channels too
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(boxes[0].box, (platform::Rect{300, 85, 315, 92}));
    EXPECT_EQ(boxes[0].brush.colour, kChannelColours[0]);
    EXPECT_EQ(texts[0].at, (platform::Point{320, 82}));
    // The next box starts at the previous one plus the name's width plus 25: "abc" is 15 wide,
    // giving 340, and "receiver two" is 60 wide, giving 425.
    EXPECT_EQ(boxes[1].box.left, 300 + 15 + 25);
    EXPECT_EQ(boxes[1].pen.colour, kChannelColours[1]);
    EXPECT_EQ(boxes[2].box.left, 340 + 60 + 25);
    EXPECT_EQ(texts[1].text, "receiver two");
}

TEST(EventMarks, GapTicksInRedExcludedInBlueEachRowOnce) {
    EngineFixture f;
    PlotEngine& e = *f.engine;
    // Zoom on, rows 1000 up to but not including 1200, which are the 200 rows passed to the draw
    // call.
    e.zoom = {1, 1000, 1200, {}};
    e.events.addGapRow(1050);
    e.events.addGapRow(999);   // before the range
    e.events.addGapRow(1200);  // past it
    e.events.addExcludedRow(1100);
    // Added twice on purpose: the row must still give one tick.
    e.events.addExcludedRow(1100);
    drawEventMarks(f.context(), e.events, 40, 500, 800.0, 200);
    const auto lines = f.canvas().callsOf(CanvasCall::Kind::Line);
    ASSERT_EQ(lines.size(), 2u);
    // Row 1050 is 50 rows in at 800 / 200 = 4 pixels a row, less one pixel: 199. The tick is 7
    // pixels long.
    EXPECT_EQ(lines[0].box, (platform::Rect{40 + 199, 500, 40 + 199, 507}));
    EXPECT_EQ(lines[0].pen.colour, (platform::Rgb{255, 0, 0}));
    EXPECT_EQ(lines[1].box.left, 40 + 399);
    EXPECT_EQ(lines[1].pen.colour, (platform::Rgb{109, 207, 246}));
    f.canvas().clear();
    drawEventMarks(f.context(), e.events, 40, 500, 800.0, 0);  // no rows: no ticks, no division by zero
    EXPECT_TRUE(f.canvas().calls().empty());
}

TEST(EventMarks, BreakRowsOfTheTimeGridCrossTheFrame) {
    // Ten epochs at 1 Hz, nine hours of nothing, ten more: the hole folds to
    // row 10, which gets a dotted line down through the frame.
    EngineFixture f;
    model::ChannelRecord& c = f.ws->channels[0];
    for (int start : {0, 9 * 3'600'000})
        for (int k = 0; k < 10; ++k) {
            model::EpochRecord epoch;
            epoch.time.valid = 1;
            epoch.time.msOfDay = start + k * 1000;
            epoch.time.year = 2024;
            epoch.time.month = 5;
            epoch.time.day = 3;
            ASSERT_TRUE(model::appendEpoch(c, std::move(epoch)));
        }
    f.ws->job.inputCount = 1;
    // The channels have to be attached before the index is built, and a build result of 0 is what
    // the test accepts as success.
    ASSERT_TRUE(f.ws->epochIndex.attachChannels(f.ws->channelSpan(), 1));
    ASSERT_EQ(f.ws->epochIndex.buildEpochIndexByTime(), 0);
    // The rows are 0 to 9 for the first block, 10 for the break and 11 to 20 for the second, 21 in
    // all.
    ASSERT_EQ(f.ws->epochIndex.breakRows(), std::vector<i32>{10});
    f.engine->zoom = {1, 0, 21, {}};
    drawBreakMarks(f.context(), 40, 100, 500, 800.0, 21);
    const auto lines = f.canvas().callsOf(CanvasCall::Kind::Line);
    ASSERT_EQ(lines.size(), 1u);
    // 10 * 800 / 21 is 380.95; less 1 and rounded it is 380, so x is 420.
    const int x = 40 + static_cast<int>(10 * 800.0 / 21 - 1 + 0.5);
    EXPECT_EQ(lines[0].box, (platform::Rect{x, 100, x, 510}));
    EXPECT_EQ(lines[0].pen.style, platform::PenStyle::Dot);
    f.canvas().clear();
    f.engine->zoom = {1, 11, 21, {}};  // a range past the break shows none
    drawBreakMarks(f.context(), 40, 100, 500, 800.0, 10);
    EXPECT_TRUE(f.canvas().callsOf(CanvasCall::Kind::Line).empty());
}

// Satellites listed on each epoch line of a RINEX 2 observation file, read
// from the text: the satellite count of every epoch header.
std::vector<int> rinex2SatCounts(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::string line;
    // Leaves the stream on the first line after the header, where the epochs begin.
    while (std::getline(in, line) && line.find("END OF HEADER") == std::string::npos) {}
    std::vector<int> counts;
    int typesLines = 0;
    std::ifstream hdr(path);
    int nTypes = 0;
    // A second stream rereads the header for the number of observation types. Continuation lines
    // have six blanks in the count field and are passed over, as they would not convert to a
    // number.
    while (std::getline(hdr, line) && line.find("END OF HEADER") == std::string::npos)
        if (line.find("# / TYPES OF OBSERV") != std::string::npos && line.substr(0, 6) != "      ")
            nTypes = std::stoi(line.substr(0, 6));
    // Five observations fit on a line, rounded up: 7 types take 2 lines for each satellite.
    typesLines = (nTypes + 4) / 5;
    while (std::getline(in, line)) {
        if (line.size() < 32) continue;
        const int n = std::stoi(line.substr(29, 3));
        const char flag = line[28];
        if (flag >= '2' && flag <= '5') {  // event: n header or comment lines follow
            for (int i = 0; i < n; ++i) std::getline(in, line);
            continue;
        }
        counts.push_back(n);
        // The epoch line itself holds 12 satellites: 12 need no further line, 13 need one and 25
        // need two.
        for (int i = 12; i < n; i += 12) std::getline(in, line);  // continuation of the satellite list
        for (int s = 0; s < n * typesLines; ++s) std::getline(in, line);
    }
    return counts;
}

TEST(PointRegistry, ZoomRangeOfARealFile) {
    const auto path = testsupport::dataFile("rinex-obs/york0440.15o");
    if (!path) GTEST_SKIP() << "york0440.15o not available";
    EngineFixture f;
    f.loadRinex({*path});
    PlotEngine& e = *f.engine;
    const std::vector<int> satCounts = rinex2SatCounts(*path);
    // Equal lengths let the loops below use an index row directly as a position in satCounts.
    ASSERT_EQ(satCounts.size(), e.workspace->epochIndex.rows().size());

    const i64 indexRows = static_cast<i64>(satCounts.size());
    PointRegistry reg;
    resetPointRegistry(reg, 100, 400, indexRows);
    ASSERT_EQ(reg.count(), 300);
    const model::ChannelRecord& ch = e.workspace->channels[0];
    // Starts one row before the range and ends on its excluded end, so both limits are tried.
    for (u32 row = 99; row <= 400; ++row) {
        const model::EpochRecord& ep = ch.epochs[row];
        i16 s = 0;
        for (const model::SatEntry& sat : ep.satellites())
            registerLabeledPoint(reg, 100, row, 0, static_cast<i16>(row), s++, {sat.system, sat.prn, 0}, nullptr, 1);
        registerPoint(reg, 100, row, 0, static_cast<i16>(row), 10);
    }
    for (i32 i = 0; i < reg.count(); ++i) {
        const u32 row = 100 + static_cast<u32>(i);
        EXPECT_EQ(reg.entry(i).row, static_cast<i32>(row));
        EXPECT_EQ(reg.entry(i).y[0], 10);
        // Only channel 0 was registered, so the slot of channel 1 still holds -1.
        EXPECT_EQ(reg.entry(i).y[1], -1);
        // Every row of the range takes its labels, the last one included;
        // rows 99 and 400 lie outside it.
        EXPECT_EQ(reg.labelCount(i), satCounts[row]) << row;
    }
    // Shows that the last row really has labels; a count of zero would let the comparison above
    // pass without testing that end.
    EXPECT_GT(reg.labelCount(299), 0);  // row 399
    i32 order = 0;
    // Labels come back in the order they were registered: y was counted up from 0 within each row.
    reg.forEachLabel(0, [&](const PointLabel& l) { EXPECT_EQ(l.y, order++); });

    // An inverted range, one past the index and a channel above 5.
    PointRegistry other;
    resetPointRegistry(other, 400, 100, indexRows);
    EXPECT_EQ(other.count(), 0);
    // Registering into an empty registry must be harmless.
    registerPoint(other, 400, 400, 0, 1, 1);
    const i32 tail = static_cast<i32>(indexRows) - 10;
    // The end is cut to the index length, leaving the last 10 rows.
    resetPointRegistry(other, tail, static_cast<i32>(indexRows) + 500, indexRows);
    EXPECT_EQ(other.count(), 10);
    registerPoint(other, tail, static_cast<u32>(indexRows) - 5, 6, 1, 1);  // channel 6 refused
    // Row tail + 5 is entry 5; its -1 shows that the refused point left nothing behind.
    EXPECT_EQ(other.entry(5).row, -1);
    other.clear();
    EXPECT_EQ(other.count(), 0);

    // The engine gives each area it draws the registry of its zoom range:
    // every row of the index while the zoom is off.
    e.zoom = {1, 100, 400, {}};
    drawPanel(e, 2);
    EXPECT_EQ(e.areas[2].registry.count(), 300);
    e.zoom = {};
    drawPanel(e, 0);
    EXPECT_EQ(e.areas[0].registry.count(), static_cast<i32>(indexRows));
}

}  // namespace
}  // namespace plot
