/*
 * Exercises the plot engine from panel layout through drawing to project reset, using a fixture
 * whose canvas records calls and whose host counts repaints. Stub drawers stand in for the real
 * ones and note the area, the repaint count or the shared lists at the moment they run, which
 * exposes the order of steps inside drawPanel and redrawAllPanels. The areas have settings and
 * results of their own but share one set of event lists, so what an earlier area leaves there is
 * seen by the next one.
 */
#include "plot/plot_engine.h"

#include <gtest/gtest.h>

#include "orbits/eph_manager.h"

#include "plot/plot_axes.h"
#include "plot_test_util.h"

namespace plot {
namespace {

using platform::CanvasCall;
using plottest::EngineFixture;

TEST(PlotLayout, BandsAndFramesByAreaCount) {
    EngineFixture f(800, 600);
    PlotEngine& e = *f.engine;
    e.areaCount = 3;
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(panelBand(e, k).top, 200 * k);
        EXPECT_EQ(panelBand(e, k).height, 200);
        // The last value, the height, is filled in by layoutPanelFrame; the other three are
        // inputs.
        PanelFrame frame{20, 30, 660.0, 0};
        AreaOutput out = f.output(k);
        layoutPanelFrame(f.context(k), out, &frame);
        // The plot height is the band less 80 pixels, 200 - 80 = 120 here. The top offset of 30
        // only moves the frame within its band.
        EXPECT_EQ(frame.height, 120.0);
        EXPECT_EQ(e.areas[k].top, 30 + 200 * k);
        EXPECT_EQ(e.areas[k].left, 20);
        EXPECT_EQ(e.areas[k].plotWidth, 660);
        EXPECT_EQ(e.areas[k].plotHeight, 120);
    }
    e.areaCount = 4;
    // 601 does not divide by 4: each band gets 150 whole pixels, the last starts at 450, and one
    // pixel row at the bottom belongs to no band.
    e.plotHeight = 601;
    EXPECT_EQ(panelBand(e, 3).top, 450);
    EXPECT_EQ(panelBand(e, 3).height, 150);
    e.areaCount = 1;
    EXPECT_EQ(panelBand(e, 0).height, 601);
    PanelFrame one{0, 10, 100, 0};
    AreaOutput out = f.output(0);
    layoutPanelFrame(f.context(0), out, &one);
    // 601 - 80 = 521, although the top offset is now 10: the offset takes no part in the height.
    EXPECT_EQ(e.areas[0].plotHeight, 521);
    layoutPanelFrame(f.context(0), out, nullptr);  // nothing happens
    EXPECT_EQ(e.areas[0].plotHeight, 521);
    // Area counts outside 1 to 4 give an empty band. A full redraw then draws nothing but still
    // repaints once.
    for (u8 n : {0, 5}) {
        e.areaCount = n;
        EXPECT_EQ(panelBand(e, 0).height, 0);
        f.canvas().clear();
        const int repaints = f.host.repaints;
        redrawAllPanels(e);
        EXPECT_TRUE(f.canvas().calls().empty()) << int(n);
        EXPECT_EQ(f.host.repaints, repaints + 1);
    }
}

TEST(PlotDispatch, DrawPanelClearsShowsWaitRepaintsAndRunsTheKindsDrawer) {
    EngineFixture f(800, 600);
    PlotEngine& e = *f.engine;
    std::vector<std::pair<int, int>> ran;  // kind, area
    // Every kind gets a stub that records itself, so a wrong dispatch shows up as a wrong entry in
    // ran. kind is captured by value because the loop variable is gone when the stub runs.
    for (int kind = 0; kind < 14; ++kind)
        e.drawers[kind] = [&ran, kind](const AreaContext& ctx, AreaOutput&) { ran.push_back({kind, ctx.area}); };
    e.areaCount = 2;

    // One data type of each kind drawn in area 1, with the kind expected.
    const std::pair<i32, int> cases[] = {{5, 0},   {85, 1},  {181, 2}, {1, 9},   {2, 10}, {223, 11},
                                         {227, 12}, {252, 5}, {254, 8}, {261, 6}, {265, 7}};
    for (auto [id, kind] : cases) {
        ran.clear();
        f.canvas().clear();
        // Stays at -1 if the drawer does not run, which cannot match the expected count.
        int repaintsAtDrawer = -1;
        // Replaces the stub of the expected kind with one that also notes how many repaints had
        // happened when it was entered.
        e.drawers[kind] = [&](const AreaContext& ctx, AreaOutput&) {
            ran.push_back({kind, ctx.area});
            repaintsAtDrawer = f.host.repaints;
        };
        const int before = f.host.repaints;
        e.areas[1].dataType = id;
        drawPanel(e, 1);
        ASSERT_EQ(ran.size(), 1u) << id;
        EXPECT_EQ(ran[0], std::make_pair(kind, 1)) << id;
        EXPECT_EQ(repaintsAtDrawer, before + 1) << "the wait text is shown before the drawer runs";
        const auto& calls = f.canvas().calls();
        // The sequence is a white fill, the wait text and a second fill that removes the text
        // before the drawer starts. With two areas, area 1 covers y 300 to 600 and the text sits
        // at its middle, 450.
        ASSERT_EQ(calls.size(), 3u);
        EXPECT_EQ(calls[0].kind, CanvasCall::Kind::FillRect);
        EXPECT_EQ(calls[0].box, (platform::Rect{0, 300, 800, 600}));
        EXPECT_EQ(calls[0].brush, platform::kWhiteBrush);
        EXPECT_EQ(calls[1].text, "Please wait.....");
        EXPECT_EQ(calls[1].at, (platform::Point{100, 450}));
        EXPECT_EQ(calls[2].kind, CanvasCall::Kind::FillRect);
        EXPECT_EQ(calls[2].box, calls[0].box);
    }
    // Kind 13 and ids without properties stay white.
    for (i32 id : {230, 9999, 0, -4}) {
        // Emptied on each round, so that a drawer run for an earlier id cannot be mistaken for one
        // of this id.
        ran.clear();
        e.areas[0].dataType = id;
        drawPanel(e, 0);
        EXPECT_TRUE(ran.empty()) << id;
    }
    // A kind whose drawer is not installed leaves the band white too.
    e.drawers[0] = nullptr;
    e.areas[0].dataType = 5;
    f.canvas().clear();
    drawPanel(e, 0);
    // The same three calls as before: the wait text is still shown and wiped although there is no
    // drawer to run.
    EXPECT_EQ(f.canvas().calls().size(), 3u);
}

// The synchronous paint may make the back buffer anew (the view's first
// paint, a new size): the rest of the draw goes into the new one.
TEST(PlotDispatch, DrawPanelFollowsABackBufferMadeByThePaint) {
    EngineFixture f(800, 600);
    PlotEngine& e = *f.engine;
    bool drawn = false;
    e.drawers[0] = [&](const AreaContext& ctx, AreaOutput&) {
        // Writes through the context's canvas, which must therefore be looked up after the repaint
        // and not before it.
        ctx.canvas->textOut(1, 1, "series");
        drawn = true;
    };
    // Swaps the back buffer in the middle of drawPanel, at the repaint that shows the wait text.
    f.host.onRepaint = [&] { f.host.createBackBuffer(900, 700); };
    drawPanel(e, 0);
    ASSERT_TRUE(drawn);
    const auto& calls = f.canvas().calls();
    // The first fill and the wait text went into the old buffer; the new one has just the second
    // fill and the drawer's text.
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].kind, CanvasCall::Kind::FillRect);
    EXPECT_EQ(calls[0].brush, platform::kWhiteBrush);
    EXPECT_EQ(calls[1].text, "series");
}

TEST(PlotDispatch, RedrawAllEmptiesRowListsAndDrawsEveryArea) {
    EngineFixture f(800, 600);
    PlotEngine& e = *f.engine;
    std::vector<int> areas;
    std::vector<std::size_t> gapsSeen;
    e.drawers[0] = [&](const AreaContext& ctx, AreaOutput& out) {
        areas.push_back(ctx.area);
        gapsSeen.push_back(out.events.gapRows().size());
        // redrawAllPanels sets collectGap back to 1 before the first area. The stub clears it at
        // its end, so the second area finds 0.
        EXPECT_EQ(out.events.collectGap, ctx.area == 0 ? 1 : 0);
        out.events.addGapRow(7);
        out.events.addGapRow(7);
        out.events.addExcludedRow(9);
        out.events.collectGap = 0;
    };
    // Leftovers of an earlier draw: rows 3 and 4 must be gone and the flag set again when the
    // first drawer runs.
    e.events.addGapRow(3);
    e.events.addExcludedRow(4);
    e.events.collectGap = 0;
    e.areaCount = 2;
    e.areas[0].dataType = 5;
    e.areas[1].dataType = 5;
    const int before = f.host.repaints;
    redrawAllPanels(e);
    EXPECT_EQ(areas, (std::vector<int>{0, 1}));
    // The first area sees an emptied list, the second sees row 7 from the first: the lists are
    // emptied once per redraw, not once per area.
    EXPECT_EQ(gapsSeen, (std::vector<std::size_t>{0, 1}));
    // One repaint for the wait text of each of the two areas and one after the last.
    EXPECT_EQ(f.host.repaints, before + 3);
    // Rows are held once however often the areas are drawn.
    EXPECT_EQ(e.events.gapRows(), (std::vector<u32>{7}));
    EXPECT_EQ(e.events.excludedRows(), (std::vector<u32>{9}));
    // Drawing a single area does not set collectGap again; the stub still expects 0 for area 1.
    drawPanel(e, 1);
    drawPanel(e, 1);
    EXPECT_EQ(e.events.excludedRows().size(), 1u);
}

// A drawer of area k reads the engine's state for that area: its settings,
// the selection of the engine's scope, the zoom range (every row while the
// zoom is off), the view and the back buffer; it writes the area's own
// records and the engine's shared ones.
TEST(PlotDispatch, AreaContextAndOutputAreTheAreasState) {
    EngineFixture f(800, 600);
    PlotEngine& e = *f.engine;
    e.areaCount = 3;
    e.globalSelection.setSat(0, 1);
    // Each area selects a different satellite, and none matches the global selection.
    for (int k = 0; k < kMaxAreas; ++k) e.areas[static_cast<std::size_t>(k)].selection.setSat(1, k + 1);
    struct Case {
        SelectionScope scope;
        int area;
        EpochSelection zoom;
        bool ownSelection;
        i32 first, last;
    };
    // Area 3 is asked for while three areas are shown: a context exists for all four slots, not
    // only for the visible ones.
    const Case cases[] = {
        {SelectionScope::kGlobal, 0, {1, 10, 20, {}}, false, 10, 20},
        {SelectionScope::kPerArea, 2, {1, 10, 20, {}}, true, 10, 20},
        {SelectionScope::kPerArea, 3, {1, 30, 99999, {}}, true, 30, 99999},  // not cut to the index
        {SelectionScope::kGlobal, 1, {}, false, 0, 0},                       // zoom off: every row of none
    };
    for (const Case& c : cases) {
        e.selectionScope = c.scope;
        e.zoom = c.zoom;
        const std::optional<AreaContext> ctx = areaContext(e, c.area);
        ASSERT_TRUE(ctx) << c.area;
        const PlotPanel& panel = e.areas[static_cast<std::size_t>(c.area)];
        EXPECT_EQ(ctx->area, c.area);
        // Addresses are compared here and below, so a context or output holding copies would fail.
        // Drawers have to write into the engine's own records.
        EXPECT_EQ(&ctx->settings, static_cast<const AreaSettings*>(&panel));
        EXPECT_EQ(&ctx->selection, c.ownSelection ? &panel.selection : &e.globalSelection) << c.area;
        EXPECT_EQ(ctx->firstRow, c.first);
        EXPECT_EQ(ctx->lastRow, c.last);
        EXPECT_EQ(ctx->view.width, 800);
        EXPECT_EQ(ctx->view.height, 600);
        EXPECT_EQ(ctx->view.areaCount, 3);
        // Depends on the shown count of three, so area 2 is the last one and area 3 is not.
        EXPECT_EQ(ctx->lastArea(), c.area == 2);
        EXPECT_EQ(ctx->canvas, f.host.backBuffer());
        EXPECT_EQ(&ctx->ws, f.ws.get());
        const AreaOutput out = areaOutput(e, c.area);
        EXPECT_EQ(&out.frame, static_cast<const AreaFrame*>(&panel));
        EXPECT_EQ(&out.stats, &panel.stats);
        EXPECT_EQ(&out.registry, &panel.registry);
        EXPECT_EQ(&out.events, &e.events);
        EXPECT_EQ(&out.walkSamples, &e.walkSamples);
    }
    // Indexes on either side of 0 to 3 give no context, so callers must test the optional before
    // using it.
    for (const int bad : {-1, 4}) EXPECT_FALSE(areaContext(e, bad)) << bad;
    e.workspace = nullptr;
    EXPECT_FALSE(areaContext(e, 0));
    bool ran = false;
    // runAreaDrawer has to make that test itself and leave the drawer uncalled.
    runAreaDrawer(e, 0, [&](const AreaContext&, AreaOutput&) { ran = true; });
    EXPECT_FALSE(ran);  // nothing to draw from
}

TEST(PlotGdi, PensBrushesAndBothFontSets) {
    EngineFixture f;
    PlotEngine& e = *f.engine;
    EXPECT_EQ(e.gdi.cursorPen, (platform::Pen{platform::PenStyle::Solid, 1, {255, 0, 0}}));
    EXPECT_EQ(e.gdi.gridPen.style, platform::PenStyle::Dot);
    EXPECT_EQ(e.gdi.channelBrushes[5].colour, (platform::Rgb{236, 0, 140}));
    EXPECT_EQ(e.gdi.channelPensB[0].colour, (platform::Rgb{219, 237, 255}));
    // For channel 2 both pen sets share one colour.
    EXPECT_EQ(e.gdi.channelPensB[2].colour, e.gdi.channelPensA[2].colour);
    // Expected pixel heights by font index. Font 1 is 16 in both sets, so only the other four tell
    // the sets apart.
    const int normal[] = {14, 16, 11, 13, 12};
    const int big[] = {20, 16, 15, 17, 17};
    for (int i = 0; i < kPlotFontCount; ++i) EXPECT_EQ(e.gdi.fonts[i].pixelHeight, normal[i]);
    createPlotFonts(e, true);
    for (int i = 0; i < kPlotFontCount; ++i) EXPECT_EQ(e.gdi.fonts[i].pixelHeight, big[i]);
    // Switching back must restore every height, which shows that the call replaces the whole set
    // rather than scaling the current one.
    createPlotFonts(e, false);
    for (int i = 0; i < kPlotFontCount; ++i) EXPECT_EQ(e.gdi.fonts[i].pixelHeight, normal[i]);
    EXPECT_EQ(e.gdi.fonts[0].face, "Arial Cyr");
    EXPECT_EQ(e.gdi.fonts[1].weight, 700);
    EXPECT_EQ(e.gdi.fonts[4].face, "Verdana");
}

TEST(PlotOverlay, CursorLineAndPointMarker) {
    EngineFixture f(800, 600);
    platform::RecordingCanvas& o = f.host.recordingOverlay();
    drawPointMarker(*f.engine, &o, 10, 10);
    drawCursorLine(*f.engine, &o, 55);
    // A null overlay is ignored, which is why only two calls are counted below.
    drawPointMarker(*f.engine, nullptr, 1, 1);
    drawCursorLine(*f.engine, nullptr, 1);
    ASSERT_EQ(o.calls().size(), 2u);
    EXPECT_EQ(o.calls()[0].kind, CanvasCall::Kind::Ellipse);
    // The marker reaches 4 pixels from its centre to each side: 10 - 4 = 6 and 10 + 4 = 14.
    EXPECT_EQ(o.calls()[0].box, (platform::Rect{6, 6, 14, 14}));
    EXPECT_EQ(o.calls()[0].pen.colour, (platform::Rgb{255, 0, 0}));
    EXPECT_EQ(o.calls()[0].brush, platform::kWhiteBrush);
    // The cursor line runs the full height of the view, 0 to 600, not just that of one area.
    EXPECT_EQ(o.calls()[1].box, (platform::Rect{55, 0, 55, 600}));
    f.host.repaintNow();  // the next repaint removes them
    EXPECT_TRUE(o.calls().empty());
}

TEST(PlotReset, ProjectResetRestoresTheInitialState) {
    EngineFixture f;
    PlotEngine& e = *f.engine;
    // From here to the reset, state is moved off its initial value, so that a field the reset
    // forgets is caught below.
    f.ws->navigation.ephemerides.emplace<orbits::SvEphManager>(0);
    f.ws->navigation.fileCount = 2;
    f.ws->navigation.orbitsReckoned = true;
    e.ready = 1;
    e.areaCount = 3;
    e.activeArea = 2;
    e.selectionScope = SelectionScope::kPerArea;
    e.areas[2].dataType = 181;
    e.areas[2].maths.smoothing = 1;
    e.areas[2].selection.setSat(0, 5);
    e.globalSelection.setSat(1, 2);
    e.zoom = {1, 10, 20, {}};
    e.setDataTypePresent(181);
    e.events.addGapRow(4);
    e.events.collectGap = 0;
    e.treeRoot.addChild("x", 5, 0);
    e.backBufferReady = 1;
    f.ws->job.inputCount = 1;
    f.ws->channels[0].intervalMs = 1000;
    resetPlotEngine(e);
    // The reset reaches beyond the engine into the workspace: ephemerides, file count and orbit
    // flag are dropped too.
    EXPECT_FALSE(f.ws->navigation.ephemerides);
    EXPECT_EQ(f.ws->navigation.fileCount, 0u);
    EXPECT_FALSE(f.ws->navigation.orbitsReckoned);
    EXPECT_EQ(e.ready, 0);
    EXPECT_EQ(e.areaCount, 1);
    EXPECT_EQ(e.activeArea, 0);
    EXPECT_EQ(e.selectionScope, SelectionScope::kGlobal);
    // Area 2 is checked although one area remains shown, since hidden areas must not bring old
    // settings back when the count grows.
    EXPECT_EQ(e.areas[2].dataType, kDefaultDataType);
    EXPECT_EQ(e.areas[2].maths.smoothing, 0);
    EXPECT_FALSE(e.areas[2].selection.satSelected(0, 5));
    EXPECT_FALSE(e.globalSelection.satSelected(1, 2));
    EXPECT_EQ(e.zoom.active, 0);
    EXPECT_FALSE(e.dataTypePresent(181));
    EXPECT_TRUE(e.events.gapRows().empty());
    // The initial state of this flag is 1, not 0: the next draw collects gaps again.
    EXPECT_EQ(e.events.collectGap, 1);
    EXPECT_EQ(e.treeRoot.childCount(), 0u);
    EXPECT_EQ(e.backBufferReady, 0);
    // The channel records of the workspace are reset as well, here shown by the interval set to
    // 1000 above.
    EXPECT_EQ(f.ws->channels[0].intervalMs, 0);
}

}  // namespace
}  // namespace plot
