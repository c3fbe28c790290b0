#pragma once
// The main window: menu bar, the "Standard" toolbar of plot commands, the
// status bar, the view in the middle and the two panes, Data Tree and SAT
// Tree, tabbed on the left. It passes the view's calls to the panes on.

#include <QLabel>
#include <QMainWindow>

#include <array>
#include <functional>
#include <map>
#include <optional>
#include <set>

#include "app/shell/command_table.h"
#include "app/shell/sat_tree_pane.h"
#include "model/gnss_ids.h"
#include "plot/pane_messages.h"

class QAction;
class QDockWidget;
class QToolBar;

namespace app {

class DataTreeWidget;
class SatTreeWidget;

class MainWindow : public QMainWindow, public plot::PaneMessages {
public:
    // The frame takes the view and the panes' widgets as its children.
    MainWindow(QWidget* view, QWidget* dataTree, QWidget* satTree);

    // The panes that the view's calls reach (null: none).
    void setPanes(DataTreeWidget* dataTree, SatTreeWidget* satTree);
    // plot::PaneMessages: the Data Tree's calls go to the Data Tree, the
    // SAT Tree's to the SAT Tree.
    void resetDataTree() override {}
    void fillDataTree(const plot::DataTreeFill& fill) override;
    void clearDataTree() override;
    void rebuildSatTree(const plot::SatSigSelection& selection) override;
    void activePlotChanged(model::u8 area) override;
    // Runs a plot command of the toolbar or menu (the view's).
    void setCommandHandler(std::function<void(shell::CommandId)> h) { commandHandler_ = std::move(h); }
    // The enabled and checked state of a plot command (none: left as it is).
    using CommandState = std::function<std::optional<shell::CommandUpdate>(shell::CommandId)>;
    void setCommandState(CommandState s) { commandState_ = std::move(s); }
    // Shows every plot command's state anew; also runs with the status bar's
    // polling, so that the end of a loading worker shows.
    void refreshCommands();
    // Ctrl+N and Ctrl+O: the view's settings reload and delayed New Project.
    void setDocumentRestart(std::function<void()> h) { documentRestart_ = std::move(h); }

    QAction* commandAction(shell::CommandId id) const;
    QToolBar* standardToolBar() const { return toolBar_; }
    QDockWidget* dataTreeDock() const { return dataDock_; }
    QDockWidget* satTreeDock() const { return satDock_; }

    // File > Open and Save of the empty document.
    void openDocument();
    void saveDocument();
    // Writes the empty document where no file stands; an existing file stays whole.
    void saveDocumentTo(const QString& path);

protected:
    // Notes the docks whose width a drag of their edge changed.
    bool event(QEvent* event) override;

private:
    void buildMenus();
    void buildToolBar();
    void buildStatusBar();
    void buildDocks(QWidget* dataTree, QWidget* satTree);
    // Opens the visible tree docks wide enough for the labels of their tab
    // group's trees, at most a third of the window, until the user drags a
    // dock's width: that width then stays for the session.
    void fitTreeDocks();
    int treeDockWidth(const QDockWidget* dock) const;
    void focusNextPane(bool forward);
    void showLockKeys();
    void runCommand(shell::CommandId id);

    QToolBar* toolBar_ = nullptr;
    QDockWidget* dataDock_ = nullptr;
    QDockWidget* satDock_ = nullptr;
    std::array<int, 2> pressedDockWidths_{};  // Data Tree, SAT Tree
    std::set<const QDockWidget*> userSizedDocks_;
    QLabel* capLabel_ = nullptr;
    QLabel* numLabel_ = nullptr;
    QLabel* scrlLabel_ = nullptr;
    std::map<shell::CommandId, QAction*> actions_;
    DataTreeWidget* dataTreeWidget_ = nullptr;
    SatTreeWidget* satTreeWidget_ = nullptr;
    std::function<void(shell::CommandId)> commandHandler_;
    CommandState commandState_;
    std::function<void()> documentRestart_;
};

// The caption before the first project.
inline constexpr const char* kInitialCaption = "Skarvelin - \\Skarvelin";

}  // namespace app
