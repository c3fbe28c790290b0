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

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "app/data_tree_widget.h"
#include "app/home_folder.h"
#include "app/sat_tree_widget.h"
#include "app/shell/command_table.h"
#include "platform/message_sink.h"
#include "support/message_recorders.h"
#include "support/scoped_env.h"
#include "support/small_disk.h"
#include "support/test_data.h"

namespace app {
namespace {

using testsupport::ScopedEnv;

// XDG_DATA_HOME pointed at a temporary folder for one test.
struct ScopedDataHome {
    testsupport::TempDir dir;
    ScopedEnv variable{"XDG_DATA_HOME", dir.path().string()};
    std::string path(const std::string& rel) const { return (dir.path() / rel).string(); }
};

std::string readFile(const std::string& path) {
    return std::filesystem::exists(path) ? testsupport::readAll(path) : std::string();
}

TEST(HomeFolder, CreatedWithSubfoldersAndAWrongMarkerRewritten) {
    ScopedDataHome home;
    ResourceFileIo io;
    platform::RecordingMessageSink sink;
    platform::ScopedMessageSink scope(sink);
    const auto made = createHomeFolder(io);
    ASSERT_TRUE(made.has_value());
    EXPECT_EQ(*made, home.path("Skarvelin"));
    EXPECT_TRUE(std::filesystem::is_directory(home.path("Skarvelin/kml")));
    const std::string marker = readFile(home.path("Skarvelin/Resources/marker.png"));
    ASSERT_GT(marker.size(), 8u);
    EXPECT_EQ(marker.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
    EXPECT_EQ(marker, programResource(kMarkerResourceId)->toStdString());
    // A second start uses the folders as they are and rewrites a wrong marker.
    std::ofstream(home.path("Skarvelin/Resources/marker.png"), std::ios::binary) << "old";
    ASSERT_TRUE(createHomeFolder(io).has_value());
    EXPECT_EQ(readFile(home.path("Skarvelin/Resources/marker.png")), marker);
    EXPECT_TRUE(sink.messages().empty());
}

TEST(HomeFolder, AFolderOfNonUtf8BytesIsUsedAsItsBytes) {
    testsupport::TempDir dir;
    const std::string latin1 = (dir.path() / "caf\xE9").string();  // Latin-1 "café"
    ScopedEnv xdg("XDG_DATA_HOME", latin1);
    platform::RecordingMessageSink sink;
    platform::ScopedMessageSink scope(sink);
    ResourceFileIo io;
    const auto made = createHomeFolder(io);
    ASSERT_TRUE(made.has_value()) << (sink.messages().empty() ? "" : sink.messages()[0].text);
    EXPECT_EQ(*made, latin1 + "/Skarvelin");
    EXPECT_TRUE(std::filesystem::is_directory(latin1 + "/Skarvelin/kml"));
    EXPECT_EQ(readFile(latin1 + "/Skarvelin/Resources/marker.png"), programResource(kMarkerResourceId)->toStdString());
    EXPECT_EQ(testsupport::folderNames(dir.path()), std::vector<std::string>{"caf\xE9"});
}

// A writer whose writes open but fail, or that cannot open at all.
struct FailingIo : ResourceFileIo {
    WriteResult result;
    explicit FailingIo(WriteResult r) : result(r) {}
    WriteResult write(const std::string& path, const QByteArray&, std::string& reason) override {
        reason = path + ": No space left on device";
        return result;
    }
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
        // A marker that is right is not written at all: no write can fail.
        FailingIo broken(ResourceFileIo::WriteResult::Failed);
        EXPECT_TRUE(createHomeFolder(broken).has_value());
        EXPECT_TRUE(sink.messages().empty());
        // A write of a wrong marker that fails once the file is open is a
        // failure, not a marker cut short.
        std::ofstream(home.path("Skarvelin/Resources/marker.png"), std::ios::binary) << "old";
        EXPECT_FALSE(createHomeFolder(broken).has_value());
        ASSERT_EQ(sink.messages().size(), 1u);
        EXPECT_EQ(sink.messages()[0].text, "FATAL ERROR: Can't restore MARKER.PNG component\n" +
                                               home.path("Skarvelin/Resources/marker.png") +
                                               ": No space left on device");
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
    std::string reason;
    EXPECT_FALSE(writeResourceFile(kGuardedResourceId, "x.bin", "/tmp", *std::make_unique<ResourceFileIo>(), reason));
    EXPECT_EQ(reason, "resource 20001 is not in the program");
}

// A start on a full disk, and in a home folder on a disk mounted read-only:
// a marker that is right is left as it is and the start goes on without a
// word; a wrong one that cannot be written on the full disk is the fatal
// error, with the file and the reason, and stays whole.
TEST(HomeFolder, AFullOrReadOnlyDiskStartsWithTheRightMarker) {
    SKARVELIN_SMALL_DISK(disk, std::size_t{1} << 20);
    ScopedEnv xdg("XDG_DATA_HOME", disk.path().string());
    platform::RecordingMessageSink sink;
    platform::ScopedMessageSink scope(sink);
    ResourceFileIo io;
    ASSERT_TRUE(createHomeFolder(io).has_value());
    const std::string marker = (disk.path() / "Skarvelin" / "Resources" / "marker.png").string();
    const std::string right = programResource(kMarkerResourceId)->toStdString();
    ASSERT_EQ(readFile(marker), right);
    const auto inode = [](const std::string& path) {
        struct stat st {};
        return ::stat(path.c_str(), &st) == 0 ? st.st_ino : ino_t{0};
    };
    const ino_t first = inode(marker);

    disk.leaveFree(0);
    // The disk is full: a page more cannot be written.
    {
        std::ofstream probe(disk.path() / "probe", std::ios::binary);
        probe << std::string(8192, 'p');
        probe.flush();
        EXPECT_FALSE(probe.good());
    }
    std::filesystem::remove(disk.path() / "probe");
    disk.leaveFree(0);
    EXPECT_TRUE(createHomeFolder(io).has_value());
    EXPECT_TRUE(sink.messages().empty()) << sink.messages()[0].text;
    EXPECT_EQ(readFile(marker), right);
    EXPECT_EQ(inode(marker), first) << "not replaced";
    EXPECT_EQ(testsupport::folderNames(disk.path() / "Skarvelin" / "Resources"),
              std::vector<std::string>{"marker.png"});

    // A wrong marker on the full disk: the truth, and the file as it was.
    std::ofstream(marker, std::ios::binary) << "old";
    disk.leaveFree(0);
    EXPECT_FALSE(createHomeFolder(io).has_value());
    ASSERT_EQ(sink.messages().size(), 1u);
    EXPECT_TRUE(sink.messages()[0].text.starts_with("FATAL ERROR: Can't restore MARKER.PNG component\n" + marker))
        << sink.messages()[0].text;
    EXPECT_NE(sink.messages()[0].text.find("No space left on device"), std::string::npos) << sink.messages()[0].text;
    EXPECT_EQ(readFile(marker), "old");
    EXPECT_EQ(testsupport::folderNames(disk.path() / "Skarvelin" / "Resources"),
              std::vector<std::string>{"marker.png"});

    // With room again the marker is made right; then the disk turns read-only.
    sink.clear();
    disk.leaveFree(std::size_t{64} << 10);
    ASSERT_TRUE(createHomeFolder(io).has_value());
    ASSERT_EQ(readFile(marker), right);
    ASSERT_TRUE(disk.makeReadOnly());
    const auto made = createHomeFolder(io);
    ASSERT_TRUE(made.has_value()) << sink.messages()[0].text;
    EXPECT_EQ(*made, (disk.path() / "Skarvelin").string());
    EXPECT_TRUE(sink.messages().empty());
    EXPECT_EQ(readFile(marker), right);
}

// Two programs starting at once over a marker that a third keeps spoiling:
// every start succeeds, no temporary file is left, and the marker ends right.
TEST(HomeFolder, TwoStartsAtOnceBothSucceedAndLeaveTheMarkerRight) {
    ScopedDataHome home;
    platform::RecordingMessageSink sink;
    platform::ScopedMessageSink scope(sink);
    ResourceFileIo io;
    ASSERT_TRUE(createHomeFolder(io).has_value());
    const std::string marker = home.path("Skarvelin/Resources/marker.png");
    const std::string right = programResource(kMarkerResourceId)->toStdString();
    constexpr int kStarts = 200;
    // Each start after spoiling the marker in place on every third round.
    const auto starts = [&] {
        int failed = 0;
        for (int i = 0; i < kStarts; ++i) {
            if (i % 3 == 0) std::ofstream(marker, std::ios::binary) << "old";
            if (!createHomeFolder(io).has_value()) ++failed;
        }
        return failed;
    };
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) ::_exit(starts() == 0 && sink.messages().empty() ? 0 : 1);
    EXPECT_EQ(starts(), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_TRUE(sink.messages().empty());
    // Both ended with a start: the marker is right.
    EXPECT_EQ(readFile(marker), right);
    EXPECT_EQ(testsupport::folderNames(home.path("Skarvelin/Resources")), std::vector<std::string>{"marker.png"});
}

// Each folder start-up cannot make or use: the message names the folder, the
// variable its path came from and the system's reason, or what the two
// variables hold when neither gives a folder.
TEST(HomeFolder, FolderFailuresNameThePathAndTheVariable) {
    testsupport::TempDir dir;
    const std::string file = dir.write("a file", "x").string();
    const std::string d = dir.path().string();
    std::filesystem::create_directories(dir.path() / "with kml file" / "Skarvelin");
    std::ofstream(dir.path() / "with kml file" / "Skarvelin" / "kml") << "x";
    std::filesystem::create_directories(dir.path() / "with home file");
    std::ofstream(dir.path() / "with home file" / "Skarvelin") << "x";
    const struct Case {
        const char* name;
        std::optional<std::string> xdg, home;
        std::string text;
    } cases[] = {
        {"XDG_DATA_HOME names a file", file, d,
         "FATAL ERROR. Can't create or open the user's data folder\n" + file +
             " (from XDG_DATA_HOME): Not a directory"},
        {"HOME names a file", std::nullopt, file,
         "FATAL ERROR. Can't create or open the user's data folder\n" + file +
             "/.local/share (from HOME): Not a directory"},
        {"neither variable set", std::nullopt, std::nullopt,
         "FATAL ERROR. Can't find the user's data folder\nXDG_DATA_HOME is not set and HOME is not set"},
        {"both relative", "relative/data", "relative/home",
         "FATAL ERROR. Can't find the user's data folder\nXDG_DATA_HOME is not an absolute path (relative/data) "
         "and HOME is not an absolute path (relative/home)"},
        {"a file named Skarvelin", d + "/with home file", std::nullopt,
         "FATAL ERROR. Can't create or open 'Skarvelin' home directory\n" + d +
             "/with home file/Skarvelin (from XDG_DATA_HOME): Not a directory"},
        {"a file named kml", d + "/with kml file", std::nullopt,
         "FATAL ERROR. Can't create or open home sub-directories\n" + d +
             "/with kml file/Skarvelin/kml (from XDG_DATA_HOME): Not a directory"},
    };
    platform::RecordingMessageSink sink;
    platform::ScopedMessageSink scope(sink);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sink.clear();
        ScopedEnv xdg("XDG_DATA_HOME", c.xdg);
        ScopedEnv home("HOME", c.home);
        ResourceFileIo io;
        EXPECT_FALSE(createHomeFolder(io).has_value());
        ASSERT_EQ(sink.messages().size(), 1u);
        EXPECT_EQ(sink.messages()[0].text, c.text);
        EXPECT_EQ(sink.messages()[0].caption, "");
        EXPECT_EQ(sink.messages()[0].icon, platform::MessageIcon::Stop);
    }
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
        EXPECT_EQ(readFile(existing.toStdString()), "user data");
        EXPECT_EQ(sink.messages().size(), 1u);
        frame.saveDocumentTo(dir.path() + "/new.doc");
        EXPECT_TRUE(QFileInfo(dir.path() + "/new.doc").isFile());
        EXPECT_EQ(QFileInfo(dir.path() + "/new.doc").size(), 0);
        // A name that can't be written: the message names it and the system's reason.
        const QString nowhere = dir.path() + "/no such folder/new.doc";
        frame.saveDocumentTo(nowhere);
        ASSERT_EQ(sink.messages().size(), 2u);
        EXPECT_EQ(sink.messages()[1].text,
                  "Can't write the file.\n" + nowhere.toStdString() + ": No such file or directory");
        EXPECT_EQ(sink.messages()[1].caption, "Error");
    }

    QDir().mkpath(SKARVELIN_TEST_OUTPUT_DIR);
    frame.grab().save(QStringLiteral(SKARVELIN_TEST_OUTPUT_DIR) + "/main_frame_empty.png");
}

}  // namespace
}  // namespace app
