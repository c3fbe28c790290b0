#include "app/shell/loading_worker.h"

#include <algorithm>
#include <chrono>
#include <string>

#include <malloc.h>

#include "decoders/input_format.h"
#include "decoders/input_loader.h"
#include "model/processing_status.h"

namespace shell {

void runLoading(model::Workspace& workspace, Dispatcher& dispatcher, const LoadingRoutes& routes,
                const std::atomic<bool>& stopRequest) {
    const auto stopped = [&] { return stopRequest.load(std::memory_order_acquire); };
    const auto toDialog = [&](ViewMessage id, int value) {
        sendValueMessage(dispatcher, routes.progress, id, value);
    };
    const model::ProcessingJob& job = workspace.job;
    const int count = std::min<int>(job.inputCount, model::kMaxInputs);

    for (int i = 0; i < count; ++i) {
        if (stopped()) return;
        toDialog(ViewMessage::WM_DECODE_CHANNEL_BEGIN, i);
        model::SourceTypeCode type = job.inputs[static_cast<std::size_t>(i)].sourceType;
        if (type == model::SourceType::kAuto)
            type = decoders::detectInputFormat(std::string(job.inputs[static_cast<std::size_t>(i)].pathText()));
        toDialog(ViewMessage::WM_DECODE_SOURCE_TYPE, type);
        const int status = decoders::loadInputFile(workspace, i, type);
        // Every failed input is reported, so none vanishes from the log.
        if (status == model::ProcessingStatus::kOk)
            toDialog(ViewMessage::WM_DECODE_CHANNEL_END, 0);
        else
            toDialog(ViewMessage::WM_DECODE_ERROR, status);
    }
    if (stopped()) return;
    toDialog(ViewMessage::WM_DECODE_ALL_DONE, 0);
    toDialog(ViewMessage::WM_DECODE_SYNC_BEGIN, 0);
    if (stopped()) return;

    // A count the index refuses leaves it without channels: the build says 9.
    workspace.epochIndex.attachChannels(workspace.channelSpan(), count);
    const int status = job.syncLess != 0 ? workspace.epochIndex.buildEpochIndexByPosition()
                                         : workspace.epochIndex.buildEpochIndexByTime();
    if (status != model::ProcessingStatus::kOk) {
        toDialog(ViewMessage::WM_DECODE_ERROR, status);
        return;
    }
    if (stopped()) return;
    toDialog(ViewMessage::WM_DECODE_COMPLETE, 0);
    sendValueMessage(dispatcher, routes.view, ViewMessage::WM_DECODE_COMPLETE, 0);
}

LoadingWorker::~LoadingWorker() { stop(); }

bool LoadingWorker::start(model::Workspace& workspace, Dispatcher& dispatcher, LoadingRoutes routes) {
    if (running()) return false;
    // The worker allocates every epoch of the project and the user-interface
    // thread frees them. In an arena of its own each thread's many small
    // allocations ran at half the speed of the same load on the main thread;
    // one arena for the process keeps the worker as fast.
    static const bool oneArena = mallopt(M_ARENA_MAX, 1) == 1;
    (void)oneArena;
    joinFinished();
    workspace_ = &workspace;
    dispatcher_ = &dispatcher;
    routes_ = std::move(routes);
    stopRequest_.store(false, std::memory_order_release);
    finished_.store(false, std::memory_order_release);
    started_ = true;
    const auto body = [this] {
        runLoading(*workspace_, *dispatcher_, routes_, stopRequest_);
        if (routes_.ended)
            dispatcher_->invoke([this] {
                routes_.ended();
                return std::intptr_t{0};
            });
        finished_.store(true, std::memory_order_release);
    };
    if (launch_ == Launch::Inline)
        body();
    else
        thread_ = std::jthread(body);
    return true;
}

void LoadingWorker::stop() {
    if (!started_) return;
    if (!finished_.load(std::memory_order_acquire)) {
        stopRequest_.store(true, std::memory_order_release);
        for (model::ChannelRecord& channel : workspace_->channels)
            channel.keepGoing.store(0, std::memory_order_relaxed);
        // The worker may be waiting in a call to this thread: serve it.
        while (!finished_.load(std::memory_order_acquire)) {
            dispatcher_->serveWaitingCalls();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    joinFinished();
}

void LoadingWorker::joinFinished() {
    if (thread_.joinable()) thread_.join();
    started_ = false;
}

}  // namespace shell
