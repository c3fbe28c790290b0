// Run KML in the program offscreen with the desktop's opener, where nothing
// opens KML files (the offscreen platform opens no document): a note names
// the file written, no error, and is pictured. An opener that opens the file
// is seen in the export's and the command's own tests: nothing is said.

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QTimer>

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/plot_view.h"
#include "app/qt_message_sink.h"
#include "app_test_util.h"
#include "platform/message_sink.h"
#include "support/test_data.h"
#include "view_project_util.h"

namespace app {
namespace {

namespace fs = std::filesystem;

TEST(KmlNoteWindow, WithoutAProgramForKmlTheNoteNamesTheFileWritten) {
    const auto obs = testsupport::dataFile("rinex-obs/york0440.15o");
    const auto crx = testsupport::dataFile("rinex-obs/york0440.15d");
    if (!obs || !crx) GTEST_SKIP() << "test data not found: rinex-obs/york0440.15o/.15d";
    apptest::ScopedXdgFolders folders;
    const fs::path kml = folders.dir.path().toStdString() + "/data/Skarvelin/kml";
    fs::create_directories(kml);
    model::Workspace ws;
    PlotView view(ws);
    view.resize(900, 600);
    view.show();
    ASSERT_NO_FATAL_FAILURE(apptest::openSnrOverPositionTypes(view, {obs->string(), crx->string()}));

    QtMessageSink sink;
    platform::ScopedMessageSink scope(sink);
    apptest::MessageBoxAnswerer answerer("kml_note_message.png");
    view.controller().runCommand(shell::CommandId::kGoogleEarth);
    ASSERT_TRUE(apptest::runUntil([&] { return !answerer.texts.empty(); }, [] {}, 30000));
    const fs::path first = kml / "plrm_000.kml";
    EXPECT_EQ(answerer.texts[0], "KML file written:\n" + first.string() +
                                     "\n\nNo program on this computer opens KML files, so it was not opened.");
    EXPECT_EQ(answerer.captions[0], "Info");
    EXPECT_EQ(answerer.icons[0], QMessageBox::Information);
    EXPECT_TRUE(testsupport::readAll(first).ends_with("</kml>\r\n"));

    // A second export: a new file, its own note.
    view.controller().runCommand(shell::CommandId::kGoogleEarth);
    ASSERT_TRUE(apptest::runUntil([&] { return answerer.texts.size() == 2; }, [] {}, 30000));
    EXPECT_EQ(answerer.texts[1], "KML file written:\n" + (kml / "plrm_001.kml").string() +
                                     "\n\nNo program on this computer opens KML files, so it was not opened.");
}

}  // namespace
}  // namespace app
