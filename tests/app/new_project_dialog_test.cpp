/*
 * Drives the New Project dialog through its real widgets and checks the form object behind it.
 * Values pass both ways: the form fills the rows when the dialog starts, and a click on Upload
 * reads the controls back into the form, which either accepts them or reports a message and leaves
 * the dialog open. A recording sink catches such messages, so no box blocks a test that uses the
 * fixture. File choosers do block, so a timer set up before the click answers them from inside
 * their own event loop.
 */
#include "app/new_project_dialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include "app/shell/new_project_form.h"
#include "platform/message_sink.h"
#include "support/test_data.h"

namespace app {
namespace {

// Members are built in the order they are declared: the sink before the scope that refers to it,
// and the form before the dialog that refers to it. Destruction runs the other way round, so
// neither reference outlives its target. Reordering the fields would break this.
struct DialogFixture {
    DialogFixture() : scope(sink), dialog(form) { dialog.show(); }

    // Creates a file of 100 bytes in the fixture's folder and returns its full path. The file is
    // closed when f goes out of scope, so its content is on disk before the dialog looks at it.
    QString file(const QString& name) const {
        const QString path = dir.path() + "/" + name;
        QFile f(path);
        if (f.open(QIODevice::WriteOnly)) f.write(QByteArray(100, 'x'));
        return path;
    }

    QTemporaryDir dir;
    platform::RecordingMessageSink sink;
    platform::ScopedMessageSink scope;
    shell::NewProjectForm form;
    NewProjectDialog dialog;
};

TEST(NewProjectDialog, StartShowsTheFormAndUploadAccepts) {
    shell::NewProjectForm form;
    form.row(3).path = "/kept/from/last/time.obs";
    // A decoder left over from an earlier use of the form. The path set above must survive the
    // start of the dialog, but this choice must not.
    form.row(3).decoderIndex = 4;
    form.onSyncLessClicked(true);
    NewProjectDialog dialog(form);
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), "New Project");
    EXPECT_EQ(dialog.rowWidgets(3).path->text(), "/kept/from/last/time.obs");
    EXPECT_EQ(dialog.rowWidgets(3).decoder->currentText(), "AUTO") << "every start shows AUTO again";
    EXPECT_EQ(dialog.rowWidgets(0).name->text(), "Channel_1");
    EXPECT_TRUE(dialog.syncLessBox()->isChecked());
    EXPECT_FALSE(dialog.rowWidgets(0).advanced->isEnabled());
    EXPECT_TRUE(dialog.uploadButton()->isDefault());
    QStringList items;
    // The order of the items matters as well as their text, because other tests choose by index: 5
    // is UBLOX and 2 is RINEX.
    for (int i = 0; i < dialog.rowWidgets(5).decoder->count(); ++i) items << dialog.rowWidgets(5).decoder->itemText(i);
    EXPECT_EQ(items, (QStringList{"AUTO", "NMEA", "RINEX", "RTCM3", "BINEX", "UBLOX"}));
}

TEST(NewProjectDialog, UploadReadsTheControlsBack) {
    DialogFixture f;
    const auto& row = f.dialog.rowWidgets(3);
    row.path->setText(f.file("rover.ubx"));
    row.decoder->setCurrentIndex(5);
    // The button copies the file's name without its folder into the name box, extension included.
    row.nameFromFile->click();
    EXPECT_EQ(row.name->text(), "rover.ubx");
    f.dialog.uploadButton()->click();
    EXPECT_EQ(f.dialog.result(), QDialog::Accepted);
    EXPECT_FALSE(f.dialog.isVisible());
    // Only row 3 was given a path, so the empty rows must not count.
    EXPECT_EQ(f.form.acceptedCount(), 1);
    EXPECT_EQ(f.form.row(3).sourceType, model::SourceType::kUblox);
    EXPECT_EQ(f.form.row(3).channelName, "rover.ubx");
    EXPECT_TRUE(f.sink.messages().empty());
}

TEST(NewProjectDialog, RefusedUploadKeepsTheDialogOpen) {
    DialogFixture f;
    f.dialog.rowWidgets(0).path->setText(f.file("a.obs"));
    // Row 0 is a good file and row 2 is not, so one bad row is enough to refuse the whole upload.
    // Messages number channels from one, which makes row 2 "Channel 3".
    f.dialog.rowWidgets(2).path->setText(f.dir.path());  // a folder
    f.dialog.uploadButton()->click();
    EXPECT_TRUE(f.dialog.isVisible());
    ASSERT_EQ(f.sink.messages().size(), 1u);
    EXPECT_EQ(f.sink.messages()[0].text, "Channel 3. Can't open FILE.");
    EXPECT_EQ(f.sink.messages()[0].icon, platform::MessageIcon::Exclamation);
}

TEST(NewProjectDialog, SyncLessAndClean) {
    DialogFixture f;
    f.dialog.syncLessBox()->click();
    EXPECT_TRUE(f.form.syncLess());
    f.dialog.rowWidgets(1).path->setText("/typed/path.obs");
    f.dialog.rowWidgets(1).name->setText("typed");
    f.dialog.rowWidgets(1).decoder->setCurrentIndex(2);
    f.dialog.cleanButton()->click();
    EXPECT_FALSE(f.dialog.syncLessBox()->isChecked());
    EXPECT_FALSE(f.form.syncLess());
    EXPECT_EQ(f.dialog.rowWidgets(1).path->text(), "");
    // Clean puts back the numbered default and does not leave the box empty: row 1 gets
    // "Channel_2".
    EXPECT_EQ(f.dialog.rowWidgets(1).name->text(), "Channel_2");
    EXPECT_EQ(f.dialog.rowWidgets(1).decoder->currentIndex(), 0);
}

// The dialog's picture, with every row, the Ephemeris group and the buttons.
TEST(NewProjectDialog, Picture) {
    shell::NewProjectForm form;
    form.row(0).path = "/home/user/gnss/2021/001/ACOR00ESP_R_20213550000_01D_30S_MO.rnx";
    form.row(0).channelName = "ACOR00ESP_R_20213550000_01D_30S_MO.rnx";
    form.row(1).path = "/home/user/gnss/rover.ubx";
    form.row(1).channelName = "rover";
    NewProjectDialog dialog(form);
    dialog.show();
    const std::vector<std::string> nav = {"/nav/07590920.05n", "/nav/BRD400DLR_S_20230710000_01D_MN.rnx"};
    // Goes to the form directly and not through the dialog, so the navigation box has to catch up
    // when the form is next shown.
    form.onNavigationFilesChosen(nav);
    dialog.rowWidgets(1).decoder->setCurrentIndex(5);
    dialog.syncLessBox()->click();
    dialog.cleanButton()->setFocus();
    dialog.rowWidgets(0).nameFromFile->click();  // shows the form again, navigation text included
    EXPECT_EQ(dialog.navigationBox()->text(), "07590920.05n BRD400DLR_S_20230710000_01D_MN.rnx ");
    for (QWidget* w : dialog.findChildren<QWidget*>()) {
        if (!w->isVisible()) continue;
        // Child positions are relative to their parent, so each is mapped to the dialog's
        // coordinates first. A widget cut off by the layout then fails the check, with its class
        // name in the output.
        const QRect inDialog(w->mapTo(&dialog, QPoint(0, 0)), w->size());
        EXPECT_TRUE(dialog.rect().contains(inDialog)) << w->metaObject()->className();
    }
    QDir().mkpath(SKARVELIN_TEST_OUTPUT_DIR);
    EXPECT_TRUE(dialog.grab().save(QStringLiteral(SKARVELIN_TEST_OUTPUT_DIR) + "/new_project_dialog.png"));
}

// Answers the next file dialog: notes its title, mode and filters, then
// accepts the names typed into its name box (several as "a" "b").
class FileDialogAnswerer {
public:
    // Create this before the click that opens the file dialog: the click does not return until
    // that dialog closes, and the timer fires inside the dialog's own event loop. The strings are
    // captured by value because the constructor's arguments may be gone by then.
    FileDialogAnswerer(const QString& folder, const QString& typed) {
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, [this, folder, typed] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            // The dialog is not open yet, so the timer keeps running and tries again 5 ms later.
            if (dialog == nullptr) return;
            timer_.stop();
            title = dialog->windowTitle();
            mode = dialog->fileMode();
            filters = dialog->nameFilters();
            // The folder is set before the names are typed, since the names are relative to it.
            dialog->setDirectory(folder);
            auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            if (name != nullptr) name->setText(typed);
            // accept is protected in QFileDialog but public in QDialog. The call is virtual, so
            // going through the base class still runs the file dialog's own version.
            static_cast<QDialog*>(dialog)->accept();  // QFileDialog::accept checks the typed names
        });
        timer_.start();
    }
    QString title;
    QFileDialog::FileMode mode = QFileDialog::AnyFile;
    QStringList filters;

private:
    QTimer timer_;
};

TEST(NewProjectDialog, FileDialogs) {
    DialogFixture f;
    const QString rover = f.file("rover.ubx");
    f.file("a.05n");
    f.file("b.05N");
    f.file("c.rnx");
    {
        FileDialogAnswerer answerer(f.dir.path(), "rover.ubx");
        f.dialog.rowWidgets(2).browse->click();
        EXPECT_EQ(answerer.title, " Select the File to be analyzed...");
        EXPECT_EQ(answerer.mode, QFileDialog::ExistingFile);
        EXPECT_EQ(f.dialog.rowWidgets(2).path->text(), rover);
    }
    {
        FileDialogAnswerer answerer(f.dir.path(), "\"a.05n\" \"b.05N\"");
        // The button is reached as a child of the widget that holds the navigation box.
        f.dialog.navigationBox()->parentWidget()->findChild<QPushButton*>()->click();
        EXPECT_EQ(answerer.title, " Select RINEX Ephemeris file(s)...");
        EXPECT_EQ(answerer.mode, QFileDialog::ExistingFiles);
        ASSERT_EQ(answerer.filters.size(), 2);
        EXPECT_TRUE(answerer.filters[0].startsWith("RINEX NAV ("));
    }
    {
        FileDialogAnswerer answerer(f.dir.path(), "c.rnx");
        f.dialog.navigationBox()->parentWidget()->findChild<QPushButton*>()->click();
    }
    const std::string folder = QFile::encodeName(f.dir.path()).toStdString();
    // The second choice added to the list and did not replace it: two files from the first choice,
    // then c.rnx. The box, in contrast, shows only the names of the latest choice.
    EXPECT_EQ(f.form.navigationFiles(),
              (std::vector<std::string>{folder + "/a.05n", folder + "/b.05N", folder + "/c.rnx"}));
    EXPECT_EQ(f.dialog.navigationBox()->text(), "c.rnx ");
}

// The file dialog's model (QFileSystemModel) matches the navigation
// patterns in either letter case.
TEST(NewProjectDialog, NavigationFilterMatchesEitherCase) {
    QTemporaryDir dir;
    // Seven of these ten names must pass the filter. The last three, ending in .05o, .18e and
    // .txt, must not.
    const QStringList names = {"07590920.05n", "07590920.05N", "BRDC.NAV",     "brdc.nav",     "x.21G",
                               "a.rnx",        "A.RNX",        "07590920.05o", "ceda2100.18e", "notes.txt"};
    for (const QString& name : names) {
        QFile f(dir.path() + "/" + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    const std::string filter = shell::navigationNameFilters().front();
    // Takes what follows the first bracket and drops the closing one, so "X (a b)" gives "a b",
    // which is then split at the spaces.
    const QString patterns = QString::fromStdString(filter).section('(', 1).chopped(1);

    QFileSystemModel model;
    // By default the model keeps names that don't match and only disables them, so they would
    // still be counted as rows.
    model.setNameFilterDisables(false);
    model.setNameFilters(patterns.split(' ', Qt::SkipEmptyParts));
    QEventLoop loop;
    // Connected before the root path is set, because the folder is read in the background and the
    // signal ends the wait.
    QObject::connect(&model, &QFileSystemModel::directoryLoaded, &loop, &QEventLoop::quit);
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);  // a hang, not a slow machine
    const QModelIndex root = model.setRootPath(dir.path());
    loop.exec();
    QStringList shown;
    for (int i = 0; i < model.rowCount(root); ++i) shown << model.fileName(model.index(i, 0, root));
    // Rows come in the model's own order. The plain sort compares character codes, so digits come
    // first, then capitals, then small letters, as in the expected list.
    shown.sort();
    EXPECT_EQ(shown, (QStringList{"07590920.05N", "07590920.05n", "A.RNX", "BRDC.NAV", "a.rnx", "brdc.nav", "x.21G"}));
}

}  // namespace
}  // namespace app
