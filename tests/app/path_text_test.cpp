// File names that are not UTF-8 text (a Latin-1 "café", the bytes FF FE):
// Qt's file dialog does not list them and says so under its list; a path
// box keeps the bytes it was given while it shows them, so such a file
// opens. The boxes of the new messages that name files are kept as
// pictures.

#include "app/path_text.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/new_project_dialog.h"
#include "app/qt_message_sink.h"
#include "app/shell/new_project_form.h"
#include "platform/message_sink.h"
#include "support/test_data.h"

namespace app {
namespace {

// In UTF-8 the byte E9 opens a three-byte character, and the dot after it can't continue one, so
// the name is invalid. The bytes FF and FE of the next name do not occur in UTF-8 at all.
const std::string kLatin1 = "caf\xE9.obs";  // "café.obs" in Latin-1
const std::string kFfFe = "\xFF\xFE.obs";

// The temporary stream is closed at the end of the statement, so the file is complete when the
// function returns.
void writeFile(const std::filesystem::path& path) { std::ofstream(path, std::ios::binary) << std::string(100, 'x'); }

TEST(FileNames, QtsTextCarriesUtf8NamesOnly) {
    for (const std::string& name : {std::string("plain.obs"), std::string("caf\xC3\xA9.obs")})
        EXPECT_TRUE(pathSurvivesText(name)) << name;
    for (const std::string& name : {kLatin1, kFfFe}) EXPECT_FALSE(pathSurvivesText(name));
    // A box given the bytes keeps them while it shows them; an edit is the edit's bytes.
    const std::string path = "/data/" + kLatin1;
    // The second argument is the path the box was given. Text that still matches what was shown
    // for it returns those exact bytes, E9 included.
    EXPECT_EQ(pathFromBox(pathText(path), path), path);
    // This text has a real é where the shown text could not, so it counts as an edit and comes
    // back as UTF-8, with C3 A9 in place of E9.
    EXPECT_EQ(pathFromBox(QStringLiteral("/data/caf\u00e9.obs"), path), "/data/caf\xC3\xA9.obs");
}

TEST(FileNames, TheFileDialogSaysWhichNamesItCannotList) {
    testsupport::TempDir dir;
    for (const std::string& name : {kLatin1, kFfFe, std::string("plain.obs")}) writeFile(dir.path() / name);
    // The comparison includes the order: "caf" starts with byte 63 and so comes before FF. The
    // valid name plain.obs is left out, and a folder that does not exist gives an empty list.
    EXPECT_EQ(unusableNames(dir.path().string()), (std::vector<std::string>{kLatin1, kFfFe}));
    EXPECT_TRUE(unusableNames((dir.path() / "missing").string()).empty());

    QFileDialog dialog(nullptr, QStringLiteral(" Select the File to be analyzed..."));
    // The note is a label inside Qt's own dialog, where findChild can reach it. A native dialog
    // has no such widgets to search.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setDirectory(pathText(dir.path().string()));
    noteUnusableNames(dialog);
    dialog.resize(760, 460);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    auto* note = dialog.findChild<QLabel*>(QStringLiteral("unusableNamesNote"));
    ASSERT_NE(note, nullptr);
    EXPECT_TRUE(note->isVisible());
    // Latin-1 maps each byte to the character of the same number, so E9 reads as é, FF as ÿ and FE
    // as þ.
    EXPECT_EQ(note->text(), QString::fromUtf8("Not listed: 2 names of this folder are not UTF-8 text and can't be "
                                              "used here (read as Latin-1: \"café.obs\", \"ÿþ.obs\"). Rename them "
                                              "to open them."));
    // The user goes into a folder without such names, and back.
    testsupport::TempDir clean;
    // Emitted by hand in place of a double click. The dialog itself does not change folder, so the
    // note has to follow the path carried by the signal.
    Q_EMIT dialog.directoryEntered(pathText(clean.path().string()));
    EXPECT_FALSE(note->isVisible());
    Q_EMIT dialog.directoryEntered(pathText(dir.path().string()));
    EXPECT_TRUE(note->isVisible());
    QApplication::processEvents();
    QDir().mkpath(SKARVELIN_TEST_OUTPUT_DIR);
    dialog.grab().save(QStringLiteral(SKARVELIN_TEST_OUTPUT_DIR) + "/file_dialog_unusable_names.png");
}

TEST(FileNames, ALatin1PathGivenToTheNewProjectFormIsOpened) {
    testsupport::TempDir dir;
    const std::string path = (dir.path() / kLatin1).string();
    writeFile(path);
    platform::RecordingMessageSink sink;
    platform::ScopedMessageSink scope(sink);
    shell::NewProjectForm form;
    form.row(0).path = path;
    NewProjectDialog dialog(form);
    dialog.show();
    dialog.uploadButton()->click();
    // The text after the check is evaluated only on failure, when there is a message to take, so
    // front() is not called on an empty list.
    EXPECT_TRUE(sink.messages().empty()) << sink.messages().front().text;
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // Upload reads the path box back, and its text can't carry the byte E9. Equal bytes here show
    // that the original path was kept.
    EXPECT_EQ(form.row(0).path, path);
}

// The boxes of messages that now name their file, as the user sees them.
TEST(FileNames, MessageBoxesThatNameTheirFile) {
    // This sink opens real message boxes, so showMessage blocks until the timer below has pressed
    // OK.
    QtMessageSink sink;
    platform::ScopedMessageSink scope(sink);
    const struct {
        const char* picture;
        std::string text;
        const char* caption;
        platform::MessageIcon icon;
    } boxes[] = {
        {"message_picture_full_disk.png",
         "ERROR! Can't save the picture.\n/home/ana/plots/day 044.png: No space left on device", "Error",
         platform::MessageIcon::Stop},
        {"message_nav_skipped.png",
         "Ephemeris file /home/ana/nav/07590920.05n: 4 records skipped, 158 used.\n"
         "Ln:23 Col:23 Failed convert a string \"                NaN\" to float\n"
         "Ln:48 Col:4 Failed convert a string \"           1.0E+309\" to float\n"
         "Ln:77 Col:23 Failed convert a string \"*******************\" to float\n"
         "Ln:1305 Incomplete record at the end of the file",
         "Info", platform::MessageIcon::Exclamation},
        {"message_home_folder.png",
         "FATAL ERROR. Can't create or open the user's data folder\n/home/ana/notes.txt (from XDG_DATA_HOME): Not a "
         "directory",
         "", platform::MessageIcon::Stop},
        {"message_store_read_only.png",
         "Error occured while saving Settings in the regestry\n/home/ana/.config/Skarvelin/registry.reg: the file is "
         "read-only (its write permission is off); it is not replaced",
         "", platform::MessageIcon::Stop},
    };
    QDir().mkpath(SKARVELIN_TEST_OUTPUT_DIR);
    for (const auto& b : boxes) {
        // Fresh for every box, so if none appears the text stays empty and the comparison fails
        // instead of passing on the previous one. The lambda may hold these locals by reference
        // because the timer ends with the same pass of the loop.
        QString seen;
        QTimer timer;
        timer.setInterval(5);
        QObject::connect(&timer, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (box == nullptr) return;
            timer.stop();
            // The text and the picture are taken before the click, which closes the box.
            seen = box->text();
            box->grab().save(QStringLiteral(SKARVELIN_TEST_OUTPUT_DIR) + "/" + b.picture);
            box->button(QMessageBox::Ok)->click();
        });
        timer.start();
        platform::showMessage(b.text, b.caption, b.icon);
        EXPECT_EQ(seen.toStdString(), b.text);
    }
}

}  // namespace
}  // namespace app
