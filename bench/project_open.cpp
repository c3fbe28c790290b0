// Opens a project the way the program does, on the offscreen platform: New
// Project with the files as rows, the loading worker on its own thread
// calling the user-interface thread, the epoch index, the preparation and
// the first redraw into the image back buffer. Prints the load seconds of
// each input through the worker beside a plain load of the same file in the
// same run (medians of the runs), the index, preparation and first-draw
// seconds, the road from the last "Chan END" to the first plot, and the peak
// memory.
//   project_open FILE... [--nav NAVFILE] [--runs N]

#include <QEventLoop>
#include <QGuiApplication>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/image_view_host.h"
#include "app/qt_dispatcher.h"
#include "app/shell/view_controller.h"
#include "bench_util.h"
#include "decoders/input_loader.h"
#include "platform/message_sink.h"

namespace {

using Clock = std::chrono::steady_clock;
using platform::ViewMessage;

constexpr int kSnrType = 197;

double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// The worker's messages with the time each left the worker.
class TimingDispatcher : public app::QtDispatcher {
public:
    struct Mark {
        ViewMessage id;
        int value;
        Clock::time_point at;    // sent
        Clock::time_point done;  // answered
    };
    std::intptr_t deliver(ViewMessage id, int value, const std::function<std::intptr_t()>& call) override {
        const Clock::time_point at = Clock::now();
        const std::intptr_t result = invoke(call);
        marks.push_back({id, value, at, Clock::now()});
        return result;
    }
    std::vector<Mark> marks;  // written by the worker only while the user-interface thread waits in its calls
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
        const bool ok = form.onUpload();
        navStart = Clock::now();
        return ok;
    }
    void runProgress(shell::ProgressLog& log) override {
        navEnd = Clock::now();
        // The first plot shows SNR.
        controller->engine().areas[0].dataType = kSnrType;
        log.onInitDialog();
        // The dialog's modal loop: serves the worker until it has ended.
        while (controller->workerRunning()) {
            QEventLoop loop;
            QTimer::singleShot(1, &loop, &QEventLoop::quit);
            loop.exec();
        }
        log.onDialogEnd();
    }
    shell::ViewController* controller = nullptr;
    Clock::time_point navStart, navEnd;

private:
    std::vector<std::string> files_;
    std::vector<std::string> nav_;
};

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
    std::vector<double> index, prepare, orbits, draw, road, navLoad;
    for (int run = 0; run < runs; ++run) {
        for (std::size_t i = 0; i < n; ++i) plain[i].push_back(plainLoad(files[i]));

        auto ws = std::make_unique<model::Workspace>();
        app::ImageViewHost view;
        TimingDispatcher dispatcher;
        BenchHost host(files, nav);
        shell::ViewController controller(*ws, view, host, dispatcher);
        host.controller = &controller;
        controller.beginPaint();  // the window's first paint makes the back buffer
        Clock::time_point offsetsDone{}, orbitsDone{};
        controller.preparationStepDone = [&](plot::PrepareStep step) {
            if (step == plot::PrepareStep::kOffsets) offsetsDone = Clock::now();
            if (step == plot::PrepareStep::kOrbits) orbitsDone = Clock::now();
        };
        controller.onNewProject();
        if (controller.engine().ready == 0) {
            std::fprintf(stderr, "the project did not load: %s\n", controller.progressLog().logText().c_str());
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

        // Per input from its begin to its end; the index from the sync line
        // to the dialog's completion; the preparation is the view's answer
        // to the second completion.
        Clock::time_point begin{}, lastEnd{}, syncBegin{}, complete{}, prepStart{}, prepEnd{};
        std::size_t input = 0;
        for (const TimingDispatcher::Mark& m : dispatcher.marks) {
            switch (m.id) {
                case ViewMessage::WM_DECODE_CHANNEL_BEGIN:
                    begin = m.at;
                    input = static_cast<std::size_t>(m.value);
                    break;
                case ViewMessage::WM_DECODE_CHANNEL_END:
                    lastEnd = m.at;
                    if (input < n) worker[input].push_back(seconds(begin, m.at));
                    break;
                case ViewMessage::WM_DECODE_SYNC_BEGIN: syncBegin = m.done; break;
                case ViewMessage::WM_DECODE_COMPLETE:
                    if (complete == Clock::time_point{}) {
                        complete = m.at;
                    } else {
                        prepStart = m.at;
                        prepEnd = m.done;
                    }
                    break;
                default: break;
            }
        }
        index.push_back(seconds(syncBegin, complete));
        const double orbitS = seconds(offsetsDone, orbitsDone);
        orbits.push_back(orbitS);
        prepare.push_back(seconds(prepStart, prepEnd) - orbitS);
        draw.push_back(seconds(d0, d1));
        road.push_back(seconds(lastEnd, prepEnd) - orbitS);
        navLoad.push_back(seconds(host.navStart, host.navEnd));
        controller.close();
    }

    std::string figures;
    char buf[160];
    double loadSum = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const double w = median(worker[i]), p = median(plain[i]);
        loadSum += w;
        std::printf("input %zu %s: worker %.3f s, plain load %.3f s (%+.1f %%)\n", i, files[i].c_str(), w, p,
                    p > 0 ? (w / p - 1) * 100 : 0.0);
        std::snprintf(buf, sizeof buf, "load_s_%zu=%.3f plain_load_s_%zu=%.3f ", i, w, i, p);
        figures += buf;
    }
    const double roadS = median(road);
    std::printf("navigation %.3f s, index %.3f s, preparation without orbits %.3f s, orbits %.3f s, redraw %.3f s; last Chan "
                "END to first plot without orbits %.3f s (%.1f %% of the load seconds)\n",
                median(navLoad), median(index), median(prepare), median(orbits), median(draw), roadS,
                loadSum > 0 ? roadS / loadSum * 100 : 0.0);
    std::snprintf(buf, sizeof buf, "nav_s=%.3f index_s=%.3f prepare_s=%.3f orbits_s=%.3f redraw_s=%.3f road_s=%.3f ",
                  median(navLoad), median(index), median(prepare), median(orbits), median(draw), roadS);
    figures += buf;
    std::snprintf(buf, sizeof buf, "peak_rss_mb=%.1f runs=%d", bench::peakRssMb(), runs);
    figures += buf;
    std::printf("%s\n", figures.c_str());
    return 0;
}
