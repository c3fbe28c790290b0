// The reference coordinates, reference points and new-point dialogs and the
// Data Export dialog offscreen: their widgets over the records the view
// keeps, the enabling rules, the list with its context menu, and the view's
// commands running them with a real project. Each dialog's picture is
// written for a look.

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDir>
#include <QGroupBox>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "app/data_export_window.h"
#include "app/plot_view.h"
#include "app/qt_message_sink.h"
#include "app/reference_dialogs.h"
#include "app/shell/command_table.h"
#include "app_test_util.h"
#include "model/fixed_text.h"
#include "platform/message_sink.h"
#include "support/ordered_windows.h"
#include "support/test_data.h"
#include "view_project_util.h"

namespace app {
namespace {

// The points list's rows and cells as it shows them.
int rowCount(const QTreeView& list) { return list.model()->rowCount(); }
QString cell(const QTreeView& list, int row, int column) { return list.model()->index(row, column).data().toString(); }
void selectRow(QTreeView& list, int row, bool on) {
    list.selectionModel()->select(
        list.model()->index(row, 0),
        (on ? QItemSelectionModel::Select : QItemSelectionModel::Deselect) | QItemSelectionModel::Rows);
}

void savePicture(QWidget& widget, const char* name) {
    QDir().mkpath(SKARVELIN_TEST_OUTPUT_DIR);
    EXPECT_TRUE(widget.grab().save(QStringLiteral(SKARVELIN_TEST_OUTPUT_DIR) + "/" + name));
}

QStringList labelTexts(const QWidget& dialog) {
    QStringList texts;
    for (const QLabel* label : dialog.findChildren<QLabel*>())
        if (!label->text().isEmpty()) texts << label->text();
    return texts;
}

// Runs `act` once on the next modal dialog of type D to show.
template <class D>
void onNextModal(std::function<void(D&)> act) {
    auto* poll = new QTimer;
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, [poll, act] {
        if (auto* d = dynamic_cast<D*>(QApplication::activeModalWidget())) {
            poll->stop();
            poll->deleteLater();
            act(*d);
        }
    });
    poll->start();
}

// A store of three points in a temporary folder.
struct PointStore : ::testing::Test {
    testsupport::TempDir dir;
    std::string path = (dir.path() / "registry.reg").string();
    platform::RecordingMessageSink sink;
    platform::ScopedMessageSink scope{sink};

    void SetUp() override {
        platform::RegDocument doc;
        const std::string db(shell::kRefPointsKeyPath);
        const struct {
            const char* name;
            const char* x;
            const char* comment;
        } points[] = {{"Alpha", "4027894.123457", "roof"}, {"Beta", "-2.000000", ""}, {"Gamma", "1.500000", "pillar"}};
        for (const auto& p : points) {
            const std::string key = db + "\\" + p.name;
            ASSERT_TRUE(doc.setString(key, "name", p.name));
            ASSERT_TRUE(doc.setString(key, "x", p.x));
            ASSERT_TRUE(doc.setString(key, "y", "307045.600000"));
            ASSERT_TRUE(doc.setString(key, "z", "4919474.900000"));
            ASSERT_TRUE(doc.setString(key, "txt", p.comment));
        }
        ASSERT_FALSE(platform::RegStore(path).save(doc));
    }
};

TEST_F(PointStore, ReferenceCoordinatesDialogFollowsItsSource) {
    shell::ReferenceCoordsForm fields{platform::RegStore(path)};
    ReferenceCoordsDialog dialog(fields);
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), "Reference Coordinates");
    EXPECT_EQ(dialog.findChild<QGroupBox*>()->title(), "Reference Coordinates Source:");
    EXPECT_EQ(labelTexts(dialog), (QStringList{"X:", "Y:", "Z:"}));
    EXPECT_EQ(dialog.sourceButton(1)->text(), "Average, recomputed each Zoom");
    EXPECT_EQ(dialog.sourceButton(2)->text(), "Reference file");
    EXPECT_EQ(dialog.sourceButton(3)->text(), "Specified (XYZ, [m]):");
    EXPECT_TRUE(dialog.sourceButton(1)->isChecked());
    EXPECT_FALSE(dialog.sourceButton(2)->isEnabled());
    EXPECT_FALSE(dialog.selectFileButton()->isEnabled());
    EXPECT_FALSE(dialog.pointsButton()->isEnabled());
    EXPECT_FALSE(dialog.edit(0)->isEnabled());
    EXPECT_TRUE(dialog.applyButton()->isDefault());

    dialog.sourceButton(3)->click();
    EXPECT_EQ(fields.source, 3);
    EXPECT_TRUE(dialog.pointsButton()->isEnabled());
    EXPECT_TRUE(dialog.edit(2)->isEnabled());

    // "Points": the database runs; its OK with the second row fills the edits.
    onNextModal<RefPointsDialog>([](RefPointsDialog& points) {
        selectRow(*points.list(), 1, true);
        points.okButton()->click();
    });
    dialog.pointsButton()->click();
    EXPECT_EQ(dialog.edit(0)->text(), "-2.000000");
    EXPECT_EQ(dialog.edit(1)->text(), "307045.600000");
    EXPECT_EQ(sink.messages().back().text, "'Beta' point has been selected.");
    savePicture(dialog, "dialog_reference_coords.png");

    dialog.edit(2)->setText("  12.5 ");
    dialog.applyButton()->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(fields.x, "-2.000000");
    EXPECT_EQ(fields.z, "12.5");

    // The next opening shows what was kept.
    ReferenceCoordsDialog again(fields);
    EXPECT_TRUE(again.sourceButton(3)->isChecked());
    EXPECT_EQ(again.edit(2)->text(), "12.5");
    again.edit(0)->setText("typed");
    again.sourceButton(1)->click();
    EXPECT_FALSE(again.edit(0)->isEnabled());
    EXPECT_EQ(again.edit(0)->text(), "typed") << "a disabled edit keeps its text";
}

TEST_F(PointStore, PointsListSelectionAndContextMenu) {
    shell::RefPointsForm fields{platform::RegStore(path)};
    QtRefDialogsUi ui(nullptr);
    RefPointsDialog dialog(fields, ui);
    dialog.show();
    QTreeView& list = *dialog.list();
    const QStringList headers = {"Name", "X", "Y", "Z", "Comment"};
    for (int c = 0; c < 5; ++c) EXPECT_EQ(list.model()->headerData(c, Qt::Horizontal).toString(), headers[c]);
    EXPECT_EQ(list.columnWidth(0), 120);
    EXPECT_EQ(list.columnWidth(4), 100);
    EXPECT_EQ(list.selectionMode(), QAbstractItemView::ExtendedSelection);
    ASSERT_EQ(rowCount(list), 3);
    EXPECT_EQ(cell(list, 0, 1), "4027894.123457");
    EXPECT_EQ(cell(list, 2, 4), "pillar");
    EXPECT_EQ(list.model()->index(2, 0).data(Qt::UserRole).toInt(), 2);
    for (QPushButton* b : {dialog.addButton(), dialog.importButton(), dialog.exportButton(), dialog.okButton()})
        EXPECT_TRUE(b->isVisible());
    EXPECT_EQ(dialog.addButton()->text(), "Add New");
    selectRow(list, 0, true);
    savePicture(dialog, "dialog_ref_points.png");

    // Two rows: no menu, and OK refused.
    selectRow(list, 2, true);
    EXPECT_EQ(dialog.selectedPoints(), (std::vector<shell::i32>{0, 2}));
    EXPECT_EQ(dialog.makeContextMenu(), nullptr);
    EXPECT_EQ(sink.messages().back().text, "Please, specify only one record");
    dialog.okButton()->click();
    EXPECT_TRUE(dialog.isVisible());

    // The menu key (its event goes to the list first) opens the menu in the
    // dialog's top left corner.
    selectRow(list, 0, false);
    QContextMenuEvent key(QContextMenuEvent::Keyboard, QPoint(40, 40), list.mapToGlobal(QPoint(40, 40)));
    QApplication::sendEvent(&list, &key);
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->actions().size(), 2);
    EXPECT_EQ(menu->actions()[0]->text(), "Edit");
    EXPECT_EQ(menu->actions()[1]->text(), "Delete");
    EXPECT_EQ(menu->pos(), dialog.mapToGlobal(QPoint(5, 5)));
    menu->actions()[1]->trigger();  // Delete: asked, answered OK
    menu->close();
    EXPECT_EQ(sink.messages().back().text, "Are you sure to delete this record?");
    ASSERT_EQ(rowCount(list), 2);
    EXPECT_EQ(cell(list, 1, 0), "Beta");

    selectRow(list, 1, true);
    dialog.okButton()->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(fields.selectedPoint(), 1);
}

// Delete of a row whose point another window (a process of its own) has
// deleted since the list was read: the message says so plainly, the list
// is read again, and the store stays as the other window left it. Each box
// as the user sees it is pictured.
TEST_F(PointStore, DeleteOfAPointAnotherWindowDeletedSaysSoAndReadsTheList) {
    const struct Case {
        const char* name;
        std::vector<const char*> deletedElsewhere;
        QStringList rowsAfter;
    } cases[] = {
        {"that point deleted", {"Beta"}, {"Alpha", "Gamma"}},
        {"every point deleted", {"Alpha", "Beta", "Gamma"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        shell::RefPointsForm fields{platform::RegStore(path)};
        QtRefDialogsUi ui(nullptr);
        RefPointsDialog dialog(fields, ui);
        dialog.show();
        QTreeView& list = *dialog.list();
        ASSERT_EQ(rowCount(list), 3);
        ASSERT_TRUE(testsupport::inAnotherProcess([&] {
            const platform::RegStore other(path);
            for (const char* name : c.deletedElsewhere)
                if (shell::deleteRefPoint(other, name).outcome != shell::RefPointDelete::Deleted) return false;
            return true;
        }));
        const std::string stored = testsupport::readAll(path);

        // Real message boxes, each answered with OK and pictured.
        QtMessageSink boxes;
        platform::ScopedMessageSink boxScope(boxes);
        std::vector<std::pair<QString, QMessageBox::Icon>> seen;
        QTimer poll;
        poll.setInterval(10);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (box == nullptr) return;
            seen.emplace_back(box->text(), box->icon());
            if (seen.size() == 2) savePicture(*box, "ref_points_delete_gone_message.png");
            box->button(QMessageBox::Ok)->click();
        });
        poll.start();
        selectRow(list, 1, true);
        QMenu* menu = dialog.makeContextMenu();
        ASSERT_NE(menu, nullptr);
        menu->actions()[1]->trigger();  // Delete
        menu->close();
        poll.stop();
        ASSERT_EQ(seen.size(), 2u);
        EXPECT_EQ(seen[0].first, "Are you sure to delete this record?");
        EXPECT_EQ(seen[1].first,
                  "The point 'Beta' is no longer in the database: another window may have deleted it.\n"
                  "The list is read again.");
        EXPECT_EQ(seen[1].second, QMessageBox::Warning);
        QStringList rows;
        for (int r = 0; r < rowCount(list); ++r) rows << cell(list, r, 0);
        EXPECT_EQ(rows, c.rowsAfter);
        EXPECT_EQ(testsupport::readAll(path), stored);
        if (c.deletedElsewhere.size() == 1) savePicture(dialog, "ref_points_after_gone_delete.png");
    }
}

TEST(AddNewRefPointDialog, TextsStayAndRefusalsKeepItOpen) {
    platform::RecordingMessageSink sink;
    platform::ScopedMessageSink scope(sink);
    shell::AddNewRefPointForm fields{"Roof", "4027894.1234567", "", "4919474.9", "north pillar"};
    AddNewRefPointDialog dialog(fields);
    dialog.show();
    EXPECT_EQ(labelTexts(dialog), (QStringList{"Name:", "Coordinates of L1 PC (XYZ, [m]):", "Comment:"}));
    EXPECT_EQ(dialog.edit(0)->text(), "Roof");
    dialog.edit(2)->setText("307045.6");
    savePicture(dialog, "dialog_add_ref_point.png");
    // A number the edit would not have let through (pasted before its
    // validator): refused naming its field, kept, and selected for mending.
    dialog.edit(0)->setText(" Roof\\A ");
    dialog.edit(1)->setText("4 027 894.006");
    dialog.okButton()->click();
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(sink.messages().back().text,
              "X value \"4 027 894.006\" is not a number.\nType metres with a decimal point, without blanks or "
              "thousands separators.");
    EXPECT_EQ(dialog.edit(0)->text(), "Roof\\A") << "blanks removed";
    EXPECT_EQ(dialog.edit(1)->text(), "4 027 894.006");
    EXPECT_EQ(dialog.edit(1)->selectedText(), "4 027 894.006");
    EXPECT_FALSE(dialog.edit(1)->hasAcceptableInput());
    savePicture(dialog, "dialog_add_ref_point_refused.png");
    dialog.edit(1)->setText("4027894,1234567");
    dialog.edit(0)->setText("Roof A");
    dialog.okButton()->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(fields.name, "Roof A");
    EXPECT_EQ(fields.y, "307045.6");

    // Typing goes through the validator: what can never be a number is not
    // taken; group separators are, and OK names the field.
    AddNewRefPointDialog typing(fields);
    QLineEdit& x = *typing.edit(1);
    x.clear();
    QTest::keyClicks(&x, "4 027,894.5x");
    EXPECT_EQ(x.text(), "4 027,894.5");
}

// A number pasted with a blank or a line end at its end, or written with
// group separators, reaches the edit; the edit, once left, drops the blanks
// at its ends, and OK takes the number or names the field.
TEST(AddNewRefPointDialog, PastedNumbersReachTheEdit) {
    platform::RecordingMessageSink sink;
    platform::ScopedMessageSink scope(sink);
    const QString notANumber = QStringLiteral(
        "X value \"%1\" is not a number.\nType metres with a decimal point, without blanks or thousands separators.");
    const struct Case {
        QString pasted;
        QString left;     // the edit's text once left
        QString refusal;  // empty: OK takes it
    } cases[] = {
        {"4027894.006 ", "4027894.006", {}},
        {" 4027894.006", "4027894.006", {}},
        {"4027894.006\n", "4027894.006", {}},  // a spreadsheet cell
        {"\t4027894.006\r\n", "4027894.006", {}},
        {"4 027 894.006", "4 027 894.006", notANumber.arg("4 027 894.006")},
        {"4,027,894.006", "4,027,894.006", notANumber.arg("4,027,894.006")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pasted.toStdString());
        sink.clear();
        shell::AddNewRefPointForm fields{"Roof", "", "307045.6", "4919474.9", ""};
        AddNewRefPointDialog dialog(fields);
        dialog.show();
        QLineEdit& x = *dialog.edit(1);
        QApplication::clipboard()->setText(c.pasted);
        x.paste();
        EXPECT_FALSE(x.text().isEmpty()) << "the paste was taken";
        QString left = x.text();
        x.validator()->fixup(left);
        EXPECT_EQ(left, c.left);
        dialog.okButton()->click();
        if (c.refusal.isEmpty()) {
            EXPECT_EQ(dialog.result(), QDialog::Accepted);
            EXPECT_TRUE(sink.messages().empty());
            EXPECT_EQ(fields.x, "4027894.006");
        } else {
            EXPECT_TRUE(dialog.isVisible());
            ASSERT_EQ(sink.messages().size(), 1u);
            EXPECT_EQ(QString::fromStdString(sink.messages()[0].text), c.refusal);
            EXPECT_EQ(x.selectedText(), c.pasted);
        }
    }
}

TEST_F(PointStore, ReferenceCoordinatesRefuseATypedNumberNamingItsField) {
    shell::ReferenceCoordsForm fields{platform::RegStore(path)};
    fields.source = 3;
    fields.x = "1122459.2250";
    fields.y = "-4763243,0070";
    fields.z = "abc";
    ReferenceCoordsDialog dialog(fields);
    dialog.show();
    dialog.applyButton()->click();
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(sink.messages().back().text,
              "Z value \"abc\" is not a number.\nType metres with a decimal point, without blanks or thousands "
              "separators.");
    EXPECT_EQ(dialog.edit(2)->selectedText(), "abc");
    savePicture(dialog, "dialog_reference_coords_refused.png");
    dialog.edit(2)->setText("4076945.5470");
    dialog.applyButton()->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(fields.y, "-4763243,0070");
}

// The choice put to the user when an import meets names already taken.
TEST_F(PointStore, ImportMeetingTakenNamesAsksFirst) {
    const std::string file = (dir.path() / "from the office.reg").string();
    {
        std::string text = "REGEDIT4\r\n\r\n";
        for (const char* name : {"ALPHA", "Delta", "DELTA"})
            text += "[" + std::string(shell::kRefPointsKeyPath) + "\\" + name + "]\r\n\"name\"=\"" + name +
                    "\"\r\n\"x\"=\"1\"\r\n\"y\"=\"2\"\r\n\"z\"=\"3\"\r\n\"txt\"=\"office\"\r\n\r\n";
        dir.write("from the office.reg", text);
    }
    shell::RefPointsForm fields{platform::RegStore(path)};
    // The program's windows, the file dialog answered with the file.
    struct FileUi : shell::RefDialogsUi {
        QtRefDialogsUi windows{nullptr};
        std::string file;
        bool runRefPoints(shell::RefPointsForm&) override { return false; }
        bool runAddNewRefPoint(shell::AddNewRefPointForm&) override { return false; }
        std::optional<shell::RefPointsConflictChoice> runImportConflicts(const shell::ImportConflictsForm& d) override {
            return windows.runImportConflicts(d);
        }
        void runWork(const std::function<void()>& work) override { windows.runWork(work); }
        std::optional<std::string> chooseFile(const shell::FileDialogRequest&) override { return file; }
    } ui;
    ui.file = file;
    RefPointsDialog dialog(fields, ui);
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.show();
    const std::string before = testsupport::readAll(path);

    // Cancel: nothing changes.
    onNextModal<ImportConflictsDialog>([](ImportConflictsDialog& d) {
        EXPECT_EQ(d.windowTitle(), "Import");
        ASSERT_EQ(d.list()->count(), 2);
        EXPECT_EQ(d.list()->item(0)->text(), "'ALPHA' (line 3) meets 'Alpha' in the database");
        EXPECT_EQ(d.list()->item(1)->text(), "'DELTA' (line 17) meets 'Delta' (line 10) earlier in the file");
        for (QPushButton* b : {d.replaceButton(), d.keepBothButton(), d.skipButton(), d.cancelButton()})
            EXPECT_TRUE(b->isVisible());
        savePicture(d, "dialog_import_conflicts.png");
        d.cancelButton()->click();
    });
    dialog.importButton()->click();
    EXPECT_EQ(testsupport::readAll(path), before);
    EXPECT_EQ(rowCount(*dialog.list()), 3);

    // Keep both: the file's points come in beside the database's.
    onNextModal<ImportConflictsDialog>([](ImportConflictsDialog& d) { d.keepBothButton()->click(); });
    dialog.importButton()->click();
    QStringList names;
    for (int k = 0; k < rowCount(*dialog.list()); ++k) names << cell(*dialog.list(), k, 0);
    EXPECT_EQ(names, (QStringList{"Alpha", "ALPHA (2)", "Beta", "Delta", "DELTA (2)", "Gamma"}));
    EXPECT_TRUE(dialog.isEnabled()) << "enabled again after the work";
}

// A point of the file whose key is one stored point's and whose name is
// another's: both are listed (and one the list does not show says why);
// Replace removes the one under another key and keeps the rest.
TEST_F(PointStore, ImportListsEveryStoredPointMetByKeyAndByName) {
    {
        platform::RegStore store(path);
        platform::RegStore::Load load = store.load();
        const std::string lost = std::string(shell::kRefPointsKeyPath) + "\\G2";
        for (const char* v : {"name", "x", "y"})
            ASSERT_TRUE(load.document.setString(lost, v, v[0] == 'n' ? "GAMMA" : "1"));
        ASSERT_FALSE(store.save(load));
    }
    const std::string file =
        dir.write("office.reg",
                  "REGEDIT4\r\n\r\n[" + std::string(shell::kRefPointsKeyPath) +
                      "\\Alpha]\r\n\"name\"=\"Gamma\"\r\n\"x\"=\"1\"\r\n\"y\"=\"2\"\r\n\"z\"=\"3\"\r\n\r\n")
            .string();
    shell::RefPointsForm fields{platform::RegStore(path)};
    struct FileUi : shell::RefDialogsUi {
        QtRefDialogsUi windows{nullptr};
        std::string file;
        bool runRefPoints(shell::RefPointsForm&) override { return false; }
        bool runAddNewRefPoint(shell::AddNewRefPointForm&) override { return false; }
        std::optional<shell::RefPointsConflictChoice> runImportConflicts(const shell::ImportConflictsForm& d) override {
            return windows.runImportConflicts(d);
        }
        std::optional<std::string> chooseFile(const shell::FileDialogRequest&) override { return file; }
    } ui;
    ui.file = file;
    RefPointsDialog dialog(fields, ui);
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.show();
    onNextModal<ImportConflictsDialog>([](ImportConflictsDialog& d) {
        ASSERT_EQ(d.list()->count(), 3);
        EXPECT_EQ(d.list()->item(0)->text(), "'Alpha' (line 3) meets 'Alpha' in the database");
        EXPECT_EQ(d.list()->item(1)->text(), "'Gamma' (line 3) meets 'Gamma' in the database");
        EXPECT_EQ(d.list()->item(2)->text(),
                  "'Gamma' (line 3) meets 'GAMMA' in the database, a point not listed: it "
                  "has no \"z\" value");
        EXPECT_EQ(d.list()->horizontalScrollBar()->maximum(), 0) << "every row shows whole";
        savePicture(d, "dialog_import_conflicts_key_and_name.png");
        d.replaceButton()->click();
    });
    dialog.importButton()->click();
    EXPECT_TRUE(sink.messages().empty()) << sink.messages().back().text;
    QStringList rows;
    for (int k = 0; k < rowCount(*dialog.list()); ++k) {
        const QTreeView& list = *dialog.list();
        rows << cell(list, k, 0) + " " + cell(list, k, 1) + " '" + cell(list, k, 4) + "'";
    }
    EXPECT_EQ(rows, (QStringList{"Gamma 1 ''", "Beta -2.000000 ''"}));
}

// More points whose names are taken than a window lists: the first 50 and
// how many more (a re-imported export of 256,000 points made a row each).
TEST(ImportConflictsDialog, ListsFiftyAndCountsTheRest) {
    shell::ImportConflictsForm form;
    form.path = "/home/surveyor/exports/RefPointsDataBase.reg";
    for (std::size_t k = 0; k < 256'000; ++k) {
        const std::string name = "Pillar " + std::to_string(10000 + k);
        form.conflicts.push_back({name, 3 + 8 * k, name, false, name, {}});
    }
    ImportConflictsDialog dialog(form);
    dialog.show();
    ASSERT_EQ(dialog.list()->count(), 51);
    EXPECT_EQ(dialog.list()->item(0)->text(), "'Pillar 10000' (line 3) meets 'Pillar 10000' in the database");
    EXPECT_EQ(dialog.list()->item(49)->text(), "'Pillar 10049' (line 395) meets 'Pillar 10049' in the database");
    EXPECT_EQ(dialog.list()->item(50)->text(), "and 255950 more");
    dialog.list()->scrollToBottom();
    savePicture(dialog, "dialog_import_conflicts_many.png");
}

TEST(DataExportDialog, KindsSteeringAndOk) {
    platform::RecordingMessageSink sink;
    platform::ScopedMessageSink scope(sink);
    testsupport::TempDir dir;
    shell::DataExportFields fields;
    DataExportDialog dialog(fields);
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), "Data import settings");
    EXPECT_TRUE(dialog.plotButton()->isChecked());
    EXPECT_FALSE(dialog.steeringBox()->isEnabled());
    ASSERT_EQ(dialog.steeringBox()->count(), 3);
    EXPECT_EQ(dialog.steeringBox()->itemText(2), "Steering:: Standard");
    EXPECT_EQ(dialog.steeringBox()->itemData(1).toInt(), 1);
    EXPECT_EQ(dialog.steeringBox()->currentIndex(), 0);
    const QStringList labels = labelTexts(dialog);
    EXPECT_TRUE(labels.contains("Clock Steering:"));
    EXPECT_TRUE(labels.contains("Simple data export of current active plot. Format: DayTime [ms], Value"));
    EXPECT_TRUE(labels.contains("Export of raw measurements in specific format for VHD post-processing."));
    dialog.vhdButton()->click();
    EXPECT_TRUE(dialog.steeringBox()->isEnabled());
    dialog.steeringBox()->setCurrentIndex(2);
    dialog.pathEdit()->setText(QString::fromStdString((dir.path() / "vhd.txt").string()));
    savePicture(dialog, "dialog_data_export.png");

    dialog.okButton()->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(fields.kind, shell::DataExportKind::kVhdPp);
    EXPECT_EQ(fields.steering, 2);
    EXPECT_EQ(fields.outputPath, (dir.path() / "vhd.txt").string());
    EXPECT_TRUE(sink.messages().empty());

    // A cancelled file dialog leaves the edit, which OK reads.
    DataExportDialog again(fields);
    EXPECT_TRUE(again.vhdButton()->isChecked());
    EXPECT_EQ(again.steeringBox()->currentIndex(), 2);
    onNextModal<QDialog>([](QDialog& files) { files.reject(); });
    again.browseButton()->click();
    EXPECT_EQ(again.pathEdit()->text(), QString::fromStdString((dir.path() / "vhd.txt").string()));
    EXPECT_EQ(fields.outputPath, "");
    again.okButton()->click();
    EXPECT_EQ(fields.outputPath, (dir.path() / "vhd.txt").string());
}

// The view's commands with a project loaded through its dialogs.
TEST(ViewReferenceAndExportCommands, RunTheirDialogsAndApplyThem) {
    SKARVELIN_DATA_FILE(obs, "rinex-obs/york0440.15o");
    apptest::ScopedXdgFolders folders;
    platform::RecordingMessageSink sink;
    platform::ScopedMessageSink scope(sink);
    testsupport::TempDir dir;
    model::Workspace ws;
    PlotView view(ws);
    view.resize(800, 500);
    view.show();
    shell::ViewController& c = view.controller();
    apptest::scriptDialogs({obs.string()}, [](ProgressDialog& p) { p.accept(); });
    c.onNewProject();
    ASSERT_TRUE(apptest::runUntil([&] { return c.engine().ready != 0 && !c.workerRunning(); }, [] {}, 60000));

    onNextModal<ReferenceCoordsDialog>([](ReferenceCoordsDialog& d) {
        d.sourceButton(3)->click();
        d.edit(0)->setText("1122459.2250");
        d.edit(1)->setText("-4763243.0070");
        d.edit(2)->setText("4076945.5470");
        d.applyButton()->click();
    });
    c.runCommand(shell::CommandId::kReferenceCoords);
    EXPECT_EQ(ws.job.referenceSource, 3);
    EXPECT_NEAR(ws.job.referencePosition[0], 0.6981, 1e-3) << "about 40 degrees north";
    EXPECT_EQ(ws.channels[0].referenceSource, 3);

    // Data Export is disabled on the toolbar; the command still runs its dialog.
    const std::string out = (dir.path() / "plot.txt").string();
    onNextModal<DataExportDialog>([out](DataExportDialog& d) {
        d.plotButton()->click();
        d.pathEdit()->setText(QString::fromStdString(out));
        d.okButton()->click();
    });
    c.runCommand(shell::CommandId::kDataExport);
    EXPECT_EQ(sink.messages().back().text, "Data Export Completed");
    EXPECT_TRUE(std::filesystem::exists(out));
}

}  // namespace
}  // namespace app
