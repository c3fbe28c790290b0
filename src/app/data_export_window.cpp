#include "app/data_export_window.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <optional>

#include "app/dialog_parts.h"
#include "app/path_text.h"

namespace app {

namespace {

QLabel* note(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setIndent(22);
    return label;
}

}  // namespace

DataExportDialog::DataExportDialog(shell::DataExportFields& fields, QWidget* parent)
    : QDialog(parent), fields_(fields), files_(this) {
    setWindowTitle(QStringLiteral("Data import settings"));
    auto* layout = new QVBoxLayout(this);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    auto* format = new QGroupBox(QStringLiteral("Data Import Format:"), this);
    auto* formatLayout = new QVBoxLayout(format);
    auto* kinds = new QButtonGroup(this);
    vhd_ = new QRadioButton(QStringLiteral("VHD post-processing"), format);
    plot_ = new QRadioButton(QStringLiteral("Current Plot"), format);
    kinds->addButton(vhd_);
    kinds->addButton(plot_);
    formatLayout->addWidget(vhd_);
    formatLayout->addWidget(
        note(QStringLiteral("Export of raw measurements in specific format for VHD post-processing."), format));
    auto* steeringRow = new QHBoxLayout;
    steeringRow->addSpacing(22);
    steeringRow->addWidget(new QLabel(QStringLiteral("Clock Steering:"), format));
    steering_ = new QComboBox(format);
    for (const shell::SteeringItem& item : shell::kSteeringItems) steering_->addItem(fromView(item.text), item.code);
    steeringRow->addWidget(steering_, 1);
    formatLayout->addLayout(steeringRow);
    formatLayout->addWidget(plot_);
    formatLayout->addWidget(
        note(QStringLiteral("Simple data export of current active plot. Format: DayTime [ms], Value"), format));
    layout->addWidget(format);

    auto* output = new QGroupBox(QStringLiteral("Output file"), this);
    auto* outputRow = new QHBoxLayout(output);
    path_ = new QLineEdit(output);
    path_->setMinimumWidth(360);
    browse_ = dialogButton(QStringLiteral("Browse"), output);
    outputRow->addWidget(path_, 1);
    outputRow->addWidget(browse_);
    layout->addWidget(output);

    ok_ = dialogButton(QStringLiteral("OK"), this, true);
    cancel_ = dialogButton(QStringLiteral("Cancel"), this);
    layout->addLayout(buttonRow({}, {ok_, cancel_}));

    connect(vhd_, &QRadioButton::clicked, this, [this] {
        fields_.kind = shell::DataExportKind::kVhdPp;
        steering_->setEnabled(true);
    });
    connect(plot_, &QRadioButton::clicked, this, [this] {
        fields_.kind = shell::DataExportKind::kPlotData;
        steering_->setEnabled(false);
    });
    // A cancelled file dialog leaves the edit as it was; OK reads the edit.
    connect(browse_, &QPushButton::clicked, this, [this] {
        if (shell::dataExportBrowse(fields_, files_)) path_->setText(pathText(fields_.outputPath));
    });
    connect(ok_, &QPushButton::clicked, this, [this] { onOk(); });
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    showFields();
}

void DataExportDialog::showFields() {
    const int item = steering_->findData(fields_.steering);
    steering_->setCurrentIndex(item);
    (fields_.kind == shell::DataExportKind::kVhdPp ? vhd_ : plot_)->setChecked(true);
    steering_->setEnabled(shell::steeringEnabled(fields_));
    path_->setText(pathText(fields_.outputPath));
}

void DataExportDialog::onOk() {
    fields_.outputPath = pathFromBox(path_->text(), fields_.outputPath);
    std::optional<shell::u8> selected;
    if (steering_->currentIndex() >= 0) selected = static_cast<shell::u8>(steering_->currentData().toUInt());
    if (shell::dataExportOk(fields_, selected)) accept();
}

}  // namespace app
