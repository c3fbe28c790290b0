#include "app/progress_dialog.h"

#include <QCloseEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QShowEvent>
#include <QVBoxLayout>

namespace app {

namespace {

QLabel* valueLabel(QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setMinimumWidth(150);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

}  // namespace

ProgressDialog::ProgressDialog(shell::ProgressLog& log, QWidget* parent) : QDialog(parent), log_(log) {
    setWindowTitle(QStringLiteral("Data reading..."));
    auto* layout = new QVBoxLayout(this);

    bar_ = new QProgressBar(this);
    bar_->setRange(0, 100);
    bar_->setValue(0);
    bar_->setTextVisible(false);
    layout->addWidget(bar_);
    percent_ = new QLabel(this);
    percent_->setAlignment(Qt::AlignHCenter);
    layout->addWidget(percent_);

    auto* groups = new QHBoxLayout;
    auto* current = new QGroupBox(QStringLiteral("Current"), this);
    auto* currentForm = new QFormLayout(current);
    fileName_ = valueLabel(current);
    format_ = valueLabel(current);
    inputEpochs_ = valueLabel(current);
    currentForm->addRow(QStringLiteral("File: "), fileName_);
    currentForm->addRow(QStringLiteral("Format:"), format_);
    currentForm->addRow(QStringLiteral("Epochs:"), inputEpochs_);
    auto* total = new QGroupBox(QStringLiteral("Total"), this);
    auto* totalForm = new QFormLayout(total);
    fileCount_ = valueLabel(total);
    totalEpochs_ = valueLabel(total);
    time_ = valueLabel(total);
    totalForm->addRow(QStringLiteral("Files:"), fileCount_);
    totalForm->addRow(QStringLiteral("Epochs:"), totalEpochs_);
    totalForm->addRow(QStringLiteral("Time:"), time_);
    groups->addWidget(current, 3);
    groups->addWidget(total, 2);
    groups->addStretch(1);
    layout->addLayout(groups);

    logBox_ = new QPlainTextEdit(this);
    logBox_->setReadOnly(true);
    logBox_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    logBox_->setMinimumSize(640, 220);
    layout->addWidget(logBox_, 1);

    auto* buttons = new QHBoxLayout;
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    skip_ = new QPushButton(QStringLiteral("Skip && GoNext"), this);
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    buttons->addStretch(1);
    buttons->addWidget(skip_);
    layout->addLayout(buttons);
    ok->setDefault(true);

    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(skip_, &QPushButton::clicked, this, [this] { log_.onSkipChannel(); });

    timer_.setInterval(shell::kProgressPollMs);
    connect(&timer_, &QTimer::timeout, this, [this] { log_.onTimer(); });
}

ProgressDialog::~ProgressDialog() { stopListening(); }

void ProgressDialog::stopListening() {
    if (listening_) log_.setChangedListener(nullptr);
    listening_ = false;
}

void ProgressDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (event->spontaneous()) return;
    log_.setChangedListener([this] { showTexts(); });
    listening_ = true;
    timer_.start();
    log_.onInitDialog();
}

void ProgressDialog::closeEvent(QCloseEvent* event) { event->ignore(); }

void ProgressDialog::done(int result) {
    timer_.stop();
    log_.onDialogEnd();
    stopListening();
    QDialog::done(result);
}

void ProgressDialog::showTexts() {
    const shell::ProgressTexts& texts = log_.texts();
    bar_->setValue(texts.progress);
    percent_->setText(QString::fromStdString(texts.percent));
    fileName_->setText(QString::fromStdString(texts.fileName));
    format_->setText(QString::fromStdString(texts.format));
    inputEpochs_->setText(QString::fromStdString(texts.inputEpochs));
    fileCount_->setText(QString::fromStdString(texts.fileCount));
    totalEpochs_->setText(QString::fromStdString(texts.totalEpochs));
    time_->setText(QString::fromStdString(texts.time));

    const std::string& log = log_.logText();
    if (log.size() != shownLogSize_) {
        // The log only grows; its lines end with "\r\n".
        QString text = QString::fromStdString(log);
        text.remove(QLatin1Char('\r'));
        if (text.endsWith(QLatin1Char('\n'))) text.chop(1);
        logBox_->setPlainText(text);
        logBox_->verticalScrollBar()->setValue(logBox_->verticalScrollBar()->maximum());
        shownLogSize_ = log.size();
    }
    if (!log_.timerActive()) timer_.stop();
}

}  // namespace app
