// The view's plot commands: enabling rules, zoom window shifts, series maths,
// plot area layout, and the duration and file-name helpers.

#include "app/shell/view_commands.h"

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/shell/file_name.h"
#include "model/data_type_ids.h"
#include "platform/message_sink.h"
#include "support/test_data.h"
#include "view_test_util.h"

namespace {

using platform::CanvasCall;
using testsupport::Msg;
using shelltest::HeadlessView;
using C = shell::CommandId;

// The data type most tests plot, because the maths commands apply to it, unlike the position band
// and the map plots.
constexpr model::i32 kSnr = model::DataType::kSnr;  // a per-satellite series

// ---- Enabling ------------------------------------------------------------------

shell::ViewCommandInputs readyInputs() {
    // The baseline each enabling case starts from: a ready project with one input, one plot area
    // and no filters or maths switched on.
    shell::ViewCommandInputs in;
    in.ready = true;
    in.rows = 2000;
    in.areaCount = 1;
    in.activeDataType = kSnr;
    // An active zoom from row 0 to row 2000 spans all the rows, so there is nothing to zoom out to
    // and nowhere to shift.
    in.zoom = {1, 0, 2000, {}};
    in.inputCount = 1;
    return in;
}

// The table's ids as the menu and toolbar resources number them.
C idOf(model::u32 number) { return static_cast<C>(number); }
// The inverse of idOf, which lets the tables hold plain numbers and a failure print the number of
// the command.
model::u32 numberOf(C id) { return static_cast<model::u32>(id); }

// commandState gives an empty result for an id outside the view's table. That is recorded as a
// failure, and the default update returned in its place lets the remaining ids still be checked.
shell::CommandUpdate stateOf(model::u32 id, const shell::ViewCommandInputs& in) {
    const auto u = shell::commandState(idOf(id), in);
    EXPECT_TRUE(u.has_value()) << id;
    return u.value_or(shell::CommandUpdate{});
}

// Only ready is cleared while the rows, zoom and data type stay usable, so a disabled command here
// is disabled by that flag alone. The loop walks the whole command table, so a command added to it
// must be off before a project or join the four exceptions.
TEST(ViewCommandEnabling, BeforeAProjectOnlyNewProjectSettingsAndAbout) {
    shell::ViewCommandInputs in = readyInputs();
    in.ready = false;
    for (const shell::ViewCommand& c : shell::viewCommands()) {
        const model::u32 id = numberOf(c.id);
        const bool always = id == 32770 || id == 32771 || id == 32823 || id == 57664;
        const shell::CommandUpdate u = stateOf(id, in);
        EXPECT_EQ(u.enabled, always) << id;
        EXPECT_FALSE(u.checked) << id;
    }
    // The SAT Tree pane's commands in the same ranges are not the view's.
    for (model::u32 id : {32779u, 32794u, 32810u, 32819u}) EXPECT_FALSE(shell::commandState(idOf(id), in)) << id;
}

// Each case applies one change to the ready baseline and then checks a group of ids that share the
// same expected enabled and checked state.
TEST(ViewCommandEnabling, RulesWhenReady) {
    using Change = std::function<void(shell::ViewCommandInputs&)>;
    // Leaves the baseline as it is, for the cases about one area, all rows shown and filters off.
    const Change none = [](shell::ViewCommandInputs&) {};
    // The active area is counted from zero, so this is the second of three: its command is
    // checked, and the commands for the first and third areas are not.
    const Change threeAreasSecondActive = [](shell::ViewCommandInputs& in) {
        in.areaCount = 3;
        in.activeArea = 1;
    };
    const Change mapPlot = [](shell::ViewCommandInputs& in) { in.activeDataType = model::DataType::kHorizontalView; };
    // 120 - 100 = 20 rows is too narrow to zoom in further or to arm the area zoom. Zooming out
    // and both shifts remain, since the window touches neither end of the 2000 rows.
    const Change window20 = [](shell::ViewCommandInputs& in) { in.zoom = {1, 100, 120, {}}; };
    // 121 - 100 = 21 rows is the first width that can be narrowed again. The mouse mode and the
    // armed flag are set as well, so the same window shows two commands both enabled and checked.
    const Change window21 = [](shell::ViewCommandInputs& in) {
        in.zoom = {1, 100, 121, {}};
        in.mouseMode = plot::MouseMode::kZoomOut;
        in.areaZoomArmed = true;
    };
    // With the zoom off its rows read 0 to 0, yet zooming in stays enabled: an inactive zoom
    // counts as all 2000 rows and not as a window of none.
    const Change zoomOffZoomingIn = [](shell::ViewCommandInputs& in) {
        in.zoom = {};
        in.mouseMode = plot::MouseMode::kZoomIn;
    };
    // Rows 600 to 900 leave room on both sides, so both shifts are enabled.
    const Change inTheMiddle = [](shell::ViewCommandInputs& in) { in.zoom = {1, 600, 900, {}}; };
    // A single input with one maths switch on. The other switches stay enabled, so the user can
    // change over directly, but the delta plot needs a second input.
    const Change meanOn = [](shell::ViewCommandInputs& in) { in.activeMaths.subtractMean = 1; };
    const Change twoInputsDeltaOn = [](shell::ViewCommandInputs& in) {
        in.inputCount = 2;
        in.activeMaths.deltaPlot = 1;
    };
    // Two inputs are given so that the delta plot is refused because of the data type and not for
    // want of a second input.
    const Change positionBand = [](shell::ViewCommandInputs& in) {
        in.inputCount = 2;
        in.activeDataType = model::DataType::kPositionType;
    };
    const Change filtersOn = [](shell::ViewCommandInputs& in) {
        in.epochFilterOn = true;
        in.satFilterOn = true;
    };
    // Loading blocks New Project and its companion command while ready stays set; the plot
    // commands, settings and About remain available.
    const Change loading = [](shell::ViewCommandInputs& in) { in.loading = true; };

    // The text names the case in a failure message, since several rows share one change and differ
    // only in ids and expected state.
    struct Case {
        const char* what;
        Change change;
        std::vector<model::u32> ids;
        bool enabled;
        bool checked;
    };
    // The expected flags belong to the pair of change and ids, so a command whose state differs
    // under the same change needs its own row.
    const std::vector<Case> cases = {
        {"one area", none, {32777}, true, true},
        {"one area", none, {32778, 32783, 32784}, false, false},
        {"one area", none, {32773, 32774, 32775, 32776, 32785, 32786, 32792, 32801}, true, false},
        {"three areas", threeAreasSecondActive, {32778}, true, true},
        {"three areas", threeAreasSecondActive, {32777, 32783}, true, false},
        {"three areas", threeAreasSecondActive, {32784}, false, false},
        {"map plot", mapPlot, {32774, 32775, 32776, 32787, 32788, 32789, 32790, 32791}, false, false},
        {"map plot", mapPlot, {32773}, true, false},
        {"map plot", mapPlot, {32793, 32796, 32799}, false, false},
        {"window of 20 rows", window20, {32787, 32789}, false, false},
        {"window of 20 rows", window20, {32788, 32790, 32791}, true, false},
        {"window of 21 rows", window21, {32787}, true, false},
        {"window of 21 rows", window21, {32788, 32789}, true, true},
        {"window of all rows", none, {32788, 32790, 32791}, false, false},
        {"window of all rows", none, {32787, 32789}, true, false},
        {"zoom off: all rows", zoomOffZoomingIn, {32787}, true, true},
        {"zoom off: all rows", zoomOffZoomingIn, {32788, 32790, 32791}, false, false},
        {"window inside", inTheMiddle, {32790, 32791}, true, false},
        {"mean on", meanOn, {32793}, true, true},
        {"mean on", meanOn, {32796, 32797, 32798, 32833}, true, false},
        {"delta plot of one input", meanOn, {32799}, false, false},
        {"delta plot of two inputs", twoInputsDeltaOn, {32799}, true, true},
        {"no maths for the position band", positionBand, {32793, 32796, 32797, 32798, 32799, 32833}, false, false},
        {"filters on", filtersOn, {32802, 32803}, true, true},
        {"filters off", none, {32802, 32803}, true, false},
        {"never", none, {32772, 32800, 32804, 32814, 32815, 32829, 32830, 32831, 32832}, false, false},
        {"the rest", none, {32805, 32808, 32817, 32818, 32820, 32823, 57664, 32770, 32771}, true, false},
        {"loading", loading, {32770, 32771}, false, false},
        {"loading", loading, {32823, 57664, 32773}, true, false},
    };
    // The inputs are built afresh for each case, so no change carries over to the next.
    for (const Case& c : cases) {
        shell::ViewCommandInputs in = readyInputs();
        c.change(in);
        for (model::u32 id : c.ids) {
            const shell::CommandUpdate u = stateOf(id, in);
            EXPECT_EQ(u.enabled, c.enabled) << c.what << ": " << id;
            EXPECT_EQ(u.checked, c.checked) << c.what << ": " << id;
        }
    }
    // New Project stays off while loading before any project is ready too.
    shell::ViewCommandInputs in{};
    // Ready is false here. New Project would be enabled in that state, as the first test shows, so
    // it is the loading flag that turns it off.
    in.loading = true;
    EXPECT_FALSE(stateOf(32770, in).enabled);
    EXPECT_TRUE(stateOf(32823, in).enabled);
}

// ---- Commands on a loaded view ----------------------------------------------------

struct LoadedViewCommands : ::testing::Test {
    // Loads one observation file through New Project. Without the test data the tests are skipped
    // and do not fail.
    void SetUp() override {
        const auto path = testsupport::dataFile("rinex-obs/york0440.15o");
        if (!path) GTEST_SKIP() << "test data not found: rinex-obs/york0440.15o";
        ASSERT_TRUE(v.load({path->string()}));
        // The first paint after the load makes the back buffer at the window's size; the drawing
        // tests then record into it.
        v.c().beginPaint();
        rows = static_cast<model::i32>(v.workspace.epochIndex.rows().size());
        // The tests zoom to rows 60 to 150 and shift by 30, so more than 200 rows keep those
        // windows clear of the end of the data.
        ASSERT_GT(rows, 200);
    }
    plot::PlotEngine& e() { return v.c().engine(); }
    platform::RecordingCanvas& back() { return *v.view.recordingBackBuffer(); }
    // Counts the notices sent to the panes since the view was made. The count is never reset, so
    // the tests expect running totals.
    int activePlotNotices() const {
        return static_cast<int>(v.panes.values(Msg::ActivePlot).size());
    }
    HeadlessView v;
    model::i32 rows = 0;
};

// Three areas share the 600 pixel height, 200 pixels each. The test reads the recorded fills and
// lines to see that the bands are cleared from top to bottom and that something is drawn in each.
TEST_F(LoadedViewCommands, ThreePlotAreasFillTheBufferWhiteAndDrawThreeBands) {
    // The same series goes into every area, hidden ones included, so that each new band has lines
    // to draw.
    for (plot::PlotPanel& area : e().areas) area.dataType = kSnr;
    // Drops the calls recorded during the load, so that fills[0] is the first fill of this
    // command.
    back().clear();
    v.c().runCommand(C::kThreePlots);
    EXPECT_EQ(e().areaCount, 3);
    EXPECT_EQ(e().activeArea, 0);
    const auto fills = back().callsOf(CanvasCall::Kind::FillRect);
    // One fill for the whole buffer and at least one for each of the three bands. The assertion
    // also guards the index below.
    ASSERT_GE(fills.size(), 4u);
    EXPECT_EQ(fills[0].box, (platform::Rect{0, 0, 800, 600}));
    EXPECT_EQ(fills[0].brush, platform::kWhiteBrush);
    // Each band is cleared before its drawer runs; the drawers draw in each.
    std::vector<platform::Rect> bands;
    // Keeps the full-width fills that are 200 high and joins repeats of the same band that follow
    // each other, so a drawer may clear its band twice. A band filled again after another one
    // would show up as an extra entry.
    for (const CanvasCall& f : fills)
        if (f.box.left == 0 && f.box.right == 800 && f.box.bottom - f.box.top == 200 &&
            (bands.empty() || !(bands.back() == f.box)))
            bands.push_back(f.box);
    EXPECT_EQ(bands, (std::vector<platform::Rect>{{0, 0, 800, 200}, {0, 200, 800, 400}, {0, 400, 800, 600}}));
    int linesPerBand[3] = {0, 0, 0};
    // The top of a line divided by 200 gives its band: a top of 450 lands in band 2. The range
    // check keeps lines outside the buffer from indexing past the array.
    for (const CanvasCall& l : back().callsOf(CanvasCall::Kind::Line))
        if (l.box.top >= 0 && l.box.top < 600) ++linesPerBand[l.box.top / 200];
    for (int k = 0; k < 3; ++k) EXPECT_GT(linesPerBand[k], 10) << "band " << k;
    EXPECT_EQ(activePlotNotices(), 1);

    // The active area moves without drawing; one area draws the first only.
    back().clear();
    const int repaints = v.view.repaints;
    v.c().runCommand(C::kActivePlot3);
    // Plot 3 is index 2, and the notice to the panes carries the same zero-based index.
    EXPECT_EQ(e().activeArea, 2);
    EXPECT_TRUE(back().calls().empty());
    EXPECT_EQ(v.view.repaints, repaints);
    EXPECT_EQ(activePlotNotices(), 2);
    EXPECT_EQ(v.panes.values(Msg::ActivePlot).back(), 2);
    v.c().runCommand(C::kOnePlot);
    EXPECT_EQ(e().areaCount, 1);
    // Area 2 was active and is no longer shown, so the active area has to move back to the first.
    EXPECT_EQ(e().activeArea, 0);
    const auto oneFills = back().callsOf(CanvasCall::Kind::FillRect);
    ASSERT_FALSE(oneFills.empty());
    EXPECT_EQ(oneFills[0].box, (platform::Rect{0, 0, 800, 600}));
    EXPECT_GT(v.view.repaints, repaints);
}

// Follows one view through the zoom commands in sequence. Each step starts from the window the one
// before it left, so the order of the blocks matters.
TEST_F(LoadedViewCommands, ShiftsZoomsAndTheEpochRange) {
    ASSERT_EQ(e().zoom.firstRow, 0);
    // The last row equals the row count, so the window holds lastRow - firstRow rows. With all of
    // them shown, shifting left and zooming out are disabled.
    ASSERT_EQ(e().zoom.lastRow, rows);
    EXPECT_FALSE(v.c().commandUpdate(C::kShiftLeft)->enabled);
    EXPECT_FALSE(v.c().commandUpdate(C::kZoomOut)->enabled);

    // The dialog shows the rows and the window; Cancel changes nothing.
    std::vector<shell::EpochRangeFields> shown;
    v.host.epochRange = [&](shell::EpochRangeFields& f) {
        shown.push_back(f);
        return false;
    };
    // Set before the dialog opens, to show that the command returns the mouse to the pointer even
    // when the dialog is cancelled.
    v.c().interaction().state().mouseMode = plot::MouseMode::kZoomIn;
    v.c().runCommand(C::kEpochRange);
    // The dialog is asked exactly once, and shown[0] exists for the checks below.
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].maxStop, static_cast<model::u32>(rows));
    EXPECT_EQ(shown[0].currentEnd, static_cast<model::u32>(rows));
    EXPECT_EQ(v.c().interaction().state().mouseMode, plot::MouseMode::kPointer);
    EXPECT_EQ(e().zoom.lastRow, rows);
    // OK: the dialog's rows become the zoom range.
    v.host.epochRange = [](shell::EpochRangeFields& f) {
        f.start = 60;
        f.stop = 150;
        return true;
    };
    // Armed by hand, so that the zero expected after OK is the work of the command.
    v.c().interaction().state().areaZoomArmed = 1;
    v.c().runCommand(C::kEpochRange);
    EXPECT_EQ(e().zoom.firstRow, 60);
    EXPECT_EQ(e().zoom.lastRow, 150);
    EXPECT_EQ(v.c().interaction().state().areaZoomArmed, 0);
    // Rows 60 to 150 leave rows free on the left and hide part of the data, so both commands that
    // were off after the load are now on.
    EXPECT_TRUE(v.c().commandUpdate(C::kShiftLeft)->enabled);
    EXPECT_TRUE(v.c().commandUpdate(C::kZoomOut)->enabled);

    v.c().runCommand(C::kShiftLeft);  // 90 rows: step 30
    EXPECT_EQ(e().zoom.firstRow, 30);
    EXPECT_EQ(e().zoom.lastRow, 120);
    // Both ends move by the same 30 rows, so the width stays 90, and the right shift undoes the
    // left one exactly because neither move meets an end of the data.
    v.c().runCommand(C::kShiftRight);
    EXPECT_EQ(e().zoom.firstRow, 60);
    EXPECT_EQ(e().zoom.lastRow, 150);

    // Zoom in and out set the mouse mode and the cursor, and disarm the area zoom.
    v.c().interaction().state().areaZoomArmed = 1;
    v.c().runCommand(C::kZoomIn);
    EXPECT_EQ(v.c().interaction().state().mouseMode, plot::MouseMode::kZoomIn);
    EXPECT_EQ(v.host.cursor, shell::ViewCursor::ZoomIn);
    EXPECT_EQ(v.c().interaction().state().areaZoomArmed, 0);
    EXPECT_TRUE(v.c().commandUpdate(C::kZoomIn)->checked);
    v.c().runCommand(C::kZoomOut);
    EXPECT_EQ(v.host.cursor, shell::ViewCursor::ZoomOut);
    // Area zoom arms with the arrow, and a second press disarms it.
    v.c().runCommand(C::kAreaZoom);
    // Arming also replaces the zoom-out mode left by the previous command with the pointer, so the
    // two ways of zooming are not on together.
    EXPECT_EQ(v.c().interaction().state().areaZoomArmed, 1);
    EXPECT_EQ(v.c().interaction().state().mouseMode, plot::MouseMode::kPointer);
    EXPECT_EQ(v.host.cursor, shell::ViewCursor::Arrow);
    v.c().runCommand(C::kAreaZoom);
    EXPECT_EQ(v.c().interaction().state().areaZoomArmed, 0);
    // Reset Selection: no mode, no armed zoom, no band.
    v.c().runCommand(C::kZoomOut);
    v.c().interaction().state().areaZoomArmed = 1;
    // The band is switched on directly, without any mouse input, so that the reset has something
    // to clear.
    v.c().interaction().state().band.active = 1;
    v.c().runCommand(C::kResetSelection);
    EXPECT_EQ(v.c().interaction().state().mouseMode, plot::MouseMode::kPointer);
    EXPECT_EQ(v.c().interaction().state().areaZoomArmed, 0);
    EXPECT_EQ(v.c().interaction().state().band.active, 0);
    EXPECT_EQ(v.host.cursor, shell::ViewCursor::Arrow);

    // 1:1 shows every row again.
    const int repaints = v.view.repaints;
    v.c().runCommand(C::kZoomOneToOne);
    // Showing every row keeps the zoom active with the full range; it does not switch the zoom
    // off.
    EXPECT_EQ(e().zoom.active, 1);
    EXPECT_EQ(e().zoom.firstRow, 0);
    EXPECT_EQ(e().zoom.lastRow, rows);
    EXPECT_GT(v.view.repaints, repaints);
}

// The map plot sits in the second area, and the active area is left as the load set it. One shown
// map plot is enough to refuse the area zoom.
TEST_F(LoadedViewCommands, AreaZoomIsNotArmedOverAMapPlot) {
    e().areaCount = 2;
    e().areas[1].dataType = model::DataType::kHorizontalView;
    v.c().runCommand(C::kAreaZoom);
    EXPECT_EQ(v.c().interaction().state().areaZoomArmed, 0);
    // The second area still holds the map type but is no longer shown, so it does not count and
    // the zoom can be armed.
    e().areaCount = 1;
    v.c().runCommand(C::kAreaZoom);
    EXPECT_EQ(v.c().interaction().state().areaZoomArmed, 1);
}

// Turning on a maths option switches off the one before it and copies the reference channel,
// smoothing window and derivative order from the settings into the panel.
TEST_F(LoadedViewCommands, MathsTogglesKeepOneOptionWithTheSettings) {
    model::GeneralSettings& s = v.workspace.settings;
    s.PLOT_REF_ID = 1;
    s.MATH_MA = 30;
    s.MATH_DERIVATIVE_ORDER = 3;
    e().activeArea = 0;
    e().areas[0].dataType = kSnr;
    // A reference to the live panel options, so the checks after each command read the new state.
    const plot::PanelMathOptions& m = e().areas[0].maths;

    v.c().runCommand(C::kSubtractMean);
    EXPECT_EQ(m.subtractMean, 1);
    EXPECT_EQ(m.deltaRefChannel, 1);
    EXPECT_EQ(m.smoothingWindow, 30);
    EXPECT_EQ(m.derivativeOrder, 3);
    EXPECT_TRUE(v.c().commandUpdate(C::kSubtractMean)->checked);

    // The settings change in between: the next toggle takes them.
    s.PLOT_REF_ID = 2;
    s.MATH_MA = 75;
    s.MATH_DERIVATIVE_ORDER = 4;
    const int repaints = v.view.repaints;
    // Run while the mean is still on: the derivative takes its place, and the three changed
    // settings arrive with the same toggle.
    v.c().runCommand(C::kFirstDerivative);
    EXPECT_EQ(m.firstDerivative, 1);
    EXPECT_EQ(m.subtractMean, 0);
    EXPECT_EQ(m.deltaRefChannel, 2);
    EXPECT_EQ(m.smoothingWindow, 75);
    EXPECT_EQ(m.derivativeOrder, 4);
    EXPECT_GT(v.view.repaints, repaints);

    // A second press of the same command turns its option off and leaves no maths at all.
    v.c().runCommand(C::kFirstDerivative);
    EXPECT_FALSE(plot::panelHasMath(m));
    // Each command toggles its own switch.
    for (C id : {C::kNthDerivative, C::kSubtractFirst, C::kDeltaPlot, C::kSmoothing, C::kOutliers}) {
        // Nothing is switched off between rounds, so each command has to clear its predecessor's
        // switch as well as set its own.
        v.c().runCommand(id);
        // Works on a copy. Once the command's own switch is cleared there, no maths may remain,
        // which proves it was the only one on, while the live options stay as the command left
        // them.
        plot::PanelMathOptions copy = m;
        ASSERT_NE(shell::panelMathSwitch(copy, id), nullptr);
        EXPECT_EQ(*shell::panelMathSwitch(copy, id), 1) << numberOf(id);
        *shell::panelMathSwitch(copy, id) = 0;
        EXPECT_FALSE(plot::panelHasMath(copy)) << numberOf(id);
    }
}

// Reckoning announces itself, does its work and reports the end, without repainting the view.
TEST_F(LoadedViewCommands, OrbitReckoningBetweenTwoMessages) {
    platform::RecordingMessageSink sink;
    // Routes the message boxes into the recording sink for as long as this object lives.
    platform::ScopedMessageSink scoped(sink);
    const int repaints = v.view.repaints;
    v.c().reckonOrbits();
    const auto messages = sink.messages();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].text,
              "Orbits reckoning will be started once \"OK\" is pressed.\nPlease be patient - it may take time.");
    EXPECT_EQ(messages[1].text, "Orbits reckoning is finished.");
    for (const auto& m : messages) {
        EXPECT_EQ(m.caption, "Info");
        EXPECT_EQ(m.icon, platform::MessageIcon::Information);
    }
    EXPECT_EQ(v.view.repaints, repaints);
}

// The window hears of every command, message and load; New Project is off
// while the worker loads and on once it has ended. Orbit reckoning waits for
// the worker, which writes the epochs it would fill.
TEST(ViewCommandRefresh, AfterCommandsMessagesAndLoads) {
    SKARVELIN_DATA_FILE(obs, "rinex-obs/york0440.15o");
    platform::RecordingMessageSink sink;
    platform::ScopedMessageSink scoped(sink);
    HeadlessView v;
    std::vector<bool> newProjectEnabled;
    bool reckonedWhileLoading = false;
    // Runs at every refresh, during the load as well, and notes whether New Project is enabled at
    // that moment.
    v.c().commandsChanged = [&] {
        newProjectEnabled.push_back(v.c().commandUpdate(C::kNewProject)->enabled);
        if (v.c().workerRunning() && !reckonedWhileLoading) {
            reckonedWhileLoading = true;  // before the call: it refreshes again
            v.c().reckonOrbits();
        }
    };
    ASSERT_TRUE(v.load({obs.string()}));
    // Confirms that the callback really ran while the worker was busy; otherwise the empty message
    // list below would prove nothing.
    EXPECT_TRUE(reckonedWhileLoading);
    EXPECT_TRUE(sink.messages().empty()) << "no reckoning, no message box, while the worker loads";
    // The completion reached the view while the worker still ran.
    ASSERT_GE(newProjectEnabled.size(), 2u);
    // The first refresh falls within the load, when New Project is off; the last one comes after
    // the worker has ended.
    EXPECT_FALSE(newProjectEnabled.front());
    EXPECT_TRUE(newProjectEnabled.back());
    const std::size_t afterLoad = newProjectEnabled.size();
    v.c().runCommand(C::kTwoPlots);
    // One command gives exactly one refresh, and so does the one message after it, hence + 1 and
    // then + 2.
    EXPECT_EQ(newProjectEnabled.size(), afterLoad + 1);
    v.c().selectionScope(plot::SelectionScope::kPerArea);
    EXPECT_EQ(newProjectEnabled.size(), afterLoad + 2);
}

// Each command is sent to a view without a project. The area count, zoom, maths and armed flag
// must keep their starting values after every one, and nothing may be repainted.
TEST(ViewCommandRefresh, CommandsThatDrawWaitForAProject) {
    HeadlessView v;
    for (C id : {C::kThreePlots, C::kShiftLeft, C::kZoomOneToOne, C::kSubtractMean, C::kAreaZoom}) {
        v.c().runCommand(id);
        EXPECT_EQ(v.c().engine().areaCount, 1) << numberOf(id);
        EXPECT_EQ(v.c().engine().zoom.active, 0) << numberOf(id);
        EXPECT_FALSE(plot::panelHasMath(v.c().engine().areas[0].maths)) << numberOf(id);
        EXPECT_EQ(v.c().interaction().state().areaZoomArmed, 0) << numberOf(id);
    }
    EXPECT_EQ(v.view.repaints, 0);
}

// ---- Helpers --------------------------------------------------------------------------

TEST(FileNameFromPath, LastComponentOrUnchanged) {
    // The expected name is "old" where the path has no component to offer and the caller's string
    // must stay as it was.
    struct Case {
        const char* path;
        const char* name;
    };
    // Trailing and doubled slashes are skipped, so "//x//" gives "x" and "/a/b/" gives "b". A
    // backslash is an ordinary character here, and "/" and the empty path hold no name at all.
    const Case cases[] = {
        {"/a/b/rover.ubx", "rover.ubx"},
        {"/a/b/", "b"},
        {"rover.ubx", "rover.ubx"},
        {"/", "old"},
        {"", "old"},
        {"a\\b", "a\\b"},
        {"//x//", "x"},
    };
    for (const Case& c : cases) {
        // The preset value makes an unchanged string visible in the result.
        std::string name = "old";
        // The result is true even when the name was left alone, so a caller cannot use it to tell
        // whether a name was found.
        EXPECT_TRUE(shell::fileNameFromPath(c.path, name));
        EXPECT_EQ(name, c.name) << '"' << c.path << '"';
    }
}

}  // namespace
