/*
 * Lets tests drive a real view controller without a window system, with both ends of each exchange
 * in plain members. What the controller asks of its host is recorded in counters and lists, and
 * its dialogs are answered on the spot by functions the test installs beforehand. A project load
 * follows this path: the rows go into a fill function, the controller is told to start a new
 * project, and the engine's ready flag is read straight afterwards, with no waiting. Scripts must
 * therefore be in place before the controller call that needs them.
 */
#pragma once
// A headless view for tests: a controller over a recording view host, a
// scripted window host, recording panes, and a dispatcher that runs the
// worker's calls at once.

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/shell/view_controller.h"
#include "platform/recording_view_host.h"
#include "support/message_recorders.h"
#include "support/recording_html_page.h"
#include "support/test_data.h"

namespace shelltest {

// A dialog whose function is unset returns false, so a test scripts only the dialogs it expects to
// be accepted.
class ScriptedHost : public shell::ViewControllerHost {
public:
    void setCaption(std::string_view c) override { caption = c; }
    void setCursor(shell::ViewCursor c) override {
        cursor = c;
        // Counts repeated requests for the same cursor too, which the stored cursor alone could
        // not show.
        ++cursorRefreshes;
    }
    // Nothing ever fires here; a killed timer also stays in this list, since kills are recorded
    // separately.
    void startTimer(int id, int ms) override { timers.push_back({id, ms}); }
    void killTimer(int id) override { killed.push_back(id); }
    platform::Size clientSize() override { return size; }
    bool runNewProject(shell::NewProjectForm& form) override {
        ++newProjectRuns;
        // Runs before the fill function so that the script works on an initialised form, and runs
        // even when no script is set.
        form.onInitDialog();
        return fillForm ? fillForm(form) : false;
    }
    void runProgress(shell::ProgressLog& log) override {
        ++progressRuns;
        log.onInitDialog();  // starts the worker
        // With closeProgressAtOnce false the call still returns immediately, but onDialogEnd is
        // left uncalled.
        if (closeProgressAtOnce) log.onDialogEnd();
    }
    bool runPositionsFilter(shell::PositionsFilterFields& f) override { return positionsFilter ? positionsFilter(f) : false; }
    bool runSatellitesFilter(shell::SatellitesFilterFields& f) override { return satellitesFilter ? satellitesFilter(f) : false; }
    bool runEpochRange(shell::EpochRangeFields& f) override { return epochRange ? epochRange(f) : false; }
    bool runDataExport(shell::DataExportFields& f) override { return dataExport ? dataExport(f) : false; }
    bool runReferenceCoords(shell::ReferenceCoordsForm& d) override {
        return referenceCoords ? referenceCoords(d) : false;
    }
    void showChannelSelection(shell::ChannelSelectionFields&) override { channelDialogShown = true; }
    void hideChannelSelection() override { channelDialogShown = false; }
    void showSubZero(shell::SubZeroFields&) override { ++subZeroShows; }
    // The HTML windows as recording pages of the program's own page files,
    // loaded at once.
    shell::HtmlPage* makeHtmlWindow(const shell::HtmlDialogTemplate& dialog) override {
        // Leaves before the count, so windowsMade stays 0 and a later window() lookup throws
        // std::out_of_range.
        if (!withWindows) return nullptr;
        const std::string html = testsupport::readAll(testsupport::resourceFile(std::string(dialog.page)));
        auto page = std::make_unique<testsupport::RecordingHtmlPage>(html);
        // Done before the page is handed over, so the caller receives one that has already
        // finished loading.
        page->finishLoading();
        ++windowsMade;
        // Two pages share template 343: the first is the template's window.
        auto& slot = windows.contains(dialog.id) ? sharingTemplate[std::string(dialog.page)] : windows[dialog.id];
        // The host keeps ownership and returns a bare pointer. Making a page again once it sits in
        // sharingTemplate destroys the earlier one, and pointers to it dangle.
        slot = std::move(page);
        return slot.get();
    }
    testsupport::RecordingHtmlPage& window(int templateId) { return *windows.at(templateId); }
    // Tells apart pages with one template id by comparing the resource of the first with the page
    // asked for; on a mismatch it looks in sharingTemplate by page name.
    testsupport::RecordingHtmlPage& window(const shell::HtmlDialogTemplate& dialog) {
        testsupport::RecordingHtmlPage& first = window(dialog.id);
        return first.resource() == dialog.page ? first : *sharingTemplate.at(std::string(dialog.page));
    }
    platform::FileOpener* fileOpener() override { return &opener; }

    std::string caption;
    shell::ViewCursor cursor = shell::ViewCursor::Arrow;
    int cursorRefreshes = 0;
    std::vector<std::pair<int, int>> timers;
    std::vector<int> killed;
    platform::Size size{800, 600};
    std::function<bool(shell::NewProjectForm&)> fillForm;
    std::function<bool(shell::PositionsFilterFields&)> positionsFilter;
    std::function<bool(shell::SatellitesFilterFields&)> satellitesFilter;
    std::function<bool(shell::EpochRangeFields&)> epochRange;
    std::function<bool(shell::DataExportFields&)> dataExport;
    std::function<bool(shell::ReferenceCoordsForm&)> referenceCoords;
    bool closeProgressAtOnce = true;
    int newProjectRuns = 0;
    int progressRuns = 0;
    bool channelDialogShown = false;
    int subZeroShows = 0;
    bool withWindows = true;
    int windowsMade = 0;
    std::map<int, std::unique_ptr<testsupport::RecordingHtmlPage>> windows;                  // by template id
    std::map<std::string, std::unique_ptr<testsupport::RecordingHtmlPage>> sharingTemplate;  // by page
    platform::RecordingFileOpener opener;
};

// Fills rows with paths (empty: row left empty) and presses UPLOAD.
inline std::function<bool(shell::NewProjectForm&)> uploadRows(std::vector<std::string> paths,
                                                               std::vector<std::string> navFiles = {}) {
    // The lists are owned by the returned function, so it can outlive the caller's arguments and
    // run more than once.
    return [paths = std::move(paths), navFiles = std::move(navFiles)](shell::NewProjectForm& form) {
        // Paths beyond kProjectRows are dropped, and rows beyond the list keep what onInitDialog
        // gave them.
        for (std::size_t r = 0; r < paths.size() && r < shell::kProjectRows; ++r)
            form.row(static_cast<int>(r)).path = paths[r];
        if (!navFiles.empty()) form.onNavigationFilesChosen(navFiles);
        // This result becomes the return value of runNewProject.
        return form.onUpload();
    };
}

// The controller is declared last and so destroyed first, while the workspace, view, host, panes
// and dispatcher it was given still exist.
struct HeadlessView {
    model::Workspace workspace;
    platform::RecordingViewHost view;
    ScriptedHost host;
    testsupport::RecordingPanes panes;
    shell::DirectDispatcher dispatcher;
    std::unique_ptr<shell::ViewController> controller;

    // Without windows the host makes none of the HTML windows.
    explicit HeadlessView(bool withWindows = true) {
        // Set before the controller is built, because makeHtmlWindow reads the flag at each call.
        host.withWindows = withWindows;
        controller = std::make_unique<shell::ViewController>(workspace, view, host, dispatcher,
                                                             shell::LoadingWorker::Launch::Inline);
        controller->setPanes(&panes);
        // The window's first paint makes the back buffer.
        controller->beginPaint();
    }
    shell::ViewController& c() { return *controller; }

    // New Project with these rows; true when the view got ready.
    bool load(std::vector<std::string> paths, std::vector<std::string> navFiles = {}) {
        // The script stays installed after the load, so a later New Project run fills the same
        // rows unless it is replaced.
        host.fillForm = uploadRows(std::move(paths), std::move(navFiles));
        controller->onNewProject();
        return controller->engine().ready != 0;
    }
};

}  // namespace shelltest
