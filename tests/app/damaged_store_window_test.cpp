// The program offscreen over a damaged settings file, or with a settings
// folder it cannot write: the start shows one message box that names the
// file, its lines and reasons and where the file is kept, or the folder and
// its variable; the values of the good lines are in use.

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QTimer>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "app/application.h"
#include "app/qt_message_sink.h"
#include "app_test_util.h"
#include "platform/message_sink.h"
#include "platform/reg_store.h"

namespace app {
namespace {

// Starts the program and answers the message box of its start, pictured as
// `picture`; the box's text. `check` looks at the window before it closes.
std::string startAndAnswerTheBox(const char* picture, const std::function<void(SkarvelinWindow&)>& check) {
    QtMessageSink sink;
    platform::ScopedMessageSink scope(sink);
    QString shown;
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr) return;
        poll.stop();
        shown = box->text();
        QDir().mkpath(SKARVELIN_TEST_OUTPUT_DIR);
        box->grab().save(QStringLiteral(SKARVELIN_TEST_OUTPUT_DIR) + "/" + picture);
        box->button(QMessageBox::Ok)->click();
    });
    poll.start();
    SkarvelinWindow window;
    window.start();  // the box runs inside
    poll.stop();
    check(window);
    window.close();
    return shown.toStdString();
}

TEST(DamagedStoreWindow, StartShowsOneMessageNamingTheFileAndItsLines) {
    apptest::ScopedXdgFolders folders;
    // A hand edit in Latin-1, a switch of 2 and a file cut in its last line.
    const std::filesystem::path path = apptest::writeSettingsStore(
        "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\Skarvelin\\Settings]\r\n"
        "; r\xE9gl\xE9 \xE0 la main\r\n\"UTC_LEGEND_CHECK\"=dword:00000001\r\n"
        "\"PDB_CHECK\"=dword:00000002\r\n\"MP_MOVAVER\"=dword:00000258\r\n\"MATH_MA\"=dword:000");
    ASSERT_FALSE(path.empty());

    const std::string text = startAndAnswerTheBox("damaged_store_message.png", [](SkarvelinWindow& window) {
        EXPECT_EQ(window.workspace().settings.UTC_LEGEND_CHECK, 1);
        EXPECT_EQ(window.workspace().settings.MP_MOVAVER, 600u);
        EXPECT_EQ(window.workspace().settings.MATH_MA, 50u);
    });
    EXPECT_TRUE(text.starts_with("Settings in regestry are corrupted!\n\nFile: " + path.string())) << text;
    for (const char* part : {"Line 4: bytes that are not UTF-8.", "Line 6: PDB_CHECK is 2, not 0 or 1; 0 is used.",
                             "Line 8: the file ends inside this line: a dword of fewer than eight hex digits."})
        EXPECT_NE(text.find(part), std::string::npos) << text;
    EXPECT_NE(text.find("kept as " + path.string() + ".bak."), std::string::npos) << text;
}

// A point that lost its "z" line is named with what it lacks (the line after
// it left out too: it may be another key's); one that lost its comment is
// listed without it; the message never says every point was read.
TEST(DamagedStoreWindow, StartNamesAReferencePointThatLostALine) {
    apptest::ScopedXdgFolders folders;
    const std::filesystem::path path = apptest::writeSettingsStore(
        "REGEDIT4\r\n\r\n"
        "[HKEY_CURRENT_USER\\Software\\Skarvelin\\RefPointsDB2\\Pillar 7]\r\n"  // 3
        "\"name\"=\"Pillar 7\"\r\n\"x\"=\"4027894.006000\"\r\n\"y\"=\"307045.600000\"\r\n"
        "\"z\"=\"49194\r\n"  // 7: cut
        "\"txt\"=\"roof\"\r\n\r\n"
        "[HKEY_CURRENT_USER\\Software\\Skarvelin\\RefPointsDB2\\Mast]\r\n"  // 10
        "\"name\"=\"Mast\"\r\n\"x\"=\"1.000000\"\r\n\"y\"=\"2.000000\"\r\n\"z\"=\"3.000000\"\r\n"
        "\"txt\"=\"r\xE9vis\xE9\"\r\n");  // 15: Latin-1
    ASSERT_FALSE(path.empty());
    const std::string text = startAndAnswerTheBox("damaged_point_message.png", [](SkarvelinWindow&) {});
    for (const char* part : {"Line 7: quoted text without its closing quote.", "Line 15: bytes that are not UTF-8.",
                             "3 lines were left out; every other line was read.",
                             "Reference point 'Pillar 7' (line 3) is not listed: it has no \"z\" value.",
                             "Reference point 'Mast' (line 10) is listed without its comment."})
        EXPECT_NE(text.find(part), std::string::npos) << text;
    EXPECT_EQ(text.find("every other setting"), std::string::npos) << text;
}

// A key line with a Latin-1 byte: its section is left out whole and named
// with its lines and point.
TEST(DamagedStoreWindow, StartNamesAPointWhoseKeyLineIsDamaged) {
    apptest::ScopedXdgFolders folders;
    const std::filesystem::path path = apptest::writeSettingsStore(
        "REGEDIT4\r\n\r\n"
        "[HKEY_CURRENT_USER\\Software\\Skarvelin\\RefPointsDB2\\Aaa]\r\n"  // 3
        "\"name\"=\"Aaa\"\r\n\"x\"=\"1.000000\"\r\n\"y\"=\"2.000000\"\r\n\"z\"=\"3.000000\"\r\n\"txt\"=\"\"\r\n\r\n"
        "[HKEY_CURRENT_USER\\Software\\Skarvelin\\RefPointsDB2\\Dm\xE9g]\r\n"  // 10
        "\"name\"=\"Dmg\"\r\n\"x\"=\"9.000000\"\r\n\"y\"=\"8.000000\"\r\n\"z\"=\"7.000000\"\r\n\"txt\"=\"\"\r\n");
    ASSERT_FALSE(path.empty());
    const std::string text = startAndAnswerTheBox("damaged_key_line_message.png", [](SkarvelinWindow&) {});
    for (const char* part : {"Lines 10-15 (key ", "were left out whole: reference point 'Dmg' is not listed."})
        EXPECT_NE(text.find(part), std::string::npos) << text;
}

TEST(DamagedStoreWindow, StartSaysTheSettingsFolderCannotBeWritten) {
    apptest::ScopedXdgFolders folders;
    const std::string config = qEnvironmentVariable("XDG_CONFIG_HOME").toStdString();
    std::FILE* f = std::fopen(config.c_str(), "wb");  // a file where the folder goes
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    const std::string text = startAndAnswerTheBox("settings_folder_message.png", [](SkarvelinWindow&) {});
    EXPECT_EQ(text, "The settings folder " + config + "/Skarvelin ($XDG_CONFIG_HOME/Skarvelin) can't be written: " +
                        config + ": not a folder.\nSettings and reference points can't be saved.");
}

}  // namespace
}  // namespace app
