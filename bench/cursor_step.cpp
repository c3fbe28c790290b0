// Cursor steps over four stacked areas: one observation file opened twice
// (two channels) through New Project, the loading worker and the
// preparation, areas of SNR, code, average SNR and code count with every
// satellite and signal selected, then right-arrow steps and clicks through
// the view controller's key and mouse handlers. Each step and click is timed
// with the repaint it makes and the paint that shows the overlay (an image
// of the window, as the view paints it). Prints the mean and the largest
// milliseconds of each; the last line holds the figures.
//
//   cursor_step FILE [--steps N] [--clicks N]

#include <QEventLoop>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/image_view_host.h"
#include "app/qt_dispatcher.h"
#include "app/shell/view_controller.h"
#include "bench_util.h"
#include "model/data_type_ids.h"
#include "platform/message_sink.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr int kAreaTypes[] = {model::DataType::kSnr, model::DataType::kCode, model::DataType::kAverageSnr,
                              model::DataType::kNumCodeMeasurements};

// New Project with the file in two rows; the progress dialog's loop runs
// the worker's posted calls until it has ended.
class BenchHost : public shell::ViewControllerHost {
public:
    explicit BenchHost(std::string file) : file_(std::move(file)) {}
    void setCaption(std::string_view) override {}
    void setCursor(shell::ViewCursor) override {}
    void startTimer(int, int) override {}
    void killTimer(int) override {}
    platform::Size clientSize() override { return {kWidth, kHeight}; }
    bool runNewProject(shell::NewProjectForm& form) override {
        form.onInitDialog();
        form.row(0).path = file_;
        form.row(1).path = file_;
        return form.onUpload();
    }
    void runProgress(shell::ProgressLog& log) override {
        log.onInitDialog();
        while (controller->workerRunning()) {
            QEventLoop loop;
            QTimer::singleShot(1, &loop, &QEventLoop::quit);
            loop.exec();
        }
        log.onDialogEnd();
    }
    shell::ViewController* controller = nullptr;

private:
    std::string file_;
};

struct Timings {
    std::vector<double> ms;
    double mean() const {
        double sum = 0;
        for (double v : ms) sum += v;
        return ms.empty() ? 0 : sum / static_cast<double>(ms.size());
    }
    double largest() const { return ms.empty() ? 0 : *std::max_element(ms.begin(), ms.end()); }
};

// Every satellite and signal the first channel has.
plot::SatSigSelection everything(const model::ChannelRecord& channel) {
    plot::SatSigSelection sel{};
    for (int sys = 0; sys < model::kSystemCount; ++sys) {
        for (int prn = 1; prn < model::kSatNumberRows; ++prn)
            if (channel.satPresent(sys, prn)) sel.setSat(sys, prn);
        for (int slot = 1; slot <= model::kSlotLast; ++slot)
            if (channel.signalPresent(sys, slot)) sel.setSignal(sys, slot);
    }
    return sel;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: cursor_step FILE [--steps N] [--clicks N]\n");
        return 2;
    }
    int steps = 200;
    int clicks = 50;
    for (int i = 2; i + 1 < argc; i += 2) {
        const std::string opt = argv[i];
        if (opt == "--steps") steps = std::max(1, std::atoi(argv[i + 1]));
        if (opt == "--clicks") clicks = std::max(1, std::atoi(argv[i + 1]));
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication qapp(argc, argv);
    platform::RecordingMessageSink sink;
    platform::ScopedMessageSink scopedSink(sink);

    auto ws = std::make_unique<model::Workspace>();
    app::ImageViewHost view;
    app::QtDispatcher dispatcher;
    BenchHost host(argv[1]);
    shell::ViewController controller(*ws, view, host, dispatcher);
    host.controller = &controller;
    // The window: the back buffer, then the overlay over it.
    QImage window(kWidth, kHeight, QImage::Format_RGB32);
    const auto paint = [&] {
        QPainter p(&window);
        if (const QImage* back = view.backImage()) p.drawImage(0, 0, *back);
        if (const QImage* over = view.overlayImage()) p.drawImage(0, 0, *over);
    };
    view.onRepaint = paint;
    controller.beginPaint();

    const auto tLoad = Clock::now();
    controller.onNewProject();
    plot::PlotEngine& engine = controller.engine();
    if (engine.ready == 0) {
        std::fprintf(stderr, "the project did not load: %s\n", controller.progressLog().logText().c_str());
        return 1;
    }
    const std::size_t rows = ws->epochIndex.rows().size();
    std::printf("load, index and prepare: %.1f s, %zu rows\n", bench::secondsSince(tLoad), rows);

    const auto tDraw = Clock::now();
    controller.setPanelCount(4);
    controller.selectionScope(plot::SelectionScope::kGlobal);
    for (int k = 0; k < 4; ++k) engine.areas[static_cast<std::size_t>(k)].dataType = kAreaTypes[k];
    controller.satSigSelection(everything(ws->channels[0]));
    std::size_t labels = 0;
    for (const plot::PlotPanel& a : engine.areas) labels += a.registry.labelTotal();
    std::printf("four areas drawn: %.1f s, %zu point labels\n", bench::secondsSince(tDraw), labels);

    const int w = engine.areas[0].plotWidth;
    const int y = engine.areas[0].top + 50;
    Timings clickTimes;
    Timings stepTimes;
    for (int i = 0; i < clicks; ++i) {
        const int x = 20 + static_cast<int>((static_cast<long long>(i) * 7919) % std::max(1, w));
        const auto t0 = Clock::now();
        controller.interaction().press({{x, y}, shell::PointerButton::kLeft, true});
        paint();
        clickTimes.ms.push_back(bench::secondsSince(t0) * 1000);
    }
    // The steps start a fifth into the day.
    controller.interaction().press({{20 + w / 5, y}, shell::PointerButton::kLeft, true});
    const int firstStepRow = controller.interaction().state().cursorRow;
    for (int i = 0; i < steps; ++i) {
        const auto t0 = Clock::now();
        controller.interaction().keyDown(shell::StepKey::kRight);
        paint();
        stepTimes.ms.push_back(bench::secondsSince(t0) * 1000);
    }
    std::printf("%d clicks: mean %.2f ms, largest %.2f ms\n", clicks, clickTimes.mean(), clickTimes.largest());
    std::printf("%d right-arrow steps from row %d to %d: mean %.2f ms, largest %.2f ms\n", steps, firstStepRow,
                controller.interaction().state().cursorRow, stepTimes.mean(), stepTimes.largest());
    std::printf(
        "rows=%zu labels=%zu step_mean_ms=%.2f step_max_ms=%.2f click_mean_ms=%.2f click_max_ms=%.2f peak_mb=%.0f\n",
        rows, labels, stepTimes.mean(), stepTimes.largest(), clickTimes.mean(), clickTimes.largest(),
        bench::peakRssMb());
    return 0;
}
