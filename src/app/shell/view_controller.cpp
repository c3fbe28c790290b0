/*
 * Runs the main plot view: it turns messages, timers, painting and dialog results into changes of
 * one plot engine and the workspace records. A load goes from onNewProject, which empties the old
 * project and fills the job, through the modal progress dialog to startDecoding and the worker,
 * then back on this thread to decodingComplete, which takes over the navigation data and prepares
 * the engine. Until the engine is ready, mayDraw holds back the redraws that messages and filters
 * ask for. The dialog field structs are shared state: a dialog edits them and a later handler
 * copies them into the engine. The worker must be stopped before the records are reset.
 */
#include "app/shell/view_controller.h"

#include <algorithm>
#include <cstdio>

#include "app/shell/project_preparation.h"
#include "app/shell/view_dialog_forms.h"
#include "model/data_type_catalog.h"
#include "model/data_type_ids.h"
#include "model/epoch.h"
#include "model/epoch_exclusion.h"
#include "platform/message_sink.h"
#include "plot/plot_drawers.h"

namespace shell {

using platform::MessageIcon;

// Builds the whole page body anew at each call. The numeric parts come out as major.minor.patch,
// so 1, 2 and 0 give 1.2.0, with the date in brackets after them.
std::string aboutPageHtml() {
    char version[128];
    // A string_view need not end in a null character, which the string conversion of snprintf
    // needs, hence the std::string copy. The temporary lives to the end of the full expression, so
    // its pointer is still valid during the call. Text longer than 127 characters would be cut.
    std::snprintf(version, sizeof version, "%d.%d.%d <font class=text2>(%s)</font>\n", kVersionMajor, kVersionMinor,
                  kVersionPatch, std::string(kVersionDate).c_str());
    std::string html;
    html += "<br><p class=header2>Skarvelin</p>";
    html += "<p class=text2>Tool for GNSS data viewing, visualization and analysis.</p>";
    html += "<table>";
    html += "<tr><td class=text3>Version: </td><td style='padding-left: 10' class=textBl2>";
    html += version;
    html += "</td></tr>";
    html +=
        "<tr><td class=text3>Home:</td><td style='padding-left: 10' class=textBl2>"
        "<a href='https://skarvelin.org/' target='_new' style='text-decoration: underline'>"
        "https://skarvelin.org/</a></td></tr>";
    html += "<tr><td colspan=2 class=text2>Free software, provided as is, without any warranty.</td></tr>";
    html += "</table>";
    html +=
        "<br><br><center><input type=button id='ButtonOK' value='Ok' style='width: 110; cursor: hand; height: "
        "30'></center>";
    return html;
}

// Members are built in the order the header declares them, not the order written here.
// interaction_ takes references to engine_ and subZero_, and progress_ is used by the lambdas
// below, so those must stay declared before their users. The host must already answer clientSize
// and makeHtmlWindow, since both are called before this constructor returns.
ViewController::ViewController(model::Workspace& workspace, platform::ViewHost& view, ViewControllerHost& host,
                               Dispatcher& dispatcher, LoadingWorker::Launch launch)
    : workspace_(workspace),
      view_(view),
      host_(host),
      dispatcher_(dispatcher),
      progress_(workspace.job, workspace.channels),
      // The reference points live in the program's registry store.
      referenceCoords_(platform::defaultRegStore()),
      interaction_(engine_, workspace_, view_, subZero_, *this),
      worker_(launch) {
    plot::constructPlotEngine(engine_, &view_, &workspace_);
    plot::installPlotDrawers(engine_);
    // The log only holds callbacks. Capturing this is sound because progress_ is a member and
    // cannot outlive the controller.
    progress_.setStartDecoding([this] { startDecoding(); });
    progress_.setSkipChannel([this](u8 index) { skipChannel(index); });
    resetViewState();
    plot::createPlotGdiObjects(engine_, workspace_.settings.BIG_FONT_CHECK != 0);
    makeHtmlDialogs();
}

// The windows made with the view's window, hidden; the plot statistic one
// waits for the initial update.
void ViewController::makeHtmlDialogs() {
    // A null page leaves its form pointer empty. Users of the statistic report, chart and about
    // forms then go through windowOf, which puts missingWindow_ in place of the empty pointer; the
    // reckon and wizard commands test their pointer instead.
    if (HtmlPage* page = host_.makeHtmlWindow(kStatisticReportTemplate))
        statisticReport_ = std::make_unique<StatisticReportForm>(*page);
    if (HtmlPage* page = host_.makeHtmlWindow(kShortInfoTemplate)) about_ = std::make_unique<AboutForm>(*page);
    if (HtmlPage* page = host_.makeHtmlWindow(kAdvancedReckonTemplate))
        advancedReckon_ = std::make_unique<AdvancedReckonForm>(*page, *this);
    if (HtmlPage* page = host_.makeHtmlWindow(kChartTemplate)) chart_ = std::make_unique<ChartPageForm>(*page);
    if (HtmlPage* page = host_.makeHtmlWindow(kWizardTemplate)) wizard_ = std::make_unique<WizardForm>(*page, *this);
}

ViewController::~ViewController() { close(); }

void ViewController::close() {
    // Set before the stop: the receivers given to the worker test this flag when they are called,
    // so messages still queued find a null receiver. Nothing sets it back, so startDecoding,
    // decodingComplete and onNewProject do nothing from now on. A second call, as from the
    // destructor after an explicit close, does no more than stop the worker again.
    closing_ = true;
    worker_.stop();
}

void ViewController::resetViewState() {
    interaction_.state().mouseMode = plot::MouseMode::kPointer;
    subZero_ = {};
    model::resetProcessingJob(workspace_.job);
    resetProject();
    engine_.host = &view_;
}

void ViewController::setPanes(plot::PaneMessages* panes) { engine_.panes = panes; }

// Navigation data lives in two places: navigation_ is what the worker fills, and
// workspace_.navigation is what decodingComplete moved out of it. Both are emptied here, and with
// navigation_ goes its file list, so onNewProject must set the files after this call.
void ViewController::releaseProjectEphemerides() {
    workspace_.navigation = {};
    navigation_ = {};
}

// The per-project reset of the engine and the records; the worker has ended.
void ViewController::resetProject() {
    worker_.stop();
    plot::resetPlotEngine(engine_);
    interaction_.state().resetForNewProject();
    // The back buffer is made anew here, outside any drawing: made by a paint
    // that an area's drawing asks for, it would free the canvas under the drawer.
    const platform::Size size = host_.clientSize();
    engine_.plotWidth = size.width;
    engine_.plotHeight = size.height;
    // On failure the flag is not raised here, and while it is false beginPaint tries again at the
    // next paint.
    if (view_.createBackBuffer(size.width, size.height)) engine_.backBufferReady = true;
    // Channels of the previous project are no channels of the next one, and
    // its ranges no ranges of the next one's rows.
    engine_.channelFlags = {};
    subZero_.ranges.clear();
    // A tool armed in the last project would turn the next one's first click
    // into a band (the interaction's reset above disarmed it).
    subZero_.band = {};
}

void ViewController::onInitialUpdate() {
    if (!plotStat_)
        if (HtmlPage* page = host_.makeHtmlWindow(kPlotStatTemplate))
            plotStat_ = std::make_unique<PlotStatisticForm>(*page);
    if (startSettings) {
        startSettings();
    } else {
        workspace_.settings = model::GeneralSettings{};
        workspace_.settings.USE_CALC_ELAZ_CHECK = 2;
        workspace_.copySettingsToChannels();
    }
    host_.startTimer(ViewTimer::kStartUp, ViewTimer::kStartUpMs);
}

// ---- Messages --------------------------------------------------------------

void ViewController::startDecoding() {
    // Declared ahead of the guards so that its destructor runs on each way out, early returns
    // included, and after the work of the body. The other message handlers use it the same way;
    // moved below a return, it would leave the commands' states stale on that path.
    const RefreshCommands refresh{*this};
    if (closing_ || worker_.running()) return;
    LoadingReceivers receivers;
    // The closing_ test sits inside the lambdas, so it is made when a message is delivered, not
    // when the worker starts. A close between the two is therefore noticed.
    receivers.progress = [this]() -> ProgressMessages* { return closing_ ? nullptr : &progress_; };
    receivers.view = [this]() -> ViewMessages* { return closing_ ? nullptr : this; };
    receivers.ended = [this] {
        if (workerRunningChanged) workerRunningChanged(false);
        notifyCommandsChanged();
    };
    // Told before the start, so that the listener knows of the run before the worker reads the
    // settings. The ended receiver sends the matching false.
    if (workerRunningChanged) workerRunningChanged(true);
    worker_.start(workspace_, navigation_, dispatcher_, std::move(receivers));
}

void ViewController::decodingComplete() {
    const RefreshCommands refresh{*this};
    if (closing_) return;
    // The worker has handed the project over: its navigation is the project's now.
    model::LoadedNavigation& nav = workspace_.navigation;
    // The manager is moved, not copied, so navigation_ no longer holds the ephemerides afterwards.
    // This comes before prepareProject, which works on an engine that points to this workspace.
    nav.ephemerides.adopt(std::move(navigation_.manager));
    nav.fileCount = navigation_.fileCount;
    nav.orbitsReckoned = navigation_.orbitsReckoned;
    prepareProject(engine_, preparationStepDone);
    markPresentPositionTypes();
}

void ViewController::markPresentPositionTypes() {
    const int count = std::min<int>(workspace_.job.inputCount, model::kChannelCount);
    for (int c = 0; c < count; ++c) {
        const model::ChannelRecord& channel = workspace_.channels[static_cast<std::size_t>(c)];
        for (int t = 0; t < kFilterTypeCount; ++t) {
            // One channel with at least one position of a type is enough to offer and tick it.
            // With two channels that hold 0 and 35 positions of type 1, the second one marks type
            // 1.
            if (channel.positionTypeCount(t) > 0) {
                positionsFilter_.present[static_cast<std::size_t>(t)] = 1;
                positionsFilter_.tick[static_cast<std::size_t>(t)] = 1;
            }
        }
    }
    positionsFilter_.positionTypeSwitch = 0;
    positionsFilter_.ageSwitch = 0;
}

void ViewController::treeSelection(const TreeSelection& selection) {
    const RefreshCommands refresh{*this};
    const i32 id = selection.dataType;
    // Both ends of the range belong to it. Statistic ids are dealt with before the mayDraw test
    // and never reach the area's data type.
    if (id >= model::DataType::kFirstStatisticPage && id <= model::DataType::kLastStatisticPage) {
        showStatisticPage(id);
        return;
    }
    // The tree of a project that is not ready yet (or no more) draws nothing.
    if (!mayDraw()) return;
    engine_.areas[engine_.activeArea].dataType = id;
    if (model::dataTypeIsMapPlot(id)) {
        engine_.areas[0].dataType = id;
        engine_.activeArea = 0;
        engine_.areaCount = 1;
        // The layout has just shrunk to one area, so the buffer is painted white first; otherwise
        // pixels of the former panels could remain outside what the map draws. The canvas may be
        // null, and then only the fill is skipped.
        if (platform::Canvas* canvas = engine_.canvas()) {
            canvas->selectBrush(platform::kWhiteBrush);
            canvas->fillRect({0, 0, engine_.plotWidth, engine_.plotHeight});
        }
        plot::redrawAllPanels(engine_);
    } else {
        plot::drawPanel(engine_, engine_.activeArea);
    }
    view_.repaintNow();
}

void ViewController::selectionScope(plot::SelectionScope scope) {
    const RefreshCommands refresh{*this};
    if (!mayDraw()) return;
    // Only stored, with no redraw: the scope decides where the next satSigSelection goes, to the
    // global selection or to the active area's own.
    engine_.selectionScope = scope;
}

void ViewController::satSigSelection(const plot::SatSigSelection& selection) {
    const RefreshCommands refresh{*this};
    if (!mayDraw()) return;
    if (engine_.selectionScope == plot::SelectionScope::kGlobal) {
        engine_.globalSelection = selection;
        plot::redrawAllPanels(engine_);
    } else {
        engine_.areas[engine_.activeArea].selection = selection;
        plot::drawPanel(engine_, engine_.activeArea);
        view_.repaintNow();
    }
}

void ViewController::channelVisibility() {
    const RefreshCommands refresh{*this};
    if (!mayDraw()) return;
    const int count = std::min<int>(workspace_.job.inputCount, model::kChannelCount);
    for (int c = 0; c < count; ++c) {
        // A 0 would leave the channel drawn but missing from read-outs and statistics.
        const plot::ChannelShow state = channelSelection_.states[static_cast<std::size_t>(c)];
        if (state == plot::ChannelShow::kShown || state == plot::ChannelShow::kHidden)
            engine_.channelFlags[static_cast<std::size_t>(c)] = state;
    }
    plot::redrawAllPanels(engine_);
}

// Only the mode of the argument is read here, not its rows. To exclude, the whole list in subZero_
// is applied again, so a new range must be appended before the call, as subZeroRange does. With
// rows 10 to 20 in the list and 50 to 60 just added, both ranges are passed on. Modes other than
// exclude and restore change nothing.
void ViewController::excludeEpochs(const SubZeroRange& range) {
    const RefreshCommands refresh{*this};
    if (!mayDraw()) return;
    if (range.mode != SubZeroMode::kExclude && range.mode != SubZeroMode::kRestoreAll) return;
    // The lower bound matters as much as the upper: a negative count cast to size_t would become
    // huge, and first() must not be asked for more elements than the span has.
    const int inputs = std::clamp<int>(workspace_.job.inputCount, 0, model::kChannelCount);
    const auto channels = workspace_.channelSpan().first(static_cast<std::size_t>(inputs));
    if (range.mode == SubZeroMode::kExclude) {
        for (const SubZeroRange& r : subZero_.ranges)
            model::excludeEpochRows(channels, workspace_.epochIndex, r.firstRow, r.lastRow);
    } else {
        model::restoreExcludedEpochs(channels, workspace_.epochIndex);
    }
    // References come before the redraw, because the set of epochs they rest on has just changed
    // and the panels should show the new result.
    refreshReferences();
    plot::redrawAllPanels(engine_);
}

void ViewController::skipChannel(u8 channel) {
    const RefreshCommands refresh{*this};
    if (channel >= model::kChannelCount) return;
    // Relaxed order is enough for a lone flag that publishes no other data. The store only asks
    // for a stop and does not wait for the channel to end.
    workspace_.channels[channel].keepGoing.store(0, std::memory_order_relaxed);
}

void ViewController::showSettings() {
    const RefreshCommands refresh{*this};
    if (onShowSettings) onShowSettings();
}

int ViewController::settingsChanged() {
    const RefreshCommands refresh{*this};
    return onSettingsChanged ? onSettingsChanged() : 1;
}

// The guard object is the whole effect: its destructor tells commandsChanged. The same holds for
// reckonSaPosition.
void ViewController::wizardResult() { const RefreshCommands refresh{*this}; }

void ViewController::reckonSaPosition() { const RefreshCommands refresh{*this}; }

void ViewController::refreshReferences() { refreshReferencePositions(engine_); }

// ---- Window ----------------------------------------------------------------

bool ViewController::beginPaint() {
    if (!engine_.backBufferReady) {
        const platform::Size size = host_.clientSize();
        engine_.plotWidth = size.width;
        engine_.plotHeight = size.height;
        if (view_.createBackBuffer(size.width, size.height)) engine_.backBufferReady = true;
        return false;
    }
    return view_.backBuffer() != nullptr;
}

// Drawn on the window after the back buffer has been copied, so the box never becomes part of the
// buffer and needs no erasing there.
void ViewController::paintOver(platform::Canvas& window) { plot::drawStatisticsBox(engine_, window); }

void ViewController::onSize(int width, int height) {
    engine_.plotWidth = width;
    // The creation is tried only when a buffer already exists; before that, making it is left to
    // beginPaint. If it fails, the cleared flag sends the next paint down that same path.
    engine_.plotHeight = height;
    // A grown window would show a clipped buffer: the buffer follows the size.
    if (engine_.backBufferReady && !view_.createBackBuffer(width, height)) engine_.backBufferReady = false;
    if (mayDraw()) plot::redrawAllPanels(engine_);
}

void ViewController::onSetCursor() {
    switch (interaction_.state().mouseMode) {
        case plot::MouseMode::kPointer: host_.setCursor(ViewCursor::Arrow); break;
        case plot::MouseMode::kZoomIn: host_.setCursor(ViewCursor::ZoomIn); break;
        case plot::MouseMode::kZoomOut: host_.setCursor(ViewCursor::ZoomOut); break;
        // Other mouse modes leave the cursor as it was. mouseModeChanged calls this method too, so
        // a change of mode shows without waiting for the mouse to move.
        default: break;
    }
}

void ViewController::onTimer(int id) {
    switch (id) {
        case ViewTimer::kStatisticPage:
            windowOf(statisticReport_.get()).show();
            host_.killTimer(id);
            break;
        case ViewTimer::kSpectrumPage:
            windowOf(chart_.get()).show();
            host_.killTimer(id);
            break;
        case ViewTimer::kStartUp:
            // Ended before the call, since onNewProject stays inside modal dialogs for as long as
            // the user takes, and a timer still alive could fire again meanwhile.
            host_.killTimer(id);
            onNewProject();
            break;
        default: break;
    }
}

// ---- New Project -------------------------------------------------------------

void ViewController::onNewProject() {
    // Resetting the channels under a running worker would free its records.
    if (closing_ || worker_.running()) return;
    // However it ends, the commands' states follow the reset or the load.
    const RefreshCommands refresh{*this};
    // The question comes only when the job has inputs, so the first run from the start-up timer,
    // with an empty job, goes straight on. Any answer but OK leaves the old project untouched.
    if (workspace_.job.inputCount != 0 &&
        platform::askOkCancel(kNewProjectQuestion, "Info", MessageIcon::Question) != platform::MessageAnswer::Ok)
        return;
    // From here the old project is given up, even if the dialog below is cancelled. The reset has
    // to come before the dialog's result fills the job and the channel flags.
    releaseProjectEphemerides();
    resetProject();
    // The channel dialog's states are the old project's.
    channelSelection_ = {};
    host_.hideChannelSelection();
    if (engine_.panes) {
        engine_.panes->resetDataTree();
        engine_.panes->clearDataTree();
    }

    if (!host_.runNewProject(newProject_) || newProject_.acceptedCount() == 0) return;
    const int count = fillProcessingJob(newProject_, workspace_.job);
    workspace_.job.issueFolder = homeFolder_;
    // resetProject cleared the flags, so only the channels of this job are set to shown. With two
    // accepted files, flags 0 and 1 are set and the others stay cleared.
    for (int i = 0; i < count && i < model::kChannelCount; ++i)
        engine_.channelFlags[static_cast<std::size_t>(i)] = plot::ChannelShow::kShown;
    navigation_.files = newProject_.navigationFiles();

    // The job and navigation_.files must be complete by now: the progress dialog starts the worker
    // through startDecoding, and the worker reads both.
    progress_.prepareRun();
    host_.runProgress(progress_);

    std::string caption = "Skarvelin:: ";
    // Each path is followed by its separator, the last one included, so two inputs give the
    // prefix, path one, comma, path two, comma.
    for (int i = 0; i < workspace_.job.inputCount && i < model::kMaxInputs; ++i) {
        caption += workspace_.job.inputs[static_cast<std::size_t>(i)].pathText();
        caption += ",  ";
    }
    host_.setCaption(caption);
}

// ---- Commands ----------------------------------------------------------------

void ViewController::showChannelSelection() {
    // The dialog is modeless and still open after this method returns, so it gets the member and
    // not a local. channelVisibility later reads the states from this same member.
    ChannelSelectionFields& f = channelSelection_;
    f = {};
    const int count = std::min<int>(workspace_.job.inputCount, model::kChannelCount);
    for (int c = 0; c < count; ++c) {
        const auto i = static_cast<std::size_t>(c);
        f.texts[i] = std::string(workspace_.job.inputs[i].channelNameText());
        f.enabled[i] = true;
        f.states[i] = engine_.channelFlags[i];
        f.checked[i] = f.states[i] == plot::ChannelShow::kShown;
    }
    host_.showChannelSelection(f);
}

// Cancel returns before the engine's filters are touched. A limit is copied only when its switch
// is on, so switching a filter off keeps the engine's last limit. The filters are stored even
// without a ready project; only the recomputing and drawing are left out.
void ViewController::runPositionsFilter() {
    if (!host_.runPositionsFilter(positionsFilter_)) return;
    const PositionsFilterFields& d = positionsFilter_;
    plot::PlotFilterSettings& f = engine_.filters;
    if (d.positionTypeSwitch != 0) {
        for (int t = 0; t < kFilterTypeCount; ++t)
            f.setPositionTypeAllowed(t, d.tick[static_cast<std::size_t>(t)] != 0);
        f.positionTypeFilterOn = 1;
    } else {
        f.positionTypeFilterOn = 0;
    }
    f.ageFilterOn = d.ageSwitch != 0 ? 1 : 0;
    if (f.ageFilterOn) f.maxCorrectionAge = d.maxCorrectionAge;
    f.satCountFilterOn = d.svSwitch != 0 ? 1 : 0;
    if (f.satCountFilterOn) f.setMinSatsTracked(model::kSysGps, d.minGpsSats);
    f.snrFilterOn = d.snrSwitch != 0 ? 1 : 0;
    if (f.snrFilterOn) f.minMeanL1Snr = d.minMeanSnr;
    // The master switch is the OR of the four filters: the age filter alone gives 1, and all four
    // off give 0. A new epoch filter has to be added to this line as well.
    f.epochFilterOn = (f.positionTypeFilterOn || f.ageFilterOn || f.satCountFilterOn || f.snrFilterOn) ? 1 : 0;
    // Without a ready project there is nothing to recompute or draw.
    if (!mayDraw()) return;
    refreshReferences();
    plot::redrawAllPanels(engine_);
}

void ViewController::runSatellitesFilter() {
    if (!host_.runSatellitesFilter(satellitesFilter_)) return;
    const SatellitesFilterFields& d = satellitesFilter_;
    plot::PlotFilterSettings& f = engine_.filters;
    if (d.elevationSwitch != 0) {
        f.minElevation = d.minElevation;
        f.maxElevation = d.maxElevation;
        f.elevationBandOn = 1;
    } else {
        f.elevationBandOn = 0;
    }
    // The elevation band is the one satellite filter set here, so the master switch simply follows
    // it.
    f.satFilterOn = f.elevationBandOn;
    if (mayDraw()) plot::redrawAllPanels(engine_);
}

void ViewController::showSubZero() { host_.showSubZero(subZero_); }

void ViewController::subZeroAddArea() { setSubZeroArmed(true); }

void ViewController::subZeroUnfreezeAll() {
    // The list is emptied first, or the next exclusion would apply the old ranges again and undo
    // the restore. The rows of the restore message stay at their defaults, as excludeEpochs does
    // not read them.
    subZero_.ranges.clear();
    SubZeroRange restore;
    restore.mode = SubZeroMode::kRestoreAll;
    excludeEpochs(restore);
}

void ViewController::subZeroOk() { setSubZeroArmed(false); }

void ViewController::subZeroBand(const SubZeroRange& range) {
    showSubZero();
    subZeroRange(range);
}

// The append must happen first, because excludeEpochs works from the list. Being the argument, it
// is done before the call is entered.
void ViewController::subZeroRange(const SubZeroRange& range) { excludeEpochs(appendSubZeroRange(subZero_, range)); }

void ViewController::showAboutPage() {
    reports::PageWindow& window = windowOf(about_.get());
    window.hide();
    const reports::ElementFetch ddd = window.fetchElement("DDD");
    if (ddd.failed) {
        window.hide();
        platform::showMessage("Error! Can't access HTML content", "Error", MessageIcon::Stop);
        return;
    }
    // A page that was reached but has no such element ends quietly with the window still hidden;
    // only a failed fetch shows the error box.
    if (ddd.element == nullptr) return;
    ddd.element->setInnerHtml(aboutPageHtml());
    // about_ is not null here: without the form, windowOf gives missingWindow_, whose fetches
    // fail, and the method has already returned.
    about_->page().setTitle(" About Skarvelin ");
    window.show();
}

void ViewController::showStatisticPage(int id) {
    // Only fills the pages. host_ is passed as the timer source, and onTimer shows the report or
    // chart window when its timer expires.
    reports::StatisticPageView view{engine_, windowOf(statisticReport_.get()), windowOf(chart_.get()), host_};
    reports::showStatisticPage(view, id);
}

void ViewController::showAdvancedReckonPage() {
    if (advancedReckon_) advancedReckon_->show();
}

void ViewController::showWizardPage() {
    if (wizard_) wizard_->show();
}

void ViewController::cancelAreaZoom() { interaction_.cancelAreaZoom(); }

void ViewController::resetMouseMode() { interaction_.resetMouseMode(); }

void ViewController::resetPanelMath(plot::PanelMathOptions& maths) const {
    // Every option goes back to its default first, so a series-maths choice made earlier is
    // dropped; then the three parameters kept in the settings are put back.
    maths = {};
    maths.deltaRefChannel = workspace_.settings.PLOT_REF_ID;
    maths.smoothingWindow = static_cast<plot::i32>(workspace_.settings.MATH_MA);
    maths.derivativeOrder = workspace_.settings.MATH_DERIVATIVE_ORDER;
}

}  // namespace shell
