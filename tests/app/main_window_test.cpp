#include "app/main_window.h"

#include <QAction>
#include <QDockWidget>
#include <QMenuBar>
#include <QStatusBar>
#include <QTabBar>
#include <QTemporaryDir>
#include <QToolBar>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include "app/data_tree_widget.h"
#include "app/home_folder.h"
#include "app/sat_tree_widget.h"
#include "app/shell/command_table.h"
#include "platform/message_sink.h"
#include "support/message_recorders.h"

namespace app {
namespace {

// XDG_DATA_HOME pointed at a temporary folder for one test.
struct ScopedDataHome {
    QTemporaryDir dir;
    QByteArray old = qgetenv("XDG_DATA_HOME");
    ScopedDataHome() { qputenv("XDG_DATA_HOME", dir.path().toUtf8()); }
    ~ScopedDataHome() { qputenv("XDG_DATA_HOME", old); }
    QString path(const QString& rel) const { return dir.path() + "/" + rel; }
};

QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEST(HomeFolder, CreatedWithSubfoldersAndMarkerRewrittenAtEveryStart) {
    ScopedDataHome home;
    ResourceFileIo io;
    platform::RecordingMessageSink sink;
    platform::ScopedMessageSink scope(sink);
    const auto made = createHomeFolder(io);
    ASSERT_TRUE(made.has_value());
    EXPECT_EQ(*made, home.path("Skarvelin"));
    EXPECT_TRUE(QFileInfo(home.path("Skarvelin/kml")).isDir());
    const QByteArray marker = readFile(home.path("Skarvelin/Resources/marker.png"));
    ASSERT_GT(marker.size(), 8);
    EXPECT_EQ(marker.left(8), QByteArray("\x89PNG\r\n\x1a\n", 8));
    EXPECT_EQ(marker, *programResource(kMarkerResourceId));
    // A second start uses the folders as they are and rewrites the marker.
    {
        QFile f(home.path("Skarvelin/Resources/marker.png"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("old");
    }
    ASSERT_TRUE(createHomeFolder(io).has_value());
    EXPECT_EQ(readFile(home.path("Skarvelin/Resources/marker.png")), marker);
    EXPECT_TRUE(sink.messages().empty());
}

// A writer whose writes open but fail, or that cannot open at all.
struct FailingIo : ResourceFileIo {
    WriteResult result;
    explicit FailingIo(WriteResult r) : result(r) {}
    WriteResult write(const QString&, const QByteArray&) override { return result; }
};

TEST(HomeFolder, WriteFailuresAndTheirMessages) {
    platform::RecordingMessageSink sink;
    platform::ScopedMessageSink scope(sink);
    {
        // An existing marker that cannot be opened for writing stays; start goes on.
        ScopedDataHome home;
        ResourceFileIo real;
        ASSERT_TRUE(createHomeFolder(real).has_value());
        FailingIo readOnly(ResourceFileIo::WriteResult::CannotOpen);
        EXPECT_TRUE(createHomeFolder(readOnly).has_value());
        // A write that fails once the file is open is a failure, not a marker cut short.
        FailingIo broken(ResourceFileIo::WriteResult::Failed);
        EXPECT_FALSE(createHomeFolder(broken).has_value());
        ASSERT_EQ(sink.messages().size(), 1u);
        EXPECT_EQ(sink.messages()[0].text, "FATAL ERROR: Can't restore MARKER.PNG component");
        EXPECT_EQ(sink.messages()[0].caption, "Info");
    }
    sink.clear();
    {
        // A new marker that cannot be created fails too.
        ScopedDataHome home;
        FailingIo cannot(ResourceFileIo::WriteResult::CannotOpen);
        EXPECT_FALSE(createHomeFolder(cannot).has_value());
        ASSERT_EQ(sink.messages().size(), 1u);
    }
    sink.clear();
    {
        // A file named "Skarvelin" where the home folder should be.
        ScopedDataHome home;
        QFile f(home.path("Skarvelin"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.close();
        ResourceFileIo io;
        EXPECT_FALSE(createHomeFolder(io).has_value());
        ASSERT_EQ(sink.messages().size(), 1u);
        EXPECT_EQ(sink.messages()[0].text, "FATAL ERROR. Can't create or open 'Skarvelin' home directory");
        EXPECT_EQ(sink.messages()[0].caption, "");
    }
    sink.clear();
    {
        // No usable data folder: a relative XDG_DATA_HOME is ignored, no HOME either.
        const QByteArray oldXdg = qgetenv("XDG_DATA_HOME"), oldHome = qgetenv("HOME");
        qputenv("XDG_DATA_HOME", "relative/path");
        qunsetenv("HOME");
        ResourceFileIo io;
        EXPECT_FALSE(createHomeFolder(io).has_value());
        qputenv("XDG_DATA_HOME", oldXdg);
        qputenv("HOME", oldHome);
        ASSERT_EQ(sink.messages().size(), 1u);
        EXPECT_EQ(sink.messages()[0].text, "FATAL ERROR. Can't run SHGetFolderPath()");
    }
    EXPECT_FALSE(writeResourceFile(kGuardedResourceId, "x.bin", QDir::tempPath(), *std::make_unique<ResourceFileIo>()));
}

TEST(MainFrame, MenusToolbarStatusBarAndTabbedPanes) {
    auto* view = new QWidget;
    auto* data = new QTreeWidget;
    auto* sat = new QTreeWidget;
    MainWindow frame(view, data, sat);
    frame.resize(1200, 800);
    frame.show();
    EXPECT_EQ(frame.windowTitle(), "Skarvelin - \\Skarvelin");

    QStringList menus;
    for (QAction* a : frame.menuBar()->actions()) menus << a->text();
    EXPECT_EQ(menus, (QStringList{"&File", "&View", "&Help"}));
    QStringList fileItems;
    for (QAction* a : frame.menuBar()->actions()[0]->menu()->actions()) fileItems << a->text();
    EXPECT_EQ(fileItems, (QStringList{"&New Project\tCtrl+N", "", "E&xit"}));

    // Toolbar: the commands in table order, the separators where the table puts them.
    QStringList tips;
    for (QAction* a : frame.standardToolBar()->actions()) tips << (a->isSeparator() ? "|" : a->toolTip());
    EXPECT_EQ(tips.first(), "New Project");
    EXPECT_EQ(tips[1], "Refresh");
    EXPECT_EQ(tips[2], "|");
    EXPECT_EQ(tips.count("|"), 7);
    EXPECT_FALSE(tips.contains("About"));
    EXPECT_EQ(frame.standardToolBar()->windowTitle(), "Standard");
    EXPECT_EQ(frame.commandAction(shell::CommandId::kZoomIn)->statusTip(), "Zoom IN");
    EXPECT_EQ(frame.commandAction(shell::CommandId::kZoomOneToOne)->toolTip(), "Returns original zoom scale");
    EXPECT_TRUE(frame.commandAction(shell::CommandId::kNewProjectButton)->isEnabled());
    EXPECT_FALSE(frame.commandAction(shell::CommandId::kZoomIn)->isEnabled());

    // Commands reach the view; pane messages reach their panes.
    std::vector<model::u32> ran;
    frame.setCommandHandler([&](shell::CommandId id) { ran.push_back(static_cast<model::u32>(id)); });
    frame.commandAction(shell::CommandId::kNewProjectButton)->trigger();
    frame.commandAction(shell::CommandId::kAbout)->trigger();
    EXPECT_EQ(ran, (std::vector<model::u32>{32770, 57664}));
    // Without panes the view's calls reach nothing.
    model::DataTypeNode root;
    root.initRoot();
    root.addChild("Receiver Data", 6, 1).addChild("SNR", 197, 0);
    const plot::DataTreeFill fill{&root};
    frame.fillDataTree(fill);
    frame.activePlotChanged(2);
    testsupport::RecordingViewMessages toView;
    DataTreeWidget dataPane(nullptr, toView);
    SatTreeWidget satPane(nullptr, toView);
    frame.setPanes(&dataPane, &satPane);
    // The Data Tree's calls reach the Data Tree; a reset leaves it as it is.
    frame.fillDataTree(fill);
    EXPECT_EQ(dataPane.tree()->topLevelItemCount(), 1);
    frame.resetDataTree();
    EXPECT_EQ(dataPane.tree()->topLevelItemCount(), 1);
    frame.clearDataTree();
    EXPECT_EQ(dataPane.tree()->topLevelItemCount(), 0);
    // The SAT Tree's calls reach the SAT Tree.
    EXPECT_EQ(satPane.pane().state().filled, 0);
    frame.rebuildSatTree(plot::SatSigSelection{});
    EXPECT_EQ(satPane.pane().state().filled, 1);
    frame.activePlotChanged(3);
    EXPECT_EQ(satPane.pane().state().currentSlot, 3);
    EXPECT_TRUE(toView.sent.empty());
    frame.setPanes(nullptr, nullptr);

    // Both panes on the left, tabbed, the SAT Tree in front.
    EXPECT_EQ(frame.dockWidgetArea(frame.dataTreeDock()), Qt::LeftDockWidgetArea);
    EXPECT_EQ(frame.tabifiedDockWidgets(frame.dataTreeDock()), QList<QDockWidget*>{frame.satTreeDock()});
    QTabBar* tabs = frame.findChild<QTabBar*>();
    ASSERT_NE(tabs, nullptr);
    EXPECT_EQ(tabs->tabText(tabs->currentIndex()), "SAT Tree");
    frame.commandAction(shell::CommandId::kShowDataTree)->trigger();
    EXPECT_EQ(tabs->tabText(tabs->currentIndex()), "Data Tree");

    const auto labels = frame.statusBar()->findChildren<QLabel*>();
    bool ready = false;
    for (QLabel* l : labels) ready |= l->text() == "Ready";
    EXPECT_TRUE(ready);

    // Save: an existing file stays whole, a new name gets the empty document.
    {
        QTemporaryDir dir;
        const QString existing = dir.path() + "/kept.txt";
        QFile f(existing);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("user data");
        f.close();
        platform::RecordingMessageSink sink;
        platform::ScopedMessageSink scope(sink);
        frame.saveDocumentTo(existing);
        EXPECT_EQ(readFile(existing), QByteArray("user data"));
        EXPECT_EQ(sink.messages().size(), 1u);
        frame.saveDocumentTo(dir.path() + "/new.doc");
        EXPECT_TRUE(QFileInfo(dir.path() + "/new.doc").isFile());
        EXPECT_EQ(QFileInfo(dir.path() + "/new.doc").size(), 0);
    }

    QDir().mkpath(SKARVELIN_TEST_OUTPUT_DIR);
    frame.grab().save(QStringLiteral(SKARVELIN_TEST_OUTPUT_DIR) + "/main_frame_empty.png");
}

}  // namespace
}  // namespace app
