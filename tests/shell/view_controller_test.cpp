// The view's handlers, commands and New Project over a headless window.

#include <array>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "model/data_type_catalog.h"
#include "orbits/eph_manager.h"
#include "platform/message_sink.h"
#include "support/test_data.h"
#include "view_test_util.h"

namespace {

using shelltest::HeadlessView;
using platform::MessageAnswer;
using platform::MessageIcon;
using testsupport::Msg;
using shell::SubZeroRange;

// ---- New Project -------------------------------------------------------------

TEST(ViewNewProject, AsksOnlyWithAProjectAndACancelledDialogLeavesTheJob) {
    // Goes through New Project three times: the first load without a question, then a cancelled
    // question, then an accepted question with a cancelled dialog.
    SKARVELIN_DATA_FILE(obs, "rinex-obs/york0440.15o");
    platform::RecordingMessageSink sink;
    platform::ScopedMessageSink scoped(sink);
    HeadlessView v;

    ASSERT_TRUE(v.load({obs.string()}));
    EXPECT_TRUE(sink.messages().empty()) << "no question without a project";

    // Cancel: nothing changes.
    sink.scriptAnswer(MessageAnswer::Cancel);
    v.c().onNewProject();
    // One question was asked and answered with Cancel, so the project stays ready and its epochs
    // stay loaded.
    ASSERT_EQ(sink.messages().size(), 1u);
    EXPECT_EQ(sink.messages()[0].text, shell::kNewProjectQuestion);
    EXPECT_EQ(sink.messages()[0].caption, "Info");
    EXPECT_TRUE(sink.messages()[0].question);
    EXPECT_EQ(v.c().engine().ready, 1);
    EXPECT_GT(v.workspace.channels[0].epochs.size(), 0u);

    // OK, then the dialog is cancelled: reset view, the job as it was.
    v.host.fillForm = [](shell::NewProjectForm&) { return false; };
    // The view is reset before the dialog opens. Cancelling the dialog therefore does not bring
    // the epochs back, although the job keeps its input and path.
    v.c().onNewProject();
    EXPECT_EQ(v.c().engine().ready, 0);
    EXPECT_EQ(v.workspace.channels[0].epochs.size(), 0u);
    EXPECT_TRUE(v.workspace.epochIndex.rows().empty());
    EXPECT_EQ(v.workspace.job.inputCount, 1);
    EXPECT_EQ(v.workspace.job.inputs[0].pathText(), obs.string());
    // The Data Tree was reset and cleared through the frame.
    const std::vector<Msg> calls = v.panes.ids();
    // The last two messages are read by counting back from the end, which needs at least two of
    // them.
    ASSERT_GE(calls.size(), 2u);
    // The order matters: the tree is reset first and cleared last.
    EXPECT_EQ(calls[calls.size() - 2], Msg::DataTreeReset);
    EXPECT_EQ(calls.back(), Msg::DataTreeClear);
}

// A load appends the problems of a RINEX 3 input to "rinex_issues.txt" in
// the home folder the program gives the view; without one no log is written.
TEST(ViewNewProject, RinexProblemsAreLoggedInTheHomeFolder) {
    std::string text =
        "     3.04           OBSERVATION DATA    M                   RINEX VERSION / TYPE\n"
        "TEST                                                        MARKER NAME\n"
        "123                 RCVTYPE             1.0                 REC # / TYPE / VERS\n"
        "456                 ANTTYPE                                 ANT # / TYPE\n"
        "  1122459.2250 -4763243.0070  4076945.5470                  APPROX POSITION XYZ\n"
        "G    1 C1C                                                  SYS / # / OBS TYPES\n"
        "                                                            END OF HEADER\n"
        "> 2024 13 01 10 00 00.0000000  0  1\n"  // month 13
        "G05  20000000.000\n";
    // Adds 59 good epochs after the bad one. Seconds below 10 get a leading zero to keep the fixed
    // columns, so 5 becomes "05".
    for (int s = 1; s < 60; ++s)
        text += "> 2024 03 01 10 00 " + std::string(s < 10 ? "0" : "") + std::to_string(s) +
                ".0000000  0  1\nG05  20000000.000\n";
    testsupport::TempDir files;
    const std::string obs = files.write("bad.rnx", text).string();
    // The same file is loaded with and without a home folder. The issues are kept in the channel
    // both times, and only the log file depends on the folder.
    for (const bool withHome : {true, false}) {
        SCOPED_TRACE(withHome ? "home folder" : "none");
        // Made anew in each round, so no log from the first round can be found in the second.
        testsupport::TempDir home;
        HeadlessView v;
        if (withHome) v.c().setHomeFolder(home.path().string());
        ASSERT_TRUE(v.load({obs})) << v.c().progressLog().logText();
        const std::string& issues = v.workspace.channels[0].issueText;
        EXPECT_NE(issues.find("Ln:8 "), std::string::npos) << issues;
        const auto log = home.path() / "rinex_issues.txt";
        EXPECT_EQ(std::filesystem::exists(log), withHome);
        if (withHome) {
            // The log is appended to, but this folder started empty, so the file equals the issue
            // text of this one load.
            EXPECT_EQ(testsupport::readAll(log), issues);
        }
    }
}

// Empty rows of the form are dropped and the rest move up: rows 0 and 4 become inputs 0 and 1, in
// the same order.
TEST(ViewNewProject, AcceptedRowsBecomeConsecutiveInputs) {
    SKARVELIN_DATA_FILE(obs, "rinex-obs/york0440.15o");
    SKARVELIN_DATA_FILE(crx, "rinex-obs/york0440.15d");
    HeadlessView v;
    ASSERT_TRUE(v.load({"", obs.string(), "", "", crx.string()}));
    EXPECT_EQ(v.workspace.job.inputCount, 2);
    EXPECT_EQ(v.workspace.job.inputs[0].pathText(), obs.string());
    EXPECT_EQ(v.workspace.job.inputs[1].pathText(), crx.string());
    // The channel flags follow the packed inputs and not the form rows, so the first two are
    // shown.
    const plot::ChannelFlagSet flags = {plot::ChannelShow::kShown, plot::ChannelShow::kShown};
    EXPECT_EQ(v.c().engine().channelFlags, flags);
    // Each path is followed by a comma and two spaces, the last one included.
    EXPECT_EQ(v.host.caption, "Skarvelin:: " + obs.string() + ",  " + crx.string() + ",  ");
}

// A navigation file that fails does not stop the load. Each failure gets its own message, in the
// order of the list, and the good file is still used.
TEST(ViewNewProject, NavigationFilesThatFailAreReportedOneByOne) {
    SKARVELIN_DATA_FILE(obs, "rinex-obs/07590920.05o");
    SKARVELIN_DATA_FILE(nav, "rinex-nav/07590920.05n");
    testsupport::TempDir dir;
    // Only the path is formed and no file is written, so opening it fails with the system's own
    // error text.
    const std::string missing = (dir.path() / "missing.05n").string();
    // The text before the line break is 26 characters long, the length quoted in the expected
    // message.
    const std::string malformed = dir.write("malformed.05n", "this is no navigation file\n").string();
    platform::RecordingMessageSink sink;
    platform::ScopedMessageSink scoped(sink);
    HeadlessView v;
    ASSERT_TRUE(v.load({obs.string()}, {nav.string(), missing, malformed}));
    const auto messages = sink.messages();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].text, "Can't load Ephemeris file:: " + missing + "\nNo such file or directory");
    EXPECT_EQ(messages[1].text, "Can't load Ephemeris file:: " + malformed +
                                    "\nLn:1 Line of 26 characters, too short for a header label in columns 61-80");
    for (const auto& m : messages) {
        EXPECT_EQ(m.caption, "Info");
        EXPECT_EQ(m.icon, MessageIcon::Exclamation);
    }
    // Counts only the file that loaded, not the three that were given.
    EXPECT_EQ(v.c().workspace().navigation.fileCount, 1u);
    EXPECT_NE(v.c().workspace().navigation.ephemerides.get<orbits::SvEphManager>(), nullptr);
}

// The first update starts a single timer, and its tick opens New Project and stops the timer, so
// the dialog does not come up again by itself.
TEST(ViewNewProject, StartUpTimerRunsItOnce) {
    HeadlessView v;
    v.c().onInitialUpdate();
    ASSERT_EQ(v.host.timers.size(), 1u);
    EXPECT_EQ(v.host.timers[0], std::make_pair(shell::ViewTimer::kStartUp, 500));
    EXPECT_EQ(v.workspace.settings.USE_CALC_ELAZ_CHECK, 2);
    v.c().onTimer(shell::ViewTimer::kStartUp);
    EXPECT_EQ(v.host.newProjectRuns, 1);
    EXPECT_EQ(v.host.killed, std::vector<int>{shell::ViewTimer::kStartUp});
    // The other timer leads to the statistic report window and not to New Project.
    v.c().onTimer(shell::ViewTimer::kStatisticPage);
    EXPECT_TRUE(v.host.window(shell::kStatisticReportTemplate.id).visible());
}

// ---- Handlers ------------------------------------------------------------------

struct LoadedView : ::testing::Test {
    // Loads the file but does not paint, so a test that needs the painted back buffer has to call
    // beginPaint itself.
    void SetUp() override {
        const auto path = testsupport::dataFile("rinex-obs/york0440.15o");
        if (!path) GTEST_SKIP() << "test data not found: rinex-obs/york0440.15o";
        ASSERT_TRUE(v.load({path->string()}));
    }
    HeadlessView v;
};

// The id of a tree node decides where it goes: 816 and 853 open the statistic report, their
// neighbours 815 and 854 become the data type of the active area, and a map plot takes the whole
// view.
TEST_F(LoadedView, TreeSelectionByNodeId) {
    platform::RecordingMessageSink sink;
    platform::ScopedMessageSink scoped(sink);
    plot::PlotEngine& e = v.c().engine();
    e.areaCount = 4;
    // An area other than the first is made active, so the checks can tell the active area from
    // area 0.
    e.activeArea = 2;
    for (int id : {816, 853}) {
        v.c().treeSelection({id});
        EXPECT_EQ(e.areas[2].dataType, plot::kDefaultDataType);
    }
    // Both went to the statistic report window; 853 has no page.
    EXPECT_EQ(v.host.timers, (std::vector<std::pair<int, int>>{{1, 200}, {1, 200}}));
    EXPECT_EQ(v.host.window(shell::kStatisticReportTemplate.id).element("STAT_LABEL")->innerHtml, "");
    // Both ids start the report timer, but only one of them ends in a message.
    ASSERT_EQ(sink.messages().size(), 1u);
    EXPECT_EQ(sink.messages()[0].text, "Unsupported type of statistic!");
    // Empties the sink, so the check at the end covers only the ids that are plotted.
    sink.clear();
    for (int id : {815, 854}) {
        v.c().treeSelection({id});
        EXPECT_EQ(e.areas[2].dataType, id);
        EXPECT_EQ(e.areaCount, 4);
    }
    int sky = 261;
    // The checks below hold only for a map plot, so the test stops here if the catalogue says
    // otherwise.
    ASSERT_TRUE(model::dataTypeIsMapPlot(sky));
    v.c().treeSelection({sky});
    // Four areas shrink to one and the active index goes from 2 to 0, so the new type lands in the
    // first area.
    EXPECT_EQ(e.areaCount, 1);
    EXPECT_EQ(e.activeArea, 0);
    EXPECT_EQ(e.areas[0].dataType, sky);
    EXPECT_TRUE(sink.messages().empty());
}

// With the scope per area, a selection goes to the active area and the global selection stays as
// it was.
TEST_F(LoadedView, SelectionByScope) {
    plot::SatSigSelection sel{};
    sel.setSat(0, 7);
    v.c().selectionScope(plot::SelectionScope::kPerArea);
    v.c().engine().activeArea = 0;
    // Read after the scope change, so a repaint caused by that change is not credited to the
    // selection.
    const int before = v.view.repaints;
    v.c().satSigSelection(sel);
    EXPECT_EQ(v.c().engine().areas[0].selection, sel);
    EXPECT_NE(v.c().engine().globalSelection, sel);
    EXPECT_GT(v.view.repaints, before);
}

// Goes from a row of the epoch index to the epoch of channel 0 that it names. The row must have an
// epoch in that channel, because the index is used without a check.
model::u8 typeAt(HeadlessView& v, std::size_t row) {
    const int e = v.workspace.epochIndex.rows()[row].epoch[0];
    return v.workspace.channels[0].epochs[static_cast<std::size_t>(e)].positionType;
}

// The list's ranges reach the epochs (the rules of exclusion are the model's);
// a mode other than exclude or restore changes nothing.
TEST_F(LoadedView, ExclusionMessagesReachTheEpochsAndOtherModesAreIgnored) {
    const std::size_t rows = v.workspace.epochIndex.rows().size();
    // The test reads rows up to 10, so the file has to hold at least that many.
    ASSERT_GT(rows, 20u);
    const model::u8 original = typeAt(v, 5);
    auto& ranges = v.c().subZero().ranges;
    // The third value is the mode: 0 excludes and 1 restores. The range goes into the list first
    // and is then sent as the message.
    ranges.push_back({5, 9, 0});
    v.c().excludeEpochs(ranges.back());
    // Both ends belong to the range: row 9 is excluded and row 10 is not.
    for (std::size_t r = 5; r <= 9; ++r) EXPECT_EQ(typeAt(v, r), model::PositionType::kExcluded);
    EXPECT_EQ(typeAt(v, 10), original);

    // Rows 0 to 3 are put on the list with mode 0, but the message carries mode 2. Row 0 keeps its
    // type, so the list is not applied for an unknown mode.
    ranges.push_back({0, 3, 0});
    const SubZeroRange other{0, 3, 2};
    v.c().excludeEpochs(other);
    EXPECT_EQ(typeAt(v, 0), original);

    // The rows named here are 0 to 0, yet rows 5 and 9 come back: with the list emptied first, no
    // exclusion is left to hold them.
    const SubZeroRange restore{0, 0, 1};
    ranges.clear();
    v.c().excludeEpochs(restore);
    for (std::size_t r : {std::size_t{5}, std::size_t{9}}) EXPECT_EQ(typeAt(v, r), original);
}

// The list is emptied by the reset that comes before the dialog, so it is gone even though the
// dialog is cancelled. Otherwise old row numbers would be applied to new data.
TEST_F(LoadedView, ANewProjectForgetsTheRanges) {
    v.c().subZero().ranges.push_back({0, 10, 0});
    v.host.fillForm = [](shell::NewProjectForm&) { return false; };
    v.c().onNewProject();
    EXPECT_TRUE(v.c().subZero().ranges.empty());
}

TEST_F(LoadedView, SkipRequestsByIndex) {
    // Channel 2 stops; the indexes past the channels reach no record.
    std::array<int, model::kChannelCount> before{};
    // Takes the flags before the requests, so the channels that are not addressed can be compared
    // with their own earlier values.
    for (int k = 0; k < model::kChannelCount; ++k)
        before[static_cast<std::size_t>(k)] = v.workspace.channels[static_cast<std::size_t>(k)].keepGoing.load();
    for (model::u8 channel : {model::u8{2}, model::u8{6}, model::u8{255}}) v.c().skipChannel(channel);
    // Checking every channel also catches an index past the end that stops the wrong one.
    for (int k = 0; k < model::kChannelCount; ++k)
        EXPECT_EQ(v.workspace.channels[static_cast<std::size_t>(k)].keepGoing.load(),
                  k == 2 ? 0 : before[static_cast<std::size_t>(k)])
            << k;
}

TEST_F(LoadedView, FiltersChangeOnlyWithOk) {
    // A copy and not a reference, so it still holds the old filters after the dialogs have run.
    const plot::PlotFilterSettings before = v.c().engine().filters;
    v.c().runPositionsFilter();  // Cancel
    v.c().runSatellitesFilter();
    EXPECT_EQ(v.c().engine().filters, before);

    // Returning true stands for OK. Only the satellite count part of the form is filled in.
    v.host.positionsFilter = [](shell::PositionsFilterFields& f) {
        f.svSwitch = 1;
        f.minGpsSats = 5;
        return true;
    };
    v.c().runPositionsFilter();
    // The one switch turns on both the epoch filter as a whole and its satellite count part. The
    // position type part was not touched and stays off.
    EXPECT_EQ(v.c().engine().filters.epochFilterOn, 1);
    EXPECT_EQ(v.c().engine().filters.satCountFilterOn, 1);
    EXPECT_EQ(v.c().engine().filters.minSatsTrackedOf(0), 5);
    EXPECT_EQ(v.c().engine().filters.positionTypeFilterOn, 0);
}

TEST_F(LoadedView, ResizeRemakesTheBackBufferAndRedraws) {
    v.c().beginPaint();  // the paint after New Project makes the buffer
    const int before = v.view.repaints;
    // With a project ready, a new size is stored and the plots are drawn again at once.
    v.c().onSize(1000, 700);
    EXPECT_EQ(v.view.size, (platform::Size{1000, 700}));
    EXPECT_EQ(v.c().engine().plotWidth, 1000);
    EXPECT_GT(v.view.repaints, before);
}

// While no project is ready, the messages that would draw change nothing.
TEST(ViewNotReady, DrawingMessagesAreIgnored) {
    // Nothing is loaded, so the engine is not ready and each call below arrives too early.
    HeadlessView v;
    v.c().satSigSelection({});
    v.c().selectionScope(plot::SelectionScope::kPerArea);
    v.c().channelVisibility();
    v.c().excludeEpochs({0, 5, 0});
    v.c().treeSelection({5});
    v.c().onSize(640, 480);  // only stores the size
    // The scope sent above was kPerArea, so finding kGlobal shows that the message was dropped and
    // not kept for later.
    EXPECT_EQ(v.c().engine().selectionScope, plot::SelectionScope::kGlobal);
    // The size is the exception: it is stored without a project, ready for the first drawing.
    EXPECT_EQ(v.c().engine().plotWidth, 640);
    EXPECT_EQ(v.view.repaints, 0);
    EXPECT_TRUE(v.view.recordingBackBuffer()->calls().empty());
}

// Messages without a body of their own still refresh the commands.
TEST(ViewMessages, MessagesWithoutABodyRefreshTheCommands) {
    HeadlessView v;
    // Counts the refreshes; each message must add exactly one, although it does nothing else that
    // this test can see.
    int refreshes = 0;
    v.c().commandsChanged = [&] { ++refreshes; };
    v.c().wizardResult();
    EXPECT_EQ(refreshes, 1);
    v.c().reckonSaPosition();
    EXPECT_EQ(refreshes, 2);
}

TEST(ViewCursor, ByMouseMode) {
    HeadlessView v;
    const std::pair<plot::MouseMode, shell::ViewCursor> cases[] = {
        {plot::MouseMode::kZoomIn, shell::ViewCursor::ZoomIn},
        {plot::MouseMode::kZoomOut, shell::ViewCursor::ZoomOut},
        {plot::MouseMode::kPointer, shell::ViewCursor::Arrow}};
    // The pointer comes last, so the arrow is the cursor that the unknown mode below must leave in
    // place.
    for (const auto& [mode, cursor] : cases) {
        v.c().interaction().state().mouseMode = mode;
        v.c().onSetCursor();
        EXPECT_EQ(v.host.cursor, cursor);
    }
    v.c().interaction().state().mouseMode = static_cast<plot::MouseMode>(7);  // left alone
    v.c().onSetCursor();
    EXPECT_EQ(v.host.cursor, shell::ViewCursor::Arrow);
}

// ---- About ---------------------------------------------------------------------

TEST(ViewAbout, WritesThePageOrReportsTheElement) {
    // The page is checked by its start and its end. The window is then closed and shown again, and
    // a view without windows must report an error.
    platform::RecordingMessageSink sink;
    platform::ScopedMessageSink scoped(sink);
    HeadlessView v;
    testsupport::RecordingHtmlPage& about = v.host.window(shell::kShortInfoTemplate.id);
    v.c().showAboutPage();
    EXPECT_TRUE(about.visible());
    EXPECT_EQ(about.title(), " About Skarvelin ");
    const std::string& html = about.element("DDD")->innerHtml;
    // Searching backwards from position 0 can only match at the very start, so a result of 0 means
    // the page begins with this text.
    EXPECT_EQ(html.rfind("<br><p class=header2>Skarvelin</p><p class=text2>Tool for GNSS data viewing, "
                         "visualization and analysis.</p><table><tr><td class=text3>Version: </td><td "
                         "style='padding-left: 10' class=textBl2>1.2.0 <font class=text2>(2026-Feb-04)</font>\n"
                         "</td></tr>",
                         0),
              0u);
    EXPECT_NE(html.find("Home:"), std::string::npos);
    const std::string tail =
        "</table><br><br><center><input type=button id='ButtonOK' value='Ok' style='width: "
        "110; cursor: hand; height: 30'></center>";
    // Cuts off as many characters as the expected ending has and compares them, which pins the
    // button to the end of the page.
    EXPECT_EQ(html.substr(html.size() - tail.size()), tail);
    EXPECT_TRUE(sink.messages().empty());

    // The OK button written with the text closes the window; the text stays
    // for the next showing.
    about.click("ButtonOK");
    EXPECT_FALSE(about.visible());
    // Shown directly and not through showAboutPage, so the text found is the one written earlier.
    about.show();
    EXPECT_EQ(about.element("DDD")->innerHtml, html);

    // A window the view could not make cannot be reached.
    HeadlessView bare(false);
    bare.c().showAboutPage();
    // The sink is shared with the first view and was empty until now, so the one message comes
    // from the view without windows.
    ASSERT_EQ(sink.messages().size(), 1u);
    EXPECT_EQ(sink.messages()[0].text, "Error! Can't access HTML content");
    EXPECT_EQ(sink.messages()[0].caption, "Error");
    EXPECT_EQ(sink.messages()[0].icon, MessageIcon::Stop);
}

}  // namespace

namespace {

// The synchronous repaints of a drawing paint the buffer the drawer holds;
// none makes a new one under it.
TEST(ViewPaint, APaintDuringADrawingKeepsTheBuffer) {
    // The repaint hook calls beginPaint in the middle of a drawing, as a synchronous paint would.
    // The buffer pointer must stay the same, because the drawer still draws into that buffer.
    SKARVELIN_DATA_FILE(obs, "rinex-obs/york0440.15o");
    HeadlessView v;
    int paints = 0, remade = 0;
    v.view.onRepaint = [&] {
        // Only the address is kept, to compare with the buffer after the paint.
        platform::Canvas* before = v.view.backBuffer();
        v.c().beginPaint();
        ++paints;
        if (v.view.backBuffer() != before) ++remade;
    };
    // The hook is set before the load, so the drawing that the load starts is covered.
    ASSERT_TRUE(v.load({obs.string()}));
    // Without at least one paint, the zero count of remade buffers would say nothing.
    EXPECT_GT(paints, 0);
    EXPECT_EQ(remade, 0);
}

}  // namespace
