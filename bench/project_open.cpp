// Opens a project the way the program does, on the offscreen platform: New
// Project with the files as rows, the loading worker on its own thread
// (inputs side by side, the navigation files beside them) posting its calls
// to the user-interface thread, the epoch index and the orbits in the worker,
// then the preparation and the first redraw into the image back buffer.
// Prints for each input the seconds from the worker's start until its lines
// were posted (it and every input before it done) beside a plain load of the
// same file alone in the same run (medians of the runs), the index, orbits,
// preparation and redraw seconds, the road from the last "Chan END" to the
// first plot, the peak memory, and last the seconds from UPLOAD to the first
// plot.
//   project_open FILE... [--nav NAVFILE] [--runs N]

#include <QEventLoop>
#include <QGuiApplication>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "app/image_view_host.h"
#include "app/qt_dispatcher.h"
#include "app/shell/index_notes.h"
#include "app/shell/view_controller.h"
#include "bench_util.h"
#include "decoders/input_loader.h"
#include "platform/message_sink.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kSnrType = 197;

using bench::median;

// Stamps each call the worker posts: when it was posted (on the worker) and
// when it ran and returned on the user-interface thread.
class TimingDispatcher : public app::QtDispatcher {
public:
    struct Mark {
        Clock::time_point posted;
        Clock::time_point ran;
        Clock::time_point done;
    };
    void post(std::function<void()> call) override {
        const Clock::time_point posted = Clock::now();
        QtDispatcher::post([this, posted, call = std::move(call)] {
            const Clock::time_point ran = Clock::now();
            call();
            marks.push_back({posted, ran, Clock::now()});
        });
    }
    std::vector<Mark> marks;  // user-interface thread only; in the order posted
};

// The worker's posts in order (see runLoading): per input its begin, source
// type, a note when the input has one, and end (or error); then all done,
// sync begin, the index's notes, completion to the dialog, completion to the
// view and the end of the work.
struct PostOrder {
    std::size_t inputs;
    std::vector<std::size_t> inputNotes = std::vector<std::size_t>(inputs, 0);
    std::size_t indexNotes = 0;
    std::size_t begin(std::size_t input) const {
        std::size_t at = 3 * input;
        for (std::size_t i = 0; i < input; ++i) at += inputNotes[i];
        return at;
    }
    std::size_t end(std::size_t input) const { return begin(input) + 2 + inputNotes[input]; }
    std::size_t syncBegin() const { return begin(inputs) + 1; }
    std::size_t complete() const { return syncBegin() + 1 + indexNotes; }
    std::size_t viewComplete() const { return complete() + 1; }
    std::size_t count() const { return complete() + 3; }
};

class BenchHost : public shell::ViewControllerHost {
public:
    BenchHost(std::vector<std::string> files, std::vector<std::string> nav)
        : files_(std::move(files)), nav_(std::move(nav)) {}
    void setCaption(std::string_view) override {}
    void setCursor(shell::ViewCursor) override {}
    void startTimer(int, int) override {}
    void killTimer(int) override {}
    platform::Size clientSize() override { return {1600, 1000}; }
    bool runNewProject(shell::NewProjectForm& form) override {
        form.onInitDialog();
        for (std::size_t r = 0; r < files_.size() && r < shell::kProjectRows; ++r)
            form.row(static_cast<int>(r)).path = files_[r];
        if (!nav_.empty()) form.onNavigationFilesChosen(nav_);
        upload = Clock::now();
        return form.onUpload();
    }
    void runProgress(shell::ProgressLog& log) override {
        // The first plot shows SNR.
        controller->engine().areas[0].dataType = kSnrType;
        workerStart = Clock::now();
        log.onInitDialog();
        // The dialog's modal loop: runs the worker's posted calls until it has ended.
        while (controller->workerRunning()) {
            QEventLoop loop;
            QTimer::singleShot(1, &loop, &QEventLoop::quit);
            loop.exec();
            sampleThreads();
        }
        log.onDialogEnd();
    }
    // The process's threads (Qt's among them), sampled each millisecond of the load.
    void sampleThreads() {
        std::error_code error;
        std::size_t n = 0;
        for (std::filesystem::directory_iterator it("/proc/self/task", error), end; !error && it != end;
             it.increment(error))
            ++n;
        threadsPeak = std::max(threadsPeak, n);
    }
    shell::ViewController* controller = nullptr;
    std::size_t threadsPeak = 0;
    Clock::time_point workerStart;
    Clock::time_point upload;  // UPLOAD pressed

private:
    std::vector<std::string> files_;
    std::vector<std::string> nav_;
};

// Satellite-epochs of all channels, and those with a reckoned orbit.
std::pair<std::size_t, std::size_t> orbitCounts(const model::Workspace& ws) {
    std::size_t sats = 0, reckoned = 0;
    for (const model::ChannelRecord& c : ws.channels)
        for (std::size_t e = 0; e < c.epochs.size(); ++e)
            for (const model::SatEntry& sat : c.epochs[e].satellites()) {
                ++sats;
                reckoned += sat.orbit != nullptr && (sat.orbit->position[0] != 0 || sat.orbit->position[1] != 0);
            }
    return {sats, reckoned};
}

// Timed epochs (a valid time, or a gap epoch) of the channels that no row of
// the index points at, counted from the rows.
long long epochsWithoutRow(const model::Workspace& ws, std::size_t inputs) {
    long long missing = 0;
    for (std::size_t c = 0; c < inputs; ++c) {
        const model::ChannelRecord& ch = ws.channels[c];
        std::vector<bool> seen(ch.epochs.size(), false);
        for (const model::EpochIndexRow& r : ws.epochIndex.rows())
            if (r.epoch[c] >= 0 && static_cast<std::size_t>(r.epoch[c]) < seen.size())
                seen[static_cast<std::size_t>(r.epoch[c])] = true;
        for (std::size_t i = 0; i < seen.size(); ++i)
            missing += !seen[i] && (ch.epochs[i].time.valid || ch.epochs[i].positionType == model::PositionType::kGap);
    }
    return missing;
}

// A project that did not load: its index status and the dialog's log as the last line.
int reportNotLoaded(model::Workspace& ws, std::size_t inputs, const std::string& log) {
    ws.epochIndex.attachChannels(ws.channelSpan(), static_cast<int>(inputs));
    const int status = ws.job.syncLess != 0 ? ws.epochIndex.buildEpochIndexByPosition()
                                            : ws.epochIndex.buildEpochIndexByTime();
    std::string reason;
    for (char ch : log) reason += ch == '\r' ? ' ' : ch == '\n' ? '|' : ch;
    std::printf("status=%d reason=\"%s\"\n", status, reason.c_str());
    return 0;
}

double plainLoad(const std::string& path) {
    auto ws = std::make_unique<model::Workspace>();
    model::resetProcessingJob(ws->job);
    ws->job.inputCount = 1;
    model::setFixedTextTruncated(ws->job.inputs[0].path, path);
    const auto t0 = Clock::now();
    decoders::loadInputFile(*ws, 0, model::SourceType::kRinex);
    return bench::secondsSince(t0);
}

double seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> files, nav;
    int runs = 3;
    for (int i = 1; i < argc; ++i) {
        const std::string_view a = argv[i];
        if (a == "--nav" && i + 1 < argc) nav.emplace_back(argv[++i]);
        else if (a == "--runs" && i + 1 < argc) runs = std::max(1, std::atoi(argv[++i]));
        else files.emplace_back(a);
    }
    if (files.empty() || files.size() > shell::kProjectRows) {
        std::fprintf(stderr, "usage: %s FILE... [--nav NAVFILE] [--runs N]\n", argv[0]);
        return 2;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication qapp(argc, argv);
    platform::RecordingMessageSink sink;  // answers the New Project question with OK
    platform::ScopedMessageSink scopedSink(sink);

    const std::size_t n = files.size();
    std::vector<std::vector<double>> plain(n), worker(n);
    std::vector<double> index, prepare, orbits, sync, draw, road, roadLessOrbits, inputsLoad, uploadToPlot;
    std::size_t threadsPeak = 0;
    PostOrder order{n};
    std::size_t indexRows = 0, satEpochs = 0, orbitsReckoned = 0;
    long long leftOut = 0;
    for (int run = 0; run < runs; ++run) {
        for (std::size_t i = 0; i < n; ++i) plain[i].push_back(plainLoad(files[i]));

        auto ws = std::make_unique<model::Workspace>();
        app::ImageViewHost view;
        TimingDispatcher dispatcher;
        BenchHost host(files, nav);
        shell::ViewController controller(*ws, view, host, dispatcher);
        host.controller = &controller;
        controller.beginPaint();  // the window's first paint makes the back buffer
        controller.onNewProject();
        if (controller.engine().ready == 0) return reportNotLoaded(*ws, n, controller.progressLog().logText());
        order.indexNotes = shell::epochIndexNotes(ws->epochIndex, ws->job, 0).size();
        for (std::size_t i = 0; i < n; ++i) order.inputNotes[i] = ws->channels[i].loadNote.empty() ? 0 : 1;
        indexRows = ws->epochIndex.rows().size();
        leftOut = epochsWithoutRow(*ws, n);
        std::tie(satEpochs, orbitsReckoned) = orbitCounts(*ws);
        const std::vector<TimingDispatcher::Mark>& marks = dispatcher.marks;
        if (marks.size() != order.count()) {
            std::fprintf(stderr, "the worker posted %zu calls, not %zu\n", marks.size(), order.count());
            return 1;
        }
        if (run == 0)
            for (std::size_t i = 0; i < n; ++i)
                std::printf("input %zu: %zu epochs, index %zu rows\n", i, ws->channels[i].epochs.size(),
                            ws->epochIndex.rows().size());
        // The same plot redrawn on its own (the first draw is the preparation's last step).
        const auto d0 = Clock::now();
        plot::redrawAllPanels(controller.engine());
        const auto d1 = Clock::now();

        // Per input from the worker's start until its lines were posted. The
        // navigation files are read beside the inputs. The worker builds the index
        // and reckons the orbits between the sync line and the completion;
        // the index is built again here on the same channels to split the two.
        for (std::size_t i = 0; i < n; ++i) worker[i].push_back(seconds(host.workerStart, marks[order.end(i)].posted));
        inputsLoad.push_back(seconds(host.workerStart, marks[order.end(n - 1)].posted));
        const double syncS = seconds(marks[order.syncBegin()].posted, marks[order.complete()].posted);
        const auto i0 = Clock::now();
        ws->epochIndex.attachChannels(ws->channelSpan(), static_cast<int>(n));
        if (ws->job.syncLess != 0) ws->epochIndex.buildEpochIndexByPosition();
        else ws->epochIndex.buildEpochIndexByTime();
        const double indexS = seconds(i0, Clock::now());
        sync.push_back(syncS);
        index.push_back(indexS);
        orbits.push_back(std::max(0.0, syncS - indexS));
        // The preparation is the view's answer to the worker's completion.
        const TimingDispatcher::Mark& prep = marks[order.viewComplete()];
        prepare.push_back(seconds(prep.ran, prep.done));
        draw.push_back(seconds(d0, d1));
        road.push_back(seconds(marks[order.end(n - 1)].posted, prep.done));
        roadLessOrbits.push_back(road.back() - orbits.back());
        uploadToPlot.push_back(seconds(host.upload, prep.done));
        host.sampleThreads();
        threadsPeak = std::max(threadsPeak, host.threadsPeak);
        controller.close();
    }

    std::string figures;
    char buf[160];
    for (std::size_t i = 0; i < n; ++i) {
        const double w = median(worker[i]), p = median(plain[i]);
        std::printf("input %zu %s: ready after %.3f s in the worker, plain load alone %.3f s\n", i, files[i].c_str(), w,
                    p);
        std::snprintf(buf, sizeof buf, "load_s_%zu=%.3f plain_load_s_%zu=%.3f ", i, w, i, p);
        figures += buf;
    }
    const double loadSum = median(inputsLoad);
    const double roadS = median(roadLessOrbits);
    std::printf(
        "inputs %.3f s, index %.3f s, orbits %.3f s (index and orbits in the worker %.3f s), "
        "preparation %.3f s, redraw %.3f s; last Chan END to first plot %.3f s, without orbits %.3f s "
        "(%.1f %% of the inputs' seconds)\n",
        loadSum, median(index), median(orbits), median(sync), median(prepare), median(draw), median(road), roadS,
        loadSum > 0 ? roadS / loadSum * 100 : 0.0);
    std::snprintf(buf, sizeof buf,
                  "inputs_s=%.3f index_s=%.3f orbits_s=%.3f sync_s=%.3f prepare_s=%.3f redraw_s=%.3f road_s=%.3f ",
                  loadSum, median(index), median(orbits), median(sync), median(prepare), median(draw), roadS);
    figures += buf;
    std::snprintf(buf, sizeof buf, "peak_rss_mb=%.1f threads_peak=%zu runs=%d upload_to_plot_s=%.3f",
                  bench::peakRssMb(), threadsPeak, runs, median(uploadToPlot));
    figures += buf;
    std::snprintf(buf, sizeof buf, " index_rows=%zu left_out=%lld sat_epochs=%zu orbits_reckoned=%zu", indexRows,
                  leftOut, satEpochs, orbitsReckoned);
    figures += buf;
    std::printf("%s\n", figures.c_str());
    return 0;
}
