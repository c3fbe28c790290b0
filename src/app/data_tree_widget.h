#pragma once
// The Data Tree pane: one tree control showing the data-type tree of the
// loaded project. A click on a data type's label sends its id to the view;
// the rules live in shell::DataTreePane.

#include <QWidget>

#include <cstdint>
#include <vector>

#include "app/shell/data_tree_pane.h"
#include "app/view_tree.h"
#include "platform/view_host.h"

namespace app {

class DataTreeWidget : public QWidget {
public:
    DataTreeWidget(QWidget* parent, platform::MessageTarget& view);

    // WM_DATA_TREE_FILL: the preparation's plot::DataTreeFill, or null to empty.
    std::intptr_t onDataTreeFill(const void* record);
    // WM_DATA_TREE_RESET: passed on by the frame, not handled.
    std::intptr_t onDataTreeReset(const void* data);
    // The frame's pane handler: the two messages above; others are ignored.
    std::intptr_t handleMessage(platform::ViewMessage id, const void* data);

    CViewTree* tree() const { return tree_; }
    const shell::DataTreePane& pane() const { return pane_; }
    // The tree item of pane item `index`, or null.
    QTreeWidgetItem* treeItem(std::size_t index) const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // Shows the pane's items: starts again after a clear, else adds the new ones.
    void showItems();
    void adjustLayout();
    std::size_t indexOf(const QTreeWidgetItem* item) const;

    shell::DataTreePane pane_;
    CViewTree* tree_ = nullptr;
    std::vector<QTreeWidgetItem*> items_;
    std::uint32_t shownGeneration_ = 0;
};

}  // namespace app
