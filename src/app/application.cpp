#include "app/application.h"

#include <QGuiApplication>
#include <QScreen>

#include <utility>

#include "app/data_tree_widget.h"
#include "app/main_window.h"
#include "app/plot_view.h"
#include "app/sat_tree_widget.h"
#include "app/shell/command_table.h"
#include "app/shell/general_settings.h"
#include "app/shell/general_settings_form.h"
#include "app/shell/sat_status_filter_form.h"
#include "app/store_lock_wait.h"
#include "app/web_page_host.h"
#include "platform/reg_store.h"

namespace app {

SkarvelinWindow::SkarvelinWindow() : workspace_(std::make_unique<model::Workspace>()) {
    view_ = new PlotView(*workspace_);
    dataTree_ = new DataTreeWidget(nullptr, view_->messages());
    satTree_ = new SatTreeWidget(nullptr, view_->messages(), workspace_.get());
    frame_ = std::make_unique<MainWindow>(view_, dataTree_, satTree_);
    frame_->setPanes(dataTree_, satTree_);
    view_->setFrame(frame_.get());
    shell::ViewController& controller = view_->controller();
    frame_->setCommandHandler([&controller](shell::CommandId id) { controller.runCommand(id); });
    frame_->setCommandState([&controller](shell::CommandId id) { return controller.commandUpdate(id); });
    controller.commandsChanged = [frame = frame_.get()] { frame->refreshCommands(); };
    // The settings block from the store at every start of the view.
    store_ = std::make_unique<platform::RegStore>(platform::defaultRegStore());
    waitForLockOffWindowThread(*store_);
    channelSettings_ = std::make_unique<shell::ChannelSettingsSync>(*workspace_);
    settingsView_ = std::make_unique<shell::PlotEngineSettingsView>(controller.engine());
    settings_ = std::make_unique<shell::SettingsContext>(
        shell::SettingsContext{*workspace_, *store_, *channelSettings_, settingsView_.get()});
    controller.startSettings = [this] { shell::startSettings(*settings_); };
    controller.workerRunningChanged = [this](bool running) { channelSettings_->setWorkerRunning(running); };
    // The General Settings page, made hidden with the view; the Settings
    // command and showSettings show it, its settingsChanged stores.
    settingsPage_ = new WebPageHost(view_);
    settingsDialog_ = std::make_unique<shell::GeneralSettingsForm>(*settingsPage_, controller);
    controller.onShowSettings = [this] { return shell::showStoredSettings(*settingsDialog_, *settings_); };
    controller.onSettingsChanged = [this] { return shell::saveSettingsPage(*settingsDialog_, *settings_); };
    // The satellite-status filter page: made hidden with the view; nothing shows it.
    satStatusPage_ = new WebPageHost(view_);
    satStatusDialog_ = std::make_unique<shell::SatStatusFilterForm>(*satStatusPage_, controller);
    // Ctrl+N and Ctrl+O: settings read again and New Project after 500 ms.
    frame_->setDocumentRestart([&controller] { controller.onInitialUpdate(); });
}

SkarvelinWindow::~SkarvelinWindow() {
    close();
    view_->controller().commandsChanged = nullptr;  // the frame goes first
    view_->setFrame(nullptr);
    frame_.reset();
}

void SkarvelinWindow::start() {
    // Without a window manager (a bare X server) maximising does nothing: take the screen.
    if (QScreen* screen = QGuiApplication::primaryScreen()) frame_->setGeometry(screen->availableGeometry());
    frame_->showMaximized();
    view_->controller().onInitialUpdate();
}

void SkarvelinWindow::setHomeFolder(std::string folder) { view_->controller().setHomeFolder(std::move(folder)); }

void SkarvelinWindow::close() {
    if (view_) view_->controller().close();
}

}  // namespace app
