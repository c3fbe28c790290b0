// SAT Tree pane: the tree built from the channels' presence flags, the
// selection slots, clicks by kind, Prev/Next SAT, scope, active plot,
// Expand/Collapse and the command rules.

#include <algorithm>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/shell/sat_tree_pane.h"
#include "pane_test_util.h"
#include "platform/message_sink.h"

namespace shell {
namespace {

using Kind = SatTreeItemKind;
using panetest::ChannelFixture;
using panetest::RecordingView;
using panetest::workspaceOf;
using testsupport::Msg;
using Keys = std::set<std::string>;

// "sat", "sat/0", "sat/0/5", "sig", "sig/0", "sig/0/1": what an item stands for.
std::string key(const SatTreeItem& i) {
    // Everything that is not one of the three satellite kinds falls to "sig", the Signals root
    // included, so a kind added to the enum needs a decision here.
    const bool sat = i.kind == Kind::SatRoot || i.kind == Kind::SatSystemNode || i.kind == Kind::SatelliteLeaf;
    std::string k = sat ? "sat" : "sig";
    // Roots stop before the system is appended, so "sat" stays distinct from "sat/0", whatever the
    // system field of a root holds.
    if (i.kind == Kind::SatRoot || i.kind == Kind::SigRoot) return k;
    k += '/';
    k += std::to_string(i.system);
    // A system node ends here as "sat/0"; a leaf goes on to "sat/0/5". leafKey() writes the same
    // form from table indices, and the two must change together or the set comparisons below fail.
    if (i.kind == Kind::SatelliteLeaf || i.kind == Kind::SignalLeaf) {
        k += '/';
        k += std::to_string(i.number);
    }
    return k;
}

// Keeps list order and repeats, so comparing with it catches a misplaced or doubled item, which
// the sets from checkedKeys() cannot show.
std::vector<std::string> keysInOrder(const SatTreePane& pane) {
    std::vector<std::string> out;
    for (const SatTreeItem& i : pane.items()) out.push_back(key(i));
    return out;
}

// Marks of roots, system nodes and leaves alike. Use checkedLeaves() where the result is compared
// with selection flags, since those yield leaf keys alone.
Keys checkedKeys(const SatTreePane& pane) {
    Keys out;
    for (const SatTreeItem& i : pane.items())
        if (i.checked) out.insert(key(i));
    return out;
}

// Turns a key into the list position that onCheckToggled() takes. The position belongs to the
// present list, so look it up again after a rebuild.
std::size_t indexOf(const SatTreePane& pane, const std::string& k) {
    const auto& items = pane.items();
    for (std::size_t n = 0; n < items.size(); ++n)
        if (key(items[n]) == k) return n;
    // A non-fatal failure, because the fatal ASSERT macros cannot be used in a function that
    // returns a value. The size returned next is the stale index that onCheckToggled() refuses
    // with "Tree issues".
    ADD_FAILURE() << "no item " << k;
    return items.size();
}

// The longest text is a three-letter side, two slashes and two ints of up to 11 characters: 27
// characters and the terminator, which fits the 32 bytes.
std::string leafKey(const char* side, int system, int number) {
    char text[32];
    std::snprintf(text, sizeof text, "%s/%d/%d", side, system, number);
    return text;
}

// Scans the whole flag table instead of the tree's items, so a flag set for a satellite that has
// no leaf also turns up and fails the comparison.
Keys satellitesOf(const SatSigSelection& s) {
    Keys out;
    for (int sys = 0; sys < model::kSystemRows; ++sys)
        for (int n = 0; n < model::kSatNumberRows; ++n)
            if (s.satSelected(sys, n)) out.insert(leafKey("sat", sys, n));
    return out;
}

// The same scan over the signal table, whose second index is a signal slot and has its own bound.
Keys signalsOf(const SatSigSelection& s) {
    Keys out;
    for (int sys = 0; sys < model::kSystemRows; ++sys)
        for (int n = 0; n < model::kSlotRows; ++n)
            if (s.signalSelected(sys, n)) out.insert(leafKey("sig", sys, n));
    return out;
}

// The leaves checked in the tree, which is what the user reads as the selection.
Keys checkedLeaves(const SatTreePane& pane) {
    // System nodes and roots are left out so that the result can be compared directly with
    // satellitesOf() and signalsOf() joined by unite().
    Keys out;
    for (const SatTreeItem& i : pane.items())
        if (i.checked && (i.kind == Kind::SatelliteLeaf || i.kind == Kind::SignalLeaf)) out.insert(key(i));
    return out;
}

// Works on a copy, leaving both arguments as they were. Satellite and signal keys differ in their
// prefix, so joining them loses nothing.
Keys unite(const Keys& a, const Keys& b) {
    Keys out = a;
    out.insert(b.begin(), b.end());
    return out;
}

// GPS 5, 7, 12 and Galileo 11 with GPS 1C, 2C and Galileo 1C, 5Q.
std::vector<ChannelFixture> gpsAndGalileo() {
    // One channel, written as a satellite list and then a signal list, each entry being a system
    // and a number. GPS has three satellites and Galileo one, which lets the step tests show both
    // wrapping and staying put.
    return {{{{0, 5}, {0, 7}, {0, 12}, {4, 11}}, {{0, 1}, {0, 18}, {4, 1}, {4, 38}}}};
}

// A pane already filled once from the default selection. For gpsAndGalileo() that means G05 and
// GPS 1C are on in every slot, the starting point that the click, scope and step tests count from.
struct Fixture {
    explicit Fixture(const std::vector<ChannelFixture>& channels) : ws(workspaceOf(channels)), pane(view, ws.get()) {
        incoming = panetest::defaultSelection(*ws);
        pane.onSatTreeRebuild(&incoming);
    }
    // Members are initialised in the order declared here, not in the order of the initialiser
    // list. The pane's constructor takes the view and the workspace, so both must stay above it.
    std::unique_ptr<model::Workspace> ws;
    RecordingView view;
    SatTreePane pane;
    // Kept as a member so that a test can rebuild with the same selection the constructor used.
    SatSigSelection incoming;
};

// ---------------------------------------------------------------- rebuild

struct RebuildCase {
    const char* name;
    std::vector<ChannelFixture> channels;
    // May be smaller than the number of channels built: the second case makes three and counts
    // two.
    int inputCount;
    std::vector<std::string> order;  // every item, in list order
    Keys checked;
};

// Each case builds its own workspace and pane, rebuilds once, then checks the list, the marks, the
// four slots and the per-item flags against one another.
TEST(SatTreeRebuild, ItemsAndMarksFromThePresenceFlags) {
    // The first case gives satellites 7 and 5 in that order and expects 5 before 7: leaves follow
    // the number, not the order in which a channel lists them. Likewise systems follow their
    // index, so GPS from channel 1 precedes GLONASS from channel 0 in the last case.
    const std::vector<RebuildCase> cases = {
        {"satellites without signals make no Signals root",
         {{{{0, 7}, {0, 5}}, {}}},
         1,
         {"sat", "sat/0", "sat/0/5", "sat/0/7"},
         {"sat/0", "sat/0/5"}},
        {"a satellite held by two channels is one leaf; systems only when present; channels past the input count "
         "unread",
         {{{{0, 7}}, {{0, 1}}}, {{{0, 7}, {4, 11}}, {{4, 1}}}, {{{1, 3}}, {{1, 1}}}},
         2,
         {"sat", "sat/0", "sat/0/7", "sat/4", "sat/4/11", "sig", "sig/0", "sig/0/1", "sig/4", "sig/4/1"},
         {"sat/0", "sat/0/7", "sig/0", "sig/0/1"}},
        {"the first listed signal alone is checked among the signals",
         gpsAndGalileo(),
         1,
         {"sat", "sat/0", "sat/0/5", "sat/0/7", "sat/0/12", "sat/4", "sat/4/11", "sig", "sig/0", "sig/0/1", "sig/0/18",
          "sig/4", "sig/4/1", "sig/4/38"},
         {"sat/0", "sat/0/5", "sig/0", "sig/0/1"}},
        // Channel 0 holds GLONASS and Galileo, channel 1 GPS: the incoming
        // GLONASS signal is checked beside the first listed (GPS) one.
        {"a flagged signal of a later system is checked with its system node",
         {{{{1, 3}, {4, 11}}, {{1, 1}, {1, 18}, {4, 1}}}, {{{0, 7}}, {{0, 1}, {0, 22}}}},
         2,
         {"sat", "sat/0", "sat/0/7", "sat/1", "sat/1/3", "sat/4", "sat/4/11", "sig", "sig/0", "sig/0/1", "sig/0/22",
          "sig/1", "sig/1/1", "sig/1/18", "sig/4", "sig/4/1"},
         {"sat/1", "sat/1/3", "sig/0", "sig/0/1", "sig/1", "sig/1/1"}},
    };
    for (const RebuildCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto ws = workspaceOf(c.channels);
        // Has to be set before the rebuild. With a count of 2 the third channel of the second case
        // is passed over, and its GLONASS 3 gets neither a leaf nor a system node.
        ws->job.inputCount = static_cast<u8>(c.inputCount);
        RecordingView view;
        SatTreePane pane(view, ws.get());
        const SatSigSelection incoming = panetest::defaultSelection(*ws);
        pane.onSatTreeRebuild(&incoming);

        EXPECT_EQ(keysInOrder(pane), c.order);
        EXPECT_EQ(checkedKeys(pane), c.checked);
        // A rebuild gives every slot the same selection, so switching to a single plot later
        // starts from equal slots.
        const auto& slots = pane.state().slots;
        for (std::size_t k = 1; k < slots.size(); ++k) EXPECT_EQ(slots[k], slots[0]) << "slot " << k;
        // What Apply sends is what the marks show.
        EXPECT_EQ(unite(satellitesOf(slots[0]), signalsOf(slots[0])), checkedLeaves(pane));
        // Items carry flags per slot as well, and these have to agree just as the slots do, or the
        // marks would change on a mere change of plot.
        for (const SatTreeItem& i : pane.items())
            for (std::size_t k = 1; k < kSelectionSlots; ++k) EXPECT_EQ(i.slotFlags[k], i.slotFlags[0]) << key(i);
        EXPECT_EQ(pane.state().scope, 0);
        EXPECT_EQ(pane.state().filled, 1);
        // Filling the tree tells the view nothing; a selection goes out on Apply or on a satellite
        // step.
        EXPECT_TRUE(view.sent.empty());
    }
}

TEST(SatTreeRebuild, TextsOfRootsSystemsAndLeaves) {
    // Three systems, each with a satellite and a signal, so every system name appears once under
    // each root and the parent texts must tell the two branches apart.
    Fixture f({{{{0, 5}, {1, 3}, {4, 11}}, {{0, 1}, {1, 18}, {4, 38}}}});
    std::vector<std::string> texts;
    std::vector<std::string> parents;
    for (const SatTreeItem& i : f.pane.items()) {
        texts.push_back(i.text);
        // A negative parent marks a root; otherwise it is an index into the same list. The roots
        // therefore give "" and G05 gives "GPS".
        parents.push_back(i.parent < 0 ? "" : f.pane.items()[static_cast<std::size_t>(i.parent)].text);
    }
    EXPECT_EQ(texts,
              (std::vector<std::string>{"Satellites", "GPS", "G05", "GLONASS", "R03 [+5]", "GALILEO", "E11", "Signals",
                                        "GPS", "[1C]  L1CA", "GLONASS", "[2C]  L2CA", "GALILEO", "[5Q]  E5A(Q)"}));
    EXPECT_EQ(parents,
              (std::vector<std::string>{"", "Satellites", "GPS", "Satellites", "GLONASS", "Satellites", "GALILEO", "",
                                        "Signals", "GPS", "Signals", "GLONASS", "Signals", "GALILEO"}));
    for (const SatTreeItem& i : f.pane.items()) {
        const bool root = i.kind == Kind::SatRoot || i.kind == Kind::SigRoot;
        EXPECT_EQ(i.bold, root) << i.text;
        const bool node = i.kind == Kind::SatSystemNode || i.kind == Kind::SigSystemNode;
        // Roots use image 0, system nodes 1 and leaves 3.
        EXPECT_EQ(i.image, root ? 0 : node ? 1 : 3) << i.text;
    }
}

TEST(SatTreeRebuild, UnnamedSignalIsReportedAndLabelledAndTheBuildGoesOn) {
    platform::RecordingMessageSink sink;
    // Must be in place before the fixture is made, because the rebuild that raises the message
    // runs inside the fixture's constructor.
    platform::ScopedMessageSink scoped(sink);
    Fixture f({{{{0, 5}}, {{0, 10}, {0, 18}}}});  // GPS has no signal in slot 10 ("1Z")
    // Fatal on purpose: the lines after it read the first message, which would not exist if the
    // count were 0.
    ASSERT_EQ(sink.messages().size(), 1u);
    EXPECT_EQ(sink.messages()[0].text, "Unknown SIG GNSS TXT\nGNSS = 0; SIG = 10");
    EXPECT_EQ(sink.messages()[0].caption, "");
    EXPECT_EQ(sink.messages()[0].icon, platform::MessageIcon::Stop);
    EXPECT_EQ(f.pane.items()[indexOf(f.pane, "sig/0/10")].text, "[1Z]  ???");
    EXPECT_EQ(f.pane.items()[indexOf(f.pane, "sig/0/18")].text, "[2C]  L2CA");
}

TEST(SatTreeRebuild, NullSelectionLeavesAnEmptyTreeWithItsCommandsEnabled) {
    Fixture f(gpsAndGalileo());
    // Moves the scope to 1 first, so that the 0 expected below can come from nothing but the
    // rebuild.
    f.pane.runCommand(SatTreeCommand::kScopeSelectedPlot);
    f.pane.onSatTreeRebuild(nullptr);
    EXPECT_TRUE(f.pane.items().empty());
    EXPECT_EQ(f.pane.state().filled, 1);
    EXPECT_EQ(f.pane.state().scope, 0);
    EXPECT_EQ(f.pane.state().slots[0], SatSigSelection{});
    // Enabling follows the filled flag and not the item count: a null selection empties the list
    // yet still counts as a fill.
    EXPECT_TRUE(f.pane.commandUpdate(SatTreeCommand::kApply).enabled);
}

TEST(SatTreeRebuild, ResetsScopeAndSlotsButKeepsTheCollapsedFlag) {
    Fixture f(gpsAndGalileo());
    f.pane.runCommand(SatTreeCommand::kScopeSelectedPlot);
    // Area 2 with scope 1 makes the click below edit slot 2, which gives the rebuild a changed
    // slot, a changed scope and a changed current slot to reset.
    const model::u8 plot = 2;
    f.pane.onActivePlot(plot);
    f.pane.runCommand(SatTreeCommand::kExpandCollapse);
    f.pane.onCheckToggled(indexOf(f.pane, "sat/0/7"));
    const SatSigSelection incoming = f.incoming;
    f.pane.onSatTreeRebuild(&incoming);
    EXPECT_EQ(f.pane.state().scope, 0);
    EXPECT_EQ(f.pane.state().currentSlot, 0);
    // One run of the command brings the flag to 0, and the rebuild leaves it there. The new items
    // nevertheless start unexpanded, so after a rebuild the flag does not tell how the items
    // stand.
    EXPECT_EQ(f.pane.state().collapsed, 0);
    // The click had made slot 2 hold G05 and G07; G07 is gone because the slot was refilled from
    // the incoming selection.
    EXPECT_EQ(satellitesOf(f.pane.state().slots[2]), (Keys{"sat/0/5"}));
    for (const SatTreeItem& i : f.pane.items()) EXPECT_FALSE(i.expanded) << key(i);
}

// ---------------------------------------------------------------- clicks

struct ClickCase {
    const char* name;
    std::string clicked;
    Keys satellites;  // slot 0 afterwards
    Keys signalSlots;
    Keys checked;
};

// Every case starts from G05 and GPS 1C. A system node is marked while at least one of its leaves
// is on: adding G07 keeps "sat/0", and dropping G05, the last one, clears it. Clicking a marked
// node clears the whole system, though one satellite of three was on. The roots gain no mark from
// clicks below them.
TEST(SatTreeClick, EachKindChangesItsFlagsAndMarks) {
    const Keys firstSignal = {"sig/0/1"};
    const std::vector<ClickCase> cases = {
        {"satellite leaf on: its system node follows",
         "sat/0/7",
         {"sat/0/5", "sat/0/7"},
         firstSignal,
         {"sat/0", "sat/0/5", "sat/0/7", "sig/0", "sig/0/1"}},
        {"last satellite of a system off: the node clears", "sat/0/5", {}, firstSignal, {"sig/0", "sig/0/1"}},
        {"system node on: every satellite of the system",
         "sat/4",
         {"sat/0/5", "sat/4/11"},
         firstSignal,
         {"sat/0", "sat/0/5", "sat/4", "sat/4/11", "sig/0", "sig/0/1"}},
        {"system node off: every satellite of the system", "sat/0", {}, firstSignal, {"sig/0", "sig/0/1"}},
        {"Satellites on: every satellite and system",
         "sat",
         {"sat/0/5", "sat/0/7", "sat/0/12", "sat/4/11"},
         firstSignal,
         {"sat", "sat/0", "sat/0/5", "sat/0/7", "sat/0/12", "sat/4", "sat/4/11", "sig/0", "sig/0/1"}},
        {"signal leaf on",
         "sig/0/18",
         {"sat/0/5"},
         {"sig/0/1", "sig/0/18"},
         {"sat/0", "sat/0/5", "sig/0", "sig/0/1", "sig/0/18"}},
        {"last signal of a system off", "sig/0/1", {"sat/0/5"}, {}, {"sat/0", "sat/0/5"}},
        {"signal system node on",
         "sig/4",
         {"sat/0/5"},
         {"sig/0/1", "sig/4/1", "sig/4/38"},
         {"sat/0", "sat/0/5", "sig/0", "sig/0/1", "sig/4", "sig/4/1", "sig/4/38"}},
        {"Signals toggles its own mark and no flag",
         "sig",
         {"sat/0/5"},
         firstSignal,
         {"sat/0", "sat/0/5", "sig", "sig/0", "sig/0/1"}},
    };
    for (const ClickCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh fixture for each case, so that no click carries over into the next.
        Fixture f(gpsAndGalileo());
        EXPECT_TRUE(f.pane.onCheckToggled(indexOf(f.pane, c.clicked)));
        // A reference, not a copy: it shows the slot as it stands after the click and again when
        // the sent selection is compared with it. In scope 0 the clicks land in slot 0.
        const SatSigSelection& slot0 = f.pane.state().slots[0];
        EXPECT_EQ(satellitesOf(slot0), c.satellites);
        EXPECT_EQ(signalsOf(slot0), c.signalSlots);
        EXPECT_EQ(checkedKeys(f.pane), c.checked);
        EXPECT_TRUE(f.view.sent.empty()) << "a click only edits the slot";

        // Apply is the first thing to reach the view in this case, so exactly one message is
        // expected.
        f.pane.runCommand(SatTreeCommand::kApply);
        ASSERT_EQ(f.view.sent.size(), 1u);
        EXPECT_EQ(f.view.sent[0].id, Msg::SatSigSelection);
        EXPECT_EQ(f.view.sent[0].selection, slot0);
    }
}

TEST(SatTreeClick, TwoClicksRestoreTheSlot) {
    Fixture f(gpsAndGalileo());
    const SatSigSelection before = f.pane.state().slots[0];
    const Keys marks = checkedKeys(f.pane);
    // "sat/0" would not fit in this list: its first click clears G05 and its second turns on G05,
    // G07 and G12. "sat/4" does, because Galileo has one satellite and starts with none on.
    for (const char* k : {"sat/0/7", "sat/4", "sig/0/18", "sat/0/5"}) {
        SCOPED_TRACE(k);
        f.pane.onCheckToggled(indexOf(f.pane, k));
        f.pane.onCheckToggled(indexOf(f.pane, k));
        EXPECT_EQ(f.pane.state().slots[0], before);
        EXPECT_EQ(checkedKeys(f.pane), marks);
    }
}

TEST(SatTreeClick, StaleItemShowsTreeIssuesAndChangesNothing) {
    platform::RecordingMessageSink sink;
    platform::ScopedMessageSink scoped(sink);
    Fixture f(gpsAndGalileo());
    const SatSigSelection before = f.pane.state().slots[0];
    // One past the last index, the smallest position that names no item.
    EXPECT_FALSE(f.pane.onCheckToggled(f.pane.items().size()));
    ASSERT_EQ(sink.messages().size(), 1u);
    EXPECT_EQ(sink.messages()[0].text, "Tree issues");
    EXPECT_EQ(sink.messages()[0].caption, "");
    EXPECT_EQ(f.pane.state().slots[0], before);
}

// ---------------------------------------------------------------- scope and active plot

TEST(SatTreeScope, SelectedPlotEditsAndSendsTheActiveAreasSlot) {
    Fixture f(gpsAndGalileo());
    EXPECT_TRUE(f.pane.runCommand(SatTreeCommand::kScopeSelectedPlot));
    EXPECT_EQ(f.view.values(Msg::SelectionScope), (std::vector<int>{1}));
    const model::u8 plot2 = 2;
    // Returns 1 when the area's marks are taken up, and 0 in scope 0 or for an area out of range,
    // as the active plot tests below show.
    EXPECT_EQ(f.pane.onActivePlot(plot2), 1);
    f.pane.onCheckToggled(indexOf(f.pane, "sat/0/7"));
    EXPECT_EQ(satellitesOf(f.pane.state().slots[2]), (Keys{"sat/0/5", "sat/0/7"}));
    EXPECT_EQ(satellitesOf(f.pane.state().slots[0]), (Keys{"sat/0/5"}));
    f.pane.runCommand(SatTreeCommand::kApply);
    // The last message is read because the change of scope has already sent one of its own.
    EXPECT_EQ(f.view.sent.back().selection, f.pane.state().slots[2]);

    // Back to area 0: its marks come back.
    const model::u8 plot0 = 0;
    // The tree holds one set of marks, reloaded from the slot of the area that becomes active.
    // G07, on in slot 2 alone, goes here and returns with area 2.
    EXPECT_EQ(f.pane.onActivePlot(plot0), 1);
    EXPECT_EQ(checkedLeaves(f.pane), (Keys{"sat/0/5", "sig/0/1"}));
    EXPECT_EQ(f.pane.onActivePlot(plot2), 1);
    EXPECT_EQ(checkedLeaves(f.pane), (Keys{"sat/0/5", "sat/0/7", "sig/0/1"}));
}

TEST(SatTreeScope, SwitchingEitherWayCopiesSlotZeroIntoTheOthers) {
    Fixture f(gpsAndGalileo());
    f.pane.runCommand(SatTreeCommand::kScopeSelectedPlot);
    const model::u8 plot1 = 1;
    f.pane.onActivePlot(plot1);
    f.pane.onCheckToggled(indexOf(f.pane, "sat/4/11"));  // slot 1 only
    // The E11 edit in slot 1 is lost here: slot 0 is the source of the copy in both directions, so
    // edits made for a single plot do not survive a switch of scope.
    f.pane.runCommand(SatTreeCommand::kScopeAllPlots);
    for (const SatSigSelection& s : f.pane.state().slots) EXPECT_EQ(s, f.pane.state().slots[0]);
    EXPECT_EQ(satellitesOf(f.pane.state().slots[1]), (Keys{"sat/0/5"}));
    EXPECT_EQ(checkedLeaves(f.pane), (Keys{"sat/0/5", "sig/0/1"}));

    // Area 1 is still the active one, but scope 0 sends the edit to slot 0, from which the next
    // switch spreads G12 to slot 3 and the rest.
    f.pane.onCheckToggled(indexOf(f.pane, "sat/0/12"));  // slot 0 in scope 0
    f.pane.runCommand(SatTreeCommand::kScopeSelectedPlot);
    for (const SatSigSelection& s : f.pane.state().slots) EXPECT_EQ(s, f.pane.state().slots[0]);
    EXPECT_EQ(satellitesOf(f.pane.state().slots[3]), (Keys{"sat/0/5", "sat/0/12"}));
    // One message for each of the three switches, carrying the new scope. The initial scope 0 is
    // not announced.
    EXPECT_EQ(f.view.values(Msg::SelectionScope), (std::vector<int>{1, 0, 1}));
}

TEST(SatTreeActivePlot, ScopeZeroOnlyRecordsThePlot) {
    Fixture f(gpsAndGalileo());
    const Keys marks = checkedKeys(f.pane);
    const model::u8 plot3 = 3;
    EXPECT_EQ(f.pane.onActivePlot(plot3), 0);
    EXPECT_EQ(f.pane.state().currentSlot, 3);
    EXPECT_EQ(checkedKeys(f.pane), marks);
    // The current slot is now 3, yet the click changes slot 0: the recorded plot does not direct
    // edits while the scope covers all plots.
    f.pane.onCheckToggled(indexOf(f.pane, "sat/0/7"));
    EXPECT_EQ(satellitesOf(f.pane.state().slots[0]), (Keys{"sat/0/5", "sat/0/7"}));
}

TEST(SatTreeActivePlot, AnAreaPastTheFourChangesNothing) {
    Fixture f(gpsAndGalileo());
    // Scope 1 is needed here, since in scope 0 a return of 0 is the normal answer and would prove
    // nothing about the range.
    f.pane.runCommand(SatTreeCommand::kScopeSelectedPlot);
    const model::u8 plot1 = 1;
    // Area 1 instead of the initial 0, so that a wrongly reset current slot would show.
    f.pane.onActivePlot(plot1);
    const Keys marks = checkedKeys(f.pane);
    // Valid areas are 0 to 3, so these are the first value past the range and the largest the type
    // can hold.
    for (const model::u8 bad : {model::u8{4}, model::u8{255}}) {
        EXPECT_EQ(f.pane.onActivePlot(bad), 0);
        EXPECT_EQ(f.pane.state().currentSlot, 1);
    }
    EXPECT_EQ(checkedKeys(f.pane), marks);
}

// ---------------------------------------------------------------- Prev SAT / Next SAT

TEST(SatTreeStep, MovesWithinTheSystemWrappingAndSendsAtOnce) {
    struct Step {
        SatTreeCommand command;
        std::string sent;  // the one satellite of the sent slot
    };
    // From G05 the steps give 7, 12 and, wrapping, 5; then backwards, wrapping again, 12, 7 and 5.
    // Galileo 11 follows G12 in the list but is never reached.
    const std::vector<Step> steps = {
        {SatTreeCommand::kNextSatellite, "sat/0/7"}, {SatTreeCommand::kNextSatellite, "sat/0/12"},
        {SatTreeCommand::kNextSatellite, "sat/0/5"}, {SatTreeCommand::kPrevSatellite, "sat/0/12"},
        {SatTreeCommand::kPrevSatellite, "sat/0/7"}, {SatTreeCommand::kPrevSatellite, "sat/0/5"},
    };
    // Made once outside the loop, because each step starts where the one before it ended.
    Fixture f(gpsAndGalileo());
    for (const Step& s : steps) {
        SCOPED_TRACE(s.sent);
        // Emptied before each step, so the count of 1 below belongs to this step alone.
        f.view.sent.clear();
        EXPECT_TRUE(f.pane.runCommand(s.command));
        ASSERT_EQ(f.view.sent.size(), 1u);
        EXPECT_EQ(f.view.sent[0].id, Msg::SatSigSelection);
        EXPECT_EQ(satellitesOf(f.view.sent[0].selection), Keys{s.sent});
        // Stepping replaces the satellites and leaves the signal selection as it was.
        EXPECT_EQ(signalsOf(f.view.sent[0].selection), (Keys{"sig/0/1"}));
        EXPECT_EQ(checkedKeys(f.pane), (Keys{"sat/0", s.sent, "sig/0", "sig/0/1"}));
    }
}

TEST(SatTreeStep, StartsFromTheFirstFlaggedLeafAndNeverLeavesItsSystem) {
    Fixture f(gpsAndGalileo());
    // Now G05 and E11 are both on, which gives the step a choice of where to start.
    f.pane.onCheckToggled(indexOf(f.pane, "sat/4/11"));
    f.pane.runCommand(SatTreeCommand::kNextSatellite);  // from G05, the first flagged; E11 drops
    EXPECT_EQ(satellitesOf(f.view.sent.back().selection), (Keys{"sat/0/7"}));

    // The step left G07 on, so the GPS node is marked and this click clears the system.
    f.pane.onCheckToggled(indexOf(f.pane, "sat/0"));  // GPS off
    // The step had dropped E11, so this click turns it on again and makes it the first flagged
    // leaf.
    f.pane.onCheckToggled(indexOf(f.pane, "sat/4/11"));
    for (SatTreeCommand command : {SatTreeCommand::kNextSatellite, SatTreeCommand::kPrevSatellite}) {
        f.pane.runCommand(command);  // Galileo has one satellite: it stays
        EXPECT_EQ(satellitesOf(f.view.sent.back().selection), (Keys{"sat/4/11"}));
        EXPECT_EQ(checkedKeys(f.pane), (Keys{"sat/4", "sat/4/11", "sig/0", "sig/0/1"}));
    }
}

TEST(SatTreeStep, NothingFlaggedSendsNothing) {
    Fixture f(gpsAndGalileo());
    // G05 was the one satellite on, so the steps have no leaf to start from and send no selection
    // at all.
    f.pane.onCheckToggled(indexOf(f.pane, "sat/0/5"));
    f.pane.runCommand(SatTreeCommand::kNextSatellite);
    f.pane.runCommand(SatTreeCommand::kPrevSatellite);
    EXPECT_TRUE(f.view.sent.empty());
}

TEST(SatTreeStep, SelectedPlotStepsTheActiveAreasSlot) {
    Fixture f(gpsAndGalileo());
    f.pane.runCommand(SatTreeCommand::kScopeSelectedPlot);
    const model::u8 plot2 = 2;
    f.pane.onActivePlot(plot2);
    // Steps slot 2 from G05 to G07. Slot 0 keeps G05, and the message carries slot 2.
    f.pane.runCommand(SatTreeCommand::kNextSatellite);
    EXPECT_EQ(satellitesOf(f.pane.state().slots[2]), (Keys{"sat/0/7"}));
    EXPECT_EQ(satellitesOf(f.pane.state().slots[0]), (Keys{"sat/0/5"}));
    EXPECT_EQ(f.view.sent.back().selection, f.pane.state().slots[2]);
}

// ---------------------------------------------------------------- commands

TEST(SatTreeCommands, UpdateRules) {
    RecordingView view;
    // Built without a workspace and not yet filled: in this state every command is disabled, and
    // running one returns false and sends nothing.
    SatTreePane pane(view);
    for (const SatTreeCommandRow& c : SatTreeCommands) {
        EXPECT_FALSE(pane.commandUpdate(c.id).enabled) << static_cast<u32>(c.id);
        EXPECT_FALSE(pane.runCommand(c.id)) << static_cast<u32>(c.id);
    }
    EXPECT_TRUE(view.sent.empty());

    // An empty selection, not a null one. It is enough to mark the pane as filled, even though no
    // workspace supplies any items.
    const SatSigSelection none;
    pane.onSatTreeRebuild(&none);
    struct Rule {
        SatTreeCommand id;
        bool enabled;
        bool checked;
    };
    // After a fill the signal and GNSS steps stay disabled, and an id outside the table is
    // answered as disabled and unchecked. The two scope commands act as a pair, with All PLOTs
    // checked because a rebuild sets scope 0.
    const std::vector<Rule> afterFill = {
        {SatTreeCommand::kApply, true, false},
        {SatTreeCommand::kPrevSatellite, true, false},
        {SatTreeCommand::kNextSatellite, true, false},
        {SatTreeCommand::kPrevSignal, false, false},
        {SatTreeCommand::kNextSignal, false, false},
        {SatTreeCommand::kPrevGnss, false, false},
        {SatTreeCommand::kNextGnss, false, false},
        {SatTreeCommand::kScopeAllPlots, true, true},
        {SatTreeCommand::kScopeSelectedPlot, true, false},
        {SatTreeCommand::kExpandCollapse, true, false},
        {SatTreeCommand{999}, false, false},
    };
    for (const Rule& r : afterFill) {
        EXPECT_EQ(pane.commandUpdate(r.id).enabled, r.enabled) << static_cast<u32>(r.id);
        EXPECT_EQ(pane.commandUpdate(r.id).checked, r.checked) << static_cast<u32>(r.id);
    }
    // A disabled command is also refused when run directly, so callers need not ask
    // commandUpdate() first.
    for (SatTreeCommand id : {SatTreeCommand::kPrevSignal, SatTreeCommand::kNextGnss})
        EXPECT_FALSE(pane.runCommand(id));

    pane.runCommand(SatTreeCommand::kScopeSelectedPlot);
    EXPECT_FALSE(pane.commandUpdate(SatTreeCommand::kScopeAllPlots).checked);
    EXPECT_TRUE(pane.commandUpdate(SatTreeCommand::kScopeSelectedPlot).checked);
    pane.runCommand(SatTreeCommand::kExpandCollapse);
    EXPECT_TRUE(pane.commandUpdate(SatTreeCommand::kExpandCollapse).checked);
}

TEST(SatTreeCommands, ExpandCollapseAlternatesStartingWithExpand) {
    Fixture f(gpsAndGalileo());
    // The same pane runs the command three times: items start unexpanded, so the first run opens
    // them, the second closes and the third opens again.
    for (const bool expanded : {true, false, true}) {
        f.pane.runCommand(SatTreeCommand::kExpandCollapse);
        for (const SatTreeItem& i : f.pane.items()) EXPECT_EQ(i.expanded, expanded) << key(i);
    }
}

TEST(SatTreeCommands, ToolbarTexts) {
    std::vector<std::string> tips;
    for (const SatTreeCommandRow& c : SatTreeCommands) tips.push_back(std::string(c.toolTip));
    // Rows are compared in table order, so this also fixes the order of the buttons. The doubled
    // backslash in the source is a single one in the text.
    EXPECT_EQ(tips, (std::vector<std::string>{"Apply", "Prev SAT", "Next SAT", "Prev SIG", "Next SIG", "Prev GNSS",
                                              "Next GNSS", "All PLOTs", "Selected PLOT", "Expand \\ Collapse"}));
    EXPECT_EQ(SatTreeCommands[0].prompt, "Apply SAT && SIG selection");
    // Row 9 is the last of the ten, the Expand and Collapse command; inserting a row before it
    // shifts this index.
    EXPECT_EQ(SatTreeCommands[9].prompt, "Expand \\ Collapse All elements");
    // One separator, before "All PLOTs".
    for (const SatTreeCommandRow& c : SatTreeCommands)
        EXPECT_EQ(c.separatorBefore, c.id == SatTreeCommand::kScopeAllPlots) << static_cast<u32>(c.id);
}

}  // namespace
}  // namespace shell
