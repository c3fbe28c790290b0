#include "app/reference_dialogs.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QButtonGroup>
#include <QContextMenuEvent>
#include <QEventLoop>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeView>
#include <QVBoxLayout>
#include <QValidator>

#include <algorithm>
#include <limits>

#include "app/dialog_parts.h"
#include "app/shell/coordinate_text.h"
#include "app/store_lock_wait.h"
#include "model/project.h"

namespace app {

namespace {

std::string toView(const QString& text) { return text.toUtf8().toStdString(); }

// The edits of a coordinate take what may become a number of metres, and a
// pasted number with blanks around or group separators (OK names the field
// that is not a number); blanks at the ends go when the edit is left.
class CoordinateValidator final : public QValidator {
public:
    explicit CoordinateValidator(QObject* parent) : QValidator(parent) {}
    State validate(QString& input, int&) const override {
        switch (shell::coordinateEntryState(toView(input))) {
            case shell::EntryState::Acceptable: return Acceptable;
            case shell::EntryState::Intermediate: return Intermediate;
            case shell::EntryState::Invalid: return Invalid;
        }
        return Invalid;
    }
    void fixup(QString& input) const override { input = fromView(shell::entryWithoutEndBlanks(toView(input))); }
};

// The refused edit takes the focus with its text selected.
void markRefused(QLineEdit* edit) {
    edit->setFocus();
    edit->selectAll();
}

}  // namespace

bool QtRefDialogsUi::runRefPoints(shell::RefPointsForm& dialog) {
    RefPointsDialog window(dialog, *this, parent_);
    return window.exec() == QDialog::Accepted;
}

bool QtRefDialogsUi::runAddNewRefPoint(shell::AddNewRefPointForm& dialog) {
    AddNewRefPointDialog window(dialog, parent_);
    return window.exec() == QDialog::Accepted;
}

std::optional<shell::RefPointsConflictChoice> QtRefDialogsUi::runImportConflicts(
    const shell::ImportConflictsForm& dialog) {
    ImportConflictsDialog window(dialog, QApplication::activeModalWidget());
    if (window.exec() != QDialog::Accepted) return std::nullopt;
    return window.choice();
}

void QtRefDialogsUi::runWork(const std::function<void()>& work) {
    // The dialog that waits takes no input until the work ends or throws.
    struct Disabled {
        QWidget* widget;
        explicit Disabled(QWidget* w) : widget(w) {
            if (widget != nullptr) widget->setEnabled(false);
        }
        ~Disabled() {
            if (widget != nullptr) widget->setEnabled(true);
        }
    } disabled{QApplication::activeModalWidget()};
    runWhileWindowAnswers(work, QEventLoop::AllEvents);
}

// ---- Reference Coordinates ---------------------------------------------------------

ReferenceCoordsDialog::ReferenceCoordsDialog(shell::ReferenceCoordsForm& fields, QWidget* parent)
    : QDialog(parent), fields_(fields), ui_(this) {
    setWindowTitle(QStringLiteral("Reference Coordinates"));
    auto* layout = new QVBoxLayout(this);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    auto* group = new QGroupBox(QStringLiteral("Reference Coordinates Source:"), this);
    auto* grid = new QGridLayout(group);
    auto* radios = new QButtonGroup(this);
    const char* texts[] = {"Average, recomputed each Zoom", "Reference file", "Specified (XYZ, [m]):"};
    for (std::size_t k = 0; k < sources_.size(); ++k) {
        sources_[k] = new QRadioButton(QString::fromLatin1(texts[k]), group);
        radios->addButton(sources_[k]);
        grid->addWidget(sources_[k], static_cast<int>(k), 0, 1, 2);
    }
    sources_[1]->setEnabled(false);  // no reference files
    selectFile_ = dialogButton(QStringLiteral("Select File"), group);
    selectFile_->setEnabled(false);
    points_ = dialogButton(QStringLiteral("Points"), group);
    grid->addWidget(selectFile_, 1, 2);
    grid->addWidget(points_, 2, 2);
    const char* axes[] = {"X:", "Y:", "Z:"};
    for (std::size_t k = 0; k < edits_.size(); ++k) {
        edits_[k] = new QLineEdit(group);
        edits_[k]->setMinimumWidth(180);
        edits_[k]->setValidator(new CoordinateValidator(edits_[k]));
        grid->addWidget(new QLabel(QString::fromLatin1(axes[k]), group), 3 + static_cast<int>(k), 0, Qt::AlignRight);
        grid->addWidget(edits_[k], 3 + static_cast<int>(k), 1, 1, 2);
    }
    layout->addWidget(group);
    apply_ = dialogButton(QStringLiteral("Apply"), this, true);
    cancel_ = dialogButton(QStringLiteral("Cancel"), this);
    layout->addLayout(buttonRow({}, {apply_, cancel_}));
    // The edits keep what was typed while they are disabled.
    connect(sources_[0], &QRadioButton::clicked, this, [this] {
        readEdits();
        fields_.onAverage();
        showFields();
    });
    connect(sources_[2], &QRadioButton::clicked, this, [this] {
        readEdits();
        fields_.onSpecified();
        showFields();
    });
    connect(points_, &QPushButton::clicked, this, [this] { onPoints(); });
    connect(apply_, &QPushButton::clicked, this, [this] { onApply(); });
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    showFields();
}

void ReferenceCoordsDialog::showFields() {
    for (std::size_t k = 0; k < sources_.size(); ++k)
        if (fields_.source == k + 1) sources_[k]->setChecked(true);
    const std::array<const std::string*, 3> texts = {&fields_.x, &fields_.y, &fields_.z};
    const bool enabled = fields_.pointEditsEnabled();
    for (std::size_t k = 0; k < edits_.size(); ++k) {
        edits_[k]->setText(fromView(*texts[k]));
        edits_[k]->setEnabled(enabled);
    }
    points_->setEnabled(enabled);
}

void ReferenceCoordsDialog::readEdits() {
    fields_.x = toView(edits_[0]->text());
    fields_.y = toView(edits_[1]->text());
    fields_.z = toView(edits_[2]->text());
}

void ReferenceCoordsDialog::onPoints() {
    readEdits();
    if (fields_.onPoints(ui_)) showFields();
}

void ReferenceCoordsDialog::onApply() {
    readEdits();
    if (fields_.onApply()) {
        accept();
        return;
    }
    showFields();
    if (fields_.refusedField >= 0) markRefused(edit(fields_.refusedField));
}

// ---- Database ----------------------------------------------------------------------

// The form's rows as the list shows them, read where they lie: a list of
// many thousand points shows after an Add New or a Delete without a widget
// item per row.
class RefPointRowsModel : public QAbstractTableModel {
public:
    RefPointRowsModel(const shell::RefPointsForm& form, QObject* parent)
        : QAbstractTableModel(parent), form_(form), count_(rowsNow()) {}

    int rowCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : count_; }
    int columnCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : 5; }
    QVariant data(const QModelIndex& index, int role) const override {
        // The form's rows change only on this thread, and the list is told
        // at once; a row it no longer has shows nothing.
        const auto row = static_cast<std::size_t>(index.row());
        if (!index.isValid() || row >= form_.rows().size()) return {};
        const shell::RefPointRow& r = form_.rows()[row];
        if (role == Qt::DisplayRole) return fromView(r.columns[static_cast<std::size_t>(index.column())]);
        if (role == Qt::UserRole && index.column() == 0) return r.point;
        return {};
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        static const std::array<const char*, 5> kHeaders = {"Name", "X", "Y", "Z", "Comment"};
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= 5) return {};
        return QString::fromLatin1(kHeaders[static_cast<std::size_t>(section)]);
    }
    // The form's rows were replaced.
    void refresh() {
        beginResetModel();
        count_ = rowsNow();
        endResetModel();
    }

private:
    int rowsNow() const {
        return static_cast<int>(std::min<std::size_t>(form_.rows().size(), std::numeric_limits<int>::max()));
    }

    const shell::RefPointsForm& form_;
    int count_;
};

RefPointsDialog::RefPointsDialog(shell::RefPointsForm& fields, shell::RefDialogsUi& ui, QWidget* parent)
    : QDialog(parent), fields_(fields), ui_(ui) {
    setWindowTitle(QStringLiteral("Reference Points"));
    auto* layout = new QVBoxLayout(this);
    list_ = new QTreeView(this);
    list_->setRootIsDecorated(false);
    list_->setUniformRowHeights(true);
    list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    list_->setAllColumnsShowFocus(true);
    fields_.onInit();
    rows_ = new RefPointRowsModel(fields_, list_);
    list_->setModel(rows_);
    list_->header()->setStretchLastSection(false);
    list_->setColumnWidth(0, 120);
    // 100 pixels, or what a coordinate of this font needs ("%.6f" of metres).
    const int coordinate = list_->fontMetrics().horizontalAdvance(QStringLiteral("-0000000.000000")) + 16;
    for (int c = 1; c < 4; ++c) list_->setColumnWidth(c, std::max(100, coordinate));
    list_->setColumnWidth(4, 100);
    list_->setMinimumSize(120 + 3 * std::max(100, coordinate) + 100 + 24, 220);
    layout->addWidget(list_);
    add_ = dialogButton(QStringLiteral("Add New"), this);
    import_ = dialogButton(QStringLiteral("Import"), this);
    export_ = dialogButton(QStringLiteral("Export"), this);
    ok_ = dialogButton(QStringLiteral("OK"), this, true);
    cancel_ = dialogButton(QStringLiteral("Cancel"), this);
    layout->addLayout(buttonRow({add_, import_, export_}, {ok_, cancel_}));
    connect(add_, &QPushButton::clicked, this, [this] {
        fields_.onAddNew(ui_);
        fillList();
    });
    connect(import_, &QPushButton::clicked, this, [this] {
        fields_.onImport(ui_);
        fillList();
    });
    connect(export_, &QPushButton::clicked, this, [this] { fields_.onExport(ui_); });
    connect(ok_, &QPushButton::clicked, this, [this] {
        if (fields_.accept(selectedPoints())) accept();
    });
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
}

void RefPointsDialog::fillList() { rows_->refresh(); }

std::vector<shell::i32> RefPointsDialog::selectedPoints() const {
    QModelIndexList rows = list_->selectionModel()->selectedRows();
    std::sort(rows.begin(), rows.end(), [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
    std::vector<shell::i32> points;
    points.reserve(static_cast<std::size_t>(rows.size()));
    for (const QModelIndex& row : rows) points.push_back(row.data(Qt::UserRole).toInt());
    return points;
}

QMenu* RefPointsDialog::makeContextMenu() {
    const std::vector<shell::i32> selected = selectedPoints();
    if (!fields_.contextMenu(selected)) return nullptr;
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    connect(menu->addAction(QStringLiteral("Edit")), &QAction::triggered, this, [this] { fields_.onEdit(); });
    connect(menu->addAction(QStringLiteral("Delete")), &QAction::triggered, this, [this, selected] {
        fields_.onDelete(selected, ui_);
        fillList();
    });
    return menu;
}

void RefPointsDialog::contextMenuEvent(QContextMenuEvent* event) {
    // The menu key places the menu just inside the dialog's top left corner.
    const QPoint at = event->reason() == QContextMenuEvent::Keyboard ? mapToGlobal(QPoint(5, 5)) : event->globalPos();
    if (QMenu* menu = makeContextMenu()) menu->popup(at);
    event->accept();
}

// ---- New point ---------------------------------------------------------------------

AddNewRefPointDialog::AddNewRefPointDialog(shell::AddNewRefPointForm& fields, QWidget* parent)
    : QDialog(parent), fields_(fields) {
    setWindowTitle(QStringLiteral("New Reference Point"));
    auto* layout = new QVBoxLayout(this);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    for (QLineEdit*& e : edits_) e = new QLineEdit(this);
    const std::array<std::string*, 5> texts = {&fields_.name, &fields_.x, &fields_.y, &fields_.z, &fields_.comment};
    for (std::size_t k = 0; k < edits_.size(); ++k) edits_[k]->setText(fromView(*texts[k]));
    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("Name:"), this), 0, 0);
    grid->addWidget(edits_[0], 0, 1, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("Coordinates of L1 PC (XYZ, [m]):"), this), 1, 0, 1, 4);
    for (int k = 1; k <= 3; ++k) {
        edits_[static_cast<std::size_t>(k)]->setMinimumWidth(130);
        edits_[static_cast<std::size_t>(k)]->setValidator(new CoordinateValidator(edits_[static_cast<std::size_t>(k)]));
        grid->addWidget(edits_[static_cast<std::size_t>(k)], 2, k);
    }
    grid->addWidget(new QLabel(QStringLiteral("Comment:"), this), 3, 0);
    grid->addWidget(edits_[4], 3, 1, 1, 3);
    layout->addLayout(grid);
    ok_ = dialogButton(QStringLiteral("OK"), this, true);
    cancel_ = dialogButton(QStringLiteral("Cancel"), this);
    layout->addLayout(buttonRow({}, {ok_, cancel_}));
    connect(ok_, &QPushButton::clicked, this, [this] { onOk(); });
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
}

void AddNewRefPointDialog::onOk() {
    const std::array<std::string*, 5> texts = {&fields_.name, &fields_.x, &fields_.y, &fields_.z, &fields_.comment};
    for (std::size_t k = 0; k < edits_.size(); ++k) *texts[k] = toView(edits_[k]->text());
    if (fields_.accept()) {
        accept();
        return;
    }
    // The texts as the rules left them, blanks removed.
    for (std::size_t k = 0; k < edits_.size(); ++k) edits_[k]->setText(fromView(*texts[k]));
    if (fields_.refusedField >= 0) markRefused(edit(fields_.refusedField));
}

// ---- Import conflicts --------------------------------------------------------------

ImportConflictsDialog::ImportConflictsDialog(const shell::ImportConflictsForm& form, QWidget* parent)
    : QDialog(parent) {
    setWindowTitle(QStringLiteral("Import"));
    auto* layout = new QVBoxLayout(this);
    auto* heading = new QLabel(fromView(form.heading()), this);
    heading->setWordWrap(true);
    layout->addWidget(heading);
    list_ = new QListWidget(this);
    list_->setSelectionMode(QAbstractItemView::NoSelection);
    for (const std::string& row : form.rows()) list_->addItem(fromView(row));
    // Wide enough for its widest row (a point met that the list does not show says why), within reason.
    list_->setMinimumSize(std::clamp(list_->sizeHintForColumn(0) + 2 * list_->frameWidth() + 8, 460, 900), 120);
    layout->addWidget(list_);
    replace_ = dialogButton(QStringLiteral("Replace"), this);
    keepBoth_ = dialogButton(QStringLiteral("Keep both"), this);
    skip_ = dialogButton(QStringLiteral("Skip"), this);
    cancel_ = dialogButton(QStringLiteral("Cancel"), this);
    layout->addLayout(buttonRow({replace_, keepBoth_, skip_}, {cancel_}));
    const std::pair<QPushButton*, shell::RefPointsConflictChoice> choices[] = {
        {replace_, shell::RefPointsConflictChoice::Replace},
        {keepBoth_, shell::RefPointsConflictChoice::KeepBoth},
        {skip_, shell::RefPointsConflictChoice::Skip}};
    for (const auto& row : choices)
        connect(row.first, &QPushButton::clicked, this, [this, choice = row.second] {
            choice_ = choice;
            accept();
        });
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
}

}  // namespace app
