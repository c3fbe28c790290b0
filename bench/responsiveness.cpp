// The window's responsiveness while a project loads, on the offscreen
// platform: New Project with a day of 1 Hz RINEX 3 observations (written by
// the data folder's make-rinex3-obs tool) and a navigation file, the
// program's progress dialog, the loading worker on its own thread (reading,
// index, orbits) posting its calls to the user-interface thread, and the
// view's preparation and first drawing. A 10 ms timer on the user-interface
// thread ticks from UPLOAD to OK; printed are the longest wait between two
// ticks (median and worst of the runs), the longest call the worker posted,
// the seconds from UPLOAD to OK, and the milliseconds a close takes while the
// worker reads (the view stops and joins it).
//   responsiveness [--hours H] [--obs FILE] [--nav NAVFILE] [--runs N]
// Without --obs the file is written into a temporary folder (a whole day
// takes a minute); the navigation file defaults to the data folder's
// rinex-nav/BRD400DLR_S_20230710000_01D_MN.rnx. The data folder is
// $SKARVELIN_TEST_DATA, else ../shared/data beside the source tree.

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/image_view_host.h"
#include "app/progress_dialog.h"
#include "app/qt_dispatcher.h"
#include "app/shell/view_controller.h"
#include "bench_util.h"
#include "platform/message_sink.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

using bench::median;

// Times each call the worker posts, from its start to its return on the
// user-interface thread.
class TimingDispatcher : public app::QtDispatcher {
public:
    void post(std::function<void()> call) override {
        QtDispatcher::post([this, call = std::move(call)] {
            const Clock::time_point start = Clock::now();
            call();
            longestCallMs = std::max(longestCallMs, bench::secondsSince(start) * 1000);
        });
    }
    double longestCallMs = 0;  // user-interface thread only
};

// New Project fills the row and presses UPLOAD; the progress dialog is the
// program's, closed with OK once the worker has ended (or, to time a close,
// once the worker has read a tenth of the file: the view is closed first).
class LoadingHost : public shell::ViewControllerHost {
public:
    void setCaption(std::string_view) override {}
    void setCursor(shell::ViewCursor) override {}
    void startTimer(int, int) override {}
    void killTimer(int) override {}
    platform::Size clientSize() override { return {1600, 1000}; }
    bool runNewProject(shell::NewProjectForm& form) override {
        form.onInitDialog();
        form.row(0).path = observations;
        const std::vector<std::string> files{navigation};
        form.onNavigationFilesChosen(files);
        const bool ok = form.onUpload();
        if (onUpload) onUpload();
        return ok;
    }
    void runProgress(shell::ProgressLog& log) override {
        app::ProgressDialog dialog(log);
        QTimer ok;
        QObject::connect(&ok, &QTimer::timeout, [&] {
            if (closeWhileReading && controller->workspace().channels[0].progressPercent.load() >= 10.0f) {
                closeWhileReading = false;
                const Clock::time_point start = Clock::now();
                controller->close();
                closeMs = bench::secondsSince(start) * 1000;
            }
            if (!controller->workerRunning()) dialog.accept();
        });
        ok.start(5);
        dialog.exec();
        if (onOk) onOk();
    }

    shell::ViewController* controller = nullptr;
    std::string observations, navigation;
    std::function<void()> onUpload, onOk;
    bool closeWhileReading = false;
    double closeMs = -1;
};

struct Run {
    bool ready = false;
    double longestGapMs = 0;
    double longestCallMs = 0;
    double seconds = 0;  // UPLOAD to OK
    std::size_t rows = 0;
};

// One New Project from UPLOAD to OK with the 10 ms timer ticking.
Run loadOnce(const std::string& observations, const std::string& navigation) {
    auto workspace = std::make_unique<model::Workspace>();
    app::ImageViewHost view;
    TimingDispatcher dispatcher;
    LoadingHost host;
    host.observations = observations;
    host.navigation = navigation;
    shell::ViewController controller(*workspace, view, host, dispatcher);
    host.controller = &controller;
    controller.beginPaint();

    QElapsedTimer clock;
    bool counting = false;
    qint64 lastTick = 0, longestGap = 0, upload = 0;
    const auto tick = [&] {
        const qint64 now = clock.elapsed();
        if (counting) longestGap = std::max(longestGap, now - lastTick);
        lastTick = now;
    };
    host.onUpload = [&] {
        counting = true;
        upload = lastTick = clock.elapsed();
    };
    host.onOk = [&] {
        tick();
        counting = false;
    };
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, tick);
    clock.start();
    ticker.start(10);
    controller.onNewProject();
    ticker.stop();
    return {controller.engine().ready != 0, static_cast<double>(longestGap), dispatcher.longestCallMs,
            static_cast<double>(lastTick - upload) / 1000, workspace->epochIndex.rows().size()};
}

// The milliseconds a close takes once the worker has read a tenth of the file.
double closeWhileReading(const std::string& observations, const std::string& navigation) {
    auto workspace = std::make_unique<model::Workspace>();
    app::ImageViewHost view;
    app::QtDispatcher dispatcher;
    LoadingHost host;
    host.observations = observations;
    host.navigation = navigation;
    host.closeWhileReading = true;
    shell::ViewController controller(*workspace, view, host, dispatcher);
    host.controller = &controller;
    controller.beginPaint();
    controller.onNewProject();
    return host.closeMs;
}

std::optional<fs::path> dataDir() {
    if (const char* env = std::getenv("SKARVELIN_TEST_DATA"); env && *env) return fs::path(env);
    const fs::path beside = fs::path(SKARVELIN_SOURCE_DIR) / ".." / "shared" / "data";
    if (fs::is_directory(beside)) return beside;
    return std::nullopt;
}

// Writes `hours` of 1 Hz data into `path` with the make-rinex3-obs tool.
bool makeObservations(const fs::path& tool, const fs::path& path, double hours) {
    const std::string command =
        "python3 '" + tool.string() + "' '" + path.string() + "' --hours " + std::to_string(hours) + " --rate 1";
    return std::system(command.c_str()) == 0;
}

struct Options {
    double hours = 24;
    int runs = 3;
    std::string observations, navigation;
};

bool parse(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view a = argv[i];
        if (a == "--hours" && i + 1 < argc) o.hours = std::atof(argv[++i]);
        else if (a == "--runs" && i + 1 < argc) o.runs = std::max(1, std::atoi(argv[++i]));
        else if (a == "--obs" && i + 1 < argc) o.observations = argv[++i];
        else if (a == "--nav" && i + 1 < argc) o.navigation = argv[++i];
        else return false;
    }
    return o.hours > 0;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!parse(argc, argv, options)) {
        std::fprintf(stderr, "usage: %s [--hours H] [--obs FILE] [--nav NAVFILE] [--runs N]\n", argv[0]);
        return 2;
    }
    const std::optional<fs::path> data = dataDir();
    if (options.navigation.empty() && data)
        options.navigation = (*data / "rinex-nav" / "BRD400DLR_S_20230710000_01D_MN.rnx").string();
    fs::path folder;
    if (options.observations.empty()) {
        char name[] = "/tmp/responsiveness-XXXXXX";
        if (!data || !mkdtemp(name)) {
            std::fprintf(stderr, "no data folder for make-rinex3-obs; give --obs FILE\n");
            return 1;
        }
        folder = name;
        options.observations = (folder / "day.rnx").string();
        if (!makeObservations(data->parent_path() / "tools" / "make-rinex3-obs", options.observations, options.hours)) {
            std::fprintf(stderr, "make-rinex3-obs failed\n");
            return 1;
        }
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication qapp(argc, argv);
    platform::RecordingMessageSink sink;  // answers the New Project question with OK
    platform::ScopedMessageSink scopedSink(sink);

    std::vector<double> gaps, calls, seconds;
    std::size_t rows = 0;
    for (int r = 0; r < options.runs; ++r) {
        const Run run = loadOnce(options.observations, options.navigation);
        if (!run.ready) {
            std::fprintf(stderr, "the project did not load\n");
            return 1;
        }
        std::printf("run %d: longest gap %.0f ms, longest posted call %.1f ms, UPLOAD to OK %.2f s\n", r + 1,
                    run.longestGapMs, run.longestCallMs, run.seconds);
        gaps.push_back(run.longestGapMs);
        calls.push_back(run.longestCallMs);
        seconds.push_back(run.seconds);
        rows = run.rows;
    }
    const double closeMs = closeWhileReading(options.observations, options.navigation);
    std::error_code ec;
    if (!folder.empty()) fs::remove_all(folder, ec);
    std::printf("%s and %s: %zu rows; close while reading %.1f ms\n", options.observations.c_str(),
                options.navigation.c_str(), rows, closeMs);
    std::printf(
        "longest_gap_ms=%.0f longest_gap_max_ms=%.0f longest_call_ms=%.1f upload_to_ok_s=%.2f close_ms=%.1f "
        "hours=%g rows=%zu runs=%d peak_rss_mb=%.1f\n",
        median(gaps), *std::max_element(gaps.begin(), gaps.end()), median(calls), median(seconds), closeMs,
        options.hours, rows, options.runs, bench::peakRssMb());
    return 0;
}
