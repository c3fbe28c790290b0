#include "app/shell/loading_worker.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include <malloc.h>

#include "app/shell/file_name.h"
#include "app/shell/index_notes.h"
#include "app/shell/nav_file_report.h"
#include "decoders/input_format.h"
#include "decoders/input_loader.h"
#include "model/processing_status.h"
#include "orbits/orbit_reckoning.h"
#include "orbits/rinex_eph_loader.h"
#include "platform/load_steps.h"
#include "platform/message_sink.h"
#include "platform/task_pool.h"
#include "platform/vector_state.h"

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
            const NavFileReport report = readNavigationFile(path, loader);
            if (report.read) ++navigation.fileCount;
            if (const std::optional<std::string> message = navFileMessage(path, report))
                platform::showMessage(*message, "Info", platform::MessageIcon::Exclamation);
        }
    }
    manager->clearGlnChannelMap();
    navigation.manager = std::move(manager);
}

std::optional<std::string> undatedInputsNote(const model::ProcessingJob& job, std::span<const int> undated) {
    std::vector<std::string> quoted;
    for (const int c : undated)
        if (c >= 0 && c < model::kMaxInputs)
            quoted.push_back("\"" + std::string(fileNameFromPath(job.inputs[static_cast<std::size_t>(c)].pathText())) +
                             "\"");
    if (quoted.empty()) return std::nullopt;
    std::string names = quoted[0];
    for (std::size_t k = 1; k < quoted.size(); ++k) names += (k + 1 == quoted.size() ? " and " : ", ") + quoted[k];
    if (quoted.size() == 1)
        return names +
               " has no date: it gives only times of day, and no input of the project is dated. Its days are counted "
               "from its first epoch (day 0), not placed on the calendar.";
    return names +
           " have no date: they give only times of day, and no input of the project is dated. The days of each are "
           "counted from its own first epoch (day 0), so they are lined up by time of day, not by date.";
}

namespace {

// What became of one input, for its lines in the log.
struct InputOutcome {
    model::SourceTypeCode type = 0;
    int status = 0;
    bool loaded = false;  // false: not begun, the work was stopped first
    std::string note;     // a line of its own for the log (a last epoch cut off), or empty
};

// A task waited for also when the caller leaves early or unwinds.
class WaitedTask {
public:
    explicit WaitedTask(platform::TaskHandle task) : task_(std::move(task)) {}
    WaitedTask(const WaitedTask&) = delete;
    WaitedTask& operator=(const WaitedTask&) = delete;
    ~WaitedTask() {
        try {
            task_.wait();
        } catch (...) {
            // Only when leaving early: the caller's wait() reports failures.
        }
    }
    void wait() { task_.wait(); }

private:
    platform::TaskHandle task_;
};

// The inputs side by side, each a task of the pool, into its own channel.
// The inputs' types are found first (on the pool). Every input but the
// RTCM 3 ones goes to the pool at once, NMEA logs undated
// (dateTimeOnlyInputs dates them once all are in). An RTCM 3 input turns
// its times of day into GPS time by the leap seconds of its date, so it
// starts once the earliest-named input dated by its own data is known, with
// that input's first date (none: it dates itself). A load that a stop
// request cut short leaves its channel empty, never half-filled. The
// destructor waits for the tasks.
class InputLoads {
public:
    InputLoads(model::Workspace& workspace, const std::atomic<bool>& stopRequest, int count, platform::TaskPool& pool)
        : workspace_(workspace), stopRequest_(stopRequest), count_(count), pool_(pool) {
        for (int i = 0; i < count_; ++i)
            channel(i).loadStage.store(model::LoadStage::kWaiting, std::memory_order_relaxed);
        pool_.parallelFor(static_cast<std::size_t>(count_), [this](std::size_t i) { detect(static_cast<int>(i)); });
        for (int i = 0; i < count_; ++i) {
            if (isRtcm(i)) rtcmWaiting_ = true;
            else start(i, model::EpochTime{});
        }
    }

    // Waits until input `index` is done; an RTCM 3 input first waits for its
    // date.
    InputOutcome wait(int index) {
        const std::size_t i = static_cast<std::size_t>(index);
        if (rtcmWaiting_ && isRtcm(index)) startRtcm();
        if (tasks_[i]) tasks_[i]->wait();
        return outcomes_[i];
    }

private:
    model::ChannelRecord& channel(int index) { return workspace_.channels[static_cast<std::size_t>(index)]; }
    bool stopped() const { return stopRequest_.load(std::memory_order_acquire); }

    void detect(int index) {
        const model::InputEntry& input = workspace_.job.inputs[static_cast<std::size_t>(index)];
        model::SourceTypeCode type = input.sourceType;
        if (type == model::SourceType::kAuto && !stopped())
            type = decoders::detectInputFormat(std::string(input.pathText()), &stopRequest_);
        outcomes_[static_cast<std::size_t>(index)].type = type;
    }

    bool isRtcm(int index) const {
        return outcomes_[static_cast<std::size_t>(index)].type == model::SourceType::kRtcm3;
    }

    // The other inputs in input order up to the first dated by its own data,
    // then every RTCM 3 input with its date.
    void startRtcm() {
        rtcmWaiting_ = false;
        model::EpochTime date;
        for (int i = 0; i < count_; ++i) {
            if (isRtcm(i) || !tasks_[static_cast<std::size_t>(i)]) continue;
            tasks_[static_cast<std::size_t>(i)]->wait();
            if (const std::optional<model::EpochTime> own = decoders::ownDate(channel(i))) {
                date = *own;
                break;
            }
        }
        for (int i = 0; i < count_; ++i)
            if (isRtcm(i)) start(i, date);
    }

    void start(int index, std::optional<model::EpochTime> firstDate) {
        tasks_[static_cast<std::size_t>(index)] =
            std::make_unique<WaitedTask>(pool_.submit([this, index, firstDate] { run(index, firstDate); }));
    }

    void run(int index, const std::optional<model::EpochTime>& firstDate) {
        InputOutcome& outcome = outcomes_[static_cast<std::size_t>(index)];
        if (!stopped()) {
            outcome.loaded = true;
            channel(index).loadStage.store(model::LoadStage::kReading, std::memory_order_release);
            const decoders::InputLoadOptions options{firstDate, &pool_};
            outcome.status = decoders::loadInputFile(workspace_, index, outcome.type, options);
            outcome.note = channel(index).loadNote;
            if (stopped()) channel(index).reset();
        }
        channel(index).loadStage.store(model::LoadStage::kDone, std::memory_order_release);
    }

    model::Workspace& workspace_;
    const std::atomic<bool>& stopRequest_;
    const int count_;
    platform::TaskPool& pool_;
    std::array<InputOutcome, model::kMaxInputs> outcomes_{};
    bool rtcmWaiting_ = false;                                            // RTCM 3 inputs not yet started
    std::array<std::unique_ptr<WaitedTask>, model::kMaxInputs> tasks_{};  // last: waited for first
};

// The inputs side by side; their lines go to the dialog in input order, each
// input's as soon as it and every input before it are done.
void loadInputs(model::Workspace& workspace, const LoadingRoutes& routes, const std::atomic<bool>& stopRequest,
                platform::TaskPool& pool) {
    const int count = std::min<int>(workspace.job.inputCount, model::kMaxInputs);
    if (count <= 0) return;
    InputLoads loads(workspace, stopRequest, count, pool);
    for (int i = 0; i < count; ++i) {
        InputOutcome outcome = loads.wait(i);
        if (!outcome.loaded || stopRequest.load(std::memory_order_acquire)) return;
        const model::SourceTypeCode type = outcome.type;
        const int status = outcome.status;
        routes.toProgress([i](ProgressMessages& p) { p.onChannelBegin(i); });
        routes.toProgress([type](ProgressMessages& p) { p.onSourceType(type); });
        if (!outcome.note.empty())
            routes.toProgress([note = std::move(outcome.note)](ProgressMessages& p) { p.onNote(note); });
        // Every failed input is reported, so none vanishes from the log.
        if (status == model::ProcessingStatus::kOk) routes.toProgress([](ProgressMessages& p) { p.onChannelEnd(); });
        else routes.toProgress([status](ProgressMessages& p) { p.onDecodeError(status); });
    }
    // Every input is in: the time-only ones take their date from any dated one.
    const decoders::TimeOnlyDating dating = decoders::dateTimeOnlyInputs(workspace.channelSpan(), count);
    if (std::optional<std::string> note = undatedInputsNote(workspace.job, dating.undated))
        routes.toProgress([line = std::move(*note)](ProgressMessages& p) { p.onNote(line); });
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
                const std::atomic<bool>& stopRequest, platform::TaskPool* taskPool) {
    const auto stopped = [&] { return stopRequest.load(std::memory_order_acquire); };
    if (stopped()) return;
    platform::TaskPool& pool = taskPool ? *taskPool : platform::sharedTaskPool();
    {
        // The navigation files are read beside the inputs.
        WaitedTask navigationReader(pool.submit([&] { loadNavigationFiles(navigation, &stopRequest); }));
        loadInputs(workspace, routes, stopRequest, pool);
        navigationReader.wait();
    }
    if (stopped()) return;
    routes.toProgress([](ProgressMessages& p) { p.onAllDone(); });
    routes.toProgress([](ProgressMessages& p) { p.onSyncBegin(); });
    if (stopped()) return;

    const int status = buildIndex(workspace);
    if (status != model::ProcessingStatus::kOk)
        routes.toProgress([status](ProgressMessages& p) { p.onDecodeError(status); });
    for (std::string& note : epochIndexNotes(workspace.epochIndex, workspace.job, status))
        routes.toProgress([line = std::move(note)](ProgressMessages& p) { p.onNote(line); });
    if (status != model::ProcessingStatus::kOk) return;
    // The orbits of a day at 1 Hz take seconds: here, not in the window's preparation.
    if (stopped()) return;
    if (navigation.fileCount > 0)
        navigation.orbitsReckoned =
            orbits::reckonOrbitsWithStore(&workspace.epochIndex, navigation.manager.get(), &stopRequest, 0, &pool) != 0;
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
    // by side then queue on its lock: one arena per pool worker and one for
    // the window.
    static const bool arenas = mallopt(M_ARENA_MAX, static_cast<int>(platform::TaskPool::workersForMachine() + 1)) == 1;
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
