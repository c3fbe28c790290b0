#pragma once
// The SAT Tree pane: a toolbar of ten commands above a tree of satellites and
// signals with check boxes. Every toggle of a box, by mouse or keyboard, goes
// to shell::SatTreePane, which keeps the selection slots; the widget shows
// the pane's marks and command states.

#include <QWidget>

#include <cstdint>
#include <map>
#include <vector>

#include "app/shell/sat_tree_pane.h"
#include "app/view_tree.h"
#include "model/workspace.h"
#include "platform/view_host.h"

class QAction;
class QToolBar;

namespace app {

class SatTreeWidget : public QWidget {
public:
    // `workspace` gives the channels the tree is built from; it may be set later.
    SatTreeWidget(QWidget* parent, shell::ViewMessages& view, const model::Workspace* workspace = nullptr);

    void setWorkspace(const model::Workspace* workspace) { pane_.setWorkspace(workspace); }

    // The tree rebuilt around the engine's new global selection.
    void onSatTreeRebuild(const shell::SatSigSelection& selection);
    // The active plot area (0-3); the pane's answer.
    int onActivePlot(model::u8 plot);

    ViewTree* tree() const { return tree_; }
    QToolBar* toolBar() const { return toolBar_; }
    QAction* commandAction(shell::SatTreeCommand id) const;
    const shell::SatTreePane& pane() const { return pane_; }
    // The tree item of pane item `index`, or null.
    QTreeWidgetItem* treeItem(std::size_t index) const;

    // Runs a toolbar command as its button does.
    void runCommand(shell::SatTreeCommand id);
    // Applies the update rules to the toolbar's buttons.
    void updateCommands();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void buildToolBar();
    void createItems();
    void showMarks();
    void showExpansion();
    void onItemChanged(QTreeWidgetItem* item);
    void adjustLayout();

    shell::SatTreePane pane_;
    QToolBar* toolBar_ = nullptr;
    ViewTree* tree_ = nullptr;
    std::map<shell::SatTreeCommand, QAction*> actions_;
    std::vector<QTreeWidgetItem*> items_;
    bool showing_ = false;  // marks being set by the widget, not toggled by the user
};

}  // namespace app
