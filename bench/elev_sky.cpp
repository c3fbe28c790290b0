// Drawing of the elevation and sky plots over a day of observations: the
// file is loaded as channel 0, its orbits reckoned from a navigation file,
// and one area of 1900 x 1000 is drawn per data type onto a counting canvas
// (252, 261, 263, 264: every satellite and the lowest signal of each system;
// 254, 265: the lowest two). The drawer of the data type is called directly,
// so the figures hold its own primitives only (not the band clear and the
// waiting note before it).
//
//   elev_sky OBS NAV
//
// Per data type: seconds to the first primitive and in all, samples binned,
// bins or cells (dots for 261, 263), primitives, peak memory; the last line
// key=value (first<type> and t<type> in seconds).

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

#include "bench_util.h"
#include "decoders/input_loader.h"
#include "model/data_type_ids.h"
#include "model/workspace.h"
#include "orbits/orbit_reckoning.h"
#include "orbits/rinex_eph_loader.h"
#include "platform/recording_canvas.h"
#include "platform/view_host.h"
#include "plot/mp_elevation_drawer.h"
#include "plot/plot_drawers.h"
#include "plot/plot_engine.h"
#include "plot/sky_mp_drawer.h"
#include "plot/sky_snr_drawer.h"
#include "plot/snr_elevation_drawer.h"
#include "rinex/nav_reader.h"

namespace {

using Clock = std::chrono::steady_clock;
namespace DT = model::DataType;

// Counts primitives and notes when the first comes; records nothing.
class CountingCanvas : public platform::RecordingCanvas {
public:
    void lineTo(int, int) override { primitive(); }
    void rectangle(const platform::Rect&) override { primitive(); }
    void ellipse(const platform::Rect&) override { primitive(); }
    void fillRect(const platform::Rect&) override { primitive(); }
    void textOut(int, int, std::string_view) override { primitive(); }
    void start() {
        count = 0;
        t0 = Clock::now();
        first = -1;
    }
    long count = 0;
    double first = -1;
    Clock::time_point t0;

private:
    void primitive() {
        if (count++ == 0) first = bench::secondsSince(t0);
    }
};

class CountingHost : public platform::ViewHost {
public:
    platform::Canvas* backBuffer() override { return &canvas; }
    bool createBackBuffer(int, int) override { return true; }
    void repaintNow() override {}
    platform::Canvas* overlay() override { return &overlay_; }
    CountingCanvas canvas;

private:
    platform::RecordingCanvas overlay_;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: elev_sky OBS NAV\n");
        return 2;
    }
    auto ws = std::make_unique<model::Workspace>();
    CountingHost host;
    auto engine = std::make_unique<plot::PlotEngine>();
    plot::constructPlotEngine(*engine, &host, ws.get());
    plot::createPlotGdiObjects(*engine, false);
    plot::installPlotDrawers(*engine);
    const auto tLoad = Clock::now();
    ws->job.inputCount = 1;
    model::setFixedTextTruncated(ws->job.inputs[0].path, argv[1]);
    if (decoders::loadInputFile(*ws, 0, model::SourceType::kRinex) != 0) {
        std::fprintf(stderr, "cannot load %s\n", argv[1]);
        return 1;
    }
    engine->channelFlags[0] = plot::ChannelShow::kShown;
    ws->epochIndex.attachChannels(ws->channels, 1);
    ws->epochIndex.buildEpochIndexByPosition();
    orbits::SvEphManager& ephemerides = ws->navigation.ephemerides.emplace<orbits::SvEphManager>(0);
    ephemerides.setLenient(true);
    orbits::RtkRinexEphLoader loader(&ephemerides);
    if (!rinex::readNavFile(argv[2], loader)) {
        std::fprintf(stderr, "cannot read %s\n", argv[2]);
        return 1;
    }
    orbits::reckonOrbitsWithStore(&ws->epochIndex, &ephemerides);
    ws->settings.USE_CALC_ELAZ_CHECK = plot::ElevAzim::kComputedFirst;
    std::printf("load and orbits %.1f s, %zu rows\n", bench::secondsSince(tLoad), ws->epochIndex.rows().size());
    engine->plotWidth = 1900;
    engine->plotHeight = 1000;
    engine->backBufferReady = true;

    const struct {
        model::i32 type;
        int signals;
        void (*draw)(const plot::AreaContext&, plot::AreaOutput&);
    } runs[] = {{DT::kSnrVsElevation, 1, plot::drawSnrByElevAzim},
                {DT::kSnrVsAzimuth, 1, plot::drawSkySnr},
                {DT::kSvPath, 1, plot::drawSkySnr},
                {DT::kSnrVsElevAzim, 1, plot::drawSkySnr},
                {DT::kMp1RmsVsElevation, 2, plot::drawMpByElevation},
                {DT::kMp1RmsVsElevAzim, 2, plot::drawSkyMp}};
    std::string summary;
    for (const auto& run : runs) {
        plot::SatSigSelection sel;
        for (int sys = 0; sys < model::kSystemRows; ++sys) {
            int taken = 0;
            for (int prn = 1; prn < model::kSatNumberRows; ++prn)
                if (ws->channels[0].satPresent(sys, prn)) sel.setSat(sys, prn);
            for (int slot = 1; slot < model::kSlotRows && taken < run.signals; ++slot)
                if (ws->channels[0].signalPresent(sys, slot)) {
                    sel.setSignal(sys, slot);
                    ++taken;
                }
        }
        engine->globalSelection = sel;
        engine->areas[0].dataType = run.type;
        host.canvas.start();
        plot::runAreaDrawer(*engine, 0, run.draw);
        const double seconds = bench::secondsSince(host.canvas.t0);
        long samples = 0;
        long groups = 0;
        const plot::AreaContext ctx = plot::areaContext(*engine, 0).value();
        plot::AreaOutput out = plot::areaOutput(*engine, 0);
        if (run.type == DT::kSnrVsElevation || run.type == DT::kMp1RmsVsElevation) {
            const plot::ChannelElevationBins bins = run.type == DT::kSnrVsElevation
                                                        ? plot::collectSnrElevationBins(ctx, out)
                                                        : plot::collectMpElevationBins(ctx, out);
            for (const auto& b : bins[0]) samples += b.count;
            groups = static_cast<long>(bins[0].size());
        } else {
            const plot::SkySamples sky = run.type == DT::kMp1RmsVsElevAzim ? plot::collectSkyMpSamples(ctx, out)
                                                                           : plot::collectSkySnrSamples(ctx, out);
            for (const auto& c : sky.cells[0]) samples += c.count;
            groups = static_cast<long>(sky.cells[0].size());
            if (!sky.points[0].empty()) samples = groups = static_cast<long>(sky.points[0].size());
        }
        std::printf(
            "%d: first primitive %.3f s, drawn %.3f s, samples %ld, bins/cells/dots %ld, primitives %ld, peak %.0f "
            "MB\n",
            run.type, host.canvas.first, seconds, samples, groups, host.canvas.count, bench::peakRssMb());
        char part[96];
        std::snprintf(part, sizeof part, "%sfirst%d=%.3f t%d=%.3f", summary.empty() ? "" : " ", run.type,
                      host.canvas.first, run.type, seconds);
        summary += part;
    }
    std::printf("%s peak_mb=%.0f\n", summary.c_str(), bench::peakRssMb());
    return 0;
}
