#pragma once
// The loading worker: reads the project's navigation files, decodes every
// input into its channel, builds the common epoch index, reckons the orbits
// from the navigation files and hands the project to the view, reporting
// each step to the progress dialog. It posts its calls to the user-interface
// thread and never waits for it; progress values live in the channels'
// atomics.

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "app/shell/dispatcher.h"
#include "app/shell/view_messages.h"
#include "model/workspace.h"
#include "orbits/eph_manager.h"

namespace platform {
class TaskPool;
}

namespace shell {

// The project's navigation files and what the worker made of them. The
// worker fills it; the view reads it once the worker has handed over the
// project.
struct NavigationLoad {
    std::vector<std::string> files;                 // in the order given
    std::unique_ptr<orbits::SvEphManager> manager;  // null without files
    u32 fileCount = 0;                              // the files that read
    bool orbitsReckoned = false;                    // every indexed epoch reckoned from them
};

// Reads every file into a new lenient manager; a file that cannot be read
// is reported ("Can't load Ephemeris file:: PATH" and why) and skipped, a
// file with records that cannot be read is used with its good records and
// says how many it skipped and why. Nothing happens without files; a set
// stop request ends the reading.
void loadNavigationFiles(NavigationLoad& navigation, const std::atomic<bool>* stopRequest = nullptr);

// The progress note on loaded inputs left without a date (their indices, in
// input order): which they are and how their epochs are placed; nullopt
// when none is.
std::optional<std::string> undatedInputsNote(const model::ProcessingJob& job, std::span<const int> undated);

using ProgressCall = std::function<void(ProgressMessages&)>;
using ViewCall = std::function<void(ViewMessages&)>;

// Where the worker's calls go.
struct LoadingRoutes {
    std::function<void(ProgressCall)> toProgress;  // the progress dialog
    std::function<void(ViewCall)> toView;
};

// The worker's body, its parallel work on `pool` (null: the program's
// pool). The navigation files are read beside the inputs, which load side
// by side (one task per input), each into its channel. In input order, as soon as an input and every one before it
// are done: onChannelBegin, the source type (detected for "AUTO") with
// onSourceType, onNote with the channel's loadNote when it has one, then
// onChannelEnd or onDecodeError with the loader's status. Once all are in,
// the time-only inputs take their date from a dated one
// (decoders::dateTimeOnlyInputs); those left without one get a note.
// Then onAllDone, onSyncBegin and the index build (by position with
// SyncLess, else on the time grid): a failure goes to onDecodeError and ends
// the work. Then the orbits of every indexed epoch when navigation files
// read, and onComplete to the dialog and decodingComplete to the view. A
// stop request, tested between the navigation files, before each input (the
// converters test the channels' keep-going flags), before the index build,
// through the orbits and before completion, ends the work without completion;
// an input whose load it cut short is left empty.
void runLoading(model::Workspace& workspace, NavigationLoad& navigation, const LoadingRoutes& routes,
                const std::atomic<bool>& stopRequest, platform::TaskPool* pool = nullptr);

// The receivers of the worker's calls, looked up on the user-interface
// thread as each call arrives (null: gone, the call has no effect).
struct LoadingReceivers {
    std::function<ProgressMessages*()> progress;
    std::function<ViewMessages*()> view;
    // Called on the user-interface thread once the work has ended, stopped
    // or not, before the worker counts as ended.
    std::function<void()> ended;
};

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
    // Workspace, navigation and dispatcher must outlive the work.
    bool start(model::Workspace& workspace, NavigationLoad& navigation, Dispatcher& dispatcher,
               LoadingReceivers receivers);

    // Started, and its end not yet delivered to the user-interface thread.
    // User-interface thread only.
    bool running() const { return session_ && !session_->ended; }

    // Ends a running worker: a stop request, every channel's keep-going flag
    // cleared so that the reading stops, and a join. The calls it posted and
    // that have not arrived yet are dropped; `ended` runs here. Does nothing
    // without a worker. User-interface thread only.
    void stop();

private:
    // One run's state on the user-interface side, shared with its posted calls.
    struct Session {
        LoadingReceivers receivers;
        bool cancelled = false;  // stopped: later calls reach nobody
        bool ended = false;
    };
    static void finish(Session& session);
    // The routes of this run's calls: posted, each finds its receiver when it arrives.
    LoadingRoutes routesOf(Dispatcher& dispatcher) const;
    void join();

    Launch launch_;
    std::atomic<bool> stopRequest_{false};
    model::Workspace* workspace_ = nullptr;
    std::shared_ptr<Session> session_;
    std::jthread thread_;
};

}  // namespace shell
