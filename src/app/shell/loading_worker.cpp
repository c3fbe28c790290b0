#include "app/shell/loading_worker.h"

#include <algorithm>
#include <array>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <string>

#include <malloc.h>

#include "decoders/input_format.h"
#include "decoders/input_loader.h"
#include "model/processing_status.h"
#include "orbits/orbit_reckoning.h"
#include "orbits/rinex_eph_loader.h"
#include "platform/load_steps.h"
#include "platform/message_sink.h"
#include "platform/vector_state.h"
#include "rinex/nav_reader.h"

namespace shell {

void loadNavigationFiles(NavigationLoad& navigation, const std::atomic<bool>* stopRequest) {
    navigation.manager.reset();
    navigation.fileCount = 0;
    navigation.orbitsReckoned = false;
    if (navigation.files.empty()) return;
    auto manager = std::make_unique<orbits::SvEphManager>(0);
    manager->setLenient(true);
    {
        orbits::RtkRinexEphLoader loader(manager.get());
        for (const std::string& path : navigation.files) {
            if (stopRequest && stopRequest->load(std::memory_order_acquire)) break;
            if (rinex::readNavFile(std::filesystem::path(path), loader)) ++navigation.fileCount;
            else
                platform::showMessage("Can't load Ephemeris file:: " + path, "Info",
                                      platform::MessageIcon::Exclamation);
        }
    }
    manager->clearGlnChannelMap();
    navigation.manager = std::move(manager);
}

namespace {

// What became of one input, for its lines in the log.
struct InputOutcome {
    model::SourceTypeCode type = 0;
    int status = 0;
    bool loaded = false;  // false: not begun, the work was stopped first
};

// The inputs side by side: each on one of up to `threads` task threads, taken
// in input order, into its own channel. NMEA and RTCM 3 inputs after the first
// date their epochs from the first input's first epoch, so they begin once
// that input is done. A load that a stop request cut short leaves its channel
// empty, never half-filled. The destructor joins the tasks.
class InputLoads {
public:
    InputLoads(model::Workspace& workspace, const std::atomic<bool>& stopRequest, int count, unsigned threads)
        : workspace_(workspace), stopRequest_(stopRequest), count_(count) {
        for (int i = 0; i < count_; ++i)
            channel(i).loadStage.store(model::LoadStage::kWaiting, std::memory_order_relaxed);
        const unsigned n = std::min<unsigned>(std::max(threads, 1u), static_cast<unsigned>(count_));
        for (unsigned t = 0; t < n; ++t) tasks_.push_back(platform::startThread([this] { takeInputs(); }));
    }

    // Waits until input `index` is done.
    InputOutcome wait(int index) {
        std::unique_lock lock(mutex_);
        doneChanged_.wait(lock, [&] { return done_[static_cast<std::size_t>(index)]; });
        return outcomes_[static_cast<std::size_t>(index)];
    }

private:
    model::ChannelRecord& channel(int index) { return workspace_.channels[static_cast<std::size_t>(index)]; }
    bool stopped() const { return stopRequest_.load(std::memory_order_acquire); }

    void takeInputs() {
        for (int i = next_.fetch_add(1); i < count_; i = next_.fetch_add(1)) {
            InputOutcome outcome;
            if (!stopped()) outcome = load(i);
            channel(i).loadStage.store(model::LoadStage::kDone, std::memory_order_release);
            const std::lock_guard lock(mutex_);
            outcomes_[static_cast<std::size_t>(i)] = outcome;
            done_[static_cast<std::size_t>(i)] = true;
            doneChanged_.notify_all();
        }
    }

    InputOutcome load(int index) {
        const model::InputEntry& input = workspace_.job.inputs[static_cast<std::size_t>(index)];
        InputOutcome outcome{input.sourceType, 0, true};
        if (outcome.type == model::SourceType::kAuto)
            outcome.type = decoders::detectInputFormat(std::string(input.pathText()), &stopRequest_);
        const bool datedByFirst = outcome.type == model::SourceType::kNmea || outcome.type == model::SourceType::kRtcm3;
        if (index > 0 && datedByFirst) wait(0);
        channel(index).loadStage.store(model::LoadStage::kReading, std::memory_order_release);
        outcome.status = decoders::loadInputFile(workspace_, index, outcome.type);
        if (stopped()) channel(index).reset();
        return outcome;
    }

    model::Workspace& workspace_;
    const std::atomic<bool>& stopRequest_;
    const int count_;
    std::atomic<int> next_{0};
    std::mutex mutex_;
    std::condition_variable doneChanged_;
    std::array<bool, model::kMaxInputs> done_{};
    std::array<InputOutcome, model::kMaxInputs> outcomes_{};
    std::vector<std::jthread> tasks_;  // last: joined first
};

// The inputs side by side; their lines go to the dialog in input order, each
// input's as soon as it and every input before it are done.
void loadInputs(model::Workspace& workspace, const LoadingRoutes& routes, const std::atomic<bool>& stopRequest) {
    const int count = std::min<int>(workspace.job.inputCount, model::kMaxInputs);
    if (count <= 0) return;
    InputLoads loads(workspace, stopRequest, count, std::thread::hardware_concurrency());
    for (int i = 0; i < count; ++i) {
        const InputOutcome outcome = loads.wait(i);
        if (!outcome.loaded || stopRequest.load(std::memory_order_acquire)) return;
        const model::SourceTypeCode type = outcome.type;
        const int status = outcome.status;
        routes.toProgress([i](ProgressMessages& p) { p.onChannelBegin(i); });
        routes.toProgress([type](ProgressMessages& p) { p.onSourceType(type); });
        // Every failed input is reported, so none vanishes from the log.
        if (status == model::ProcessingStatus::kOk) routes.toProgress([](ProgressMessages& p) { p.onChannelEnd(); });
        else routes.toProgress([status](ProgressMessages& p) { p.onDecodeError(status); });
    }
}

// The common epoch index of the loaded channels: by position with SyncLess,
// else on the time grid; the build's status.
int buildIndex(model::Workspace& workspace) {
    const platform::LoadStepScope step(platform::LoadStep::kEpochIndex);
    // A count the index refuses leaves it without channels: the build says 9.
    const int count = std::min<int>(workspace.job.inputCount, model::kMaxInputs);
    workspace.epochIndex.attachChannels(workspace.channelSpan(), count);
    return workspace.job.syncLess != 0 ? workspace.epochIndex.buildEpochIndexByPosition()
                                       : workspace.epochIndex.buildEpochIndexByTime();
}

}  // namespace

void runLoading(model::Workspace& workspace, NavigationLoad& navigation, const LoadingRoutes& routes,
                const std::atomic<bool>& stopRequest) {
    const auto stopped = [&] { return stopRequest.load(std::memory_order_acquire); };
    if (stopped()) return;
    {
        // The navigation files are read beside the inputs.
        const std::jthread navigationReader = platform::startThread([&] { loadNavigationFiles(navigation, &stopRequest); });
        loadInputs(workspace, routes, stopRequest);
    }
    if (stopped()) return;
    routes.toProgress([](ProgressMessages& p) { p.onAllDone(); });
    routes.toProgress([](ProgressMessages& p) { p.onSyncBegin(); });
    if (stopped()) return;

    const int status = buildIndex(workspace);
    if (status != model::ProcessingStatus::kOk) {
        routes.toProgress([status](ProgressMessages& p) { p.onDecodeError(status); });
        return;
    }
    // The orbits of a day at 1 Hz take seconds: here, not in the window's preparation.
    if (stopped()) return;
    if (navigation.fileCount > 0)
        navigation.orbitsReckoned =
            orbits::reckonOrbitsWithStore(&workspace.epochIndex, navigation.manager.get(), &stopRequest) != 0;
    if (stopped()) return;
    routes.toProgress([](ProgressMessages& p) { p.onComplete(); });
    routes.toView([](ViewMessages& v) { v.decodingComplete(); });
}

LoadingWorker::~LoadingWorker() { stop(); }

bool LoadingWorker::start(model::Workspace& workspace, NavigationLoad& navigation, Dispatcher& dispatcher,
                          LoadingReceivers receivers) {
    if (running()) return false;
    // The worker's tasks allocate every epoch of the project and the
    // user-interface thread frees them. One arena for the process kept a
    // single loading thread as fast as the main thread, but inputs loaded side
    // by side then queue on its lock: one arena per core.
    static const bool arenas =
        mallopt(M_ARENA_MAX, static_cast<int>(std::max(1u, std::thread::hardware_concurrency()))) == 1;
    (void)arenas;
    join();
    workspace_ = &workspace;
    stopRequest_.store(false, std::memory_order_release);
    session_ = std::make_shared<Session>();
    session_->receivers = std::move(receivers);

    const auto body = [this, &workspace, &navigation, &dispatcher, routes = routesOf(dispatcher), s = session_] {
        runLoading(workspace, navigation, routes, stopRequest_);
        dispatcher.post([s] {
            if (!s->cancelled) finish(*s);
        });
    };
    if (launch_ == Launch::Inline) body();
    else thread_ = platform::startThread(body);
    return true;
}

LoadingRoutes LoadingWorker::routesOf(Dispatcher& dispatcher) const {
    // A route posts the call; on arrival it reaches the receiver that `lookup`
    // names then, unless the run was stopped.
    const auto route = [&dispatcher, s = session_](auto lookup) {
        return [&dispatcher, s, lookup](auto call) {
            dispatcher.post([s, lookup, call = std::move(call)] {
                if (s->cancelled) return;
                if (auto* receiver = lookup(s->receivers)) call(*receiver);
            });
        };
    };
    return {route([](const LoadingReceivers& r) { return r.progress ? r.progress() : nullptr; }),
            route([](const LoadingReceivers& r) { return r.view ? r.view() : nullptr; })};
}

void LoadingWorker::finish(Session& session) {
    if (session.receivers.ended) session.receivers.ended();
    session.ended = true;
}

void LoadingWorker::stop() {
    if (!session_) return;
    if (!session_->ended) {
        stopRequest_.store(true, std::memory_order_release);
        for (model::ChannelRecord& channel : workspace_->channels)
            channel.keepGoing.store(0, std::memory_order_relaxed);
    }
    join();
    if (!session_->ended) {
        session_->cancelled = true;
        finish(*session_);
    }
}

void LoadingWorker::join() {
    if (thread_.joinable()) thread_.join();
}

}  // namespace shell
