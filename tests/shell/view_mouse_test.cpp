// The view's mouse and key handlers over a headless window: synthetic key
// flags, points and key codes, a recording overlay as the window canvas and
// a host that counts repaints, cursor refreshes and the SUB-ZERO tool shown;
// then real files for the read-outs and a SUB-ZERO drag.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "model/data_type_ids.h"
#include "plot/plot_engine.h"
#include "support/test_data.h"
#include "view_test_util.h"

namespace {

using platform::CanvasCall;
using platform::Point;
using plot::MouseMode;
using shell::PointerButton;
using shell::StepKey;
using shelltest::HeadlessView;
namespace PT = model::PositionType;

constexpr int kRows = 1000;
constexpr int kFrameWidth = 500;  // a 640-pixel view less 140
constexpr int kMiddle = 20 + kFrameWidth / 2;

// The pointer events as the view widget makes them: the left button pressed,
// dragged with it held, moved without it, and either button released.
shell::PointerEvent leftDown(Point p) { return {p, PointerButton::kLeft, true}; }
shell::PointerEvent dragTo(Point p) { return {p, PointerButton::kNone, true}; }
shell::PointerEvent hover(Point p) { return {p, PointerButton::kNone, false}; }
shell::PointerEvent leftUp(Point p) { return {p, PointerButton::kLeft, false}; }
shell::PointerEvent rightUp(Point p) { return {p, PointerButton::kRight, false}; }

// A ready view over one channel of `rows` epochs indexed by position, its
// areas 150 pixels apart with frames 500 pixels wide from x = 20.
struct MouseView {
    HeadlessView v;

    explicit MouseView(int rows = kRows, int areas = 1) {
        v.host.size = {640, 600};
        v.c().onSize(640, 600);
        model::Workspace& ws = v.workspace;
        ws.job.inputCount = 1;
        for (int i = 0; i < rows; ++i) {
            model::EpochRecord e;
            e.positionType = PT::kSingle;
            e.time = {1, i * 1000, 0, static_cast<model::u8>(i / 60 % 60), static_cast<float>(i % 60), 2024, 1, 1, 0};
            EXPECT_TRUE(ws.channels[0].epochs.push_back(std::move(e)));
        }
        EXPECT_TRUE(ws.epochIndex.attachChannels(ws.channels, 1));
        EXPECT_EQ(ws.epochIndex.buildEpochIndexByPosition(), 0);
        plot::PlotEngine& e = engine();
        e.channelFlags[0] = plot::ChannelShow::kShown;
        e.ready = true;
        e.areaCount = static_cast<model::u8>(areas);
        for (int k = 0; k < plot::kMaxAreas; ++k) {
            plot::PlotPanel& a = e.areas[static_cast<std::size_t>(k)];
            a.left = 20;
            a.top = 30 + 150 * k;
            a.plotWidth = kFrameWidth;
            a.plotHeight = 100;
            a.dataType = model::DataType::kSnr;
        }
        zoom(0, rows);
    }
    plot::PlotEngine& engine() { return v.c().engine(); }
    shell::ViewController& c() { return v.c(); }
    shell::InteractionState& state() { return v.c().interaction().state(); }
    platform::RecordingCanvas& overlay() { return v.view.recordingOverlay(); }
    void zoom(int first, int last) {
        engine().zoom = {1, first, last, {}};
        for (plot::PlotPanel& a : engine().areas) a.registry.reset(static_cast<std::size_t>(last - first));
    }
    // Points of area k at these x, one per row from `row` on.
    void points(int area, int row, const std::vector<int>& xs) {
        plot::PointRegistry& reg = engine().areas[static_cast<std::size_t>(area)].registry;
        for (int x : xs) {
            reg.entry(row - engine().zoom.firstRow) = {row, static_cast<model::i16>(x), {100, -1, -1, -1, -1, -1}};
            ++row;
        }
    }
    std::pair<int, int> range() const {
        return {v.controller->engine().zoom.firstRow, v.controller->engine().zoom.lastRow};
    }
    // The x of the cursor line last drawn, or -1.
    int cursorLineX() {
        for (const CanvasCall& c : overlay().callsOf(CanvasCall::Kind::Line))
            if (c.pen == engine().gdi.cursorPen && c.box.left == c.box.right) return c.box.left;
        return -1;
    }
    void drag(int from, int to) {
        c().interaction().press(leftDown({from, 100}));
        c().interaction().move(dragTo({to, 100}));
        c().interaction().release(leftUp({to, 100}));
    }
};

// ---- Picking -------------------------------------------------------------------

TEST(ViewMouse, ClickPicksTheNearestPoint) {
    struct Case {
        int x;
        int row;
        int lineX;
    };
    // Points at 100, 200 and 300 (rows 0..2); of two equally near the later.
    for (const Case& c : {Case{195, 1, 200}, {350, 2, 300}, {50, 0, 100}, {250, 2, 300}}) {
        MouseView m;
        m.points(0, 0, {100, 200, 300});
        const int repaints = m.v.view.repaints;
        EXPECT_TRUE(m.c().interaction().press(leftDown({c.x, 120})));
        EXPECT_EQ(m.v.view.repaints, repaints + 1);
        EXPECT_EQ(m.state().cursorRow, c.row) << c.x;
        EXPECT_EQ(m.state().pickedPoints[0], c.row) << c.x;
        EXPECT_EQ(m.cursorLineX(), c.lineX) << c.x;
        // The marker of the picked point at the line, on the channel's y.
        const auto markers = m.overlay().callsOf(CanvasCall::Kind::Ellipse);
        ASSERT_EQ(markers.size(), 1u);
        EXPECT_EQ(markers[0].box, (platform::Rect{c.lineX - 4, 96, c.lineX + 4, 104}));
    }
}

TEST(ViewMouse, PickingAcrossAreas) {
    // The same pixels in two areas: the lower area's row.
    MouseView m(kRows, 2);
    m.points(0, 0, {100, 200, 300});
    m.points(1, 5, {100, 200, 300});
    m.c().interaction().press(leftDown({210, 0}));
    EXPECT_EQ(m.state().cursorRow, 6);
    EXPECT_EQ(m.state().pickedPoints, (std::array<model::i32, 4>{1, 6, -1, -1}));

    // A Horizontal View picks nothing: no cursor, nothing drawn.
    MouseView h;
    h.points(0, 0, {100, 200});
    h.engine().areas[0].dataType = model::DataType::kHorizontalView;
    EXPECT_FALSE(h.c().interaction().press(leftDown({100, 0})));
    EXPECT_EQ(h.state().cursorRow, -1);
    EXPECT_TRUE(h.overlay().calls().empty());

    // Four areas, then one: the registries left in areas 1..3 are not walked.
    MouseView f(kRows, 4);
    f.points(0, 0, {100, 200, 300});
    f.points(3, 2, {207});
    f.engine().areaCount = 1;
    f.c().interaction().press(leftDown({207, 0}));
    EXPECT_EQ(f.state().cursorRow, 1);
    EXPECT_EQ(f.state().pickedPoints, (std::array<model::i32, 4>{1, -1, -1, -1}));
    EXPECT_EQ(f.cursorLineX(), 200);
    f.c().interaction().keyDown(StepKey::kRight);
    EXPECT_EQ(f.overlay().callsOf(CanvasCall::Kind::Ellipse).size(), 1u) << "area 0's marker only";
}

// A click on a row whose only epoch is excluded: line and marker, no box.
TEST(ViewMouse, RowWithoutUsableEpochDrawsNoBox) {
    MouseView m;
    m.points(0, 0, {100, 200});
    m.v.workspace.channels[0].epochs[1].positionType = PT::kExcluded;
    plot::PanelStats& s = m.engine().areas[0].stats;
    ASSERT_TRUE(plot::preparePanelSingleStats(s, 1));
    ASSERT_TRUE(plot::addPanelSingleSample(s, 0, 0, 1.0));
    m.c().interaction().press(leftDown({200, 0}));
    EXPECT_EQ(m.state().cursorRow, 1);
    EXPECT_EQ(m.cursorLineX(), 200);
    EXPECT_TRUE(m.overlay().callsOf(CanvasCall::Kind::Rectangle).empty());
    m.c().interaction().keyDown(StepKey::kLeft);                             // row 0 has one
    EXPECT_EQ(m.overlay().callsOf(CanvasCall::Kind::Rectangle).size(), 2u);  // box and colour key
}

// ---- Zoom clicks ---------------------------------------------------------------

TEST(ViewMouse, ZoomClicks) {
    struct Case {
        const char* name;
        MouseMode mode;
        std::pair<int, int> before;
        int x;
        std::pair<int, int> after;
        MouseMode modeAfter;
    };
    const Case cases[] = {
        {"in, whole index", MouseMode::kZoomIn, {0, 1000}, kMiddle, {250, 750}, MouseMode::kZoomIn},
        {"in, 80 rows: 18 from centre - 20", MouseMode::kZoomIn, {460, 540}, kMiddle, {480, 498}, MouseMode::kPointer},
        {"in at the right edge stays inside",
         MouseMode::kZoomIn,
         {960, 1000},
         20 + kFrameWidth,
         {982, 1000},
         MouseMode::kPointer},
        {"in left of the frame", MouseMode::kZoomIn, {0, 1000}, 5, {0, 250}, MouseMode::kZoomIn},
        {"out around 500", MouseMode::kZoomOut, {400, 600}, kMiddle, {250, 750}, MouseMode::kZoomOut},
        {"out to the whole index", MouseMode::kZoomOut, {200, 800}, kMiddle, {0, 1000}, MouseMode::kPointer},
    };
    for (const Case& c : cases) {
        MouseView m;
        m.zoom(c.before.first, c.before.second);
        m.state().mouseMode = c.mode;
        EXPECT_TRUE(m.c().interaction().press(leftDown({c.x, 50}))) << c.name;
        EXPECT_EQ(m.range(), c.after) << c.name;
        EXPECT_EQ(m.state().mouseMode, c.modeAfter) << c.name;
        EXPECT_EQ(m.v.host.cursorRefreshes, c.modeAfter != c.mode ? 1 : 0) << c.name;
    }

    // Zooming in at the middle down to the narrow range.
    MouseView m;
    m.state().mouseMode = MouseMode::kZoomIn;
    std::vector<std::pair<int, int>> ranges;
    while (m.state().mouseMode == MouseMode::kZoomIn && ranges.size() < 10) {
        m.c().interaction().press(leftDown({kMiddle, 50}));
        ranges.push_back(m.range());
    }
    EXPECT_EQ(ranges, (std::vector<std::pair<int, int>>{{250, 750}, {375, 625}, {437, 562}, {467, 530}, {482, 500}}));
    // A right click leaves the modes and keeps the cursor.
    m.state().mouseMode = MouseMode::kZoomOut;
    m.state().cursorRow = 490;
    m.c().interaction().release(rightUp({0, 0}));
    EXPECT_EQ(m.state().mouseMode, MouseMode::kPointer);
    EXPECT_EQ(m.state().cursorRow, 490);
}

// ---- Buttons -------------------------------------------------------------------

// Each button's press and release in the zoom-in mode with the cursor on row
// 1: only the left press zooms, only the right release leaves the mode, and
// the rest go on to the window untouched.
TEST(ViewMouse, EachButtonPressAndRelease) {
    enum class Phase { kPress, kRelease };
    struct Case {
        const char* name;
        Phase phase;
        PointerButton button;
        bool passOn;  // the event goes on to the window
        std::pair<int, int> range;
        MouseMode modeAfter;
    };
    const Case cases[] = {
        {"left press zooms", Phase::kPress, PointerButton::kLeft, true, {250, 750}, MouseMode::kZoomIn},
        {"right press", Phase::kPress, PointerButton::kRight, true, {0, 1000}, MouseMode::kZoomIn},
        {"middle press", Phase::kPress, PointerButton::kOther, true, {0, 1000}, MouseMode::kZoomIn},
        {"left release without a band", Phase::kRelease, PointerButton::kLeft, false, {0, 1000}, MouseMode::kZoomIn},
        {"right release leaves the mode", Phase::kRelease, PointerButton::kRight, true, {0, 1000}, MouseMode::kPointer},
        {"middle release", Phase::kRelease, PointerButton::kOther, true, {0, 1000}, MouseMode::kZoomIn},
    };
    for (const Case& c : cases) {
        MouseView m;
        m.state().mouseMode = MouseMode::kZoomIn;
        m.state().cursorRow = 1;
        const shell::PointerEvent event{{kMiddle, 50}, c.button, c.button == PointerButton::kLeft};
        const bool passOn =
            c.phase == Phase::kPress ? m.c().interaction().press(event) : m.c().interaction().release(event);
        EXPECT_EQ(passOn, c.passOn) << c.name;
        EXPECT_EQ(m.range(), c.range) << c.name;
        EXPECT_EQ(m.state().mouseMode, c.modeAfter) << c.name;
        EXPECT_EQ(m.state().cursorRow, 1) << c.name;
    }
}

// ---- Bands ---------------------------------------------------------------------

TEST(ViewMouse, AreaZoomBands) {
    struct Case {
        const char* name;
        int from;
        int to;
        std::pair<int, int> after;
        bool armedAfter;
    };
    const Case cases[] = {
        {"10 epochs cancel", 120, 125, {0, 1000}, false},
        {"released at w + 20: the last row shows", 120, 20 + kFrameWidth, {200, 1000}, true},
        {"released past the frame", 120, 900, {200, 1000}, true},
        {"dragged leftwards", 300, 100, {160, 560}, true},
    };
    for (const Case& c : cases) {
        MouseView m;
        m.state().areaZoomArmed = true;
        m.drag(c.from, c.to);
        EXPECT_EQ(m.range(), c.after) << c.name;
        EXPECT_EQ(m.state().areaZoomArmed, c.armedAfter) << c.name;
        EXPECT_EQ(m.state().band.active, 0) << c.name;
    }
}

TEST(ViewMouse, BandDrawnInEveryAreaWhileTheButtonIsHeld) {
    MouseView m(kRows, 3);
    m.engine().areas[1].dataType = model::DataType::kHorizontalView;
    m.state().areaZoomArmed = true;
    m.c().interaction().press(leftDown({300, 40}));
    const int repaints = m.v.view.repaints;
    m.c().interaction().move(hover({400, 40}));  // no button: nothing
    EXPECT_EQ(m.v.view.repaints, repaints);
    m.c().interaction().move(dragTo({100, 40}));
    EXPECT_EQ(m.v.view.repaints, repaints + 1);
    const auto bands = m.overlay().callsOf(CanvasCall::Kind::Rectangle);
    ASSERT_EQ(bands.size(), 2u);
    EXPECT_EQ(bands[0].box, (platform::Rect{100, 30, 300, 130}));
    EXPECT_EQ(bands[1].box, (platform::Rect{100, 330, 300, 430}));
    EXPECT_EQ(bands[0].pen, m.engine().gdi.bandPen);
    EXPECT_TRUE(bands[0].brush.null);

    // The SUB-ZERO band in light blue, its right edge clamped to the frame.
    MouseView s;
    s.c().setSubZeroArmed(true);
    s.c().interaction().press(leftDown({300, 40}));
    s.c().interaction().move(dragTo({900, 40}));
    const auto sub = s.overlay().callsOf(CanvasCall::Kind::Rectangle);
    ASSERT_EQ(sub.size(), 1u);
    EXPECT_EQ(sub[0].box, (platform::Rect{300, 30, 20 + kFrameWidth, 130}));
    EXPECT_EQ(sub[0].pen, s.engine().gdi.secondBandPen);
}

TEST(ViewMouse, SubZeroBandsBecomeRanges) {
    struct Case {
        const char* name;
        int from;
        int to;
        shell::SubZeroRange range;
    };
    const Case cases[] = {
        {"leftwards: ascending", 300, 100, {160, 560, 0}},
        {"left of the frame to its right edge: the whole index", 0, 20 + kFrameWidth, {0, 999, 0}},
        {"a short band is still a range", 120, 125, {200, 210, 0}},
    };
    for (const Case& c : cases) {
        MouseView m;
        m.c().setSubZeroArmed(true);
        m.drag(c.from, c.to);
        EXPECT_FALSE(m.c().subZeroArmed()) << c.name;
        EXPECT_EQ(m.v.host.subZeroShows, 1) << c.name;
        ASSERT_EQ(m.c().subZero().ranges.size(), 1u) << c.name;
        const shell::SubZeroRange r = m.c().subZero().ranges[0];
        EXPECT_EQ(r.firstRow, c.range.firstRow) << c.name;
        EXPECT_EQ(r.lastRow, c.range.lastRow) << c.name;
        EXPECT_EQ(r.mode, shell::SubZeroMode::kExclude) << c.name;
        EXPECT_EQ(m.range(), (std::pair<int, int>{0, kRows})) << c.name;
        const auto& epochs = m.v.workspace.channels[0].epochs;
        EXPECT_EQ(epochs[c.range.firstRow].positionType, PT::kExcluded) << c.name;
        EXPECT_EQ(epochs[c.range.lastRow].positionType, PT::kExcluded) << c.name;
        if (c.range.firstRow > 0) {
            EXPECT_EQ(epochs[c.range.firstRow - 1].positionType, PT::kSingle) << c.name;
        }
    }
}

// With no frame width (before area 0 is laid out, or a view narrower than
// the 140 pixels beside the frame) press, move and release only end a band.
TEST(ViewMouse, NoFrameWidthOnlyEndsBands) {
    for (const int w : {0, 100 - 140}) {
        MouseView m;
        m.engine().areas[0].plotWidth = w;
        m.state().mouseMode = MouseMode::kZoomIn;
        EXPECT_FALSE(m.c().interaction().press(leftDown({kMiddle, 50})));
        m.state().mouseMode = MouseMode::kPointer;
        m.state().areaZoomArmed = true;
        m.drag(100, 300);
        m.state().areaZoomArmed = false;
        m.c().setSubZeroArmed(true);
        m.drag(100, 300);
        EXPECT_EQ(m.range(), (std::pair<int, int>{0, kRows})) << w;
        EXPECT_EQ(m.state().band.active, 0) << w;
        EXPECT_EQ(m.c().subZero().band.active, 0) << w;
        EXPECT_TRUE(m.c().subZero().ranges.empty()) << w;
        EXPECT_TRUE(m.overlay().calls().empty()) << w;
    }
}

// ---- Arrows --------------------------------------------------------------------

TEST(ViewMouse, ArrowsStepInsideTheRange) {
    constexpr StepKey kLeft = StepKey::kLeft;
    constexpr StepKey kRight = StepKey::kRight;
    struct Case {
        std::pair<int, int> range;
        int row;
        StepKey key;
        int after;
    };
    const Case cases[] = {
        {{100, 200}, 150, kRight, 151},         {{100, 200}, 199, kRight, 199},
        {{100, 200}, 100, kLeft, 100},          {{0, 1000}, 0, kLeft, 0},
        {{100, 200}, 50, kLeft, 100},           {{100, 200}, 500, kRight, 199},
        {{100, 200}, 150, StepKey::kNone, 150},
    };
    for (const Case& c : cases) {
        MouseView m;
        m.zoom(c.range.first, c.range.second);
        m.points(0, c.range.first, std::vector<int>(static_cast<std::size_t>(c.range.second - c.range.first), 0));
        for (int r = c.range.first; r < c.range.second; ++r)
            m.engine().areas[0].registry.entry(r - c.range.first).x = static_cast<model::i16>(20 + r - c.range.first);
        m.state().cursorRow = c.row;
        m.state().pickedPoints = {7, -1, -1, -1};
        m.c().interaction().keyDown(c.key);
        const int key = static_cast<int>(c.key);
        EXPECT_EQ(m.state().cursorRow, c.after) << c.row << " " << key;
        EXPECT_EQ(m.cursorLineX(), 20 + c.after - c.range.first) << c.row << " " << key;
        EXPECT_EQ(m.state().pickedPoints[0], 7);
    }
    // Without a cursor a key does nothing.
    MouseView m;
    const int repaints = m.v.view.repaints;
    m.c().interaction().keyDown(kRight);
    EXPECT_EQ(m.state().cursorRow, -1);
    EXPECT_EQ(m.v.view.repaints, repaints);
}

// A step goes over rows where no area drew a point to the nearest row with
// one, in any area, so the cursor line shows after every step; at the first
// and the last drawn row it stays put. Area 0 has rows 10..14, area 1 rows
// 40 and 70.
TEST(ViewMouse, ArrowsStepOverRowsWithoutPoints) {
    constexpr StepKey kLeft = StepKey::kLeft;
    constexpr StepKey kRight = StepKey::kRight;
    struct Case {
        const char* name;
        std::pair<int, int> range;
        int row;
        StepKey key;
        int after;
    };
    const Case cases[] = {
        {"over 25 empty rows to the other area", {0, 1000}, 14, kRight, 40},
        {"and back", {0, 1000}, 40, kLeft, 14},
        {"between two drawn rows of one area", {0, 1000}, 40, kRight, 70},
        {"from an empty row, right", {0, 1000}, 25, kRight, 40},
        {"from an empty row, left", {0, 1000}, 25, kLeft, 14},
        {"the last drawn row stays put", {0, 1000}, 70, kRight, 70},
        {"the first drawn row stays put", {0, 1000}, 10, kLeft, 10},
        {"next to the first", {0, 1000}, 10, kRight, 11},
        {"left of the zoom range, left: its first drawn row", {30, 100}, 14, kLeft, 40},
        {"left of the zoom range, right: its first drawn row", {30, 100}, 14, kRight, 40},
        {"right of the zoom range, left: its last drawn row", {30, 100}, 500, kLeft, 70},
        {"right of the zoom range, right: its last drawn row", {30, 100}, 500, kRight, 70},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MouseView m(kRows, 2);
        m.zoom(c.range.first, c.range.second);
        const auto xOf = [](int row) { return 20 + 5 * row; };
        if (c.range.first <= 10) m.points(0, 10, {xOf(10), xOf(11), xOf(12), xOf(13), xOf(14)});
        m.points(1, 40, {xOf(40)});
        m.points(1, 70, {xOf(70)});
        m.state().cursorRow = c.row;
        m.c().interaction().keyDown(c.key);
        EXPECT_EQ(m.state().cursorRow, c.after);
        EXPECT_EQ(m.cursorLineX(), xOf(c.after));
    }
    // No drawn point at all: the cursor stays and nothing is drawn.
    MouseView e;
    e.state().cursorRow = 5;
    e.c().interaction().keyDown(kRight);
    EXPECT_EQ(e.state().cursorRow, 5);
    EXPECT_EQ(e.cursorLineX(), -1);
}

// ---- New Project -----------------------------------------------------------------

TEST(ViewMouse, NewProjectDisarmsTheSubZeroTool) {
    SKARVELIN_DATA_FILE(obs, "rinex-obs/york0440.15o");
    HeadlessView v;
    ASSERT_TRUE(v.load({obs.string()}));
    v.c().setSubZeroArmed(true);
    ASSERT_TRUE(v.load({obs.string()}));
    EXPECT_FALSE(v.c().subZeroArmed());
    // The first click of the new project places the cursor, not a band.
    plot::PlotEngine& e = v.c().engine();
    e.areas[0].registry.reset(3);
    e.areas[0].registry.entry(1) = {1, 300, {200, -1, -1, -1, -1, -1}};
    v.c().interaction().press(leftDown({300, 200}));
    v.c().interaction().release(leftUp({400, 200}));
    EXPECT_EQ(v.c().interaction().state().cursorRow, 1);
    EXPECT_TRUE(v.c().subZero().ranges.empty());
}

// A new project forgets the cursor, the picks and an armed area zoom; the
// click mode outlives it.
TEST(ViewMouse, NewProjectResetsAllButTheClickMode) {
    MouseView m;
    shell::InteractionState& s = m.state();
    s.cursorRow = 5;
    s.pickedPoints[1] = 3;
    s.areaZoomArmed = true;
    s.band.active = 1;
    s.mouseMode = MouseMode::kZoomIn;
    m.v.host.fillForm = [](shell::NewProjectForm&) { return false; };
    m.c().onNewProject();
    EXPECT_EQ(s.cursorRow, -1);
    EXPECT_EQ(s.pickedPoints, (std::array<model::i32, 4>{-1, -1, -1, -1}));
    EXPECT_FALSE(s.areaZoomArmed);
    EXPECT_EQ(s.band.active, 0);
    EXPECT_EQ(s.mouseMode, MouseMode::kZoomIn);
}

// ---- Real files ----------------------------------------------------------------

// The S1 values of the first epoch of a RINEX 2.11 file of eleven
// observation types whose ninth is S1 (three lines per satellite), by PRN.
std::map<int, std::string> firstEpochS1(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line) && line.find("END OF HEADER") == std::string::npos) {}
    std::getline(in, line);
    const int count = std::atoi(line.substr(29, 3).c_str());
    std::map<int, std::string> out;
    for (int i = 0; i < count; ++i) {
        const int prn = std::atoi(line.substr(33 + 3 * static_cast<std::size_t>(i), 2).c_str());
        std::string first, second, third;  // eleven types: three lines
        std::getline(in, first);
        std::getline(in, second);
        std::getline(in, third);
        out[prn] = second.substr(48, 14);
    }
    return out;
}

// Texts of the overlay by their y, then x; "" where none.
struct Texts {
    std::map<std::pair<int, int>, std::string> at;
    explicit Texts(platform::RecordingCanvas& overlay) {
        for (const CanvasCall& c : overlay.callsOf(CanvasCall::Kind::Text)) at[{c.at.y, c.at.x}] = c.text;
    }
    std::string operator()(int y, int x) const {
        const auto it = at.find({y, x});
        return it == at.end() ? std::string() : it->second;
    }
};

// The York pair on the time grid, the SNR of every GPS satellite's L1 in
// area 0: a click on the first epoch reads the file's epoch line and the S1
// value of each satellite in both channels; UTC is 16 s earlier in 2015.
TEST(ViewMouseRealData, YorkPairReadsTheFile) {
    SKARVELIN_DATA_FILE(obs, "rinex-obs/york0440.15o");
    SKARVELIN_DATA_FILE(crx, "rinex-obs/york0440.15d");
    HeadlessView v;
    ASSERT_TRUE(v.load({obs.string(), crx.string()}));
    plot::PlotEngine& e = v.c().engine();
    for (int prn = 1; prn <= 32; ++prn) e.globalSelection.setSat(model::kSysGps, prn);
    e.globalSelection.setSignal(model::kSysGps, 1);
    // The first 200 epochs: a pixel or more per epoch.
    e.zoom = {1, 0, 200, {}};
    v.c().treeSelection({model::DataType::kSnr});
    const plot::PlotPanel& area = e.areas[0];
    ASSERT_EQ(area.registry.entry(0).row, 0);
    ASSERT_LT(area.registry.entry(0).x, area.registry.entry(1).x);
    const int x = area.registry.entry(0).x;
    const int x0 = area.plotWidth - 210;
    const std::map<int, std::string> s1 = firstEpochS1(obs);

    for (const bool utc : {false, true}) {
        v.workspace.settings.UTC_LEGEND_CHECK = utc ? 1 : 0;
        ASSERT_TRUE(v.c().interaction().press(leftDown({x, 300})));
        EXPECT_EQ(v.c().interaction().state().cursorRow, 0);
        const Texts t(v.view.recordingOverlay());
        const int y = area.top + 5;
        EXPECT_EQ(t(y, x0 + 70), "0");
        EXPECT_EQ(t(y + 15, x0 + 70), utc ? "2015.02.12" : "2015.02.13");
        EXPECT_EQ(t(y + 30, x0), utc ? "UTC Time:" : "GPS Time:");
        EXPECT_EQ(t(y + 30, x0 + 70), utc ? "86384000 [ms]" : "0 [ms]");
        EXPECT_EQ(t(y + 45, x0 + 70), utc ? "23:59:44.00" : "00:00:0.00");
        // One line per satellite of the epoch, in PRN order, both channels.
        int line = y + 60;
        for (const auto& [prn, value] : s1) {
            line += 15;
            char label[16];
            std::snprintf(label, sizeof label, "G%02d [1C]:", prn);
            EXPECT_EQ(t(line, x0), label);
            char expected[16];
            std::snprintf(expected, sizeof expected, "%.2f", std::atof(value.c_str()));
            EXPECT_EQ(t(line, x0 + 70), expected) << prn;
            EXPECT_EQ(t(line, x0 + 140), expected) << prn;
        }
        EXPECT_EQ(t(line + 15, x0), "") << "no further line";
        // A labelled marker per satellite and channel at the line.
        EXPECT_EQ(v.view.recordingOverlay().callsOf(CanvasCall::Kind::Ellipse).size(), 2 * s1.size());
    }
}

// The 2005 file has no SNR: its C1 codes.
TEST(ViewMouseRealData, UtcOf2005IsThirteenSecondsEarlier) {
    SKARVELIN_DATA_FILE(obs, "rinex-obs/07590920.05o");
    HeadlessView v;
    ASSERT_TRUE(v.load({obs.string()}));
    plot::PlotEngine& e = v.c().engine();
    for (int prn = 1; prn <= 32; ++prn) e.globalSelection.setSat(model::kSysGps, prn);
    e.globalSelection.setSignal(model::kSysGps, 1);
    e.zoom = {1, 0, 200, {}};
    v.c().treeSelection({model::DataType::kCode});
    v.workspace.settings.UTC_LEGEND_CHECK = 1;
    const plot::PlotPanel& area = e.areas[0];
    ASSERT_TRUE(v.c().interaction().press(leftDown({area.registry.entry(0).x, 300})));
    const Texts t(v.view.recordingOverlay());
    const int x0 = area.plotWidth - 205;
    // Epoch line " 05  4  2  0  0  0.0000000".
    EXPECT_EQ(t(area.top + 20, x0 + 70), "2005.04.01");
    EXPECT_EQ(t(area.top + 50, x0 + 70), "23:59:47.00");
}

// The epochs of a RINEX observation file counted from its text: the
// milliseconds of day of each epoch line of flag 0 or 1, RINEX 2 or 3.
std::vector<double> epochTimes(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::string line;
    int version = 0;
    int typesLines = 1;
    while (std::getline(in, line) && line.find("END OF HEADER") == std::string::npos) {
        if (line.find("RINEX VERSION / TYPE") != std::string::npos) version = std::atoi(line.substr(0, 9).c_str());
        if (line.find("# / TYPES OF OBSERV") != std::string::npos && line.substr(0, 6) != "      ")
            typesLines = (std::atoi(line.substr(0, 6).c_str()) + 4) / 5;
    }
    std::vector<double> out;
    const auto ms = [](const std::string& h, const std::string& m, const std::string& sec) {
        return ((std::atof(h.c_str()) * 60 + std::atof(m.c_str())) * 60 + std::atof(sec.c_str())) * 1000;
    };
    while (std::getline(in, line)) {
        if (version >= 3) {
            if (line.size() < 35 || line[0] != '>') continue;
            const char flag = line[31];
            if (flag == '0' || flag == '1')
                out.push_back(ms(line.substr(13, 2), line.substr(16, 2), line.substr(18, 11)));
            continue;
        }
        const int n = std::atoi(line.substr(29, 3).c_str());
        const char flag = line[28];
        if (flag != '0' && flag != '1') {
            for (int i = 0; i < n; ++i) std::getline(in, line);
            continue;
        }
        out.push_back(ms(line.substr(10, 2), line.substr(13, 2), line.substr(15, 11)));
        for (int i = 12; i < n; i += 12) std::getline(in, line);
        for (int k = 0; k < n * typesLines; ++k) std::getline(in, line);
    }
    return out;
}

// The read-out's epoch row and milliseconds of day ("%d [ms]"), next to
// their labels; -1 for none.
struct ReadoutRow {
    int epoch = -1;
    double ms = -1;
};
ReadoutRow readoutRow(platform::RecordingCanvas& overlay) {
    const Texts t(overlay);
    for (const auto& [at, text] : t.at)
        if (text == "Epoch:")
            return {std::atoi(t(at.first, at.second + 70).c_str()),
                    std::atof(t(at.first + 30, at.second + 70).c_str())};
    return {};
}

// The last epoch of a per-satellite plot takes the cursor: DUTH's third of
// three epochs and the 2005 file's 120th, the only one after a break row. A
// click on its point, and one right of the frame, pick the index's last row,
// which holds the file's last epoch; the read-out names that row and time
// and the epoch's satellites are labelled.
TEST(ViewMouseRealData, TheLastEpochTakesTheCursor) {
    for (const char* name : {"rinex-obs/DUTH0630.22O", "rinex-obs/07590920.05o"}) {
        SCOPED_TRACE(name);
        const std::optional<std::filesystem::path> obs = testsupport::dataFile(name);
        if (!obs) GTEST_SKIP() << "test data not found: " << name;
        const std::vector<double> times = epochTimes(*obs);
        ASSERT_GE(times.size(), 3u);
        HeadlessView v;
        ASSERT_TRUE(v.load({obs->string()}));
        plot::PlotEngine& e = v.c().engine();
        for (int prn = 1; prn <= 32; ++prn) e.globalSelection.setSat(model::kSysGps, prn);
        e.globalSelection.setSignal(model::kSysGps, 1);
        v.c().treeSelection({model::DataType::kCode});
        const auto& rows = v.workspace.epochIndex.rows();
        ASSERT_FALSE(rows.empty());
        const int last = static_cast<int>(rows.size()) - 1;
        ASSERT_EQ(rows.back().epoch[0], static_cast<int>(times.size()) - 1) << "the last row holds the last epoch";
        const plot::PlotPanel& area = e.areas[0];
        const int lastX = area.left + static_cast<int>(last * static_cast<double>(area.plotWidth) / rows.size() - 0.5);
        for (const int x : {lastX, area.left + area.plotWidth + 10}) {
            ASSERT_TRUE(v.c().interaction().press(leftDown({x, area.top + 50}))) << x;
            EXPECT_EQ(v.c().interaction().state().cursorRow, last) << x;
            EXPECT_EQ(v.c().interaction().state().pickedPoints[0], last) << x;
            const ReadoutRow r = readoutRow(v.view.recordingOverlay());
            EXPECT_EQ(r.epoch, last) << x;
            EXPECT_NEAR(r.ms, times.back(), 1.0) << x;
            EXPECT_GT(v.view.recordingOverlay().callsOf(CanvasCall::Kind::Ellipse).size(), 0u) << "labelled points";
        }
        // The left arrow leaves it for the epoch before, the right one
        // brings it back and then keeps it there.
        v.c().interaction().keyDown(StepKey::kLeft);
        const int before = v.c().interaction().state().cursorRow;
        EXPECT_LT(before, last);
        EXPECT_NEAR(readoutRow(v.view.recordingOverlay()).ms, times[times.size() - 2], 1.0);
        for (int press = 0; press < 2; ++press) {
            v.c().interaction().keyDown(StepKey::kRight);
            EXPECT_EQ(v.c().interaction().state().cursorRow, last);
            EXPECT_EQ(readoutRow(v.view.recordingOverlay()).epoch, last);
        }
    }
}

// A file at 1 Hz for a minute, then at 30 s for nine minutes: the right
// arrow from the first epoch visits every epoch of the file in turn, the
// cursor line and the read-out shown after each step, then stays on the
// last; the left arrow walks back to the first.
TEST(ViewMouseRealData, ArrowsVisitEveryEpochOfASparseStretch) {
    std::string text =
        "     3.04           OBSERVATION DATA    G                   RINEX VERSION / TYPE\n"
        "RATES                                                       MARKER NAME\n"
        "123                 RCVTYPE             1.0                 REC # / TYPE / VERS\n"
        "456                 ANTTYPE                                 ANT # / TYPE\n"
        "  1122459.2250 -4763243.0070  4076945.5470                  APPROX POSITION XYZ\n"
        "G    1 C1C                                                  SYS / # / OBS TYPES\n"
        "                                                            END OF HEADER\n";
    int epochs = 0;
    const auto add = [&](int secondOfHour) {
        char line[96];
        std::snprintf(line, sizeof line, "> 2024 03 01 10 %02d %02d.0000000  0  1\nG05  %.3f\n", secondOfHour / 60,
                      secondOfHour % 60, 20000000.0 + 10.0 * epochs);
        text += line;
        ++epochs;
    };
    for (int s = 0; s < 60; ++s) add(s);
    for (int s = 90; s <= 600; s += 30) add(s);
    testsupport::TempDir files;
    const std::string obs = files.write("rates.rnx", text).string();
    HeadlessView v;
    ASSERT_TRUE(v.load({obs})) << v.c().progressLog().logText();
    plot::PlotEngine& e = v.c().engine();
    e.globalSelection.setSat(model::kSysGps, 5);
    e.globalSelection.setSignal(model::kSysGps, 1);
    v.c().treeSelection({model::DataType::kCode});
    const std::vector<double> times = epochTimes(obs);
    // The file's epoch n under the cursor: its line, marker and read-out.
    const auto shows = [&](int n) {
        const ReadoutRow r = readoutRow(v.view.recordingOverlay());
        EXPECT_EQ(r.epoch, v.c().interaction().state().cursorRow);
        EXPECT_NEAR(r.ms, times[static_cast<std::size_t>(n)], 1.0);
        EXPECT_FALSE(v.view.recordingOverlay().callsOf(CanvasCall::Kind::Ellipse).empty());
    };
    // Rows 0 and 1 share a pixel column: the cursor is put on row 0.
    v.c().interaction().state().cursorRow = 0;
    v.c().interaction().keyDown(StepKey::kNone);
    shows(0);
    for (int n = 1; n < epochs + 2; ++n) {
        SCOPED_TRACE(n);
        v.c().interaction().keyDown(StepKey::kRight);
        shows(std::min(n, epochs - 1));
    }
    for (int n = epochs - 2; n >= -1; --n) {
        SCOPED_TRACE(n);
        v.c().interaction().keyDown(StepKey::kLeft);
        shows(std::max(n, 0));
    }
}

// The Haicom log: a SUB-ZERO drag over rows 10..19 excludes them (the band
// of position types collects their rows for the light-blue ticks); the same
// band twice and the restore give every epoch its own type back.
TEST(ViewMouseRealData, SubZeroDragOverAnNmeaLog) {
    SKARVELIN_DATA_FILE(log, "nmea/haicom-305N.log");
    HeadlessView v;
    ASSERT_TRUE(v.load({log.string()}));
    plot::PlotEngine& e = v.c().engine();
    v.c().treeSelection({model::DataType::kPositionType});
    const auto& rows = v.workspace.epochIndex.rows();
    const auto& epochs = v.workspace.channels[0].epochs;
    // -1 for a row without an epoch.
    const auto typeAt = [&](std::size_t r) {
        const int n = rows[r].epoch[0];
        return n < 0 ? -1 : int{epochs[static_cast<std::size_t>(n)].positionType};
    };
    std::vector<int> before;
    for (std::size_t r = 0; r < rows.size(); ++r) before.push_back(typeAt(r));
    ASSERT_GT(rows.size(), 30u);

    // The first epoch in UTC reads its GGA sentence ($GPGGA,095257.809,...):
    // the log's epochs carry no date, and the loader moved them to GPS time
    // by today's count.
    v.workspace.settings.UTC_LEGEND_CHECK = 1;
    v.c().interaction().state().cursorRow = 0;
    v.c().interaction().keyDown(StepKey::kNone);
    const Texts t(v.view.recordingOverlay());
    const int x = e.areas[0].plotWidth - 195 + 70;
    EXPECT_EQ(t(e.areas[0].top + 20, x), "0.00.00");  // undated: the time of day alone moves
    const long ms = std::atol(t(e.areas[0].top + 35, x).c_str());
    EXPECT_NEAR(ms, ((9 * 60 + 52) * 60 + 57) * 1000 + 809, 10);  // as the loader keeps the seconds

    // Pixels of rows 10 and 19 in a range of all rows over w pixels.
    const double w = e.areas[0].plotWidth;
    const double n = static_cast<double>(rows.size());
    const int from = 20 + static_cast<int>(std::ceil(10.2 * w / n));
    const int to = 20 + static_cast<int>(std::ceil(19.2 * w / n));
    for (int pass = 0; pass < 2; ++pass) {
        v.c().setSubZeroArmed(true);
        v.c().interaction().press(leftDown({from, 200}));
        v.c().interaction().move(dragTo({to, 200}));
        v.c().interaction().release(leftUp({to, 200}));
    }
    ASSERT_EQ(v.c().subZero().ranges.size(), 2u);
    EXPECT_EQ(v.c().subZero().ranges[0].firstRow, 10u);
    EXPECT_EQ(v.c().subZero().ranges[0].lastRow, 19u);
    std::vector<model::u32> expected;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const bool inBand = r >= 10 && r <= 19 && before[r] >= 0;
        EXPECT_EQ(typeAt(r) == PT::kExcluded, inBand) << r;
        if (inBand) expected.push_back(static_cast<model::u32>(r));
    }
    EXPECT_GE(expected.size(), 5u);
    std::vector<model::u32> excluded = e.events.excludedRows();
    std::sort(excluded.begin(), excluded.end());
    EXPECT_EQ(excluded, expected);

    v.c().subZero().ranges.clear();
    v.c().excludeEpochs({0, 0, shell::SubZeroMode::kRestoreAll});
    for (std::size_t r = 0; r < rows.size(); ++r) EXPECT_EQ(typeAt(r), before[r]) << r;
}

}  // namespace
