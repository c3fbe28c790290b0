#include "app/view_tree.h"

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QToolTip>

namespace app {

using shell::SelectionCause;
using shell::TreeHit;

ViewTree::ViewTree(QWidget* parent) : QTreeWidget(parent) {
    setColumnCount(1);
    setHeaderHidden(true);
    setRootIsDecorated(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setUniformRowHeights(true);
    setTextElideMode(Qt::ElideRight);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    header()->setStretchLastSection(true);
    setFrameShape(QFrame::NoFrame);
}

QStyleOptionViewItem ViewTree::cellOption(const QTreeWidgetItem& item) const {
    QStyleOptionViewItem opt;
    initViewItemOption(&opt);
    opt.rect = visualItemRect(&item);
    opt.font = item.font(0);
    opt.fontMetrics = QFontMetrics(opt.font);
    opt.text = item.text(0);
    opt.features = QStyleOptionViewItem::HasDisplay;
    if (!item.icon(0).isNull()) {
        opt.features |= QStyleOptionViewItem::HasDecoration;
        opt.icon = item.icon(0);
    }
    if (item.data(0, Qt::CheckStateRole).isValid()) {
        opt.features |= QStyleOptionViewItem::HasCheckIndicator;
        opt.checkState = item.checkState(0);
    }
    opt.viewItemPosition = QStyleOptionViewItem::OnlyOne;
    return opt;
}

QRect ViewTree::labelRect(const QTreeWidgetItem* item) const {
    if (!item) return {};
    const QStyleOptionViewItem opt = cellOption(*item);
    const QRect& cell = opt.rect;
    const QRect text = style()->subElementRect(QStyle::SE_ItemViewItemText, &opt, this);
    const int margin = style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1;
    const int width = opt.fontMetrics.horizontalAdvance(opt.text) + 2 * margin;
    return QRect(text.left(), cell.top(), width, cell.height());
}

bool ViewTree::textCut(const QTreeWidgetItem* item) const {
    return item && labelRect(item).right() >= viewport()->width();
}

std::vector<shell::TreeRowWidth> ViewTree::rowWidths() const {
    std::vector<shell::TreeRowWidth> rows;
    QStyleOptionViewItem opt;
    initViewItemOption(&opt);
    const auto visit = [&](const auto& self, const QTreeWidgetItem* item, int levels) -> void {
        const QModelIndex index = indexFromItem(item);
        rows.push_back({levels, itemDelegateForIndex(index)->sizeHint(opt, index).width()});
        for (int i = 0; i < item->childCount(); ++i) self(self, item->child(i), levels + 1);
    };
    const int rootLevels = rootIsDecorated() ? 1 : 0;
    for (int i = 0; i < topLevelItemCount(); ++i) visit(visit, topLevelItem(i), rootLevels);
    return rows;
}

int ViewTree::chromeWidth() const {
    return 2 * frameWidth() + style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, verticalScrollBar());
}

TreeHit ViewTree::hitTest(QPoint pos, QTreeWidgetItem** hitItem) const {
    QTreeWidgetItem* item = itemAt(pos);
    if (hitItem) *hitItem = item;
    if (!item) return TreeHit::kNowhere;
    const QRect cell = visualItemRect(item);
    if (pos.x() < cell.left()) return TreeHit::kNowhere;  // indent and expand button
    const QStyleOptionViewItem opt = cellOption(*item);
    if (opt.features & QStyleOptionViewItem::HasCheckIndicator) {
        if (style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &opt, this).contains(pos))
            return TreeHit::kStateIcon;
    }
    if (opt.features & QStyleOptionViewItem::HasDecoration) {
        if (style()->subElementRect(QStyle::SE_ItemViewItemDecoration, &opt, this).contains(pos)) return TreeHit::kIcon;
    }
    const QRect label = labelRect(item);
    if (label.contains(pos)) return TreeHit::kLabel;
    if (pos.x() > label.right()) return TreeHit::kRight;
    return TreeHit::kNowhere;
}

bool ViewTree::viewportEvent(QEvent* event) {
    if (event->type() != QEvent::ToolTip) return QTreeWidget::viewportEvent(event);
    const auto* help = static_cast<QHelpEvent*>(event);
    QTreeWidgetItem* item = itemAt(help->pos());
    if (item && textCut(item)) QToolTip::showText(help->globalPos(), item->text(0), viewport(), visualItemRect(item));
    else QToolTip::hideText();
    return true;
}

void ViewTree::keyPressEvent(QKeyEvent* event) {
    QTreeWidgetItem* before = currentItem();
    QTreeWidget::keyPressEvent(event);
    QTreeWidgetItem* after = currentItem();
    if (after && after != before && onSelectionMoved)
        onSelectionMoved(after, SelectionCause::kKeyboard, TreeHit::kNowhere);
}

void ViewTree::mousePressEvent(QMouseEvent* event) {
    lastMousePos_ = event->position().toPoint();
    // The right button selects nothing by itself: the context menu does.
    if (event->button() == Qt::RightButton) {
        event->accept();
        return;
    }
    QTreeWidget::mousePressEvent(event);
}

void ViewTree::mouseReleaseEvent(QMouseEvent* event) {
    lastMousePos_ = event->position().toPoint();
    QTreeWidget::mouseReleaseEvent(event);
}

void ViewTree::mouseDoubleClickEvent(QMouseEvent* event) {
    lastMousePos_ = event->position().toPoint();
    QTreeWidget::mouseDoubleClickEvent(event);
}

void ViewTree::contextMenuEvent(QContextMenuEvent* event) {
    // Selects the item under the pointer (unless the menu key asked) and takes
    // the focus; no menu opens.
    if (event->reason() != QContextMenuEvent::Keyboard) {
        const QPoint pos = event->pos();
        QTreeWidgetItem* item = nullptr;
        const TreeHit hit = hitTest(pos, &item);
        if (item && item != currentItem()) {
            setCurrentItem(item);
            if (onSelectionMoved) onSelectionMoved(item, SelectionCause::kContextMenu, hit);
        }
    }
    setFocus(Qt::MouseFocusReason);
    event->accept();
}

}  // namespace app
