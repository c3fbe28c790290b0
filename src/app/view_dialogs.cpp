#include "app/view_dialogs.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>
#include <QtMath>

#include "app/dialog_parts.h"
#include "app/shell/view_dialog_forms.h"

namespace app {

// ---- Chan select -------------------------------------------------------------------

ChannelSelectionDialog::ChannelSelectionDialog(shell::ChannelSelectionFields& fields, shell::ViewMessages& view,
                                               QWidget* parent)
    : QDialog(parent), fields_(fields), view_(view) {
    setWindowTitle(QStringLiteral("Chan select"));
    auto* layout = new QVBoxLayout(this);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addWidget(new QLabel(QStringLiteral("Show / hide channles:"), this));
    for (std::size_t c = 0; c < boxes_.size(); ++c) {
        boxes_[c] = new QCheckBox(QStringLiteral("Channel_%1").arg(c + 1), this);
        layout->addWidget(boxes_[c]);
    }
    ok_ = dialogButton(QStringLiteral("OK"), this, true);
    cancel_ = dialogButton(QStringLiteral("Cancel"), this);
    layout->addLayout(buttonRow({}, {ok_, cancel_}));
    connect(ok_, &QPushButton::clicked, this, [this] { onOk(); });
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
}

void ChannelSelectionDialog::showFields() {
    for (std::size_t c = 0; c < boxes_.size(); ++c) {
        boxes_[c]->setText(QString::fromStdString(fields_.texts[c]));
        boxes_[c]->setEnabled(fields_.enabled[c]);
        boxes_[c]->setChecked(fields_.checked[c]);
    }
    show();
    raise();
    activateWindow();
}

void ChannelSelectionDialog::onOk() {
    for (std::size_t c = 0; c < boxes_.size(); ++c) fields_.checked[c] = boxes_[c]->isChecked();
    shell::acceptChannelChecks(fields_);
    view_.channelVisibility();
    accept();
}

// ---- Epoch range -------------------------------------------------------------------

EpochRangeDialog::EpochRangeDialog(shell::EpochRangeFields& fields, QWidget* parent)
    : QDialog(parent), fields_(fields) {
    setWindowTitle(QStringLiteral("Epoch range"));
    auto* layout = new QVBoxLayout(this);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    auto* grid = new QGridLayout;
    start_ = new QLineEdit(this);
    stop_ = new QLineEdit(this);
    for (QLineEdit* edit : {start_, stop_}) edit->setMinimumWidth(120);
    current_ = dialogButton(QStringLiteral("Current"), this);
    grid->addWidget(new QLabel(QStringLiteral("START:"), this), 0, 0);
    grid->addWidget(start_, 0, 1);
    grid->addWidget(current_, 0, 2);
    grid->addWidget(new QLabel(QStringLiteral("STOP:"), this), 1, 0);
    grid->addWidget(stop_, 1, 1);
    layout->addLayout(grid);
    apply_ = dialogButton(QStringLiteral("Apply"), this, true);
    cancel_ = dialogButton(QStringLiteral("Cancel"), this);
    layout->addLayout(buttonRow({}, {apply_, cancel_}));
    connect(current_, &QPushButton::clicked, this, [this] {
        shell::epochRangeCurrent(fields_);
        showFields();
    });
    connect(apply_, &QPushButton::clicked, this, [this] { onApply(); });
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
}

void EpochRangeDialog::showEvent(QShowEvent* event) {
    if (!event->spontaneous()) showFields();
    QDialog::showEvent(event);
}

void EpochRangeDialog::showFields() {
    start_->setText(QString::number(fields_.start));
    stop_->setText(QString::number(fields_.stop));
}

void EpochRangeDialog::onApply() {
    if (shell::applyEpochRange(fields_, start_->text().toStdString(), stop_->text().toStdString())) {
        accept();
        return;
    }
    // A refused text is replaced by its field's value.
    showFields();
}

// ---- SUB-ZERO ----------------------------------------------------------------------

QPixmap subZeroPicture() {
    constexpr int kSize = 40;
    QPixmap pixmap(kSize, kSize);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(kSize / 2.0, kSize / 2.0);
    const QColor outline(0, 110, 190);
    const QColor band(109, 207, 246);
    for (const auto& [colour, width] : {std::pair{outline, 4.0}, std::pair{band, 2.0}}) {
        p.setPen(QPen(colour, width, Qt::SolidLine, Qt::RoundCap));
        for (int arm = 0; arm < 6; ++arm) {
            p.save();
            p.rotate(arm * 60.0);
            p.drawLine(QPointF(0, 0), QPointF(0, -17));
            p.drawLine(QPointF(0, -10), QPointF(-5, -15));
            p.drawLine(QPointF(0, -10), QPointF(5, -15));
            p.restore();
        }
    }
    return pixmap;
}

SubZeroDialog::SubZeroDialog(shell::ViewController& view, QWidget* parent) : QDialog(parent), view_(view) {
    setWindowTitle(QStringLiteral("SUB-ZERO"));
    auto* layout = new QVBoxLayout(this);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    auto* top = new QHBoxLayout;
    picture_ = new QLabel(this);
    picture_->setPixmap(subZeroPicture());
    picture_->setAlignment(Qt::AlignTop);
    top->addWidget(picture_);
    auto* texts = new QVBoxLayout;
    texts->addWidget(new QLabel(QStringLiteral("Freeze out (hide) undesired epochs. "), this));
    texts->addWidget(new QLabel(QStringLiteral("Select epochs to be freezed by selection tool."), this));
    texts->addWidget(new QLabel(QStringLiteral("Freezed epochs are marked with blue markers."), this));
    top->addLayout(texts, 1);
    layout->addLayout(top);
    layout->addSpacing(6);
    add_ = dialogButton(QStringLiteral("Add Area By Selection"), this);
    unfreeze_ = dialogButton(QStringLiteral("Unfreese ALL"), this);
    ok_ = dialogButton(QStringLiteral("OK"), this, true);
    layout->addLayout(buttonRow({add_, unfreeze_}, {ok_}));
    connect(add_, &QPushButton::clicked, this, [this] {
        view_.subZeroAddArea();
        hide();
    });
    connect(unfreeze_, &QPushButton::clicked, this, [this] { view_.subZeroUnfreezeAll(); });
    connect(ok_, &QPushButton::clicked, this, [this] {
        view_.subZeroOk();
        accept();
    });
}

}  // namespace app
