#include "app/sat_tree_widget.h"

#include <QAction>
#include <QPainter>
#include <QToolBar>

#include "app/pane_icons.h"

namespace app {

namespace {

constexpr int kPaneItemRole = Qt::UserRole;

QString qText(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

}  // namespace

SatTreeWidget::SatTreeWidget(QWidget* parent, shell::ViewMessages& view, const model::Workspace* workspace)
    : QWidget(parent), pane_(view, workspace), toolBar_(new QToolBar(this)), tree_(new ViewTree(this)) {
    tree_->setObjectName(QStringLiteral("satTree"));
    setFocusProxy(tree_);
    buildToolBar();
    QObject::connect(tree_, &QTreeWidget::itemChanged, this,
                     [this](QTreeWidgetItem* item, int) { onItemChanged(item); });
    updateCommands();
    adjustLayout();
}

void SatTreeWidget::buildToolBar() {
    toolBar_->setObjectName(QStringLiteral("satTreeToolBar"));
    toolBar_->setIconSize(QSize(16, 16));
    toolBar_->setMovable(false);
    toolBar_->setFloatable(false);
    for (const shell::SatTreeCommandRow& c : shell::SatTreeCommands) {
        if (c.separatorBefore) toolBar_->addSeparator();
        QAction* action = toolBar_->addAction(satTreeCommandIcon(c.id), qText(c.toolTip));
        action->setToolTip(qText(c.toolTip));
        action->setStatusTip(qText(c.prompt));
        action->setCheckable(c.checked != nullptr);
        const shell::SatTreeCommand id = c.id;
        QObject::connect(action, &QAction::triggered, this, [this, id] { runCommand(id); });
        actions_[c.id] = action;
    }
}

QAction* SatTreeWidget::commandAction(shell::SatTreeCommand id) const {
    const auto it = actions_.find(id);
    return it == actions_.end() ? nullptr : it->second;
}

QTreeWidgetItem* SatTreeWidget::treeItem(std::size_t index) const {
    return index < items_.size() ? items_[index] : nullptr;
}

void SatTreeWidget::onSatTreeRebuild(const shell::SatSigSelection& selection) {
    pane_.onSatTreeRebuild(&selection);
    createItems();
    updateCommands();
}

int SatTreeWidget::onActivePlot(model::u8 plot) {
    const int result = pane_.onActivePlot(plot);
    showMarks();
    return result;
}

void SatTreeWidget::runCommand(shell::SatTreeCommand id) {
    pane_.runCommand(id);
    showMarks();
    if (id == shell::SatTreeCommand::kExpandCollapse) showExpansion();
    updateCommands();
}

void SatTreeWidget::updateCommands() {
    for (const auto& [id, action] : actions_) {
        const shell::CommandUpdate u = pane_.commandUpdate(id);
        action->setEnabled(u.enabled);
        if (action->isCheckable()) action->setChecked(u.checked);
    }
}

void SatTreeWidget::createItems() {
    showing_ = true;
    tree_->clear();
    items_.clear();
    const auto& items = pane_.items();
    for (std::size_t k = 0; k < items.size(); ++k) {
        const shell::SatTreeItem& it = items[k];
        QTreeWidgetItem* parent = it.parent >= 0 ? treeItem(static_cast<std::size_t>(it.parent)) : nullptr;
        auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tree_);
        item->setText(0, QString::fromUtf8(it.text.data(), static_cast<qsizetype>(it.text.size())));
        item->setData(0, kPaneItemRole, QVariant::fromValue<qulonglong>(k));
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(0, it.checked ? Qt::Checked : Qt::Unchecked);
        if (it.bold) {
            QFont font = item->font(0);
            font.setBold(true);
            item->setFont(0, font);
        }
        items_.push_back(item);
    }
    showing_ = false;
    if (tree_->onFilled) tree_->onFilled();
}

void SatTreeWidget::showMarks() {
    showing_ = true;
    const auto& items = pane_.items();
    for (std::size_t k = 0; k < items.size() && k < items_.size(); ++k) {
        const Qt::CheckState state = items[k].checked ? Qt::Checked : Qt::Unchecked;
        if (items_[k]->checkState(0) != state) items_[k]->setCheckState(0, state);
    }
    showing_ = false;
}

void SatTreeWidget::showExpansion() {
    const auto& items = pane_.items();
    for (std::size_t k = 0; k < items.size() && k < items_.size(); ++k) items_[k]->setExpanded(items[k].expanded);
}

void SatTreeWidget::onItemChanged(QTreeWidgetItem* item) {
    if (showing_ || !item) return;
    bool ok = false;
    const qulonglong index = item->data(0, kPaneItemRole).toULongLong(&ok);
    if (!ok) return;
    // The box has turned already; the pane decides from its own mark.
    const bool shown = item->checkState(0) == Qt::Checked;
    if (index < pane_.items().size() && pane_.items()[index].checked == shown) return;  // not a toggle
    pane_.onCheckToggled(static_cast<std::size_t>(index));
    showMarks();
}

void SatTreeWidget::adjustLayout() {
    const int barHeight = toolBar_->sizeHint().height();
    toolBar_->setGeometry(0, 0, width(), barHeight);
    tree_->setGeometry(QRect(0, barHeight, width(), height() - barHeight).adjusted(1, 1, -1, -1));
}

void SatTreeWidget::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    adjustLayout();
}

void SatTreeWidget::paintEvent(QPaintEvent*) {
    QPainter g(this);
    g.setPen(palette().color(QPalette::Dark));
    g.drawRect(tree_->geometry().adjusted(-1, -1, 0, 0));
}

}  // namespace app
