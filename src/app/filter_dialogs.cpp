#include "app/filter_dialogs.h"

#include <QCheckBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <optional>
#include <string_view>

#include "app/dialog_parts.h"
#include "model/position_type_names.h"

namespace app {

namespace {


// A framed section under its switch.
QVBoxLayout* section(QWidget* parent, QVBoxLayout* into) {
    auto* frame = new QFrame(parent);
    frame->setFrameShape(QFrame::StyledPanel);
    auto* layout = new QVBoxLayout(frame);
    into->addWidget(frame);
    return layout;
}

QLabel* note(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    return label;
}

// "<label> [edit] <unit>" indented under its switch.
QHBoxLayout* thresholdRow(const QString& label, QLineEdit* edit, const QString& unit, QWidget* parent) {
    auto* row = new QHBoxLayout;
    row->addSpacing(20);
    row->addWidget(new QLabel(label, parent));
    edit->setFixedWidth(90);
    row->addWidget(edit);
    if (!unit.isEmpty()) row->addWidget(new QLabel(unit, parent));
    row->addStretch(1);
    return row;
}

}  // namespace

// ---- Positions Filter ---------------------------------------------------------------

PositionsFilterDialog::PositionsFilterDialog(shell::PositionsFilterFields& fields, QWidget* parent)
    : QDialog(parent), fields_(fields) {
    setWindowTitle(QStringLiteral("Positions Filter"));
    auto* layout = new QVBoxLayout(this);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    // The type boxes on the left, the three thresholds on the right.
    auto* columns = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    auto* right = new QVBoxLayout;
    columns->addLayout(left);
    columns->addLayout(right);
    layout->addLayout(columns);
    buildTypes(this, left);
    left->addStretch(1);
    buildThresholds(this, right);
    apply_ = dialogButton(QStringLiteral("Apply"), this, true);
    cancel_ = dialogButton(QStringLiteral("Cancel"), this);
    layout->addLayout(buttonRow({}, {apply_, cancel_}));
    connect(apply_, &QPushButton::clicked, this, [this] { onApply(); });
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    // onInit: the controls from the fields.
    showForm(shell::openPositionsFilter(fields_));
}

void PositionsFilterDialog::buildTypes(QWidget* parent, QVBoxLayout* column) {
    auto* box = section(parent, column);
    positionTypes_ = new QCheckBox(QStringLiteral("Position types"), parent);
    box->addWidget(positionTypes_);
    auto* grid = new QGridLayout;
    grid->setContentsMargins(20, 0, 0, 0);
    const int rows = static_cast<int>(shell::kFilterTypeBoxes.size() + 1) / 2;
    for (std::size_t i = 0; i < shell::kFilterTypeBoxes.size(); ++i) {
        const int type = shell::kFilterTypeBoxes[i];
        auto* check = new QCheckBox(parent);
        // Each opening names the boxes from the shared table.
        check->setText(fromView(model::positionTypeName(type).value_or("")));
        typeBoxes_[static_cast<std::size_t>(type)] = check;
        grid->addWidget(check, static_cast<int>(i) % rows, static_cast<int>(i) / rows);
    }
    unselectAll_ = new QCheckBox(QStringLiteral("Unselect All"), parent);
    grid->addWidget(unselectAll_, rows, 0);
    box->addLayout(grid);
    connect(positionTypes_, &QCheckBox::clicked, this, [this] { onClick(&shell::clickPositionTypes); });
    connect(unselectAll_, &QCheckBox::clicked, this, [this] {
        shell::PositionsFilterForm f = form();
        shell::clickUnselectAll(fields_, f);
        showForm(f);
    });
}

void PositionsFilterDialog::buildThresholds(QWidget* parent, QVBoxLayout* column) {
    const struct {
        QCheckBox*& box;
        QLineEdit*& edit;
        const char* title;
        const char* explanation;
        const char* label;
        const char* unit;
        void (*rule)(shell::PositionsFilterFields&, shell::PositionsFilterForm&);
    } rows[] = {
        {age_, ageEdit_, "Age of Corrections",
         "Drop out those epochs where age of corrections is more than specified threshold:", "Age, s:    >", "",
         &shell::clickAgeOfCorrections},
        {sv_, svEdit_, "SV Tracked",
         "Drop out those epochs where number of GPS SV tracked is less than specified threshold:", "GPS:    <", "",
         &shell::clickSvTracked},
        {snr_, snrEdit_, "Mean GPS SNR",
         "Drop out those epochs where mean GPS L1CA SNR is less than specified threshold:", "Mean SNR <", "dbHz",
         &shell::clickMeanSnr},
    };
    for (const auto& r : rows) {
        auto* box = section(parent, column);
        r.box = new QCheckBox(QString::fromLatin1(r.title), parent);
        r.edit = new QLineEdit(parent);
        box->addWidget(r.box);
        auto* text = note(QString::fromLatin1(r.explanation), parent);
        text->setContentsMargins(20, 0, 0, 0);
        text->setMinimumWidth(340);
        box->addWidget(text);
        box->addLayout(thresholdRow(QString::fromLatin1(r.label), r.edit, QString::fromLatin1(r.unit), parent));
        connect(r.box, &QCheckBox::clicked, this, [this, rule = r.rule] { onClick(rule); });
    }
}

QCheckBox* PositionsFilterDialog::typeBox(int type) const {
    if (type < 0 || type >= shell::kFilterTypeCount) return nullptr;
    return typeBoxes_[static_cast<std::size_t>(type)];
}

shell::PositionsFilterForm PositionsFilterDialog::form() const {
    shell::PositionsFilterForm f;
    for (int t = 0; t < shell::kFilterTypeCount; ++t) {
        if (const QCheckBox* box = typeBox(t)) {
            f.typeChecked[static_cast<std::size_t>(t)] = box->isChecked();
            f.typeEnabled[static_cast<std::size_t>(t)] = box->isEnabled();
        }
    }
    f.unselectAll = unselectAll_->isChecked();
    f.unselectAllEnabled = unselectAll_->isEnabled();
    f.positionTypes = positionTypes_->isChecked();
    f.age = age_->isChecked();
    f.sv = sv_->isChecked();
    f.snr = snr_->isChecked();
    f.ageEditEnabled = ageEdit_->isEnabled();
    f.svEditEnabled = svEdit_->isEnabled();
    f.snrEditEnabled = snrEdit_->isEnabled();
    f.ageText = ageEdit_->text().toStdString();
    f.svText = svEdit_->text().toStdString();
    f.snrText = snrEdit_->text().toStdString();
    return f;
}

void PositionsFilterDialog::showForm(const shell::PositionsFilterForm& f) {
    for (int t = 0; t < shell::kFilterTypeCount; ++t) {
        if (QCheckBox* box = typeBox(t)) {
            box->setChecked(f.typeChecked[static_cast<std::size_t>(t)]);
            box->setEnabled(f.typeEnabled[static_cast<std::size_t>(t)]);
        }
    }
    unselectAll_->setChecked(f.unselectAll);
    unselectAll_->setEnabled(f.unselectAllEnabled);
    positionTypes_->setChecked(f.positionTypes);
    age_->setChecked(f.age);
    sv_->setChecked(f.sv);
    snr_->setChecked(f.snr);
    ageEdit_->setEnabled(f.ageEditEnabled);
    svEdit_->setEnabled(f.svEditEnabled);
    snrEdit_->setEnabled(f.snrEditEnabled);
    ageEdit_->setText(QString::fromStdString(f.ageText));
    svEdit_->setText(QString::fromStdString(f.svText));
    snrEdit_->setText(QString::fromStdString(f.snrText));
}

void PositionsFilterDialog::onClick(void (*rule)(shell::PositionsFilterFields&, shell::PositionsFilterForm&)) {
    shell::PositionsFilterForm f = form();
    rule(fields_, f);
    showForm(f);
}

void PositionsFilterDialog::onApply() {
    // A refusal has shown its message; the dialog stays open with the input.
    if (shell::applyPositionsFilter(fields_, form())) accept();
}

// ---- Satellite Filter -----------------------------------------------------------------

SatellitesFilterDialog::SatellitesFilterDialog(shell::SatellitesFilterFields& fields, QWidget* parent)
    : QDialog(parent), fields_(fields) {
    setWindowTitle(QStringLiteral("Satellite Filter"));
    auto* layout = new QVBoxLayout(this);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addWidget(new QLabel(QStringLiteral("Drop out  SATs with elevetaion out of the thresholds below:"), this));
    byElevation_ = new QCheckBox(QStringLiteral("By Elevation"), this);
    layout->addWidget(byElevation_);
    min_ = new QLineEdit(this);
    max_ = new QLineEdit(this);
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("Elevation:"), this));
    row->addWidget(new QLabel(QStringLiteral(">="), this));
    row->addWidget(min_);
    row->addWidget(new QLabel(QStringLiteral("AND"), this));
    row->addWidget(new QLabel(QStringLiteral("<="), this));
    row->addWidget(max_);
    row->addWidget(new QLabel(QStringLiteral("deg"), this));
    for (QLineEdit* edit : {min_, max_}) edit->setFixedWidth(70);
    layout->addLayout(row);
    apply_ = dialogButton(QStringLiteral("Apply"), this, true);
    cancel_ = dialogButton(QStringLiteral("Cancel"), this);
    layout->addLayout(buttonRow({}, {apply_, cancel_}));
    connect(byElevation_, &QCheckBox::clicked, this, [this] {
        shell::SatellitesFilterForm f = form();
        shell::clickByElevation(fields_, f);
        showForm(f);
    });
    connect(apply_, &QPushButton::clicked, this, [this] {
        if (shell::applySatellitesFilter(fields_, form())) accept();
    });
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    showForm(shell::openSatellitesFilter(fields_));
}

shell::SatellitesFilterForm SatellitesFilterDialog::form() const {
    shell::SatellitesFilterForm f;
    f.byElevation = byElevation_->isChecked();
    f.editsEnabled = min_->isEnabled();
    f.minText = min_->text().toStdString();
    f.maxText = max_->text().toStdString();
    return f;
}

void SatellitesFilterDialog::showForm(const shell::SatellitesFilterForm& f) {
    byElevation_->setChecked(f.byElevation);
    min_->setEnabled(f.editsEnabled);
    max_->setEnabled(f.editsEnabled);
    min_->setText(QString::fromStdString(f.minText));
    max_->setText(QString::fromStdString(f.maxText));
}

}  // namespace app
