#pragma once
// The Reference Coordinates tool's three modal dialogs over the records the
// view keeps (ref_coords_dialogs.h): the source and typed point, the
// database of reference points, and one new point. Each run makes its
// widgets afresh; the records keep the fields between openings.

#include <QDialog>

#include <array>
#include <vector>

#include "app/file_chooser.h"
#include "app/shell/ref_coords_forms.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPushButton;
class QRadioButton;
class QTreeView;

namespace app {

class RefPointRowsModel;

// The tool's windows: each dialog runs modally over the parent.
class QtRefDialogsUi final : public shell::RefDialogsUi {
public:
    explicit QtRefDialogsUi(QWidget* parent) : parent_(parent), files_(parent) {}
    bool runRefPoints(shell::RefPointsForm& dialog) override;
    bool runAddNewRefPoint(shell::AddNewRefPointForm& dialog) override;
    std::optional<shell::RefPointsConflictChoice> runImportConflicts(const shell::ImportConflictsForm& dialog) override;
    // On the task pool; the modal dialog waits disabled in an event loop of its own.
    void runWork(const std::function<void()>& work) override;
    std::optional<std::string> chooseFile(const shell::FileDialogRequest& request) override {
        return files_.chooseFile(request);
    }

private:
    QWidget* parent_;
    QtFileChooser files_;
};

// ReferenceCoordsForm.
class ReferenceCoordsDialog : public QDialog {
public:
    // The record must outlive the dialog.
    explicit ReferenceCoordsDialog(shell::ReferenceCoordsForm& fields, QWidget* parent = nullptr);

    // Radio buttons by source code 1, 2, 3.
    QRadioButton* sourceButton(int code) const { return sources_.at(static_cast<std::size_t>(code - 1)); }
    QLineEdit* edit(int axis) const { return edits_.at(static_cast<std::size_t>(axis)); }
    QPushButton* pointsButton() const { return points_; }
    QPushButton* selectFileButton() const { return selectFile_; }
    QPushButton* applyButton() const { return apply_; }
    QPushButton* cancelButton() const { return cancel_; }

private:
    void showFields();
    void readEdits();
    void onPoints();
    void onApply();

    shell::ReferenceCoordsForm& fields_;
    QtRefDialogsUi ui_;
    std::array<QRadioButton*, 3> sources_{};
    std::array<QLineEdit*, 3> edits_{};
    QPushButton* points_ = nullptr;
    QPushButton* selectFile_ = nullptr;
    QPushButton* apply_ = nullptr;
    QPushButton* cancel_ = nullptr;
};

// RefPointsForm.
class RefPointsDialog : public QDialog {
public:
    // The record and the tool's windows must outlive the dialog.
    RefPointsDialog(shell::RefPointsForm& fields, shell::RefDialogsUi& ui, QWidget* parent = nullptr);

    // The points' rows: Name, X, Y, Z and Comment; a row's point index under
    // Qt::UserRole of its first column.
    QTreeView* list() const { return list_; }
    QPushButton* addButton() const { return add_; }
    QPushButton* importButton() const { return import_; }
    QPushButton* exportButton() const { return export_; }
    QPushButton* okButton() const { return ok_; }
    QPushButton* cancelButton() const { return cancel_; }
    // The list's selected rows by their point index, in row order.
    std::vector<shell::i32> selectedPoints() const;
    // The context menu as a right click or the menu key opens it (at a
    // point of the dialog); null when the selection allows none.
    QMenu* makeContextMenu();

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void fillList();

    shell::RefPointsForm& fields_;
    shell::RefDialogsUi& ui_;
    QTreeView* list_ = nullptr;
    RefPointRowsModel* rows_ = nullptr;
    QPushButton* add_ = nullptr;
    QPushButton* import_ = nullptr;
    QPushButton* export_ = nullptr;
    QPushButton* ok_ = nullptr;
    QPushButton* cancel_ = nullptr;
};

// ImportConflictsForm: the names listed, Replace / Keep both / Skip / Cancel.
class ImportConflictsDialog : public QDialog {
public:
    explicit ImportConflictsDialog(const shell::ImportConflictsForm& form, QWidget* parent = nullptr);

    QListWidget* list() const { return list_; }
    QPushButton* replaceButton() const { return replace_; }
    QPushButton* keepBothButton() const { return keepBoth_; }
    QPushButton* skipButton() const { return skip_; }
    QPushButton* cancelButton() const { return cancel_; }
    // After Accepted: the button pressed.
    shell::RefPointsConflictChoice choice() const { return choice_; }

private:
    QListWidget* list_ = nullptr;
    QPushButton* replace_ = nullptr;
    QPushButton* keepBoth_ = nullptr;
    QPushButton* skip_ = nullptr;
    QPushButton* cancel_ = nullptr;
    shell::RefPointsConflictChoice choice_ = shell::RefPointsConflictChoice::Skip;
};

// AddNewRefPointForm.
class AddNewRefPointDialog : public QDialog {
public:
    // The record must outlive the dialog.
    explicit AddNewRefPointDialog(shell::AddNewRefPointForm& fields, QWidget* parent = nullptr);

    // Name, X, Y, Z, comment.
    QLineEdit* edit(int k) const { return edits_.at(static_cast<std::size_t>(k)); }
    QPushButton* okButton() const { return ok_; }
    QPushButton* cancelButton() const { return cancel_; }

private:
    void onOk();

    shell::AddNewRefPointForm& fields_;
    std::array<QLineEdit*, 5> edits_{};
    QPushButton* ok_ = nullptr;
    QPushButton* cancel_ = nullptr;
};

}  // namespace app
