// The two tree panes as widgets: clicks and keys reach the pane logic the
// way the user makes them (label against icon, keyboard selection, Space on
// a check box), the SAT Tree toolbar, the tree's tool tip, and a picture of
// each pane filled from a real file.

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QDockWidget>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QStyle>
#include <QToolBar>
#include <QToolTip>
#include <QTreeWidgetItemIterator>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <set>

#include <gtest/gtest.h>

#include "app/data_tree_widget.h"
#include "app/main_window.h"
#include "app/pane_icons.h"
#include "app/sat_tree_widget.h"
#include "app/shell/command_table.h"
#include "app/view_tree.h"
#include "decoders/input_loader.h"
#include "model/data_type_tree.h"
#include "model/fixed_text.h"
#include "plot/prepare_after_load.h"
#include "shell/pane_test_util.h"
#include "support/test_data.h"

namespace app {
namespace {

using panetest::Msg;
using panetest::RecordingView;
using shell::TreeHit;
using Cmd = shell::SatTreeCommand;

// Drives the tree widgets with made Qt mouse and key events and checks what reaches the view, the
// pane's state and the check boxes. The event helpers send straight to a widget, and pointOn asks
// the tree's own hit test where to click. DataPane and SatPane tie a filled widget to a
// RecordingView, whose record of messages the tests compare. RealFileTree loads a real file for
// the picture and dock tests, where the widgets also sit in a main window whose separator is
// dragged.
void mouse(QWidget* w, QEvent::Type type, QPoint pos, Qt::MouseButton button = Qt::LeftButton) {
    // Qt's buttons value is the state after the event, so a button being released no longer counts
    // as held.
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
    QMouseEvent e(type, QPointF(pos), QPointF(w->mapToGlobal(pos)), button, held, Qt::NoModifier);
    // sendEvent delivers at once, so the event may live on the stack and its handlers have run
    // when the helper returns.
    QApplication::sendEvent(w, &e);
}

void click(QWidget* w, QPoint pos, Qt::MouseButton button = Qt::LeftButton) {
    mouse(w, QEvent::MouseButtonPress, pos, button);
    mouse(w, QEvent::MouseButtonRelease, pos, button);
}

// Follows the order in which Qt reports a double click: press, release, double click in place of
// the second press, release. The tree therefore sees a full click first.
void doubleClick(QWidget* w, QPoint pos) {
    click(w, pos);
    mouse(w, QEvent::MouseButtonDblClick, pos);
    mouse(w, QEvent::MouseButtonRelease, pos);
}

// The events go straight to the widget given, not to whichever widget has the focus.
void key(QWidget* w, int k) {
    QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, k, Qt::NoModifier);
    QApplication::sendEvent(w, &release);
}

// A point of the row where the tree finds `wanted`.
QPoint pointOn(const ViewTree& tree, const QTreeWidgetItem* item, TreeHit wanted) {
    const QRect row = tree.visualItemRect(item);
    // Walks along the middle of the row from the left and takes the first pixel of the wanted
    // kind, so the tests hold no fixed offsets for indent, icon or label.
    for (int x = row.left(); x < row.right(); ++x) {
        const QPoint p(x, row.center().y());
        if (tree.hitTest(p) == wanted) return p;
    }
    // ADD_FAILURE does not end the function, so a point is still returned and the test runs on,
    // already failed.
    ADD_FAILURE() << "no point of kind " << int(wanted) << " on " << item->text(0).toStdString();
    return row.center();
}

// Receiver Data (bold, open) > SNR 197, Lat 6; Statistic (bold) > General 816.
struct SampleTree {
    SampleTree() {
        // The tests address the rows depth first: item 0 is the Receiver Data group, 1 is SNR and
        // 2 is Lat.
        root.initRoot();
        root.assign("DataTypes", 6, 1);
        auto& receiver = root.addChild("Receiver Data", 6, 1);
        receiver.addChild("SNR", 197, 0);
        receiver.addChild("Lat", 6, 0);
        root.addChild("Statistic", 4, 1).addChild("General", 816, 0);
    }
    model::DataTypeNode root;
    // Made from the address of root, so a SampleTree has to stay in place while its record is in
    // use.
    const plot::DataTreeFill record{&root};
};

struct DataPane {
    DataPane() : widget(nullptr, view) {
        widget.resize(260, 300);
        // Shown before the fill, so that the rows have a real layout when pointOn asks for their
        // rectangles.
        widget.show();
        widget.onDataTreeFill(sample.record);
    }
    // The view and the sample come before the widget: the widget's constructor takes the view, and
    // both outlive the widget when the pane is destroyed.
    RecordingView view;
    SampleTree sample;
    DataTreeWidget widget;
    ViewTree& tree() { return *widget.tree(); }
    QTreeWidgetItem* item(std::size_t k) { return widget.treeItem(k); }
    // The values come as a list and not a set, so a selection sent twice shows up as two entries.
    std::vector<int> sent() const { return view.values(Msg::TreeSelection); }
};

TEST(DataTreeWidget, FillShowsGroupsAndDataTypes) {
    DataPane p;
    ViewTree& tree = p.tree();
    ASSERT_EQ(tree.topLevelItemCount(), 2);
    QTreeWidgetItem* receiver = tree.topLevelItem(0);
    EXPECT_EQ(receiver->text(0), "Receiver Data");
    EXPECT_TRUE(receiver->isExpanded());
    EXPECT_TRUE(receiver->font(0).bold());
    EXPECT_EQ(receiver->childCount(), 2);
    EXPECT_FALSE(tree.topLevelItem(1)->isExpanded());
    EXPECT_FALSE(receiver->icon(0).isNull());
    // Filling is done by the program, not the user, and must not count as a selection.
    EXPECT_TRUE(p.sent().empty());
}

TEST(DataTreeWidget, LabelClickSendsOnceAndIconClickNothing) {
    struct Case {
        std::size_t item;
        TreeHit where;
        bool twice;  // a double click
        std::vector<int> sent;
    };
    const std::vector<Case> cases = {
        {1, TreeHit::kLabel, false, {197}},  // not selected before: still once
        {1, TreeHit::kIcon, false, {}},     {1, TreeHit::kRight, false, {}},
        {0, TreeHit::kLabel, false, {}},     // a group
        {2, TreeHit::kLabel, true, {6, 6}},  // click, then the double click
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "item " << c.item << " hit " << int(c.where));
        // A new pane for each case: nothing is selected yet and the record of messages is empty.
        DataPane p;
        QWidget* vp = p.tree().viewport();
        const QPoint at = pointOn(p.tree(), p.item(c.item), c.where);
        if (c.twice) doubleClick(vp, at);
        else click(vp, at);
        // For the double click on Lat, the first click sends 6 and the double-click event sends 6
        // again.
        EXPECT_EQ(p.sent(), c.sent);
    }
}

TEST(DataTreeWidget, KeyboardSelectionSendsTheSelectedItem) {
    DataPane p;
    ViewTree& tree = p.tree();
    tree.setFocus();
    tree.setCurrentItem(p.item(1));  // by the program: nothing
    EXPECT_TRUE(p.sent().empty());
    // The pointer rests on the label of the item the key moves away from.
    mouse(tree.viewport(), QEvent::MouseMove, pointOn(tree, p.item(1), TreeHit::kLabel), Qt::NoButton);
    // Down moves from SNR to Lat. The value sent must be Lat's 6 although the pointer still rests
    // on SNR, so the selection counts here and not the pointer's place.
    key(&tree, Qt::Key_Down);
    EXPECT_EQ(tree.currentItem(), p.item(2));
    EXPECT_EQ(p.sent(), (std::vector<int>{6}));
    key(&tree, Qt::Key_Down);  // the Statistic group
    key(&tree, Qt::Key_Up);
    // Going down to the group adds nothing; coming back up to Lat adds the second 6.
    EXPECT_EQ(p.sent(), (std::vector<int>{6, 6}));
}

TEST(DataTreeWidget, ContextClickSelectsTheItemUnderThePointer) {
    DataPane p;
    ViewTree& tree = p.tree();
    const QPoint at = pointOn(tree, p.item(2), TreeHit::kLabel);
    click(tree.viewport(), at, Qt::RightButton);
    // The click helper sends mouse events alone, so the context menu event, which normally comes
    // from the platform, is sent by hand at the same point.
    QContextMenuEvent menu(QContextMenuEvent::Mouse, at, tree.viewport()->mapToGlobal(at));
    QApplication::sendEvent(tree.viewport(), &menu);
    EXPECT_EQ(tree.currentItem(), p.item(2));
    // One entry: the right click and the menu event together send the selection once.
    EXPECT_EQ(p.sent(), (std::vector<int>{6}));
}

TEST(DataTreeWidget, ClearEmptiesAndTwoFillsShowTwice) {
    DataPane p;
    p.widget.onDataTreeFill(p.sample.record);
    // A fill appends and does not clear first: two groups and two more make four. A caller that
    // wants to replace the content has to clear before filling.
    EXPECT_EQ(p.tree().topLevelItemCount(), 4);
    EXPECT_EQ(p.tree().topLevelItem(2)->child(0)->text(0), "SNR");
    p.widget.onDataTreeClear();
    EXPECT_EQ(p.tree().topLevelItemCount(), 0);
    p.widget.onDataTreeFill(p.sample.record);
    EXPECT_EQ(p.tree().topLevelItemCount(), 2);
    // Clicks after a refill still reach the right rows.
    click(p.tree().viewport(), pointOn(p.tree(), p.item(2), TreeHit::kLabel));
    // Item 2 is Lat again because the clear also restarts the numbering of the items; numbers kept
    // from the earlier fills would lead to another row.
    EXPECT_EQ(p.sent(), (std::vector<int>{6}));
}

TEST(ViewTree, TipOnlyForTextThatDoesNotFit) {
    ViewTree tree;
    tree.resize(120, 200);
    tree.show();
    auto* shortItem = new QTreeWidgetItem(&tree, QStringList{"G05"});
    auto* longItem = new QTreeWidgetItem(&tree, QStringList{"[5X]  E5A(I+Q) with a name far too long to fit"});
    EXPECT_FALSE(tree.textCut(shortItem));
    EXPECT_TRUE(tree.textCut(longItem));

    // The help event goes to the viewport, where an item view receives its tool tip requests. An
    // empty result means that no tip is on show.
    auto tipAt = [&tree](QTreeWidgetItem* item) {
        const QPoint at = tree.visualItemRect(item).center();
        QHelpEvent help(QEvent::ToolTip, at, tree.viewport()->mapToGlobal(at));
        QApplication::sendEvent(tree.viewport(), &help);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    };
    // The short item is asked first, since a tip still open from the long one would be taken for
    // its own.
    EXPECT_EQ(tipAt(shortItem), QString());
    EXPECT_EQ(tipAt(longItem), longItem->text(0));
    // Qt has a single tool tip for the whole application, so it is closed here and does not reach
    // into later tests.
    QToolTip::hideText();
}

// ---------------------------------------------------------------- SAT Tree

struct SatPane {
    explicit SatPane(const std::vector<panetest::ChannelFixture>& channels)
        : ws(panetest::workspaceOf(channels)), widget(nullptr, view, ws.get()) {
        widget.resize(280, 400);
        widget.show();
        incoming = panetest::defaultSelection(*ws);
        // The rebuild makes the rows, so it has to come before the command that opens them.
        widget.onSatTreeRebuild(incoming);
        // Rows under a closed parent have no rectangle, so everything is opened here for pointOn
        // to find the boxes of the leaves.
        widget.runCommand(Cmd::kExpandCollapse);
    }
    std::size_t indexOf(shell::SatTreeItemKind kind, int system, int number) const {
        // The pane's items and the widget's tree items share one numbering, so the index found
        // here also serves for treeItem. System nodes are looked up with number 0.
        const auto& items = widget.pane().items();
        for (std::size_t k = 0; k < items.size(); ++k)
            if (items[k].kind == kind && items[k].system == system && items[k].number == number) return k;
        // The search fails the test but still returns an index, so the caller goes on with item 0.
        ADD_FAILURE() << "no item";
        return 0;
    }
    // The leaves whose boxes show a check, as {system, number, kind}.
    std::set<std::tuple<int, int, int>> shownLeaves() const {
        std::set<std::tuple<int, int, int>> out;
        const auto& items = widget.pane().items();
        for (std::size_t k = 0; k < items.size(); ++k) {
            // The boxes of roots and system nodes are left out because a sent selection has no
            // entries for them.
            const bool leaf = items[k].kind == shell::SatTreeItemKind::SatelliteLeaf ||
                              items[k].kind == shell::SatTreeItemKind::SignalLeaf;
            if (leaf && widget.treeItem(k)->checkState(0) == Qt::Checked)
                out.insert({items[k].system, items[k].number, int(items[k].kind)});
        }
        return out;
    }
    // Gives the last sent selection in the same triples as shownLeaves. The kind in the triple
    // keeps satellite 1 and signal 1 of one system apart. At least one selection must have been
    // sent, since back() needs an element.
    std::set<std::tuple<int, int, int>> sentLeaves() const {
        std::set<std::tuple<int, int, int>> out;
        const plot::SatSigSelection& s = view.sent.back().selection;
        // Goes through the whole table and not the tree's items, so a satellite or signal that is
        // selected but has no row also makes the two sets differ.
        for (int sys = 0; sys < model::kSystemRows; ++sys) {
            for (int n = 0; n < model::kSatNumberRows; ++n)
                if (s.satSelected(sys, n)) out.insert({sys, n, int(shell::SatTreeItemKind::SatelliteLeaf)});
            for (int n = 0; n < model::kSlotRows; ++n)
                if (s.signalSelected(sys, n)) out.insert({sys, n, int(shell::SatTreeItemKind::SignalLeaf)});
        }
        return out;
    }
    // The widget is built from the workspace and the view, so it stands after both and is
    // destroyed before them.
    std::unique_ptr<model::Workspace> ws;
    RecordingView view;
    SatTreeWidget widget;
    plot::SatSigSelection incoming;
};

// One channel. The first list holds satellites as system and number, 0 being GPS and 4 Galileo:
// G05, G07 and E11. The second holds signals: GPS 1 and 18, Galileo 1.
std::vector<panetest::ChannelFixture> gpsAndGalileo() {
    return {{{{0, 5}, {0, 7}, {4, 11}}, {{0, 1}, {0, 18}, {4, 1}}}};
}

TEST(SatTreeWidget, SpaceAndMouseTogglesRunTheClickHandler) {
    using K = shell::SatTreeItemKind;
    SatPane p(gpsAndGalileo());
    ViewTree& tree = *p.widget.tree();
    tree.setFocus();

    // Space on G07 and on Galileo's signal node, a mouse click on E11's box.
    tree.setCurrentItem(p.widget.treeItem(p.indexOf(K::SatelliteLeaf, 0, 7)));
    key(&tree, Qt::Key_Space);
    tree.setCurrentItem(p.widget.treeItem(p.indexOf(K::SigSystemNode, 4, 0)));
    key(&tree, Qt::Key_Space);
    QTreeWidgetItem* e11 = p.widget.treeItem(p.indexOf(K::SatelliteLeaf, 4, 11));
    click(tree.viewport(), pointOn(tree, e11, TreeHit::kStateIcon));

    const plot::SatSigSelection& slot = p.widget.pane().state().slots[0];
    EXPECT_TRUE(slot.satSelected(0, 7));
    EXPECT_TRUE(slot.signalSelected(4, 1));
    EXPECT_TRUE(slot.satSelected(4, 11));
    EXPECT_EQ(p.widget.treeItem(p.indexOf(K::SigSystemNode, 4, 0))->checkState(0), Qt::Checked);
    // The parent boxes follow their leaves: E11 is the one Galileo satellite, so checking it
    // checks its system node too.
    EXPECT_EQ(p.widget.treeItem(p.indexOf(K::SatSystemNode, 4, 0))->checkState(0), Qt::Checked);
    // Toggling changes the pane's own state; the view hears of it with Apply.
    EXPECT_TRUE(p.view.sent.empty());

    // Space again on G07 clears it; what Apply sends is what the boxes show.
    tree.setCurrentItem(p.widget.treeItem(p.indexOf(K::SatelliteLeaf, 0, 7)));
    key(&tree, Qt::Key_Space);
    p.widget.commandAction(Cmd::kApply)->trigger();
    ASSERT_EQ(p.view.sent.size(), 1u);
    EXPECT_EQ(p.sentLeaves(), p.shownLeaves());
    // The default starts with G05 and L1CA, two leaves. G07, E1C and E11 make five, and clearing
    // G07 leaves four.
    EXPECT_EQ(p.shownLeaves().size(), 4u);  // G05, E11, GPS L1CA, Galileo E1C
}

TEST(SatTreeWidget, CommandSwitchesItsBoxesWithThePane) {
    using K = shell::SatTreeItemKind;
    SatPane p(gpsAndGalileo());
    p.widget.commandAction(Cmd::kNextSatellite)->trigger();
    // Unlike a toggled box, this command sends its selection at once, without Apply: from G05 on
    // to G07.
    ASSERT_EQ(p.view.sent.size(), 1u);
    EXPECT_EQ(p.widget.treeItem(p.indexOf(K::SatelliteLeaf, 0, 7))->checkState(0), Qt::Checked);
    EXPECT_EQ(p.widget.treeItem(p.indexOf(K::SatelliteLeaf, 0, 5))->checkState(0), Qt::Unchecked);
    EXPECT_EQ(p.sentLeaves(), p.shownLeaves());

    p.widget.commandAction(Cmd::kScopeSelectedPlot)->trigger();
    // The two scope commands exclude each other, so checking one must uncheck the other.
    EXPECT_TRUE(p.widget.commandAction(Cmd::kScopeSelectedPlot)->isChecked());
    EXPECT_FALSE(p.widget.commandAction(Cmd::kScopeAllPlots)->isChecked());
    const model::u8 plot = 3;
    EXPECT_EQ(p.widget.onActivePlot(plot), 1);
    // The scope command and the change of active plot together leave one scope message, with the
    // value 1.
    EXPECT_EQ(p.view.values(Msg::SelectionScope), (std::vector<int>{1}));

    // Expand/Collapse: the widget expanded everything at the start; now it collapses.
    EXPECT_TRUE(p.widget.treeItem(0)->isExpanded());
    EXPECT_TRUE(p.widget.commandAction(Cmd::kExpandCollapse)->isChecked());
    p.widget.commandAction(Cmd::kExpandCollapse)->trigger();
    EXPECT_FALSE(p.widget.treeItem(0)->isExpanded());
    EXPECT_FALSE(p.widget.commandAction(Cmd::kExpandCollapse)->isChecked());
}

TEST(SatTreeWidget, ToolbarOfTenCommandsWithTheirTextsAndRules) {
    RecordingView view;
    SatTreeWidget widget(nullptr, view);
    const QList<QAction*> actions = widget.toolBar()->actions();
    QStringList shown;
    // The separator is written as a bar, so the comparison also checks its place among the
    // commands.
    for (QAction* a : actions) shown << (a->isSeparator() ? QString("|") : a->toolTip());
    EXPECT_EQ(shown.join(","),
              "Apply,Prev SAT,Next SAT,Prev SIG,Next SIG,Prev GNSS,Next GNSS,|,All PLOTs,"
              "Selected PLOT,Expand \\ Collapse");
    EXPECT_EQ(widget.commandAction(Cmd::kApply)->statusTip(), "Apply SAT && SIG selection");
    EXPECT_EQ(widget.commandAction(Cmd::kScopeSelectedPlot)->statusTip(),
              "SAT/SIG selection affects only selected plot");
    // Until the first rebuild the commands are disabled, but they already have their icons.
    for (const shell::SatTreeCommandRow& c : shell::SatTreeCommands) {
        EXPECT_FALSE(widget.commandAction(c.id)->isEnabled()) << static_cast<model::u32>(c.id);
        EXPECT_FALSE(widget.commandAction(c.id)->icon().isNull()) << static_cast<model::u32>(c.id);
    }
    // A rebuild without a workspace: only the empty "Satellites" root.
    widget.onSatTreeRebuild(plot::SatSigSelection{});
    for (const shell::SatTreeCommandRow& c : shell::SatTreeCommands) {
        const bool never =
            c.id == Cmd::kPrevSignal || c.id == Cmd::kNextSignal || c.id == Cmd::kPrevGnss || c.id == Cmd::kNextGnss;
        // The rebuild enables the commands even with no satellites in the tree, except the four
        // that step through signals and systems.
        EXPECT_EQ(widget.commandAction(c.id)->isEnabled(), !never) << static_cast<model::u32>(c.id);
    }
    EXPECT_TRUE(widget.commandAction(Cmd::kScopeAllPlots)->isChecked());
    ASSERT_EQ(widget.tree()->topLevelItemCount(), 1);
    EXPECT_EQ(widget.tree()->topLevelItem(0)->text(0), "Satellites");
    EXPECT_EQ(widget.tree()->topLevelItem(0)->childCount(), 0);
}

// ---------------------------------------------------------------- pictures

void savePicture(QWidget& w, const char* name) {
    // Makes missing parent folders too and accepts an existing one; the save would fail without
    // the folder.
    QDir().mkpath(SKARVELIN_TEST_OUTPUT_DIR);
    const QString path = QStringLiteral(SKARVELIN_TEST_OUTPUT_DIR) + "/" + name;
    // Ends the helper but not the test, so the remaining pictures are still tried after one fails.
    ASSERT_TRUE(w.grab().save(path));
    std::printf("picture: %s\n", path.toStdString().c_str());
}

// The data-type tree of a loaded file, as the preparation hands it to the Data Tree.
struct RealFileTree {
    explicit RealFileTree(const std::filesystem::path& file) {
        ws->job.inputCount = 1;
        model::setFixedTextTruncated(ws->job.inputs[0].path, file.string());
        // A constructor cannot use ASSERT, which returns from a void function, so the outcomes are
        // kept in flags that the tests assert before using the rest.
        loaded = decoders::loadInputFile(*ws, 0, model::SourceType::kRinex) == 0;
        for (int id = 0; id < model::kDataTypeCount; ++id)
            presence[static_cast<std::size_t>(id)] = ws->channels[0].dataTypePresent(id) ? 1 : 0;
        // Set by hand, whatever the channel reports, so that the tree gets the General statistic
        // page. It must happen before the request is made from the table.
        presence[816] = 1;
        model::DataTypeTreeRequest request{&root, presence};
        built = model::buildDataTypeTree(&request) == 1;
    }
    std::unique_ptr<model::Workspace> ws = std::make_unique<model::Workspace>();
    bool loaded = false, built = false;
    std::array<model::u8, model::kDataTypeCount> presence{};
    model::DataTypeNode root;
    // Holds the addresses of two members, so the object must stay where it was built.
    const plot::DataTreeFill record{&root, &presence};
};

TEST(TreePanePictures, BothPanesOverARealFile) {
    SKARVELIN_DATA_FILE(crx, "rinex-obs/NYA100NOR_S_20241240000_01D_30S_MO.crx");
    const RealFileTree file(crx);
    ASSERT_TRUE(file.loaded && file.built);
    const auto& ws = file.ws;
    const plot::DataTreeFill& record = file.record;

    RecordingView view;
    DataTreeWidget data(nullptr, view);
    data.resize(260, 900);
    data.onDataTreeFill(record);
    ASSERT_GT(data.pane().items().size(), 10u);
    // Open the groups down to the data types, the bulky SV Data excepted.
    for (std::size_t k = 0; k < data.pane().items().size(); ++k)
        if (data.pane().items()[k].text != "SV Data") data.treeItem(k)->setExpanded(true);
    savePicture(data, "data_tree_pane.png");

    SatTreeWidget sat(nullptr, view, ws.get());
    sat.resize(280, 900);
    const plot::SatSigSelection incoming = panetest::defaultSelection(*ws);
    sat.onSatTreeRebuild(incoming);
    // Open the roots, GPS and every signal system.
    for (std::size_t k = 0; k < sat.pane().items().size(); ++k) {
        const shell::SatTreeItem& i = sat.pane().items()[k];
        using K = shell::SatTreeItemKind;
        const bool open = i.kind == K::SatRoot || i.kind == K::SigRoot || i.kind == K::SigSystemNode ||
                          (i.kind == K::SatSystemNode && i.system == model::kSysGps);
        sat.treeItem(k)->setExpanded(open);
    }
    savePicture(sat, "sat_tree_pane.png");
    // The toolbar four times as large, to look at the icons.
    const QPixmap bar = sat.toolBar()->grab();
    QDir().mkpath(SKARVELIN_TEST_OUTPUT_DIR);
    ASSERT_TRUE(
        bar.scaled(bar.size() * 4).save(QStringLiteral(SKARVELIN_TEST_OUTPUT_DIR) + "/sat_tree_toolbar_x4.png"));
}

// ---------------------------------------------------------------- dock widths

// Every label of the tree, groups opened, shows whole.
void expectNoCutLabel(ViewTree& tree) {
    // All groups are opened in a pass of their own, so no label is measured while part of the tree
    // is still closed.
    for (QTreeWidgetItemIterator it(&tree); *it; ++it) (*it)->setExpanded(true);
    // Counts all cut labels but names just the first three, because ++cut runs before the
    // comparison with 3.
    int cut = 0;
    for (QTreeWidgetItemIterator it(&tree); *it; ++it)
        if (tree.textCut(*it) && ++cut <= 3) ADD_FAILURE() << "cut: " << (*it)->text(0).toStdString();
    EXPECT_EQ(cut, 0);
}

// Drags the separator right of the dock by `dx`, as the user does.
void dragDockEdge(MainWindow& frame, QDockWidget* dock, int dx) {
    // The separator belongs to the main window, so the events go to the frame in its own
    // coordinates. right() is the dock's last pixel; with a dock ending at 279 and a separator 4
    // wide, the press lands at 279 + 1 + 2 = 282.
    const QPoint from(
        dock->geometry().right() + 1 + frame.style()->pixelMetric(QStyle::PM_DockWidgetSeparatorExtent) / 2,
        dock->geometry().center().y());
    mouse(&frame, QEvent::MouseButtonPress, from);
    // The layout moves the separator on a timer after each move.
    for (const int step : {dx / 2, dx}) {
        // Both moves are measured from the point of the press: a drag of -40 goes to -20 and then
        // to -40.
        mouse(&frame, QEvent::MouseMove, from + QPoint(step, 0));
        QCoreApplication::processEvents();
    }
    mouse(&frame, QEvent::MouseButtonRelease, from + QPoint(dx, 0));
}

TEST(TreeDocks, OpenWideEnoughForTheLabelsAndKeepTheUsersWidth) {
    SKARVELIN_DATA_FILE(crx, "rinex-obs/NYA100NOR_S_20241240000_01D_30S_MO.crx");
    const RealFileTree file(crx);
    ASSERT_TRUE(file.loaded && file.built);
    RecordingView view;
    auto* data = new DataTreeWidget(nullptr, view);
    auto* sat = new SatTreeWidget(nullptr, view, file.ws.get());
    // Nothing here deletes the two panes; they live inside the frame and go with it. The view and
    // the file are declared earlier and so outlive them.
    MainWindow frame(new QWidget, data, sat);
    frame.resize(1500, 900);
    frame.show();
    QDockWidget* dataDock = frame.dataTreeDock();
    QDockWidget* satDock = frame.satTreeDock();
    // Taken before any fill, to tell afterwards that the docks grew for the labels and were not
    // that wide from the start.
    const int opening = satDock->width();

    // As after a load: the SAT Tree (in front) fills first, then the Data Tree behind it.
    const plot::SatSigSelection incoming = panetest::defaultSelection(*file.ws);
    sat->onSatTreeRebuild(incoming);
    data->onDataTreeFill(file.record);
    const int filled = satDock->width();
    std::printf("tree docks: %d px before the fills, %d after (window %d)\n", opening, filled, frame.width());
    EXPECT_GT(filled, opening);
    EXPECT_LE(filled, frame.width() / 3);
    expectNoCutLabel(*sat->tree());
    savePicture(frame, "tree_docks_sat.png");

    frame.commandAction(shell::CommandId::kShowDataTree)->trigger();
    // The two panes lie one behind the other and share a width, so bringing the other to the front
    // must not change it.
    EXPECT_EQ(dataDock->width(), filled);
    expectNoCutLabel(*data->tree());
    savePicture(frame, "tree_docks_data.png");
    frame.commandAction(shell::CommandId::kShowSatTree)->trigger();

    // The user's width stays through the next fills, narrower or wider.
    for (const int dx : {-40, 90}) {
        // The second drag starts from the width the first one left: -40 and then +90 ends about 50
        // px above the filled width, so both rounds differ from it.
        dragDockEdge(frame, satDock, dx);
        const int users = satDock->width();
        // Without a real change of width, the checks below would pass on the automatic width and
        // prove nothing about the user's.
        ASSERT_NE(users, filled) << "the drag did not move the edge";
        data->onDataTreeFill(file.record);
        sat->onSatTreeRebuild(incoming);
        frame.commandAction(shell::CommandId::kShowDataTree)->trigger();
        EXPECT_EQ(dataDock->width(), users);
        EXPECT_EQ(satDock->width(), users);
        frame.commandAction(shell::CommandId::kShowSatTree)->trigger();
    }
}

// In a narrow window the docks stop at a third of it.
TEST(TreeDocks, AThirdOfANarrowWindowAtMost) {
    SKARVELIN_DATA_FILE(crx, "rinex-obs/NYA100NOR_S_20241240000_01D_30S_MO.crx");
    const RealFileTree file(crx);
    ASSERT_TRUE(file.loaded && file.built);
    RecordingView view;
    auto* data = new DataTreeWidget(nullptr, view);
    MainWindow frame(new QWidget, data, new SatTreeWidget(nullptr, view, file.ws.get()));
    frame.resize(690, 700);
    frame.show();
    data->onDataTreeFill(file.record);
    frame.commandAction(shell::CommandId::kShowDataTree)->trigger();
    // For a window 690 px wide this is 690 / 3 = 230. Equality and not "at most" shows that the
    // labels asked for more and the limit took hold.
    EXPECT_EQ(frame.dataTreeDock()->width(), frame.width() / 3);
}

}  // namespace
}  // namespace app
