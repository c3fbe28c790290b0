#pragma once
// The tree control of both panes. An item whose text does not fit in the
// visible width shows it whole as a tool tip (Qt's tips are windows of their
// own above the docks). It tells where a click landed on a row, and reports
// selection moves made by the keyboard or by the context-menu click, which
// the panes treat apart from mouse clicks.

#include <QPoint>
#include <QStyleOptionViewItem>
#include <QTreeWidget>

#include <functional>
#include <vector>

#include "app/shell/data_tree_pane.h"
#include "app/shell/tree_pane_width.h"

namespace app {

class ViewTree : public QTreeWidget {
public:
    explicit ViewTree(QWidget* parent = nullptr);

    // Where a point of the viewport lies on its row.
    shell::TreeHit hitTest(QPoint viewportPos, QTreeWidgetItem** item = nullptr) const;
    // The viewport position of the last mouse press, release or double click.
    QPoint lastMousePos() const { return lastMousePos_; }
    // The item's label (text) rectangle in viewport coordinates.
    QRect labelRect(const QTreeWidgetItem* item) const;
    // True when the item's text is cut by the viewport's right edge.
    bool textCut(const QTreeWidgetItem* item) const;
    // Every item's indentation steps and cell width, collapsed groups included.
    std::vector<shell::TreeRowWidth> rowWidths() const;
    // What the tree takes beside its rows: the frame and a vertical scroll bar.
    int chromeWidth() const;

    // Called when the current item moved by a key, or by the click that
    // opens a context menu; `hit` is where the pointer lay for the latter.
    std::function<void(QTreeWidgetItem* current, shell::SelectionCause cause, shell::TreeHit hit)> onSelectionMoved;
    // Called by the pane after it has filled the tree.
    std::function<void()> onFilled;

protected:
    bool viewportEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    // The style's view of one item's cell: check box, image and text.
    QStyleOptionViewItem cellOption(const QTreeWidgetItem& item) const;

    QPoint lastMousePos_;
};

}  // namespace app
