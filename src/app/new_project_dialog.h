#pragma once
// The New Project dialog: six input rows, the navigation
// files and the SyncLess switch over a NewProjectForm, which holds every rule.
// Each run starts the form again (decoders back to "AUTO", navigation files
// emptied); it ends with Accepted only through UPLOAD.

#include <QDialog>

#include <array>

#include "app/shell/new_project_form.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace app {

class NewProjectDialog : public QDialog {
public:
    // The form must outlive the dialog.
    explicit NewProjectDialog(shell::NewProjectForm& form, QWidget* parent = nullptr);

    // The widgets of a row, for tests.
    struct RowWidgets {
        QLineEdit* path = nullptr;
        QPushButton* browse = nullptr;
        QLineEdit* name = nullptr;
        QPushButton* nameFromFile = nullptr;
        QComboBox* decoder = nullptr;
        QPushButton* advanced = nullptr;
    };
    const RowWidgets& rowWidgets(int row) const { return rows_.at(static_cast<std::size_t>(row)); }
    QLineEdit* navigationBox() const { return navigationBox_; }
    QCheckBox* syncLessBox() const { return syncLessBox_; }
    QPushButton* cleanButton() const { return cleanButton_; }
    QPushButton* uploadButton() const { return uploadButton_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void readBack();
    void showForm();
    void addInputRow(QVBoxLayout& layout, int row);
    void addEphemerisRow(QVBoxLayout& layout);
    void addOptionsRow(QVBoxLayout& layout);
    void addButtonRow(QVBoxLayout& layout);
    void chooseFile(int row);
    void chooseNavigationFiles();

    shell::NewProjectForm& form_;
    std::array<RowWidgets, shell::kProjectRows> rows_{};
    QLineEdit* navigationBox_ = nullptr;
    QCheckBox* syncLessBox_ = nullptr;
    QPushButton* cleanButton_ = nullptr;
    QPushButton* uploadButton_ = nullptr;
};

}  // namespace app
