#include "app/shell/view_controller.h"

#include <cstdio>
#include <filesystem>

#include "app/shell/project_preparation.h"
#include "model/data_type_catalog.h"
#include "model/data_type_ids.h"
#include "model/epoch.h"
#include "orbits/rinex_eph_loader.h"
#include "plot/plot_drawers.h"
#include "platform/message_sink.h"
#include "plot/panel_stats.h"
#include "rinex/nav_reader.h"

namespace shell {

using platform::MessageIcon;

std::string aboutPageHtml() {
    char version[128];
    std::snprintf(version, sizeof version, "%d.%d.%d <font class=text2>(%s)</font>\n", kVersionMajor, kVersionMinor,
                  kVersionPatch, std::string(kVersionDate).c_str());
    std::string html;
    html += "<br><p class=header2>Skarvelin</p>";
    html += "<p class=text2>Tool for GNSS data viewing, visualization and analysis.</p>";
    html += "<table>";
    html += "<tr><td class=text3>Version: </td><td style='padding-left: 10' class=textBl2>";
    html += version;
    html += "</td></tr>";
    html += "<tr><td class=text3>Home:</td><td style='padding-left: 10' class=textBl2>"
            "<a href='https://skarvelin.org/' target='_new' style='text-decoration: underline'>"
            "https://skarvelin.org/</a></td></tr>";
    html += "<tr><td colspan=2 class=text2>Free software, provided as is, without any warranty.</td></tr>";
    html += "</table>";
    html += "<br><br><center><input type=button id='ButtonOK' value='Ok' style='width: 110; cursor: hand; height: "
            "30'></center>";
    return html;
}

std::intptr_t ViewController::ProgressTarget::send(ViewMessage id, const void* data) {
    const auto value = [&]() -> std::optional<int> {
        if (data == nullptr) return std::nullopt;
        return *static_cast<const int*>(data);
    };
    switch (id) {
        case ViewMessage::WM_DECODE_CHANNEL_BEGIN: return log_.onChannelBegin(value());
        case ViewMessage::WM_DECODE_SOURCE_TYPE: return log_.onSourceType(value());
        case ViewMessage::WM_DECODE_ERROR: return log_.onDecodeError(value());
        case ViewMessage::WM_DECODE_CHANNEL_END: return log_.onChannelEnd();
        case ViewMessage::WM_DECODE_ALL_DONE: return log_.onAllDone();
        case ViewMessage::WM_DECODE_SYNC_BEGIN: return log_.onSyncBegin();
        case ViewMessage::WM_DECODE_COMPLETE: return log_.onComplete();
        default: return 0;
    }
}

ViewController::ViewController(model::Workspace& workspace, platform::ViewHost& view, ViewControllerHost& host,
                               Dispatcher& dispatcher, LoadingWorker::Launch launch)
    : workspace_(workspace),
      view_(view),
      host_(host),
      dispatcher_(dispatcher),
      progress_(workspace.job, workspace.channels),
      progressTarget_(progress_),
      worker_(launch) {
    plot::constructPlotEngine(engine_, &view_, &workspace_);
    plot::installPlotDrawers(engine_);
    progress_.setStartDecoding([this] { sendMessage<ViewMessage::WM_DECODE_START>(*this); });
    progress_.setSkipChannel([this](u8 index) { sendMessage<ViewMessage::WM_DECODE_SKIP_CHANNEL>(*this, &index); });
    resetViewState();
    plot::createPlotGdiObjects(engine_, workspace_.settings.BIG_FONT_CHECK != 0);
}

ViewController::~ViewController() { close(); }

void ViewController::close() {
    closing_ = true;
    worker_.stop();
}

void ViewController::resetViewState() {
    engine_.mouseMode = plot::MouseMode::kPointer;
    subZero_ = {};
    model::resetProcessingJob(workspace_.job);
    resetProject();
    engine_.host = &view_;
}

void ViewController::releaseProjectEphemerides() {
    engine_.navEphemerides.reset();
    engine_.navFileCount = 0;
}

// The per-project reset of the engine and the records; the worker has ended.
void ViewController::resetProject() {
    worker_.stop();
    plot::resetPlotEngine(engine_);
    // The back buffer is made anew here, outside any drawing: made by a paint
    // that an area's drawing asks for, it would free the canvas under the drawer.
    const platform::Size size = host_.clientSize();
    engine_.plotWidth = size.width;
    engine_.plotHeight = size.height;
    if (view_.createBackBuffer(size.width, size.height)) engine_.backBufferReady = true;
    // Channels of the previous project are no channels of the next one, and
    // its ranges no ranges of the next one's rows.
    engine_.channelFlags = {};
    subZero_.ranges.clear();
}

void ViewController::onInitialUpdate() {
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

std::intptr_t ViewController::send(ViewMessage id, const void* data) {
    const std::intptr_t result = handleMessage(id, data);
    notifyCommandsChanged();
    return result;
}

std::intptr_t ViewController::handleMessage(ViewMessage id, const void* data) {
    switch (id) {
        case ViewMessage::WM_DECODE_START: return onStartDecoding();
        case ViewMessage::WM_DECODE_COMPLETE: return onDecodingComplete();
        case ViewMessage::WM_TREE_SELECTION:
            return onTreeSelection(messageData<ViewMessage::WM_TREE_SELECTION>(data));
        case ViewMessage::WM_SELECTION_SCOPE:
            return onSelectionScope(messageData<ViewMessage::WM_SELECTION_SCOPE>(data));
        case ViewMessage::WM_SATSIG_SELECTION:
            return onSatSigSelection(messageData<ViewMessage::WM_SATSIG_SELECTION>(data));
        case ViewMessage::WM_CHANNEL_VISIBILITY: return onChannelVisibility();
        case ViewMessage::WM_EXCLUDE_EPOCHS:
            return onExcludeEpochs(messageData<ViewMessage::WM_EXCLUDE_EPOCHS>(data));
        case ViewMessage::WM_SHOW_SETTINGS: return onShowSettings ? onShowSettings() : 0;
        case ViewMessage::WM_SETTINGS_CHANGED: return onSettingsChanged ? onSettingsChanged() : 0;
        case ViewMessage::WM_WIZARD_RESULT:
        case ViewMessage::WM_RECKON_SA_POSITION: return 1;
        case ViewMessage::WM_RECKON_ORBITS: return onReckonOrbits();
        case ViewMessage::WM_DECODE_SKIP_CHANNEL:
            return onSkipChannel(messageData<ViewMessage::WM_DECODE_SKIP_CHANNEL>(data));
        default: return 0;
    }
}

int ViewController::onStartDecoding() {
    if (closing_ || worker_.running()) return 0;
    LoadingRoutes routes;
    routes.progress = [this]() -> MessageTarget* { return closing_ ? nullptr : &progressTarget_; };
    routes.view = [this]() -> MessageTarget* { return closing_ ? nullptr : this; };
    routes.ended = [this] {
        if (workerRunningChanged) workerRunningChanged(false);
    };
    if (workerRunningChanged) workerRunningChanged(true);
    return worker_.start(workspace_, dispatcher_, std::move(routes)) ? 1 : 0;
}

int ViewController::onDecodingComplete() {
    if (closing_) return 0;
    prepareProject(engine_, preparationStepDone);
    markPresentPositionTypes();
    return 1;
}

void ViewController::markPresentPositionTypes() {
    const int count = std::min<int>(workspace_.job.inputCount, model::kChannelCount);
    for (int c = 0; c < count; ++c) {
        const model::ChannelRecord& channel = workspace_.channels[static_cast<std::size_t>(c)];
        for (int t = 0; t < kFilterTypeCount; ++t) {
            if (channel.positionTypeCount(t) > 0) {
                positionsFilter_.present[static_cast<std::size_t>(t)] = 1;
                positionsFilter_.tick[static_cast<std::size_t>(t)] = 1;
            }
        }
    }
    positionsFilter_.positionTypeSwitch = 0;
    positionsFilter_.ageSwitch = 0;
}

int ViewController::onTreeSelection(const int* id) {
    if (id == nullptr) {
        platform::showMessage("Tree Selection Critical error", "Error", MessageIcon::Stop);
        return 0;
    }
    if (*id >= model::DataType::kFirstStatisticPage && *id <= model::DataType::kLastStatisticPage) {
        host_.showStatisticPage(*id);
        return 0;
    }
    // The tree of a project that is not ready yet (or no more) draws nothing.
    if (!mayDraw()) return 0;
    engine_.areas[engine_.activeArea].dataType = *id;
    if (model::dataTypeIsMapPlot(*id)) {
        engine_.areas[0].dataType = *id;
        engine_.activeArea = 0;
        engine_.areaCount = 1;
        if (platform::Canvas* canvas = engine_.canvas()) {
            canvas->selectBrush(platform::kWhiteBrush);
            canvas->fillRect({0, 0, engine_.plotWidth, engine_.plotHeight});
        }
        plot::redrawAllPanels(engine_);
    } else {
        plot::drawPanel(engine_, engine_.activeArea);
    }
    view_.repaintNow();
    return 0;
}

int ViewController::onSelectionScope(const u8* scope) {
    if (scope == nullptr || !mayDraw()) return 0;
    engine_.selectionScope = static_cast<plot::SelectionScope>(*scope);
    return 1;
}

int ViewController::onSatSigSelection(const plot::SatSigSelection* selection) {
    if (selection == nullptr || !mayDraw()) return 0;
    if (engine_.selectionScope == plot::SelectionScope::kGlobal) {
        engine_.globalSelection = *selection;
        plot::redrawAllPanels(engine_);
    } else {
        engine_.areas[engine_.activeArea].selection = *selection;
        plot::drawPanel(engine_, engine_.activeArea);
        view_.repaintNow();
    }
    return 1;
}

int ViewController::onChannelVisibility() {
    if (!mayDraw()) return 0;
    const int count = std::min<int>(workspace_.job.inputCount, model::kChannelCount);
    for (int c = 0; c < count; ++c)
        engine_.channelFlags[static_cast<std::size_t>(c)] = channelSelection_.states[static_cast<std::size_t>(c)];
    plot::redrawAllPanels(engine_);
    return 0;
}

int ViewController::onExcludeEpochs(const SubZeroRange* range) {
    if (range == nullptr || !mayDraw()) return 0;
    if (range->mode != SubZeroMode::kExclude && range->mode != SubZeroMode::kRestoreAll) return 0;
    const auto& rows = workspace_.epochIndex.rows();
    const std::size_t rowCount = rows.size();
    const int channels = std::min<int>({workspace_.job.inputCount, model::kChannelCount,
                                        workspace_.epochIndex.channelCount()});
    const auto epochAt = [&](std::size_t row, int c) -> model::EpochRecord* {
        const model::i32 e = rows[row].epoch[static_cast<std::size_t>(c)];
        model::ChannelRecord& channel = workspace_.channels[static_cast<std::size_t>(c)];
        if (e < 0 || static_cast<std::size_t>(e) >= channel.epochs.size()) return nullptr;
        return &channel.epochs[static_cast<std::size_t>(e)];
    };
    if (range->mode == SubZeroMode::kExclude) {
        // Rows the index does not have (a range of an earlier project) are skipped.
        for (const SubZeroRange& r : subZero_.ranges) {
            for (std::uint64_t row = r.firstRow; row <= r.lastRow && row < rowCount; ++row) {
                for (int c = 0; c < channels; ++c) {
                    model::EpochRecord* epoch = epochAt(static_cast<std::size_t>(row), c);
                    if (epoch == nullptr || epoch->positionType == model::PositionType::kExcluded) continue;
                    epoch->savedPositionType = epoch->positionType;
                    epoch->positionType = model::PositionType::kExcluded;
                }
            }
        }
    } else {
        for (std::size_t row = 0; row < rowCount; ++row) {
            for (int c = 0; c < channels; ++c) {
                model::EpochRecord* epoch = epochAt(row, c);
                if (epoch != nullptr && epoch->positionType == model::PositionType::kExcluded)
                    epoch->positionType = epoch->savedPositionType;
            }
        }
    }
    refreshReferences();
    plot::redrawAllPanels(engine_);
    return 0;
}

int ViewController::onSkipChannel(const u8* channel) {
    if (channel == nullptr || *channel >= model::kChannelCount) return 0;
    workspace_.channels[*channel].keepGoing.store(0, std::memory_order_relaxed);
    return 1;
}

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

void ViewController::paintOver(platform::Canvas& window) { plot::drawStatisticsBox(engine_, window); }

void ViewController::onSize(int width, int height) {
    engine_.plotWidth = width;
    engine_.plotHeight = height;
    // A grown window would show a clipped buffer: the buffer follows the size.
    if (engine_.backBufferReady && !view_.createBackBuffer(width, height)) engine_.backBufferReady = false;
    if (mayDraw()) plot::redrawAllPanels(engine_);
}

int ViewController::onSetCursor() {
    switch (engine_.mouseMode) {
        case plot::MouseMode::kPointer: host_.setCursor(ViewCursor::Arrow); break;
        case plot::MouseMode::kZoomIn: host_.setCursor(ViewCursor::ZoomIn); break;
        case plot::MouseMode::kZoomOut: host_.setCursor(ViewCursor::ZoomOut); break;
        default: break;
    }
    return 1;
}

void ViewController::onTimer(int id) {
    switch (id) {
        case ViewTimer::kStatisticPage:
            host_.showStatisticReport();
            host_.killTimer(id);
            break;
        case ViewTimer::kSpectrumPage:
            host_.showSpectrumPage();
            host_.killTimer(id);
            break;
        case ViewTimer::kStartUp:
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
    struct RefreshAtEnd {
        ViewController& view;
        ~RefreshAtEnd() { view.notifyCommandsChanged(); }
    } refresh{*this};
    if (workspace_.job.inputCount != 0 &&
        platform::askOkCancel(kNewProjectQuestion, "Info", MessageIcon::Question) != platform::MessageAnswer::Ok)
        return;
    releaseProjectEphemerides();
    resetProject();
    sendMessage<ViewMessage::WM_DATA_TREE_RESET>(view_);
    sendMessage<ViewMessage::WM_DATA_TREE_FILL>(view_, nullptr);

    if (!host_.runNewProject(newProject_) || newProject_.acceptedCount() == 0) return;
    const int count = fillProcessingJob(newProject_, workspace_.job);
    for (int i = 0; i < count && i < model::kChannelCount; ++i)
        engine_.channelFlags[static_cast<std::size_t>(i)] = plot::ChannelShow::kShown;
    loadNavigationFiles();

    progress_.prepareRun();
    host_.runProgress(progress_);

    std::string caption = "Skarvelin:: ";
    for (int i = 0; i < workspace_.job.inputCount && i < model::kMaxInputs; ++i) {
        caption += workspace_.job.inputs[static_cast<std::size_t>(i)].pathText();
        caption += ",  ";
    }
    host_.setCaption(caption);
}

void ViewController::loadNavigationFiles() {
    const std::vector<std::string>& files = newProject_.navigationFiles();
    if (files.empty()) return;
    auto manager = std::make_unique<orbits::SvEphManager>(0);
    manager->setLenient(true);
    {
        orbits::RtkRinexEphLoader loader(manager.get());
        for (const std::string& path : files) {
            if (rinex::readNavFile(std::filesystem::path(path), loader))
                ++engine_.navFileCount;
            else
                platform::showMessage("Can't load Ephemeris file:: " + path, "Info", MessageIcon::Exclamation);
        }
    }
    manager->clearGlnChannelMap();
    engine_.navEphemerides = std::move(manager);
}

// ---- Commands ----------------------------------------------------------------

void ViewController::showChannelSelection() {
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

void ViewController::runPositionsFilter() {
    if (!host_.runPositionsFilter(positionsFilter_)) return;
    const PositionsFilterFields& d = positionsFilter_;
    plot::PlotFilterSettings& f = engine_.filters;
    if (d.positionTypeSwitch != 0) {
        for (int t = 0; t < kFilterTypeCount; ++t) f.setPositionTypeAllowed(t, d.tick[static_cast<std::size_t>(t)] != 0);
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
    f.satFilterOn = f.elevationBandOn;
    if (mayDraw()) plot::redrawAllPanels(engine_);
}

void ViewController::showSubZero() { host_.showSubZero(subZero_); }

void ViewController::showAboutPage() {
    HtmlPageHost* page = host_.aboutPage();
    if (page == nullptr) return;
    page->hide();
    if (!page->setInnerHtml("DDD", aboutPageHtml())) {
        page->hide();
        platform::showMessage("Error! Can't access HTML content", "Error", MessageIcon::Stop);
        return;
    }
    page->setTitle(" About Skarvelin ");
    page->show();
}

void ViewController::cancelAreaZoom() {
    engine_.areaZoomArmed = false;
    engine_.band.active = 0;
}

void ViewController::resetMouseMode() {
    engine_.mouseMode = plot::MouseMode::kPointer;
    onSetCursor();
}

void ViewController::resetPanelMath(plot::PanelMathOptions& maths) const {
    maths = {};
    maths.deltaRefChannel = workspace_.settings.PLOT_REF_ID;
    maths.smoothingWindow = static_cast<plot::i32>(workspace_.settings.MATH_MA);
    maths.derivativeOrder = workspace_.settings.MATH_DERIVATIVE_ORDER;
}

}  // namespace shell
