#include "app/main_window.h"

#include "app/data_tree_widget.h"
#include "app/sat_tree_widget.h"

#include <QAction>
#include <QCheckBox>
#include <QDialog>
#include <QDockWidget>
#include <QEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeySequence>
#include <QMenuBar>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>
#include <array>

#include "app/command_icons.h"
#include "app/lock_keys.h"
#include "app/shell/command_table.h"
#include "app/shell/tree_pane_width.h"
#include "app/shell/view_commands.h"
#include "app/view_tree.h"
#include "platform/message_sink.h"
#include "platform/vector_state.h"

namespace app {

namespace {

// The tree control of a pane's dock, if it holds one.
ViewTree* dockTree(const QDockWidget* dock) {
    return dock->widget() != nullptr ? dock->widget()->findChild<ViewTree*>() : nullptr;
}

}  // namespace

MainWindow::MainWindow(QWidget* view, QWidget* dataTree, QWidget* satTree) {
    setWindowTitle(QString::fromUtf8(kInitialCaption));
    setCentralWidget(view);
    buildToolBar();
    buildDocks(dataTree, satTree);
    buildMenus();
    buildStatusBar();
}

void MainWindow::setPanes(DataTreeWidget* dataTree, SatTreeWidget* satTree) {
    dataTreeWidget_ = dataTree;
    satTreeWidget_ = satTree;
}

void MainWindow::fillDataTree(const plot::DataTreeFill& fill) {
    if (dataTreeWidget_) dataTreeWidget_->onDataTreeFill(fill);
}

void MainWindow::clearDataTree() {
    if (dataTreeWidget_) dataTreeWidget_->onDataTreeClear();
}

void MainWindow::rebuildSatTree(const plot::SatSigSelection& selection) {
    if (satTreeWidget_) satTreeWidget_->onSatTreeRebuild(selection);
}

void MainWindow::activePlotChanged(model::u8 area) {
    if (satTreeWidget_) satTreeWidget_->onActivePlot(area);
}

QAction* MainWindow::commandAction(shell::CommandId id) const {
    auto it = actions_.find(id);
    return it == actions_.end() ? nullptr : it->second;
}

void MainWindow::runCommand(shell::CommandId id) {
    platform::clearUpperVectorState();  // after the menu's drawing
    if (commandHandler_) commandHandler_(id);
    refreshCommands();
}

void MainWindow::refreshCommands() {
    if (!commandState_) return;
    for (const shell::ViewCommand& c : shell::viewCommands()) {
        QAction* action = commandAction(c.id);
        const std::optional<shell::CommandUpdate> u = commandState_(c.id);
        if (action == nullptr || !u) continue;
        action->setEnabled(u->enabled);
        if (action->isCheckable()) action->setChecked(u->checked);
    }
}

void MainWindow::buildToolBar() {
    toolBar_ = addToolBar(QStringLiteral("Standard"));
    toolBar_->setObjectName(QStringLiteral("Standard"));
    toolBar_->setIconSize(QSize(24, 24));
    for (const shell::ViewCommand& c : shell::viewCommands()) {
        auto* action = new QAction(commandIcon(c.id), QString::fromUtf8(c.toolTip.data(), c.toolTip.size()), this);
        action->setToolTip(QString::fromUtf8(c.toolTip.data(), c.toolTip.size()));
        action->setStatusTip(QString::fromUtf8(c.prompt.data(), c.prompt.size()));
        const shell::CommandId id = c.id;
        action->setCheckable(c.checkable);
        connect(action, &QAction::triggered, this, [this, id] { runCommand(id); });
        // Until a project is ready only the commands that need none act.
        action->setEnabled(c.gate != shell::CommandGate::kWhenReady);
        actions_[id] = action;
        if (!c.onToolbar) continue;
        toolBar_->addAction(action);
        if (c.separatorAfter) toolBar_->addSeparator();
    }
}

void MainWindow::buildDocks(QWidget* dataTree, QWidget* satTree) {
    auto makeDock = [this](const QString& title, QWidget* content) {
        auto* dock = new QDockWidget(title, this);
        dock->setObjectName(title);
        dock->setAllowedAreas(Qt::AllDockWidgetAreas);
        dock->setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable |
                          QDockWidget::DockWidgetClosable);
        dock->setWidget(content);
        dock->setMinimumWidth(200);
        return dock;
    };
    dataDock_ = makeDock(QStringLiteral("Data Tree"), dataTree);
    satDock_ = makeDock(QStringLiteral("SAT Tree"), satTree);
    addDockWidget(Qt::LeftDockWidgetArea, dataDock_);
    tabifyDockWidget(dataDock_, satDock_);
    satDock_->show();
    satDock_->raise();
    auto showAndFocus = [](QDockWidget* dock) {
        dock->show();
        dock->raise();
        if (dock->widget()) dock->widget()->setFocus();
    };
    auto* showData = new QAction(QStringLiteral("Data Tree"), this);
    connect(showData, &QAction::triggered, this, [this, showAndFocus] { showAndFocus(dataDock_); });
    auto* showSat = new QAction(QStringLiteral("SAT Tree"), this);
    connect(showSat, &QAction::triggered, this, [this, showAndFocus] { showAndFocus(satDock_); });
    actions_[shell::CommandId::kShowDataTree] = showData;
    actions_[shell::CommandId::kShowSatTree] = showSat;
    for (QDockWidget* dock : {dataDock_, satDock_})
        if (ViewTree* tree = dockTree(dock)) tree->onFilled = [this] { fitTreeDocks(); };
}

int MainWindow::treeDockWidth(const QDockWidget* dock) const {
    const ViewTree* tree = dockTree(dock);
    if (!tree) return 0;
    // The pane's borders on both sides of the tree, and the tree's own frame and scroll bar.
    const int extras = 2 * tree->mapTo(dock, QPoint(0, 0)).x() + tree->chromeWidth();
    return shell::treePaneWidth(tree->rowWidths(), tree->indentation(), extras, width());
}

void MainWindow::fitTreeDocks() {
    QList<QDockWidget*> docks;
    QList<int> widths;
    for (QDockWidget* dock : {dataDock_, satDock_}) {
        if (dock->isFloating() || !dock->isVisible() || userSizedDocks_.contains(dock)) continue;
        // The docks of a tab group share one width.
        int need = treeDockWidth(dock);
        for (QDockWidget* other : tabifiedDockWidgets(dock)) need = std::max(need, treeDockWidth(other));
        if (need == 0) continue;
        docks << dock;
        widths << need;
    }
    if (docks.isEmpty()) return;
    resizeDocks(docks, widths, Qt::Horizontal);
    layout()->activate();
}

bool MainWindow::event(QEvent* event) {
    // A drag of a dock's edge starts and ends on the frame itself: the
    // separators between the docks and the view are no widgets.
    if (event->type() == QEvent::MouseButtonPress) pressedDockWidths_ = {dataDock_->width(), satDock_->width()};
    const bool handled = QMainWindow::event(event);
    if (event->type() == QEvent::MouseButtonRelease) {
        const std::array<QDockWidget*, 2> docks = {dataDock_, satDock_};
        for (std::size_t i = 0; i < docks.size(); ++i) {
            if (docks[i]->width() == pressedDockWidths_[i]) continue;
            userSizedDocks_.insert(docks[i]);
            for (QDockWidget* other : tabifiedDockWidgets(docks[i])) userSizedDocks_.insert(other);
        }
    }
    return handled;
}

void MainWindow::buildMenus() {
    QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
    file->addAction(actions_[shell::CommandId::kNewProject]);
    actions_[shell::CommandId::kNewProject]->setText(QStringLiteral("&New Project\tCtrl+N"));
    file->addSeparator();
    QAction* exit = file->addAction(QStringLiteral("E&xit"));
    connect(exit, &QAction::triggered, this, &QWidget::close);

    QMenu* viewMenu = menuBar()->addMenu(QStringLiteral("&View"));
    QMenu* bars = viewMenu->addMenu(QStringLiteral("&Toolbars and Docking Windows"));
    bars->addAction(toolBar_->toggleViewAction());
    bars->addAction(dataDock_->toggleViewAction());
    bars->addAction(satDock_->toggleViewAction());
    bars->addSeparator();
    QAction* customize = bars->addAction(QStringLiteral("Customize..."));
    connect(customize, &QAction::triggered, this, [this] {
        // Shows or hides each button of the main toolbar.
        auto* dialog = new QDialog(this);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->setWindowTitle(QStringLiteral("Customize"));
        auto* layout = new QVBoxLayout(dialog);
        for (QAction* a : toolBar_->actions()) {
            if (a->isSeparator()) continue;
            auto* box = new QCheckBox(a->toolTip().isEmpty() ? QStringLiteral("(no command)") : a->toolTip(), dialog);
            box->setIcon(a->icon());
            box->setChecked(a->isVisible());
            connect(box, &QCheckBox::toggled, a, &QAction::setVisible);
            layout->addWidget(box);
        }
        dialog->show();
    });
    actions_[shell::CommandId::kCustomize] = customize;
    QAction* statusToggle = viewMenu->addAction(QStringLiteral("&Status Bar"));
    statusToggle->setCheckable(true);
    statusToggle->setChecked(true);
    connect(statusToggle, &QAction::toggled, this, [this](bool on) { statusBar()->setVisible(on); });

    QMenu* help = menuBar()->addMenu(QStringLiteral("&Help"));
    QAction* about = actions_[shell::CommandId::kAbout];
    about->setText(QStringLiteral("&About Skarvelin..."));
    help->addAction(about);

    // Accelerators of the document: new and open restart the view's start-up
    // step, save writes an empty document; F6 and Shift+F6 move between panes.
    auto shortcut = [this](const QKeySequence& keys, std::function<void()> f) {
        auto* a = new QAction(this);
        a->setShortcut(keys);
        a->setShortcutContext(Qt::WindowShortcut);
        connect(a, &QAction::triggered, this, std::move(f));
        addAction(a);
    };
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_N), [this] {
        if (documentRestart_) documentRestart_();
    });
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_O), [this] { openDocument(); });
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_S), [this] { saveDocument(); });
    shortcut(QKeySequence(Qt::Key_F6), [this] { focusNextPane(true); });
    shortcut(QKeySequence(Qt::SHIFT | Qt::Key_F6), [this] { focusNextPane(false); });
}

void MainWindow::buildStatusBar() {
    auto* ready = new QLabel(QStringLiteral("Ready"), this);
    statusBar()->addWidget(ready, 1);
    for (QLabel** label : {&capLabel_, &numLabel_, &scrlLabel_}) {
        *label = new QLabel(this);
        (*label)->setMinimumWidth(36);
        (*label)->setAlignment(Qt::AlignCenter);
        statusBar()->addPermanentWidget(*label);
    }
    // The lock keys are polled; where they cannot be read the indicators stay blank.
    auto* poll = new QTimer(this);
    connect(poll, &QTimer::timeout, this, [this] {
        showLockKeys();
        refreshCommands();
    });
    poll->start(250);
    showLockKeys();
}

void MainWindow::showLockKeys() {
    const std::optional<LockKeys> keys = readLockKeys();
    capLabel_->setText(keys && keys->caps ? QStringLiteral("CAP") : QString());
    numLabel_->setText(keys && keys->num ? QStringLiteral("NUM") : QString());
    scrlLabel_->setText(keys && keys->scroll ? QStringLiteral("SCRL") : QString());
}

void MainWindow::focusNextPane(bool forward) {
    QWidget* order[] = {centralWidget(), dataDock_->widget(), satDock_->widget()};
    int at = 0;
    for (int i = 0; i < 3; ++i)
        if (order[i] && (order[i]->hasFocus() || order[i]->isAncestorOf(focusWidget()))) at = i;
    for (int step = 1; step <= 3; ++step) {
        QWidget* w = order[(at + (forward ? step : 3 - step)) % 3];
        if (w && w->isVisible()) {
            w->setFocus();
            return;
        }
    }
}

void MainWindow::openDocument() {
    const QString path = QFileDialog::getOpenFileName(this, QStringLiteral("Open"));
    if (path.isEmpty()) return;
    setWindowTitle(QStringLiteral("Skarvelin - ") + QFileInfo(path).fileName());
    if (documentRestart_) documentRestart_();
}

void MainWindow::saveDocument() {
    const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("Save As"));
    if (!path.isEmpty()) saveDocumentTo(path);
}

void MainWindow::saveDocumentTo(const QString& path) {
    // The document holds nothing: an existing file is never overwritten with it.
    if (QFileInfo::exists(path)) {
        platform::showMessage("The document is empty: an existing file is left as it is.", "Info");
        return;
    }
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        platform::showMessage("Can't write the file.\n" + path.toStdString() + ": " + f.errorString().toStdString(),
                              "Error");
}

}  // namespace app
