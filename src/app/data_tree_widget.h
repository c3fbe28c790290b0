#pragma once
// The Data Tree pane: one tree control showing the data-type tree of the
// loaded project. A click on a data type's label tells the view its id;
// the rules live in shell::DataTreePane.

#include <QWidget>

#include <cstdint>
#include <vector>

#include "app/shell/data_tree_pane.h"
#include "app/view_tree.h"
#include "app/shell/view_messages.h"
#include "plot/prepare_after_load.h"

namespace app {

class DataTreeWidget : public QWidget {
public:
    DataTreeWidget(QWidget* parent, shell::ViewMessages& view);

    // The preparation's tree shown; emptied.
    void onDataTreeFill(const plot::DataTreeFill& fill);
    void onDataTreeClear();

    ViewTree* tree() const { return tree_; }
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
    ViewTree* tree_ = nullptr;
    std::vector<QTreeWidgetItem*> items_;
    std::uint32_t shownGeneration_ = 0;
};

}  // namespace app
