#include "app/data_tree_widget.h"

#include <QPainter>

#include <array>

#include "app/pane_icons.h"

namespace app {

namespace {

constexpr int kPaneItemRole = Qt::UserRole;

}  // namespace

DataTreeWidget::DataTreeWidget(QWidget* parent, shell::ViewMessages& view)
    : QWidget(parent), pane_(view), tree_(new ViewTree(this)) {
    tree_->setObjectName(QStringLiteral("dataTree"));
    tree_->setIconSize(QSize(16, 15));
    setFocusProxy(tree_);

    QObject::connect(tree_, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item, int) {
        pane_.onClick(indexOf(item), tree_->hitTest(tree_->lastMousePos()));
    });
    QObject::connect(tree_, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item, int) {
        pane_.onClick(indexOf(item), tree_->hitTest(tree_->lastMousePos()));
    });
    tree_->onSelectionMoved = [this](QTreeWidgetItem* item, shell::SelectionCause cause, shell::TreeHit hit) {
        pane_.onSelectionChanged(indexOf(item), cause, hit);
    };
    adjustLayout();
}

void DataTreeWidget::onDataTreeFill(const plot::DataTreeFill& fill) {
    pane_.onDataTreeFill(fill);
    showItems();
}

void DataTreeWidget::onDataTreeClear() {
    pane_.clear();
    showItems();
}

QTreeWidgetItem* DataTreeWidget::treeItem(std::size_t index) const {
    return index < items_.size() ? items_[index] : nullptr;
}

std::size_t DataTreeWidget::indexOf(const QTreeWidgetItem* item) const {
    if (!item) return items_.size() + 1;
    bool ok = false;
    const qulonglong index = item->data(0, kPaneItemRole).toULongLong(&ok);
    return ok ? static_cast<std::size_t>(index) : items_.size() + 1;
}

void DataTreeWidget::showItems() {
    const auto& items = pane_.items();
    if (pane_.generation() != shownGeneration_ || items.size() < items_.size()) {
        tree_->clear();
        items_.clear();
        shownGeneration_ = pane_.generation();
    }
    const std::array<QIcon, shell::DataTreeImage::kCount> images = {QIcon(dataTreeImage(0)), QIcon(dataTreeImage(1)),
                                                                    QIcon(dataTreeImage(2))};
    const std::size_t first = items_.size();
    for (std::size_t k = first; k < items.size(); ++k) {
        const shell::DataTreeItem& it = items[k];
        QTreeWidgetItem* parent = it.parent >= 0 ? treeItem(static_cast<std::size_t>(it.parent)) : nullptr;
        auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tree_);
        item->setText(0, QString::fromUtf8(it.text.data(), static_cast<qsizetype>(it.text.size())));
        item->setData(0, kPaneItemRole, QVariant::fromValue<qulonglong>(k));
        if (it.image < images.size()) item->setIcon(0, images[it.image]);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        if (it.bold) {
            QFont font = item->font(0);
            font.setBold(true);
            item->setFont(0, font);
        }
        items_.push_back(item);
    }
    // Groups open after their children are in.
    for (std::size_t k = first; k < items.size(); ++k)
        if (items[k].expanded) items_[k]->setExpanded(true);
    if (tree_->onFilled) tree_->onFilled();
}

void DataTreeWidget::adjustLayout() { tree_->setGeometry(rect().adjusted(1, 1, -1, -1)); }

void DataTreeWidget::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    adjustLayout();
}

void DataTreeWidget::paintEvent(QPaintEvent*) {
    QPainter g(this);
    g.setPen(palette().color(QPalette::Dark));
    g.drawRect(tree_->geometry().adjusted(-1, -1, 0, 0));
}

}  // namespace app
