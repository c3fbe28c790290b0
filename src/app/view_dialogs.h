#pragma once
// The view's small dialogs over the fields the view keeps: channel show/hide
// ("Chan select") and the SUB-ZERO tool are modeless, created hidden with the
// view and hidden again on OK, Cancel or close, so they keep their fields;
// "Epoch range" is modal. Their rules are the shell's (view_dialog_forms.h).

#include <QDialog>

#include <array>

#include "app/shell/view_controller.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace app {

// The show/hide dialog of the channels.
class ChannelSelectionDialog : public QDialog {
public:
    // The fields and the view must outlive the dialog.
    ChannelSelectionDialog(shell::ChannelSelectionFields& fields, shell::ViewMessages& view, QWidget* parent = nullptr);

    // The boxes show the fields; the dialog is shown and raised.
    void showFields();

    QCheckBox* box(int channel) const { return boxes_.at(static_cast<std::size_t>(channel)); }
    QPushButton* okButton() const { return ok_; }
    QPushButton* cancelButton() const { return cancel_; }

private:
    void onOk();

    shell::ChannelSelectionFields& fields_;
    shell::ViewMessages& view_;
    std::array<QCheckBox*, model::kChannelCount> boxes_{};
    QPushButton* ok_ = nullptr;
    QPushButton* cancel_ = nullptr;
};

// The epoch range: START and STOP as epoch rows; STOP is the first row after
// the range.
class EpochRangeDialog : public QDialog {
public:
    // The fields must outlive the dialog.
    explicit EpochRangeDialog(shell::EpochRangeFields& fields, QWidget* parent = nullptr);

    QLineEdit* startEdit() const { return start_; }
    QLineEdit* stopEdit() const { return stop_; }
    QPushButton* currentButton() const { return current_; }
    QPushButton* applyButton() const { return apply_; }
    QPushButton* cancelButton() const { return cancel_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void showFields();
    void onApply();

    shell::EpochRangeFields& fields_;
    QLineEdit* start_ = nullptr;
    QLineEdit* stop_ = nullptr;
    QPushButton* current_ = nullptr;
    QPushButton* apply_ = nullptr;
    QPushButton* cancel_ = nullptr;
};

// The SUB-ZERO tool: epochs frozen out of every plot and statistic.
class SubZeroDialog : public QDialog {
public:
    // The view must outlive the dialog.
    explicit SubZeroDialog(shell::ViewController& view, QWidget* parent = nullptr);

    QLabel* picture() const { return picture_; }
    QPushButton* addButton() const { return add_; }
    QPushButton* unfreezeButton() const { return unfreeze_; }
    QPushButton* okButton() const { return ok_; }

private:
    shell::ViewController& view_;
    QLabel* picture_ = nullptr;
    QPushButton* add_ = nullptr;
    QPushButton* unfreeze_ = nullptr;
    QPushButton* ok_ = nullptr;
};

// The SUB-ZERO tool's picture: a frozen (snowflake) mark in the band's blue.
QPixmap subZeroPicture();

}  // namespace app
