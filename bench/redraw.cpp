// Redraw of stacked per-satellite series areas over one observation file:
// the file is loaded as channel 0 and indexed, every satellite is selected
// with the chosen signals, and redrawAllPanels draws N areas of one data type
// into a 1920 x 1080 back buffer through the Qt canvas. Median of 5 runs.
//
//   redraw FILE [--areas N] [--first ROW --last ROW] [--type ID] [--signals LIST]
//
// LIST: "all" (every signal of the file), "first1" or "first2" (the lowest
// one or two slots of each system in the file), or slot numbers separated by
// commas, taken for every system (default 1).

#include <QGuiApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/image_view_host.h"
#include "bench_util.h"
#include "decoders/input_loader.h"
#include "model/data_type_catalog.h"
#include "model/data_type_ids.h"
#include "model/workspace.h"
#include "plot/plot_drawers.h"
#include "plot/plot_engine.h"
#include "plot/sat_series_drawer.h"
#include "wrapped_image_host.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr int kRuns = 5;

// Resident memory now (VmRSS), MB.
double rssMb() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
    return 0;
}

// Passes every call to the image canvas; counts markers and lines and notes
// when the first primitive of an area's drawer comes.
class CountingCanvas : public platform::Canvas {
public:
    explicit CountingCanvas(platform::Canvas& inner) : inner_(inner) {}
    void selectPen(const platform::Pen& pen) override { inner_.selectPen(pen); }
    void selectBrush(const platform::Brush& brush) override { inner_.selectBrush(brush); }
    void selectFont(const platform::Font& font) override { inner_.selectFont(font); }
    void setTextColour(platform::Rgb colour) override { inner_.setTextColour(colour); }
    void setTextBackground(bool opaque, platform::Rgb colour) override { inner_.setTextBackground(opaque, colour); }
    void setClip(std::optional<platform::Rect> clip) override { inner_.setClip(clip); }
    platform::Pen pen() const override { return inner_.pen(); }
    platform::Brush brush() const override { return inner_.brush(); }
    platform::Font font() const override { return inner_.font(); }
    void moveTo(int x, int y) override {
        ++moves;
        inner_.moveTo(x, y);
    }
    void lineTo(int x, int y) override {
        primitive();
        ++lines;
        inner_.lineTo(x, y);
    }
    void rectangle(const platform::Rect& box) override {
        primitive();
        inner_.rectangle(box);
    }
    void ellipse(const platform::Rect& box) override {
        primitive();
        ++dots;
        inner_.ellipse(box);
    }
    void fillRect(const platform::Rect& box) override {
        primitive();
        inner_.fillRect(box);
    }
    void textOut(int x, int y, std::string_view text) override {
        primitive();
        inner_.textOut(x, y, text);
    }
    platform::Size textExtent(std::string_view text) override { return inner_.textExtent(text); }

    // The drawer of an area starts: the time until its first primitive is collecting.
    void drawerStarts() {
        drawerStart_ = Clock::now();
        waiting_ = true;
    }
    double collectSeconds = 0;
    long long dots = 0;
    long long lines = 0;
    long long moves = 0;

private:
    void primitive() {
        if (!waiting_) return;
        waiting_ = false;
        collectSeconds += bench::secondsSince(drawerStart_);
    }
    platform::Canvas& inner_;
    Clock::time_point drawerStart_{};
    bool waiting_ = false;
};

using CountingHost = bench::WrappedImageHost<CountingCanvas>;

void selectSignals(plot::PlotEngine& engine, const model::ChannelRecord& ch, const std::string& list) {
    for (int sys = 0; sys < model::kSystemCount; ++sys) {
        for (int prn = 1; prn < model::kSatNumberRows; ++prn)
            if (ch.satPresent(sys, prn)) engine.globalSelection.setSat(sys, prn);
        int taken = 0;
        for (int slot = 1; slot <= model::kSlotLast; ++slot) {
            if (!ch.signalPresent(sys, slot)) continue;
            if (list == "all" || (list == "first1" && taken < 1) || (list == "first2" && taken < 2)) {
                engine.globalSelection.setSignal(sys, slot);
                ++taken;
            }
        }
        if (list == "all" || list == "first1" || list == "first2") continue;
        std::stringstream in(list);
        std::string item;
        while (std::getline(in, item, ','))
            if (!item.empty()) engine.globalSelection.setSignal(sys, std::atoi(item.c_str()));
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication qapp(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: redraw FILE [--areas N] [--first ROW --last ROW] [--type ID] [--signals LIST]\n");
        return 2;
    }
    const char* file = argv[1];
    int areas = 4;
    int type = model::DataType::kSnr;
    long firstRow = -1, lastRow = -1;
    std::string signals = "1";
    for (int i = 2; i + 1 < argc; i += 2) {
        const std::string opt = argv[i];
        if (opt == "--areas") areas = std::clamp(std::atoi(argv[i + 1]), 1, 4);
        else if (opt == "--first") firstRow = std::atol(argv[i + 1]);
        else if (opt == "--last") lastRow = std::atol(argv[i + 1]);
        else if (opt == "--type") type = std::atoi(argv[i + 1]);
        else if (opt == "--signals") signals = argv[i + 1];
    }

    auto ws = std::make_unique<model::Workspace>();
    CountingHost host;
    auto engine = std::make_unique<plot::PlotEngine>();
    plot::constructPlotEngine(*engine, &host, ws.get());
    plot::createPlotGdiObjects(*engine, false);
    plot::installPlotDrawers(*engine);
    const auto tLoad = Clock::now();
    ws->job.inputCount = 1;
    model::setFixedTextTruncated(ws->job.inputs[0].path, file);
    model::setFixedTextTruncated(ws->job.inputs[0].channelName, "channel 0");
    if (decoders::loadInputFile(*ws, 0, model::SourceType::kRinex) != 0) {
        std::fprintf(stderr, "cannot load %s\n", file);
        return 1;
    }
    if (!ws->epochIndex.attachChannels(ws->channels, 1) || ws->epochIndex.buildEpochIndexByPosition() != 0) {
        std::fprintf(stderr, "cannot index %s\n", file);
        return 1;
    }
    const double loadSeconds = bench::secondsSince(tLoad);
    engine->channelFlags[0] = plot::ChannelShow::kShown;
    host.createBackBuffer(kWidth, kHeight);
    engine->plotWidth = kWidth;
    engine->plotHeight = kHeight;
    engine->backBufferReady = 1;
    engine->ready = 1;
    engine->areaCount = static_cast<model::u8>(areas);
    for (int k = 0; k < areas; ++k) engine->areas[static_cast<std::size_t>(k)].dataType = type;
    selectSignals(*engine, ws->channels[0], signals);
    const long rows = static_cast<long>(ws->epochIndex.rows().size());
    if (firstRow >= 0 || lastRow >= 0) {
        engine->zoom.active = 1;
        engine->zoom.firstRow = static_cast<model::i32>(std::clamp(firstRow < 0 ? 0 : firstRow, 0L, rows));
        engine->zoom.lastRow = static_cast<model::i32>(std::clamp(lastRow < 0 ? rows : lastRow, 0L, rows));
    } else {
        engine->zoom = {1, 0, static_cast<model::i32>(rows), {}};
    }
    CountingCanvas& counting = host.counting();
    engine->drawers[model::PlotKind::kSignalSeries] = [&counting](const plot::AreaContext& ctx, plot::AreaOutput& out) {
        counting.drawerStarts();
        plot::drawSatSeries(ctx, out);
    };
    std::printf("file=%s rows=%ld load_seconds=%.2f rss_mb=%.1f\n", file, rows, loadSeconds, rssMb());

    const double rssBefore = rssMb();
    std::vector<double> seconds;
    for (int run = 0; run < kRuns; ++run) {
        counting.collectSeconds = 0;
        counting.dots = counting.lines = counting.moves = 0;
        const auto t0 = Clock::now();
        plot::redrawAllPanels(*engine);
        host.image.backImage();  // what is still pending is drawn
        const double total = bench::secondsSince(t0);
        seconds.push_back(total);
        long long samples = 0;
        for (int k = 0; k < areas; ++k)
            for (int c = 0; c < model::kChannelCount; ++c)
                for (const plot::PanelStatRecord& r : engine->areas[static_cast<std::size_t>(k)].stats.records(c))
                    samples += static_cast<long long>(r.samples.size());
        std::printf(
            "run=%d collect_seconds=%.3f draw_seconds=%.3f samples=%lld dots=%lld lines=%lld moves=%lld "
            "peak_rss_mb=%.1f\n",
            run, counting.collectSeconds, total - counting.collectSeconds, samples, counting.dots, counting.lines,
            counting.moves, bench::peakRssMb());
        if (run == kRuns - 1) {
            std::sort(seconds.begin(), seconds.end());
            const double peakGrowth = (bench::peakRssMb() - rssBefore) * 1024 * 1024;
            std::printf("seconds=%.3f samples=%lld bytes_per_sample=%.1f peak_rss_mb=%.1f\n", seconds[kRuns / 2],
                        samples, samples ? peakGrowth / static_cast<double>(samples) : 0.0, bench::peakRssMb());
        }
    }
    if (const char* out = std::getenv("REDRAW_PICTURE")) host.image.composed().save(out);
    return 0;
}
