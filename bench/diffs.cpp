// Difference drawers over two receivers' days, indexed by position: 223 and
// 224 with every satellite and the first signal of each system, 227 and 228
// with every GPS satellite on L1 C/A, each drawn into one 1900 x 1000 area
// through the Qt canvas. Per data type, for its first (cold) drawing and a
// second (warm) one: seconds until the drawer's first primitive (collecting
// and scaling) and for the whole area; then samples, primitives and peak
// memory. The last line holds the figures as key=value.
//
//   diffs DAY DAY2

#include <QGuiApplication>

#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "app/image_view_host.h"
#include "bench_util.h"
#include "decoders/input_loader.h"
#include "model/data_type_ids.h"
#include "model/workspace.h"
#include "plot/plot_drawers.h"
#include "plot/plot_engine.h"
#include "wrapped_image_host.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kWidth = 1900;
constexpr int kHeight = 1000;

// Passes every call to the image canvas, counts primitives and notes when
// the first one comes.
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
    void moveTo(int x, int y) override { inner_.moveTo(x, y); }
    void lineTo(int x, int y) override {
        primitive();
        inner_.lineTo(x, y);
    }
    void rectangle(const platform::Rect& box) override {
        primitive();
        inner_.rectangle(box);
    }
    void ellipse(const platform::Rect& box) override {
        primitive();
        inner_.ellipse(box);
    }
    void fillRect(const platform::Rect& box) override {
        if (clearing_) {
            clearing_ = false;  // the band cleared after the wait text: the drawer starts
            start_ = Clock::now();
            counting_ = armed_;
        } else {
            primitive();
        }
        inner_.fillRect(box);
    }
    void textOut(int x, int y, std::string_view text) override {
        if (text == "Please wait.....") {
            clearing_ = true;
        } else {
            primitive();
        }
        inner_.textOut(x, y, text);
    }
    platform::Size textExtent(std::string_view text) override { return inner_.textExtent(text); }

    // Counting starts with the next area's drawer, after "Please wait....." and
    // the band's clearing.
    void arm() {
        firstSeconds = -1;
        primitives = 0;
        armed_ = true;
        counting_ = false;
    }
    double firstSeconds = -1;
    long long primitives = 0;

private:
    void primitive() {
        if (!counting_) return;
        if (primitives++ == 0) firstSeconds = bench::secondsSince(start_);
    }
    platform::Canvas& inner_;
    Clock::time_point start_{};
    bool armed_ = false;
    bool counting_ = false;
    bool clearing_ = false;
};

using CountingHost = bench::WrappedImageHost<CountingCanvas>;

// Every satellite of the first file; the first signal of each system, or
// GPS L1 C/A alone.
void select(plot::PlotEngine& engine, const model::ChannelRecord& ch, bool gpsL1Only) {
    engine.globalSelection = {};
    for (int sys = 0; sys < model::kSystemCount; ++sys) {
        if (gpsL1Only && sys != model::kSysGps) continue;
        for (int prn = 1; prn < model::kSatNumberRows; ++prn)
            if (ch.satPresent(sys, prn)) engine.globalSelection.setSat(sys, prn);
        for (int slot = 1; slot <= model::kSlotLast; ++slot)
            if (ch.signalPresent(sys, slot)) {
                engine.globalSelection.setSignal(sys, slot);
                break;
            }
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication qapp(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: diffs DAY DAY2\n");
        return 2;
    }
    auto ws = std::make_unique<model::Workspace>();
    CountingHost host;
    auto engine = std::make_unique<plot::PlotEngine>();
    plot::constructPlotEngine(*engine, &host, ws.get());
    plot::createPlotGdiObjects(*engine, false);
    plot::installPlotDrawers(*engine);
    const auto tLoad = Clock::now();
    ws->job.inputCount = 2;
    for (int i = 0; i < 2; ++i) {
        model::setFixedTextTruncated(ws->job.inputs[static_cast<std::size_t>(i)].path, argv[1 + i]);
        model::setFixedTextTruncated(ws->job.inputs[static_cast<std::size_t>(i)].channelName, argv[1 + i]);
        if (decoders::loadInputFile(*ws, i, model::SourceType::kRinex) != 0) {
            std::fprintf(stderr, "cannot load %s\n", argv[1 + i]);
            return 1;
        }
        engine->channelFlags[static_cast<std::size_t>(i)] = plot::ChannelShow::kShown;
    }
    if (!ws->epochIndex.attachChannels(ws->channels, 2) || ws->epochIndex.buildEpochIndexByPosition() != 0) {
        std::fprintf(stderr, "cannot index the files\n");
        return 1;
    }
    std::printf("load and index: %.2f s, %zu rows\n", bench::secondsSince(tLoad), ws->epochIndex.rows().size());
    host.createBackBuffer(kWidth, kHeight);
    engine->plotWidth = kWidth;
    engine->plotHeight = kHeight;
    engine->backBufferReady = 1;

    namespace DT = model::DataType;
    const int types[] = {DT::kRawPhaseSingleDiff, DT::kRawCodeSingleDiff, DT::kPhaseDoubleDiff, DT::kCodeDoubleDiff};
    std::string summary;
    for (const int type : types) {
        select(*engine, ws->channels[0], type >= DT::kPhaseDoubleDiff);
        engine->areas[0].dataType = type;
        // The first drawing of the data type is cold: the records, the kept
        // sample blocks (of the data type before) and the registry grow to
        // its size. The second finds them as the program's redraws do.
        host.counting().arm();
        auto t0 = Clock::now();
        plot::drawPanel(*engine, 0);
        const double coldWhole = bench::secondsSince(t0);
        const double coldFirst = host.counting().firstSeconds;
        host.counting().arm();
        t0 = Clock::now();
        plot::drawPanel(*engine, 0);
        const double whole = bench::secondsSince(t0);
        std::size_t samples = 0;
        for (const plot::PanelStatRecord& rec : engine->areas[0].stats.records(1)) samples += rec.samples.size();
        const CountingCanvas& c = host.counting();
        std::printf(
            "%d: cold first primitive %.3f s, area %.3f s; warm first primitive %.3f s, area %.3f s; samples %zu, "
            "primitives %lld, peak %.0f MB\n",
            type, coldFirst, coldWhole, c.firstSeconds, whole, samples, c.primitives, bench::peakRssMb());
        char part[240];
        std::snprintf(part, sizeof part,
                      "t%d_cold_first=%.3f t%d_cold_area=%.3f t%d_first=%.3f t%d_area=%.3f t%d_samples=%zu "
                      "t%d_primitives=%lld ",
                      type, coldFirst, type, coldWhole, type, c.firstSeconds, type, whole, type, samples, type,
                      c.primitives);
        summary += part;
    }
    std::printf("%speak_mb=%.0f\n", summary.c_str(), bench::peakRssMb());
    return 0;
}
