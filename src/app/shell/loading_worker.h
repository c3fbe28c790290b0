#pragma once
// The loading worker: decodes every input of the project into its channel,
// builds the common epoch index and hands the project to the view, reporting
// each step to the progress dialog. It talks to the user interface only by
// synchronous messages through a Dispatcher.

#include <atomic>
#include <thread>

#include "app/shell/dispatcher.h"
#include "model/workspace.h"

namespace shell {

// The receivers of the worker's messages, looked up at each send.
struct LoadingRoutes {
    TargetLookup progress;  // the progress dialog
    TargetLookup view;
    // Called on the user-interface thread once the work has ended, stopped
    // or not, before the worker counts as ended.
    std::function<void()> ended;
};

// The worker's body. For every input: WM_DECODE_CHANNEL_BEGIN, the source
// type (detected for "AUTO") with WM_DECODE_SOURCE_TYPE, the load, then
// WM_DECODE_CHANNEL_END or WM_DECODE_ERROR with the loader's status. Then
// WM_DECODE_ALL_DONE, WM_DECODE_SYNC_BEGIN and the index build (by position
// with SyncLess, else on the time grid): a failure is sent with
// WM_DECODE_ERROR and ends the work; success sends WM_DECODE_COMPLETE to the
// dialog and then to the view. A stop request, tested before each input,
// before the index build and before completion, ends the work at once
// without completion.
void runLoading(model::Workspace& workspace, Dispatcher& dispatcher, const LoadingRoutes& routes,
                const std::atomic<bool>& stopRequest);

// The one worker thread of the view: one project at a time, never detached.
class LoadingWorker {
public:
    enum class Launch : u8 {
        Thread,  // a thread of its own
        Inline,  // on the caller's thread before start returns (tests)
    };

    explicit LoadingWorker(Launch launch = Launch::Thread) : launch_(launch) {}
    // Stops and joins a worker still running (see stop).
    ~LoadingWorker();
    LoadingWorker(const LoadingWorker&) = delete;
    LoadingWorker& operator=(const LoadingWorker&) = delete;

    // Starts loading the workspace's project; false while a worker runs.
    // Workspace, dispatcher and routes must outlive the work.
    bool start(model::Workspace& workspace, Dispatcher& dispatcher, LoadingRoutes routes);

    // Started and not yet ended.
    bool running() const { return started_ && !finished_.load(std::memory_order_acquire); }

    // Ends a running worker: sets the stop request, clears every channel's
    // keep-going flag so that the reading stops, and waits, serving the
    // worker's calls, until it has ended; then joins it. Does nothing
    // without a worker. User-interface thread only.
    void stop();

private:
    void joinFinished();

    Launch launch_;
    std::atomic<bool> stopRequest_{false};
    std::atomic<bool> finished_{true};
    bool started_ = false;
    model::Workspace* workspace_ = nullptr;
    Dispatcher* dispatcher_ = nullptr;
    LoadingRoutes routes_;
    std::jthread thread_;
};

}  // namespace shell
