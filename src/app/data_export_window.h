#pragma once
// The Data Export dialog (captioned "Data import settings")
// over the fields the view keeps: the export kind, the output file and the
// clock steering of the VHD PP export. Modal; its rules are the shell's
// (data_export_dialog.h).

#include <QDialog>

#include "app/file_chooser.h"
#include "app/shell/data_export_dialog.h"

class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace app {

class DataExportDialog : public QDialog {
public:
    // The fields must outlive the dialog.
    explicit DataExportDialog(shell::DataExportFields& fields, QWidget* parent = nullptr);

    QRadioButton* vhdButton() const { return vhd_; }
    QRadioButton* plotButton() const { return plot_; }
    QLineEdit* pathEdit() const { return path_; }
    QPushButton* browseButton() const { return browse_; }
    QComboBox* steeringBox() const { return steering_; }
    QPushButton* okButton() const { return ok_; }
    QPushButton* cancelButton() const { return cancel_; }

private:
    void showFields();
    void onOk();

    shell::DataExportFields& fields_;
    QtFileChooser files_;
    QRadioButton* vhd_ = nullptr;
    QRadioButton* plot_ = nullptr;
    QLineEdit* path_ = nullptr;
    QPushButton* browse_ = nullptr;
    QComboBox* steering_ = nullptr;
    QPushButton* ok_ = nullptr;
    QPushButton* cancel_ = nullptr;
};

}  // namespace app
