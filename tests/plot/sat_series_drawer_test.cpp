// The per-satellite series drawer on the recording canvas: records, samples,
// registry, colours and primitives over synthetic channels and real files.

#include "plot/sat_series_drawer.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <set>
#include <span>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "model/data_type_ids.h"
#include "model/workspace.h"
#include "plot/panel_paint.h"
#include "plot/plot_axes.h"
#include "plot/plot_drawers.h"
#include "plot_test_util.h"
#include "support/test_data.h"

using namespace plot;
using model::f32;
using model::f64;
using model::i32;
using model::u8;
using platform::CanvasCall;
namespace DT = model::DataType;
namespace SF = model::SignalFlags;

namespace {

// Slot 1 is lower than 18 and 23, so it is the reference signal wherever a test selects a pair.
// Renumbering these would change which signal the two-signal tests expect as reference.
constexpr u8 kSlot1C = 1;   // GPS L1 C/A, GLONASS L1 C/A (FDMA)
constexpr u8 kSlot2C = 18;  // GLONASS L2 C/A (FDMA)
constexpr u8 kSlot2W = 23;  // GPS L2 P(Y)

// Tests fill this by position, so the field order is part of its use: Sig{kSlot1C, 0, 0, 40,
// 120.5} is an SNR of 40 and a Doppler of 120.5. Codes are in metres, phases in cycles.
struct Sig {
    u8 slot = kSlot1C;
    f64 code = 0;
    f64 phase = 0;
    f32 snr = 0;
    f64 doppler = 0;
};

// Also filled by position: system, number, GLONASS frequency number, signals. GPS satellites leave
// the frequency number at 0.
struct Sat {
    u8 system = model::kSysGps;
    u8 prn = 5;
    model::i8 gloFreq = 0;
    std::vector<Sig> signals;
};

// One row of a channel. An epoch without satellites still counts as a row, which lets a test place
// samples at chosen row numbers.
struct Ep {
    std::vector<Sat> sats;
    u8 positionType = model::PositionType::kSingle;
};

// Appends a channel of these epochs, one second apart, to the project (shown).
void addChannel(plottest::EngineFixture& f, const std::vector<Ep>& epochs, i32 intervalMs = 1000,
                model::SourceTypeCode source = model::SourceType::kRinex) {
    // The old input count is the new channel's index, so successive calls fill channels 0, 1, 2 in
    // order. Epochs are appended, so the channel is expected to be empty before the call.
    const int c = f.ws->job.inputCount++;
    model::ChannelRecord& ch = f.ws->channels[static_cast<std::size_t>(c)];
    ch.sourceType = source;
    ch.intervalMs = intervalMs;
    // Times run 1000, 2000, 3000 ms whatever intervalMs says. The interval is only stored in the
    // channel record, so a case can claim an interval of 0 while its epochs still advance.
    i32 ms = 1000;
    for (const Ep& x : epochs) {
        model::EpochRecord e;
        e.positionType = x.positionType;
        e.time.msOfDay = ms;
        ms += 1000;
        // Signals of all satellites go into one flat list in satellite order, and signalCount
        // tells how many belong to each. Two satellites with 2 and 1 signals give counts 2, 1 and
        // a list of three; the pushes below must keep both lists in step.
        std::vector<model::SatEntry> sats;
        std::vector<model::SignalEntry> sigs;
        for (const Sat& s : x.sats) {
            model::SatEntry se;
            se.system = s.system;
            se.prn = s.prn;
            se.gloFreq = s.gloFreq;
            se.signalCount = static_cast<u8>(s.signals.size());
            sats.push_back(se);
            for (const Sig& g : s.signals) {
                model::SignalEntry sg;
                sg.slot = g.slot;
                // All four observables are marked present even where the test left a value at 0,
                // so an SNR-only series also carries a code, phase and Doppler of 0.
                sg.flags = SF::kCode | SF::kPhase | SF::kDoppler | SF::kSnr;
                sg.code = g.code;
                sg.phase = g.phase;
                sg.snr = g.snr;
                sg.doppler = g.doppler;
                sigs.push_back(sg);
            }
        }
        // EXPECT rather than ASSERT: a refused epoch marks the test as failed but the helper goes
        // on, so row numbers after a failure here can no longer be relied on.
        EXPECT_TRUE(e.assignSatellites(sats, sigs));
        EXPECT_TRUE(ch.epochs.push_back(std::move(e)));
    }
    // The legend tests search the canvas for this name, "ch0" for the first channel.
    model::setFixedTextTruncated(f.ws->job.inputs[static_cast<std::size_t>(c)].channelName, "ch" + std::to_string(c));
    // A test that wants the channel hidden must change this flag after the call, since it is set
    // to shown here.
    f.engine->channelFlags[static_cast<std::size_t>(c)] = ChannelShow::kShown;
}

// `rows` epochs, with G05 of SNR `snrAt(row)` where it gives one above 0.
std::vector<Ep> snrSeries(int rows, const std::function<f32(int)>& snrAt) {
    // All rows are created first and stay even when they get no satellite, so index r is row r of
    // the channel. A result of 0 from snrAt means an empty epoch, not a sample of value 0.
    std::vector<Ep> out(static_cast<std::size_t>(rows));
    for (int r = 0; r < rows; ++r) {
        const f32 snr = snrAt(r);
        if (snr > 0)
            out[static_cast<std::size_t>(r)].sats.push_back(Sat{model::kSysGps, 5, 0, {Sig{kSlot1C, 0, 0, snr}}});
    }
    return out;
}

// One satellite and one signal: at most one series per channel, which keeps the expected dots and
// records easy to count.
void selectGps5L1(PlotEngine& e) {
    e.globalSelection.setSat(model::kSysGps, 5);
    e.globalSelection.setSignal(model::kSysGps, kSlot1C);
}

// Draws a single area. The canvas is cleared just before, so the recorded calls belong to this
// draw alone and a test may call this more than once. Tests of several areas, or of gap and
// excluded rows, go through redrawAllPanels instead.
void drawArea(plottest::EngineFixture& f, i32 type, int area = 0) {
    installPlotDrawers(*f.engine);
    f.engine->areas[static_cast<std::size_t>(area)].dataType = type;
    f.canvas().clear();
    drawPanel(*f.engine, area);
}

// Returns copies in drawing order, so callers can rely on the first and last element, as the grid
// test does.
std::vector<CanvasCall> callsWithPen(plottest::EngineFixture& f, CanvasCall::Kind kind, const platform::Pen& pen) {
    std::vector<CanvasCall> out;
    for (const CanvasCall& c : f.canvas().calls())
        if (c.kind == kind && c.pen == pen) out.push_back(c);
    return out;
}

// Counts whole strings only: "43.00" is not found inside a longer label.
int textCount(plottest::EngineFixture& f, const std::string& text) {
    const std::vector<std::string> texts = f.canvas().texts();
    return static_cast<int>(std::count(texts.begin(), texts.end(), text));
}

// Gives the first match in drawing order, or null, which callers assert against before use. The
// pointer refers to a recorded call, not to a copy, so it must not be kept across a clear or
// another draw.
const CanvasCall* findText(plottest::EngineFixture& f, const std::string& text) {
    for (const CanvasCall& c : f.canvas().calls())
        if (c.kind == CanvasCall::Kind::Text && c.text == text) return &c;
    return nullptr;
}

// ---- Synthetic channels, one table ------------------------------------------

struct DrawCase {
    // Passed to SCOPED_TRACE, so a failed check names the case it belongs to.
    const char* what;
    int width;  // view width; the frame is 140 pixels narrower
    std::function<void(plottest::EngineFixture&)> run;
};

// Pixel positions in these cases follow from the view size. A width of 800 gives a plot 660 pixels
// wide, 1040 gives 900, and the common height of 600 gives 520.
const DrawCase kDrawCases[] = {
    {"a constant series is drawn on an axis widened by 1 on both sides", 800,
     [](plottest::EngineFixture& f) {
         addChannel(f, snrSeries(10, [](int) { return 40.0f; }));
         f.indexByPosition();
         selectGps5L1(*f.engine);
         drawArea(f, DT::kSnr);
         // 39 .. 41: the nine-step axis 38.5 .. 43 (steps of 0.25 would
         // touch the data, 0.2 do not reach); SNR labels have two decimals.
         EXPECT_EQ(textCount(f, "38.50"), 1);
         EXPECT_EQ(textCount(f, "43.00"), 1);
         const PlotPanel& p = f.engine->areas[0];
         // The expected y below is worked out for this height, so a changed margin should stop the
         // case here rather than show up as a wrong dot position.
         ASSERT_EQ(p.plotHeight, 520);
         const auto dots = f.canvas().callsOf(CanvasCall::Kind::Ellipse);
         ASSERT_FALSE(dots.empty());
         // 40 lies a third of the axis up: y = int(520 - 1.5 x 520 / 4.5 + 0.5) = 347.
         EXPECT_EQ(dots.front().box.top + 3, p.top + 347);
     }},
    {"points 4 pixels apart are not joined, 6 apart are joined with pen B, an equal point draws nothing", 1040,
     [](plottest::EngineFixture& f) {
         // 1800 rows over 900 pixels: row r at x = int(r / 2 - 0.5).
         const std::set<int> rows = {201, 202, 210, 222};
         // Only four rows carry a sample. Rows 201 and 202 both fall on x = 100 (100.5 - 0.5 and
         // 101 - 0.5, cut to whole pixels) with the same value, so the second adds no dot. Row 210
         // gives 104 and row 222 gives 110, hence steps of 4 and 6 pixels.
         addChannel(f, snrSeries(1800, [&](int r) { return rows.count(r) ? 40.0f : 0.0f; }));
         f.indexByPosition();
         selectGps5L1(*f.engine);
         drawArea(f, DT::kSnr);
         const PlotPanel& p = f.engine->areas[0];
         ASSERT_EQ(p.plotWidth, 900);
         const auto dots = f.canvas().callsOf(CanvasCall::Kind::Ellipse);
         ASSERT_EQ(dots.size(), 3u);
         const int xs[] = {100, 104, 110};
         for (std::size_t i = 0; i < 3; ++i) {
             EXPECT_EQ(dots[i].box.left, p.left + xs[i] - 3) << i;
             EXPECT_EQ(dots[i].box.width(), 6);
             // Dots take pen A for the outline and the brush of the same index for the fill, while
             // the joining line has pen B. The different pens let the test pick the joining lines
             // out of the grid and frame.
             EXPECT_EQ(dots[i].pen, f.engine->gdi.channelPensA[0]);
             EXPECT_EQ(dots[i].brush, f.engine->gdi.channelBrushes[0]);
         }
         const auto lines = callsWithPen(f, CanvasCall::Kind::Line, f.engine->gdi.channelPensB[0]);
         // Just the step from 104 to 110 is joined; the one from 100 to 104 is too short.
         ASSERT_EQ(lines.size(), 1u);
         EXPECT_EQ(lines[0].box.left, p.left + 104);
         EXPECT_EQ(lines[0].box.right, p.left + 110);
         // Every sample is registered, the equal one too.
         EXPECT_EQ(p.registry.labelTotal(), 4u);
     }},
    {"a hidden channel and the delta plot's reference channel are not drawn", 800,
     [](plottest::EngineFixture& f) {
         // Each channel has 20 rows and its own level: 30 to 32, 31 to 33 and 32 to 34. The
         // capture by value keeps each channel's c.
         for (int c = 0; c < 3; ++c) addChannel(f, snrSeries(20, [c](int r) { return 30.0f + c + (r % 3); }));
         f.indexByPosition();
         selectGps5L1(*f.engine);
         f.engine->channelFlags[2] = ChannelShow::kHidden;
         // With channel 0 as the reference and channel 2 hidden, channel 1 is the only one left to
         // be drawn.
         f.engine->areas[0].maths.deltaPlot = 1;
         f.engine->areas[0].maths.deltaRefChannel = 0;
         drawArea(f, DT::kSnr);
         std::set<int> drawn;
         // A recorded dot does not name its channel, so the brush has to tell. Channel 1 is
         // expected to keep brush 1 although it is the only one drawn: the colour goes by channel
         // here, not by drawing order.
         for (const CanvasCall& c : f.canvas().callsOf(CanvasCall::Kind::Ellipse))
             for (int ch = 0; ch < 3; ++ch)
                 if (c.brush == f.engine->gdi.channelBrushes[static_cast<std::size_t>(ch)]) drawn.insert(ch);
         EXPECT_EQ(drawn, std::set<int>{1});
         // The hidden channel has no records; the reference keeps its own.
         EXPECT_EQ(panelStatCount(f.engine->areas[0].stats, 2), 0u);
         EXPECT_EQ(panelStatCount(f.engine->areas[0].stats, 0), 1u);
         EXPECT_EQ(f.engine->areas[0].registry.labelTotal(), 20u);  // channel 1's 20 rows
     }},
    {"\"Epoch Counter\" stands under the last of two areas only", 800,
     [](plottest::EngineFixture& f) {
         addChannel(f, snrSeries(20, [](int r) { return 30.0f + r % 4; }));
         f.indexByPosition();
         selectGps5L1(*f.engine);
         installPlotDrawers(*f.engine);
         f.engine->areaCount = 2;
         f.engine->areas[0].dataType = DT::kSnr;
         f.engine->areas[1].dataType = DT::kSnr;
         f.canvas().clear();
         // Both areas must be drawn for this check. They show the same data type, so a count of 1
         // means the upper area left its caption out, and the position below ties the one caption
         // to area 1.
         redrawAllPanels(*f.engine);
         EXPECT_EQ(textCount(f, "Epoch Counter"), 1);
         const CanvasCall* t = findText(f, "Epoch Counter");
         ASSERT_NE(t, nullptr);
         const PlotPanel& p = f.engine->areas[1];
         EXPECT_EQ(t->at, (platform::Point{p.left + p.plotWidth / 2, p.top + p.plotHeight + 30}));
         // Collecting gap rows is a state of the redraw only; it has to be off again once
         // redrawAllPanels returns.
         EXPECT_EQ(f.engine->events.collectGap, 0);
     }},
    {"epoch labels count from the zoom's first row in steps of a ninth of its rows", 800,
     [](plottest::EngineFixture& f) {
         addChannel(f, snrSeries(1200, [](int r) { return 30.0f + r % 4; }));
         f.indexByPosition();
         selectGps5L1(*f.engine);
         f.engine->zoom.active = 1;
         f.engine->zoom.firstRow = 100;
         // The last row is exclusive: rows 100 to 999 are in the zoom, 900 in all. A ninth of that
         // is 100, so the labels read 100, 200 and so on up to 900.
         f.engine->zoom.lastRow = 1000;
         drawArea(f, DT::kSnr);
         const PlotPanel& p = f.engine->areas[0];
         for (int b = 0; b <= 8; ++b) {
             const CanvasCall* t = findText(f, std::to_string(100 + 100 * b));
             ASSERT_NE(t, nullptr) << b;
             // The multiplication comes before the integer division, so rounding does not add up
             // along the axis: for a width of 660 the labels stand at 0, 73, 146, 220 and so on.
             EXPECT_EQ(t->at, (platform::Point{p.left + b * p.plotWidth / 9, p.top + p.plotHeight + 10})) << b;
         }
         EXPECT_EQ(findText(f, "1000"), nullptr) << "row 1000 lies past the range";
         // Only rows of the zoom range are drawn; the first at x = int(-0.5) = 0.
         const auto dots = f.canvas().callsOf(CanvasCall::Kind::Ellipse);
         ASSERT_FALSE(dots.empty());
         EXPECT_EQ(dots.front().box.left, p.left - 3);
         // Samples keep the row number of the channel, not one counted from the start of the zoom.
         EXPECT_EQ(f.engine->areas[0].stats.records(0)[0].samples.front().row, 100);
         EXPECT_EQ(f.engine->areas[0].stats.records(0)[0].samples.size(), 900u);
     }},
};

// Every case gets a fresh fixture, so selection, zoom and flags do not carry over. An ASSERT
// inside a case returns from its lambda only, and the remaining cases still run.
TEST(SatSeriesDrawer, DrawingOnTheRecordingCanvas) {
    for (const DrawCase& c : kDrawCases) {
        SCOPED_TRACE(c.what);
        plottest::EngineFixture f(c.width, 600);
        c.run(f);
    }
}

// ---- Values and their records ----------------------------------------------

// A GPS L1/L2 pair, or a GLONASS L1/L2 C/A pair of the frequency number.
Sat dualFrequencySat(u8 system, model::i8 gloFreq, int r) {
    const u8 slotB = system == model::kSysGlonass ? kSlot2C : kSlot2W;
    // Codes ~20,000 km; phases negative and drifting slowly together.
    const f64 code = 20'000'000.0 + 10.0 * r;
    // The second code lies exactly 3 m above the first, the value the Code - Code case expects.
    // For GPS, 52 L1 cycles and 40.5 L2 cycles are both about 9.89 m, so the two phases drift
    // apart by only some 5 mm per epoch, far below the 0.105 m/s slip limit used further down.
    return Sat{
        system,
        5,
        gloFreq,
        {Sig{kSlot1C, code, -5'000'000.0 - 52.0 * r, 45, 0}, Sig{slotB, code + 3.0, -3'900'000.0 - 40.5 * r, 40, 0}}};
}

struct ValueCase {
    const char* what;
    i32 type;
    u8 system;
    model::i8 gloFreq;  // from the sixth epoch on; GLONASS has +1 before
    i32 intervalMs;
    // Ten epochs are always built. A GLONASS case that loses its frequency number keeps the five
    // epochs that still carry +1, so it expects 5; without a data interval not even an empty
    // record is expected.
    std::size_t samples;  // of the one record, 0 for none
};

const ValueCase kValueCases[] = {
    {"MP1 with negative phases", DT::kMp1, model::kSysGps, 0, 1000, 10},
    {"MP2 of GLONASS with a known frequency number", DT::kMp2, model::kSysGlonass, 1, 1000, 10},
    {"MP1 of GLONASS whose frequency number is lost (25) half-way: no carrier", DT::kMp1, model::kSysGlonass, 25, 1000,
     5},
    {"MP1 of a channel without data interval", DT::kMp1, model::kSysGps, 0, 0, 0},
    {"MW of GLONASS whose frequency number is lost half-way", DT::kMelbourneWubbena, model::kSysGlonass, 25, 1000, 5},
    {"MW with negative phases", DT::kMelbourneWubbena, model::kSysGps, 0, 1000, 10},
    {"Code - Code", DT::kCodeMinusCode, model::kSysGps, 0, 1000, 10},
};

// Draws one satellite with two selected signals per case and checks the record's identity, its
// sample count and the slot code of the labels. The statistics mode is checked before the sample
// count, as it must be per signal even when nothing was drawn.
TEST(SatSeriesDrawer, TwoSignalSeriesAndTheirFaultCases) {
    for (const ValueCase& c : kValueCases) {
        SCOPED_TRACE(c.what);
        plottest::EngineFixture f;
        std::vector<Ep> eps(10);
        for (int r = 0; r < 10; ++r)
            eps[static_cast<std::size_t>(r)].sats.push_back(
                dualFrequencySat(c.system, r < 5 && c.system == model::kSysGlonass ? 1 : c.gloFreq, r));
        addChannel(f, eps, c.intervalMs);
        f.indexByPosition();
        const u8 slotB = c.system == model::kSysGlonass ? kSlot2C : kSlot2W;
        f.engine->globalSelection.setSat(c.system, 5);
        f.engine->globalSelection.setSignal(c.system, kSlot1C);
        // Both signals have to be selected, since the series is formed from the pair.
        f.engine->globalSelection.setSignal(c.system, slotB);
        drawArea(f, c.type);
        const PanelStats& st = f.engine->areas[0].stats;
        EXPECT_EQ(st.mode, StatsMode::kPerSignal);
        // Leaves the case here because there is no record for the checks below to look at.
        if (c.samples == 0) {
            EXPECT_EQ(panelStatCount(st, 0), 0u);
            EXPECT_EQ(f.engine->areas[0].registry.labelTotal(), 0u);
            continue;
        }
        // One record: the second signal against the reference (lowest) slot.
        ASSERT_EQ(panelStatCount(st, 0), 1u);
        const PanelStatRecord& rec = st.records(0)[0];
        EXPECT_EQ(rec.slot, slotB);
        EXPECT_EQ(rec.secondSlot, kSlot1C);
        EXPECT_EQ(rec.satKey[0], c.system);
        EXPECT_EQ(rec.satKey[1], 5);
        EXPECT_EQ(rec.samples.size(), c.samples);
        if (c.type == DT::kCodeMinusCode) {
            // Fixes the sign too: second signal minus reference is +3, the other way round would
            // be -3.
            for (const PanelSample& s : rec.samples) EXPECT_DOUBLE_EQ(s.value, 3.0);
        }
        // A label packs both slots into one number, the reference in the high byte: 1 * 256 + 23 =
        // 279 for the GPS pair, 1 * 256 + 18 = 274 for the GLONASS pair.
        f.engine->areas[0].registry.forEachLabel(
            0, [&](const PointLabel& l) { EXPECT_EQ(l.slotCode, kSlot1C * 256 + slotB); });
    }
}

TEST(SatSeriesDrawer, IonoSlipCounterRisesByOnePerJump) {
    // The first epoch starts the arc against a geometry-free phase of 0 (a
    // rate jump); ten L1 cycles (1.9 m in 1 s, beyond the 0.105 m/s of one
    // TEC unit per second) at the sixth epoch are the second. The
    // Melbourne-Wubbena jump of that epoch stays inside five mean deviations.
    struct Case {
        // The plotted value is a running count of slips, so it stays at its level until the next
        // jump and does not fall back.
        i32 type;
        std::vector<f64> values;
    };
    const Case cases[] = {
        {DT::kMpIonoSlips, {1, 1, 1, 1, 1, 2, 2, 2, 2, 2}},
        {DT::kMpMwbSlips, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
    };
    for (const Case& c : cases) {
        plottest::EngineFixture f;
        std::vector<Ep> eps(10);
        for (int r = 0; r < 10; ++r) {
            Sat s = dualFrequencySat(model::kSysGps, 0, r);
            // The offset stays on for all later rows, which makes a single jump at row 5. Added to
            // that row alone, the phase would jump back at row 6 and make another.
            if (r >= 5) s.signals[0].phase += 10;
            eps[static_cast<std::size_t>(r)].sats.push_back(s);
        }
        addChannel(f, eps);
        f.indexByPosition();
        f.engine->globalSelection.setSat(model::kSysGps, 5);
        f.engine->globalSelection.setSignal(model::kSysGps, kSlot1C);
        f.engine->globalSelection.setSignal(model::kSysGps, kSlot2W);
        drawArea(f, c.type);
        const PanelStats& st = f.engine->areas[0].stats;
        ASSERT_EQ(panelStatCount(st, 0), 1u) << c.type;
        std::vector<f64> got;
        for (const PanelSample& smp : st.records(0)[0].samples) got.push_back(smp.value);
        EXPECT_EQ(got, c.values) << c.type;
    }
}

// The sign changes only when the source is one of the two TPS types and the setting is on. The
// last two cases each leave one of these conditions out.
TEST(SatSeriesDrawer, DopplerOfTpsChannelsNegatedWhenTheSettingAsks) {
    struct Case {
        model::SourceTypeCode source;
        bool invert;
        f64 value;
    };
    const Case cases[] = {
        {model::SourceType::kTps, true, -120.5},
        {model::SourceType::kTpsAnt3, true, -120.5},
        {model::SourceType::kTps, false, 120.5},
        {model::SourceType::kRinex, true, 120.5},
    };
    for (const Case& c : cases) {
        plottest::EngineFixture f;
        std::vector<Ep> eps(3);
        for (Ep& e : eps) e.sats.push_back(Sat{model::kSysGps, 5, 0, {Sig{kSlot1C, 0, 0, 40, 120.5}}});
        addChannel(f, eps, 1000, c.source);
        f.indexByPosition();
        // Set before drawing, as the check reads the values stored by that draw; the channel's
        // epochs keep +120.5.
        f.ws->settings.INVERT_TPS_DOPPLER_CHECK = c.invert;
        selectGps5L1(*f.engine);
        drawArea(f, DT::kDoppler);
        const PanelStats& st = f.engine->areas[0].stats;
        ASSERT_EQ(panelStatCount(st, 0), 1u);
        for (const PanelSample& s : st.records(0)[0].samples) EXPECT_EQ(s.value, c.value) << int(c.source);
    }
}

TEST(SatSeriesDrawer, GapAndExcludedEpochsGiveRowsNotSamples) {
    plottest::EngineFixture f;
    std::vector<Ep> eps = snrSeries(8, [](int) { return 40.0f; });
    // The epoch keeps its satellite with an SNR of 40, and so does the excluded one. It is
    // therefore the position type alone that costs the sample, leaving 8 - 2 = 6.
    eps[2].positionType = model::PositionType::kGap;
    eps[5].positionType = model::PositionType::kExcluded;
    addChannel(f, eps);
    f.indexByPosition();
    selectGps5L1(*f.engine);
    installPlotDrawers(*f.engine);
    f.engine->areas[0].dataType = DT::kSnr;
    // The row lists in events are checked after a full redraw, not after a single drawPanel.
    redrawAllPanels(*f.engine);
    EXPECT_EQ(f.engine->events.gapRows(), std::vector<model::u32>{2});
    EXPECT_EQ(f.engine->events.excludedRows(), std::vector<model::u32>{5});
    EXPECT_EQ(f.engine->areas[0].stats.records(0)[0].samples.size(), 6u);
    EXPECT_EQ(f.engine->events.collectGap, 0);
}

// A satellite number beyond the tables (255, as a damaged record could
// carry) gives no series and is never looked up.
TEST(SatSeriesDrawer, ASatelliteNumberBeyondTheTablesIsPassedOver) {
    plottest::EngineFixture f;
    std::vector<Ep> eps = snrSeries(4, [](int) { return 40.0f; });
    // Placed ahead of G05 in each epoch, so the walk meets the odd number first and must still go
    // on to the satellite behind it. G05 has to keep all of its four samples.
    for (Ep& e : eps) e.sats.insert(e.sats.begin(), Sat{model::kSysGps, 255, 0, {Sig{kSlot1C, 0, 0, 30.0f}}});
    addChannel(f, eps);
    f.indexByPosition();
    selectGps5L1(*f.engine);
    installPlotDrawers(*f.engine);
    f.engine->areas[0].dataType = DT::kSnr;
    redrawAllPanels(*f.engine);
    ASSERT_EQ(f.engine->areas[0].stats.records(0).size(), 1u);
    EXPECT_EQ(f.engine->areas[0].stats.records(0)[0].samples.size(), 4u);
}

TEST(SatSeriesDrawer, LongRangesGiveTheRecordsOfOneWalkInRowOrder) {
    // Enough rows for the walk to be split between threads: the records
    // must still come in selection order with their samples in row order,
    // the key's third byte from the first sample, gap and excluded rows in
    // row order.
    constexpr int kRows = 20000;
    plottest::EngineFixture f;
    std::vector<Ep> eps(kRows);
    for (int r = 0; r < kRows; ++r) {
        Ep& e = eps[static_cast<std::size_t>(r)];
        // The gap and excluded rows are spread over the whole range, so the lists come out in
        // order only if the parts of a split walk are put together in order.
        if (r == 100 || r == 12000 || r == 19000) e.positionType = model::PositionType::kGap;
        if (r == 5000 || r == 17000) e.positionType = model::PositionType::kExcluded;
        // This satellite first appears at row 15000. Its record must still come before that of
        // satellite 9, which has samples from row 0, because the order follows the selection and
        // not the first appearance.
        if (r >= 15000) e.sats.push_back(Sat{model::kSysGps, 3, 0, {Sig{kSlot1C, 0, 0, 30.0f + r % 7}}});
        e.sats.push_back(Sat{model::kSysGps, 9, 0, {Sig{kSlot1C, 0, 0, 40.0f + r % 5}}});
        // The frequency number changes from 6 to -2 at row 11000. The record's third key byte must
        // be 6, from row 0, even if a later part of the walk starts with -2.
        if (r % 2 == 0)
            e.sats.push_back(
                Sat{model::kSysGlonass, 4, static_cast<model::i8>(r < 11000 ? 6 : -2), {Sig{kSlot1C, 0, 0, 35.0f}}});
    }
    addChannel(f, eps);
    f.indexByPosition();
    for (int prn : {3, 9}) f.engine->globalSelection.setSat(model::kSysGps, prn);
    f.engine->globalSelection.setSat(model::kSysGlonass, 4);
    f.engine->globalSelection.setSignal(model::kSysGps, kSlot1C);
    f.engine->globalSelection.setSignal(model::kSysGlonass, kSlot1C);
    installPlotDrawers(*f.engine);
    f.engine->areas[0].dataType = DT::kSnr;
    redrawAllPanels(*f.engine);

    EXPECT_EQ(f.engine->events.gapRows(), (std::vector<model::u32>{100, 12000, 19000}));
    EXPECT_EQ(f.engine->events.excludedRows(), (std::vector<model::u32>{5000, 17000}));
    const std::span<const PanelStatRecord> recs = f.engine->areas[0].stats.records(0);
    ASSERT_EQ(recs.size(), 3u);
    struct Want {
        u8 system, prn, keyByte;
        std::function<bool(int)> at;  // rows with a sample
    };
    // Leaves out the five gap and excluded rows. All five are even and two lie beyond row 15000,
    // so the records hold 4998, 19995 and 9995 samples.
    const auto usable = [](int r) { return r != 100 && r != 12000 && r != 19000 && r != 5000 && r != 17000; };
    const Want want[] = {
        {model::kSysGps, 3, 0, [&](int r) { return r >= 15000 && usable(r); }},
        {model::kSysGps, 9, 0, usable},
        {model::kSysGlonass, 4, 6, [&](int r) { return r % 2 == 0 && usable(r); }},
    };
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(recs[i].satKey, (PanelSatKey{want[i].system, want[i].prn, want[i].keyByte}));
        std::vector<i32> rows;
        for (int r = 0; r < kRows; ++r)
            if (want[i].at(r)) rows.push_back(r);
        std::vector<i32> got;
        for (const PanelSample& s : recs[i].samples) got.push_back(s.row);
        // Comparing the whole lists checks the order as well as the set of rows, so a swapped,
        // doubled or missing part of the walk fails here.
        EXPECT_EQ(got, rows);
    }
    // No row before 100 is left out, so sample 7 is row 7 with the value 40 + 2 = 42.
    EXPECT_EQ(recs[1].samples[7].value, 40.0 + 7 % 5);
}

// ---- An empty area and a long title ----------------------------------------

TEST(SatSeriesDrawer, AnAreaWithoutASampleHasFrameAndGridButNoValueAxis) {
    // MP1 with one signal selected: the signal is its own reference, no sample.
    plottest::EngineFixture f;
    std::vector<Ep> eps(10);
    for (int r = 0; r < 10; ++r)
        eps[static_cast<std::size_t>(r)].sats.push_back(dualFrequencySat(model::kSysGps, 0, r));
    addChannel(f, eps);
    f.indexByPosition();
    selectGps5L1(*f.engine);
    f.engine->areaCount = 1;
    drawArea(f, DT::kMp1);
    const PlotPanel& p = f.engine->areas[0];
    EXPECT_EQ(panelStatCount(p.stats, 0), 0u);
    // Title, channel name and axis caption do not depend on samples and must be there for an empty
    // area too.
    EXPECT_EQ(textCount(f, "MP1, m"), 1);
    EXPECT_EQ(textCount(f, "ch0"), 1);
    EXPECT_EQ(textCount(f, "Epoch Counter"), 1);
    // The grid's ten lines each way, the outer ones on the frame.
    const auto grid = callsWithPen(f, CanvasCall::Kind::Line, f.engine->gdi.gridPen);
    ASSERT_EQ(grid.size(), 20u);
    // The upright lines are drawn first and the level ones after them: the first call is the left
    // edge, the last the bottom edge.
    EXPECT_EQ(grid.front().box, (platform::Rect{p.left, p.top, p.left, p.top + p.plotHeight}));
    EXPECT_EQ(grid.back().box,
              (platform::Rect{p.left, p.top + p.plotHeight, p.left + p.plotWidth, p.top + p.plotHeight}));
    // No value label at the value axis's column, no number of the empty extremes anywhere.
    for (const CanvasCall& c : f.canvas().callsOf(CanvasCall::Kind::Text)) {
        EXPECT_NE(c.at.x, p.left + 10) << c.text;
        EXPECT_EQ(c.text.find("000000"), std::string::npos) << c.text;
    }
    EXPECT_TRUE(f.canvas().callsOf(CanvasCall::Kind::Ellipse).empty());

    // The statistics box says there is nothing; an area with samples has none.
    platform::RecordingCanvas window;
    // The box goes to a canvas of its own, so its calls do not mix with those of the area drawn
    // before.
    drawStatisticsBox(*f.engine, window);
    EXPECT_EQ(window.texts(), std::vector<std::string>{"No samples"});
    ASSERT_EQ(window.callsOf(CanvasCall::Kind::Rectangle).size(), 1u);
    const platform::Rect box = window.callsOf(CanvasCall::Kind::Rectangle)[0].box;
    const CanvasCall text = window.callsOf(CanvasCall::Kind::Text)[0];
    // The box has to enclose its text with room to spare: left of its start, right of its measured
    // width and below its font height.
    EXPECT_LT(box.left, text.at.x);
    EXPECT_GT(box.right, text.at.x + window.textExtent("No samples").width);
    EXPECT_GT(box.bottom, text.at.y + f.engine->gdi.fonts[PlotFont::kStatistics].pixelHeight);
    // The same data and selection do give SNR samples, so this draw fills the area. The window
    // canvas must be cleared before the box is asked for again, or the earlier "No samples" would
    // still be there.
    drawArea(f, DT::kSnr);
    window.clear();
    drawStatisticsBox(*f.engine, window);
    EXPECT_TRUE(window.calls().empty());
}

// One short and one long title, meant to reach both branches of the placement check below: the
// usual legend position, and the one pushed to the right by the title.
TEST(SatSeriesDrawer, TheLegendStartsAfterALongTitle) {
    struct Case {
        model::i32 type;
        const char* title;
    };
    const Case cases[] = {
        {DT::kSnr, "SNR, dbHz"},
        {DT::kSvClockDriftComputed, "SV Clock Derivative, ps (computed)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        plottest::EngineFixture f;
        addChannel(f, snrSeries(10, [](int r) { return 30.0f + r; }));
        f.indexByPosition();
        selectGps5L1(*f.engine);
        drawArea(f, c.type);
        const CanvasCall* title = findText(f, c.title);
        ASSERT_NE(title, nullptr);
        // The width is measured in the font currently selected, which after a draw need not be the
        // title's. Without this the computed end of the title could be wrong.
        f.canvas().selectFont(title->font);
        const int titleEnd = title->at.x + f.canvas().textExtent(c.title).width;
        const CanvasCall* name = findText(f, "ch0");
        ASSERT_NE(name, nullptr);
        // The legend's box is taken as the first rectangle with channel 0's pen A; the name
        // follows 20 pixels to the right of its left edge.
        const auto boxes = callsWithPen(f, CanvasCall::Kind::Rectangle, f.engine->gdi.channelPensA[0]);
        ASSERT_FALSE(boxes.empty());
        const int legendLeft = boxes.front().box.left;
        EXPECT_EQ(name->at.x, legendLeft + 20);
        // At its usual place when the title ends before it, else after the title and a gap.
        if (titleEnd + kTitleLegendGap <= kLegendLeft) EXPECT_EQ(legendLeft, kLegendLeft);
        else EXPECT_EQ(legendLeft, titleEnd + kTitleLegendGap);
        EXPECT_GT(legendLeft, titleEnd);
    }
}

// ---- Real files --------------------------------------------------------------

std::vector<int> gpsSatsPresent(const model::ChannelRecord& ch) {
    std::vector<int> out;
    // Goes upwards from 1, so the result is in PRN order. The file tests compare records with it
    // index by index.
    for (int prn = 1; prn < model::kSatNumberRows; ++prn)
        if (ch.satPresent(model::kSysGps, prn)) out.push_back(prn);
    return out;
}

TEST(SatSeriesDrawerFiles, YorkSnrOfOneSignalTakesTheColoursInTurn) {
    SKARVELIN_DATA_FILE(path, "rinex-obs/york0440.15o");
    plottest::EngineFixture f(1200, 700);
    f.loadRinex({path});
    const std::vector<int> prns = gpsSatsPresent(f.ws->channels[0]);
    // Six colours are taken in turn, so it needs at least seven series to see the first colour
    // come round again.
    ASSERT_GE(prns.size(), 7u);
    for (int prn : prns) f.engine->globalSelection.setSat(model::kSysGps, prn);
    f.engine->globalSelection.setSignal(model::kSysGps, kSlot1C);
    drawArea(f, DT::kSnr);
    // Series follow one another in PRN order; each takes the next colour, modulo six.
    std::vector<platform::Brush> runs;
    // Collapses neighbouring dots of equal brush into one run. Series next to each other differ in
    // colour, so there is one run per satellite as long as each series is drawn to its end before
    // the next begins.
    for (const CanvasCall& c : f.canvas().callsOf(CanvasCall::Kind::Ellipse))
        if (runs.empty() || !(runs.back() == c.brush)) runs.push_back(c.brush);
    ASSERT_EQ(runs.size(), prns.size());
    for (std::size_t i = 0; i < runs.size(); ++i) EXPECT_EQ(runs[i], f.engine->gdi.channelBrushes[i % 6]) << i;
}

TEST(SatSeriesDrawerFiles, YorkMultipathOfEverySatellite) {
    SKARVELIN_DATA_FILE(path, "rinex-obs/york0440.15o");
    for (i32 type : {DT::kMp1, DT::kMp2}) {
        plottest::EngineFixture f(1200, 700);
        f.loadRinex({path});
        const std::vector<int> prns = gpsSatsPresent(f.ws->channels[0]);
        EXPECT_EQ(prns.size(), 30u);
        for (int prn : prns) f.engine->globalSelection.setSat(model::kSysGps, prn);
        f.engine->globalSelection.setSignal(model::kSysGps, kSlot1C);
        f.engine->globalSelection.setSignal(model::kSysGps, kSlot2W);
        drawArea(f, type);
        const PanelStats& st = f.engine->areas[0].stats;
        // Every satellite present must give a record, which also makes the indexing by i below
        // valid.
        ASSERT_EQ(panelStatCount(st, 0), prns.size()) << type;
        for (std::size_t i = 0; i < prns.size(); ++i) {
            const PanelStatRecord& rec = st.records(0)[i];
            EXPECT_EQ(rec.satKey[1], prns[i]);  // in PRN order
            EXPECT_EQ(rec.slot, kSlot2W);
            EXPECT_EQ(rec.secondSlot, kSlot1C);
            EXPECT_GT(rec.samples.size(), 100u) << prns[i];
        }
        // Labels carry the reference slot in the high byte.
        const PointRegistry& reg = f.engine->areas[0].registry;
        std::size_t labels = 0;
        // Walks all registry entries and counts the labels, because the check inside the callback
        // would pass unnoticed if there were none.
        for (i32 i = 0; i < reg.count(); ++i)
            reg.forEachLabel(i, [&](const PointLabel& l) {
                ++labels;
                EXPECT_EQ(l.slotCode, 1 * 256 + 23);
            });
        EXPECT_GT(labels, 0u);
    }
}

// Melbourne-Wubbena divides by the difference of the two carrier frequencies, which is zero for
// two signals on L2. Such a pair must give no record at all rather than infinite values.
TEST(SatSeriesDrawerFiles, NyaMelbourneWubbenaOfTwoL2SignalsGivesNothing) {
    SKARVELIN_DATA_FILE(path, "rinex-obs/NYA100NOR_S_20241240000_01D_30S_MO.crx");
    plottest::EngineFixture f(1200, 700);
    f.loadRinex({path});
    const std::vector<int> prns = gpsSatsPresent(f.ws->channels[0]);
    ASSERT_FALSE(prns.empty());
    for (int prn : prns) f.engine->globalSelection.setSat(model::kSysGps, prn);
    constexpr u8 kSlot2X = 27;
    // Both signals must really be in the file, otherwise the empty result would only show that
    // data was absent.
    ASSERT_TRUE(f.ws->channels[0].signalPresent(model::kSysGps, kSlot2W));
    ASSERT_TRUE(f.ws->channels[0].signalPresent(model::kSysGps, kSlot2X));
    f.engine->globalSelection.setSignal(model::kSysGps, kSlot2W);
    f.engine->globalSelection.setSignal(model::kSysGps, kSlot2X);
    drawArea(f, DT::kMelbourneWubbena);
    EXPECT_EQ(panelStatCount(f.engine->areas[0].stats, 0), 0u);
    // The same pair does give Code - Code.
    drawArea(f, DT::kCodeMinusCode);
    // Shows that the selected pair does have usable codes, so the empty result above comes from
    // the combination and not from the selection.
    EXPECT_GT(panelStatCount(f.engine->areas[0].stats, 0), 0u);
}

}  // namespace
