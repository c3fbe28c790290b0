#include "app/new_project_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include <string>
#include <vector>

#include "app/dialog_parts.h"
#include "app/path_text.h"

namespace app {

NewProjectDialog::NewProjectDialog(shell::NewProjectForm& form, QWidget* parent) : QDialog(parent), form_(form) {
    setWindowTitle(QStringLiteral("New Project"));
    auto* layout = new QVBoxLayout(this);
    for (int r = 0; r < shell::kProjectRows; ++r) addInputRow(*layout, r);
    addEphemerisRow(*layout);
    addOptionsRow(*layout);
    addButtonRow(*layout);
}

// One input: its file, channel name and decoder.
void NewProjectDialog::addInputRow(QVBoxLayout& layout, int r) {
    RowWidgets& w = rows_[static_cast<std::size_t>(r)];
    auto* group = new QGroupBox(QStringLiteral("Channel_%1").arg(r + 1), this);
    auto* grid = new QGridLayout(group);
    w.path = new QLineEdit(group);
    w.path->setMinimumWidth(420);
    w.browse = new QPushButton(QStringLiteral("..."), group);
    w.name = new QLineEdit(group);
    w.name->setMinimumWidth(170);
    w.nameFromFile = new QPushButton(QStringLiteral("<<"), group);
    w.decoder = new QComboBox(group);
    for (const shell::DecoderItem& item : shell::kDecoderItems) w.decoder->addItem(fromView(item.label));
    w.advanced = new QPushButton(QStringLiteral("+"), group);
    w.advanced->setEnabled(false);
    for (QPushButton* button : {w.browse, w.nameFromFile, w.advanced}) button->setFixedWidth(32);

    grid->addWidget(new QLabel(QStringLiteral("File:"), group), 0, 0);
    grid->addWidget(w.path, 0, 1, 1, 5);
    grid->addWidget(w.browse, 0, 6);
    grid->addWidget(new QLabel(QStringLiteral("Name:"), group), 1, 0);
    grid->addWidget(w.name, 1, 1);
    grid->addWidget(w.nameFromFile, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Decoder:"), group), 1, 3, Qt::AlignRight);
    grid->addWidget(w.decoder, 1, 4);
    grid->addWidget(w.advanced, 1, 6);
    grid->setColumnStretch(1, 1);
    layout.addWidget(group);

    connect(w.browse, &QPushButton::clicked, this, [this, r] { chooseFile(r); });
    connect(w.nameFromFile, &QPushButton::clicked, this, [this, r] {
        readBack();
        form_.onNameFromFile(r);
        showForm();
    });
}

// The navigation files of the project.
void NewProjectDialog::addEphemerisRow(QVBoxLayout& layout) {
    auto* ephemeris = new QGroupBox(QStringLiteral("Ephemeris"), this);
    auto* ephemerisRow = new QHBoxLayout(ephemeris);
    navigationBox_ = new QLineEdit(ephemeris);
    navigationBox_->setReadOnly(true);
    auto* navigationBrowse = new QPushButton(QStringLiteral("..."), ephemeris);
    navigationBrowse->setFixedWidth(32);
    ephemerisRow->addWidget(new QLabel(QStringLiteral("File(s):"), ephemeris));
    ephemerisRow->addWidget(navigationBox_, 1);
    ephemerisRow->addWidget(navigationBrowse);
    layout.addWidget(ephemeris);
    connect(navigationBrowse, &QPushButton::clicked, this, [this] { chooseNavigationFiles(); });
}

// SyncLess and CLEAN.
void NewProjectDialog::addOptionsRow(QVBoxLayout& layout) {
    auto* optionsRow = new QHBoxLayout;
    syncLessBox_ = new QCheckBox(QStringLiteral("SyncLess Mode"), this);
    cleanButton_ = new QPushButton(QStringLiteral("CLEAN"), this);
    optionsRow->addWidget(syncLessBox_);
    optionsRow->addStretch(1);
    optionsRow->addWidget(cleanButton_);
    layout.addLayout(optionsRow);
    connect(syncLessBox_, &QCheckBox::clicked, this, [this](bool ticked) {
        readBack();
        form_.onSyncLessClicked(ticked);
    });
    connect(cleanButton_, &QPushButton::clicked, this, [this] {
        form_.onClean();
        showForm();
    });
}

// UPLOAD ends the dialog with OK once the form takes the rows.
void NewProjectDialog::addButtonRow(QVBoxLayout& layout) {
    auto* buttons = new QHBoxLayout;
    uploadButton_ = new QPushButton(QStringLiteral("UPLOAD"), this);
    uploadButton_->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    buttons->addStretch(1);
    buttons->addWidget(uploadButton_);
    buttons->addWidget(cancel);
    layout.addLayout(buttons);
    connect(uploadButton_, &QPushButton::clicked, this, [this] {
        readBack();
        const bool ok = form_.onUpload();
        showForm();
        if (ok) accept();
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void NewProjectDialog::showEvent(QShowEvent* event) {
    if (!event->spontaneous()) {
        form_.onInitDialog();
        showForm();
    }
    QDialog::showEvent(event);
}

void NewProjectDialog::readBack() {
    for (int r = 0; r < shell::kProjectRows; ++r) {
        const RowWidgets& w = rows_[static_cast<std::size_t>(r)];
        shell::NewProjectRow& row = form_.row(r);
        row.path = pathFromBox(w.path->text(), row.path);
        row.channelName = w.name->text().toStdString();
        row.decoderIndex = w.decoder->currentIndex();
    }
}

void NewProjectDialog::showForm() {
    for (int r = 0; r < shell::kProjectRows; ++r) {
        const RowWidgets& w = rows_[static_cast<std::size_t>(r)];
        const shell::NewProjectRow& row = form_.row(r);
        w.path->setText(pathText(row.path));
        w.name->setText(QString::fromStdString(row.channelName));
        w.decoder->setCurrentIndex(row.decoderIndex);
    }
    navigationBox_->setText(pathText(form_.navigationText()));
    syncLessBox_->setChecked(form_.syncLess());
}

void NewProjectDialog::chooseFile(int row) {
    readBack();
    QFileDialog dialog(this, fromView(shell::kInputFileDialogTitle));
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    noteUnusableNames(dialog);
    if (dialog.exec() != QDialog::Accepted) return;
    const QStringList chosen = dialog.selectedFiles();
    form_.onFileChosen(row, chosen.isEmpty() ? std::string() : pathBytes(chosen.front()));
    showForm();
}

void NewProjectDialog::chooseNavigationFiles() {
    readBack();
    QFileDialog dialog(this, fromView(shell::kNavigationFileDialogTitle));
    dialog.setFileMode(QFileDialog::ExistingFiles);
    // The widget dialog, so that the case-blind patterns are matched as written.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    QStringList filters;
    for (const std::string& filter : shell::navigationNameFilters()) filters << QString::fromStdString(filter);
    dialog.setNameFilters(filters);
    noteUnusableNames(dialog);
    if (dialog.exec() != QDialog::Accepted) return;
    std::vector<std::string> paths;
    for (const QString& path : dialog.selectedFiles()) paths.push_back(pathBytes(path));
    form_.onNavigationFilesChosen(paths);
    showForm();
}

}  // namespace app
