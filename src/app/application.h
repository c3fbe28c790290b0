#pragma once
// The program's window and records wired together: the one workspace, the
// view, the Data Tree and SAT Tree panes, and the main frame that holds
// them. main() makes one; end-to-end tests make their own.

#include <memory>
#include <string>

#include "model/workspace.h"

namespace platform {
class RegStore;
}
namespace shell {
class SatStatusFilterForm;
class GeneralSettingsForm;
class ChannelSettingsSync;
class PlotEngineSettingsView;
struct SettingsContext;
}

namespace app {

class MainWindow;
class PlotView;
class DataTreeWidget;
class SatTreeWidget;
class WebPageHost;

class SkarvelinWindow {
public:
    SkarvelinWindow();
    ~SkarvelinWindow();
    SkarvelinWindow(const SkarvelinWindow&) = delete;
    SkarvelinWindow& operator=(const SkarvelinWindow&) = delete;

    // Shows the frame over the whole screen and runs the view's start-up
    // (settings, then New Project after 500 ms).
    void start();
    // Stops a running loading worker before the records go.
    void close();
    // The program's home folder: loads append their RINEX problem log there.
    // Without it (tests) no log is written.
    void setHomeFolder(std::string folder);

    model::Workspace& workspace() { return *workspace_; }
    MainWindow& frame() { return *frame_; }
    PlotView& view() { return *view_; }
    DataTreeWidget& dataTree() { return *dataTree_; }
    SatTreeWidget& satTree() { return *satTree_; }
    // The General Settings page's window.
    WebPageHost& settingsPage() { return *settingsPage_; }
    // The satellite-status filter page's window, made hidden and never shown.
    WebPageHost& satStatusPage() { return *satStatusPage_; }

private:
    std::unique_ptr<model::Workspace> workspace_;
    // The settings store and what loading the settings acts on.
    std::unique_ptr<platform::RegStore> store_;
    std::unique_ptr<shell::ChannelSettingsSync> channelSettings_;
    std::unique_ptr<shell::PlotEngineSettingsView> settingsView_;
    std::unique_ptr<shell::SettingsContext> settings_;
    WebPageHost* settingsPage_ = nullptr;  // owned by the view
    std::unique_ptr<shell::GeneralSettingsForm> settingsDialog_;
    WebPageHost* satStatusPage_ = nullptr;  // owned by the view
    std::unique_ptr<shell::SatStatusFilterForm> satStatusDialog_;
    PlotView* view_ = nullptr;  // owned by the frame
    DataTreeWidget* dataTree_ = nullptr;
    SatTreeWidget* satTree_ = nullptr;
    std::unique_ptr<MainWindow> frame_;
};

}  // namespace app
