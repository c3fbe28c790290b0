#pragma once
// The main view without its widget: it owns the plot engine, the fields of
// every dialog and the loading worker, handles the private messages sent to
// the view, its timers, painting and sizing, the New Project command and the
// commands whose bodies live in the view. Everything the window does (caption,
// cursor, timers, dialogs, HTML pages) goes through a ViewControllerHost; the
// back buffer and repaints go through the engine's platform::ViewHost, and
// the calls to the panes through the engine's plot::PaneMessages (the main
// frame). User-interface thread only, but for the worker it starts.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/shell/data_export_dialog.h"
#include "app/shell/dispatcher.h"
#include "app/shell/html_forms.h"
#include "app/shell/loading_worker.h"
#include "app/shell/new_project_form.h"
#include "app/shell/plot_interaction.h"
#include "app/shell/plot_picture.h"
#include "app/shell/progress_log.h"
#include "app/shell/ref_coords_forms.h"
#include "app/shell/view_commands.h"
#include "app/shell/view_dialog_fields.h"
#include "app/shell/view_messages.h"
#include "app/shell/wizard_form.h"
#include "model/workspace.h"
#include "platform/file_opener.h"
#include "platform/view_host.h"
#include "plot/pane_messages.h"
#include "plot/plot_engine.h"
#include "plot/prepare_after_load.h"
#include "reports/statistic_pages.h"

namespace shell {

// The view's cursor by mouse mode: the arrow, zoom in, zoom out.
enum class ViewCursor : u8 { Arrow, ZoomIn, ZoomOut };

// View timers.
namespace ViewTimer {
inline constexpr int kStatisticPage = reports::kReportPageTimer;  // shows the statistic report page
inline constexpr int kSpectrumPage = reports::kChartPageTimer;    // shows the spectrum statistic page
inline constexpr int kStartUp = 3;                                // the first New Project
inline constexpr int kStartUpMs = 500;
}  // namespace ViewTimer

// The window around the controller.
// Its timers are single-shot; when one expires the host calls onTimer(id).
class ViewControllerHost : public reports::ViewTimers {
public:
    virtual void setCaption(std::string_view caption) = 0;  // the main window's
    virtual void setCursor(ViewCursor cursor) = 0;
    // The client size of the view in pixels.
    virtual platform::Size clientSize() = 0;

    // Modal dialogs; true when they end with OK. The progress dialog's
    // start calls startDecoding through the log; its result is not used.
    virtual bool runNewProject(NewProjectForm& form) = 0;
    virtual void runProgress(ProgressLog& log) = 0;
    // Dialogs whose widgets come later answer Cancel.
    virtual bool runPositionsFilter(PositionsFilterFields&) { return false; }
    virtual bool runSatellitesFilter(SatellitesFilterFields&) { return false; }
    virtual bool runEpochRange(EpochRangeFields&) { return false; }
    virtual bool runDataExport(DataExportFields&) { return false; }
    virtual bool runReferenceCoords(ReferenceCoordsForm&) { return false; }
    // Modeless dialogs shown (and the channel dialog hidden).
    virtual void showChannelSelection(ChannelSelectionFields&) {}
    virtual void hideChannelSelection() {}
    virtual void showSubZero(SubZeroFields&) {}
    // A hidden window for an HTML dialog of the view, captioned and sized
    // from its template, that lives as long as the host; null: none.
    virtual HtmlPage* makeHtmlWindow(const HtmlDialogTemplate&) { return nullptr; }
    // Opens files with the desktop's associated program; null: none can be.
    virtual platform::FileOpener* fileOpener() { return nullptr; }
    // The copy of the plot, the save dialog and the encoders of the picture
    // command; null: no picture can be saved.
    virtual PlotPictureHost* plotPicture() { return nullptr; }
};

// The About page's version and date.
inline constexpr int kVersionMajor = 1;
inline constexpr int kVersionMinor = 2;
inline constexpr int kVersionPatch = 0;
inline constexpr std::string_view kVersionDate = "2026-Feb-04";
// The About page's HTML.
std::string aboutPageHtml();

inline constexpr std::string_view kNewProjectQuestion =
    "Previously uploaded data will be lost.\nWould you like to continue?";

class ViewController : public ViewMessages, private InteractionHost {
public:
    // The workspace is the program's records; `view` the back buffer and
    // repaints; `dispatcher` carries the worker's calls to this thread.
    ViewController(model::Workspace& workspace, platform::ViewHost& view, ViewControllerHost& host,
                   Dispatcher& dispatcher, LoadingWorker::Launch launch = LoadingWorker::Launch::Thread);
    // Ends a running worker first (see close).
    ~ViewController() override;
    ViewController(const ViewController&) = delete;
    ViewController& operator=(const ViewController&) = delete;

    // The panes' receiver (the main frame); null: none.
    void setPanes(plot::PaneMessages* panes);

    // The messages addressed to the view; each then tells commandsChanged.
    void startDecoding() override;
    void decodingComplete() override;
    // Statistic nodes open their page; other ids become the active plot
    // area's data type (a map plot takes the whole view) once a project is ready.
    void treeSelection(const TreeSelection& selection) override;
    void selectionScope(plot::SelectionScope scope) override;
    void satSigSelection(const plot::SatSigSelection& selection) override;
    // The channel dialog's states 1 and 2 become the channels' flags.
    void channelVisibility() override;
    // The SUB-ZERO list's ranges excluded, or every excluded epoch restored.
    void excludeEpochs(const SubZeroRange& range) override;
    void showSettings() override;
    int settingsChanged() override;
    void wizardResult() override;
    // Orbits of every channel from its own ephemerides, between two message
    // boxes; nothing while the worker loads.
    void reckonOrbits() override;
    void reckonSaPosition() override;
    // The channel's keep-going flag cleared; nothing for a channel of 6 or more.
    void skipChannel(u8 channel) override;

    // Start-up after the window exists: the plot statistic window (once),
    // settings, then timer 3.
    void onInitialUpdate();
    // Before the window goes: a running worker is stopped (it sends no
    // completion and its later messages reach nobody) and joined.
    void close();

    // Painting: false when there is nothing to copy yet (the back buffer has
    // just been made at the client size); true when the window copies the
    // back buffer, then calls paintOver with a canvas on the window.
    bool beginPaint();
    void paintOver(platform::Canvas& window);
    // The view's new client size: stored, the back buffer re-made at it when
    // one exists, every area redrawn when a project is ready.
    void onSize(int width, int height);
    // Cursor by mouse mode.
    void onSetCursor();
    void onTimer(int id);

    // New Project (commands, Ctrl+N, timer 3). Refused while a worker loads.
    void onNewProject();
    // The program's home folder, where every load appends its RINEX problem
    // log; empty (the default): loads write no log.
    void setHomeFolder(std::string folder) { homeFolder_ = std::move(folder); }

    // Commands with their bodies here.
    void showChannelSelection();
    void runPositionsFilter();
    void runSatellitesFilter();
    void showSubZero();
    void showAboutPage();
    // A statistic node of the Data Tree (ids 816..853): its page into the
    // statistic report or chart window, shown by timer 1 or 2.
    void showStatisticPage(int id);
    void showAdvancedReckonPage();
    // The analysis wizard's window shown.
    void showWizardPage();

    // The mouse and the keys over the plot areas.
    PlotInteraction& interaction() { return interaction_; }
    const PlotInteraction& interaction() const { return interaction_; }

    // The SUB-ZERO tool's buttons (its window hides itself after the first
    // and the last) and the range a mouse band sends it (WM_EXCLUDE_EPOCHS to
    // the tool): appended to the list and passed on to excludeEpochs.
    void subZeroAddArea();      // "Add Area By Selection": armed
    void subZeroUnfreezeAll();  // "Unfreese ALL": list emptied, every epoch restored
    void subZeroOk();           // "OK": disarmed
    void subZeroRange(const SubZeroRange& range);
    // Armed while the tool waits for the user's band.
    bool subZeroArmed() const { return interaction_.state().subZeroArmed; }
    void setSubZeroArmed(bool armed) { interaction_.state().subZeroArmed = armed; }

    // Operations of the mouse and command code.
    void cancelAreaZoom();
    void resetMouseMode();
    void resetPanelMath(plot::PanelMathOptions& maths) const;
    void markPresentPositionTypes();

    // The plot commands of the toolbar and menu (their table's rows): runs
    // one, and tells its enabled and checked state (none for an id that is
    // not the view's).
    void runCommand(CommandId id);
    std::optional<CommandUpdate> commandUpdate(CommandId id) const;
    // Called after every command, message and New Project, so that the
    // window shows the commands' states anew.
    std::function<void()> commandsChanged;

    // Command bodies.
    void setPanelCount(int count);  // 1..4
    void setActivePanel(int area);  // 0..3
    void zoomOneToOne();
    void setZoomMode(plot::MouseMode mode);
    void toggleAreaZoom();
    void shiftZoom(bool right);
    void runEpochRange();
    void toggleMath(CommandId id);  // a series-maths command
    void runDataExport();
    void showSettingsDialog();
    // Entry points of the export, picture, statistic and reference commands.
    void exportKml();
    void savePlotPicture();
    void showPlotStatistic(int area);
    void runReferenceCoordsDialog();
    void exportVhdPp(const std::string& path, u8 steering);
    void exportPlotData(const std::string& path);
    // Hooks of the settings code; unset, the message does nothing (and
    // settingsChanged answers 1). onSettingsChanged answers as saveSettings.
    std::function<void()> onShowSettings;
    std::function<int()> onSettingsChanged;
    // Hears that the loading worker starts (true) and has ended (false, on
    // this thread, stopped or not): its converters read the channels' copies
    // of the settings meanwhile.
    std::function<void(bool running)> workerRunningChanged;
    // Start-up settings; unset, the defaults with USE_CALC_ELAZ_CHECK 2.
    std::function<void()> startSettings;
    // Hears of each step of the preparation after loading (timing).
    plot::PrepareStepDone preparationStepDone;

    bool workerRunning() const { return worker_.running(); }
    plot::PlotEngine& engine() { return engine_; }
    const plot::PlotEngine& engine() const { return engine_; }
    model::Workspace& workspace() { return workspace_; }
    NewProjectForm& newProjectForm() { return newProject_; }
    ProgressLog& progressLog() { return progress_; }
    ChannelSelectionFields& channelSelection() { return channelSelection_; }
    PositionsFilterFields& positionsFilter() { return positionsFilter_; }
    SatellitesFilterFields& satellitesFilter() { return satellitesFilter_; }
    SubZeroFields& subZero() { return subZero_; }
    EpochRangeFields& epochRange() { return epochRange_; }
    DataExportFields& dataExport() { return dataExport_; }
    ReferenceCoordsForm& referenceCoords() { return referenceCoords_; }
    // The HTML windows; null when the host made none.
    PlotStatisticForm* plotStatDialog() { return plotStat_.get(); }
    StatisticReportForm* statisticReportDialog() { return statisticReport_.get(); }
    AboutForm* aboutDialog() { return about_.get(); }
    AdvancedReckonForm* advancedReckonDialog() { return advancedReckon_.get(); }
    ChartPageForm* chartDialog() { return chart_.get(); }
    WizardForm* wizardDialog() { return wizard_.get(); }

private:
    // Tells commandsChanged when it goes out of scope.
    struct RefreshCommands {
        ViewController& view;
        ~RefreshCommands() { view.notifyCommandsChanged(); }
    };

    void notifyCommandsChanged();
    void resetViewState();
    void releaseProjectEphemerides();
    void resetProject();
    void refreshReferences();
    void makeHtmlDialogs();
    bool mayDraw() const { return engine_.ready; }
    // What the interaction tells.
    void mouseModeChanged() override { onSetCursor(); }
    void subZeroBand(const SubZeroRange& range) override;
    // A dialog's window, or one whose fetches fail when the host made none.
    reports::PageWindow& windowOf(HtmlDialog* dialog) { return dialog ? dialog->window() : missingWindow_; }

    model::Workspace& workspace_;
    platform::ViewHost& view_;
    ViewControllerHost& host_;
    Dispatcher& dispatcher_;
    plot::PlotEngine engine_;
    NewProjectForm newProject_;
    ProgressLog progress_;
    NavigationLoad navigation_;  // the project's navigation files, read by the worker
    ChannelSelectionFields channelSelection_;
    PositionsFilterFields positionsFilter_;
    SatellitesFilterFields satellitesFilter_;
    SubZeroFields subZero_;
    EpochRangeFields epochRange_;
    DataExportFields dataExport_;
    ReferenceCoordsForm referenceCoords_;
    PlotInteraction interaction_;
    std::unique_ptr<PlotStatisticForm> plotStat_;
    std::unique_ptr<StatisticReportForm> statisticReport_;
    std::unique_ptr<AboutForm> about_;
    std::unique_ptr<AdvancedReckonForm> advancedReckon_;
    std::unique_ptr<ChartPageForm> chart_;
    std::unique_ptr<WizardForm> wizard_;
    MissingPageWindow missingWindow_;
    std::string homeFolder_;
    bool closing_ = false;
    LoadingWorker worker_;  // last: it goes first
};

}  // namespace shell
