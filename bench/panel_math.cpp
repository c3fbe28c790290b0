// Loads FILE (RINEX observations) as channels 0 and 1, collects the SNR of
// every satellite on slot 1 over the whole epoch index into one plot area's
// keyed statistic records, as the per-satellite series drawer does, and
// times the adds, the statistics and the series maths with each switch on
// alone (each run starts again from the collected records).
//   panel_math FILE

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "bench_util.h"
#include "decoders/input_loader.h"
#include "model/workspace.h"
#include "plot/panel_math.h"
#include "plot/plot_engine.h"

namespace {

struct Run {
    const char* key;
    const char* what;
    plot::PanelMathOptions maths;
    double seconds = 0;
};

plot::PanelMathOptions withWindow(int window) {
    plot::PanelMathOptions m;
    m.smoothing = 1;
    m.smoothingWindow = window;
    return m;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s FILE\n", argv[0]);
        return 2;
    }
    const std::string path = argv[1];
    auto ws = std::make_unique<model::Workspace>();
    ws->job.inputCount = 2;
    for (int c = 0; c < 2; ++c) {
        model::setFixedTextTruncated(ws->job.inputs[c].path, path);
        ws->job.inputs[c].sourceType = model::SourceType::kRinex;
    }
    const auto l0 = std::chrono::steady_clock::now();
    for (int c = 0; c < 2; ++c) {
        const int status = decoders::loadInputFile(*ws, c, model::SourceType::kRinex);
        if (status != 0) {
            std::fprintf(stderr, "%s: load status %d\n", path.c_str(), status);
            return 1;
        }
    }
    ws->epochIndex.attachChannels(ws->channels, 2);
    const int indexStatus = ws->epochIndex.buildEpochIndexByTime();
    const double loadSeconds = bench::secondsSince(l0);
    if (indexStatus != 0) {
        std::fprintf(stderr, "epoch index status %d\n", indexStatus);
        return 1;
    }

    auto engine = std::make_unique<plot::PlotEngine>();
    plot::constructPlotEngine(*engine, nullptr, ws.get());
    engine->channelFlags[0] = engine->channelFlags[1] = plot::ChannelShow::kShown;
    plot::PlotPanel& area = engine->areas[0];

    // The adds, in the drawer's order: row by row, channel by channel. The
    // first fill takes fresh memory; a redraw (zoom, maths command) fills
    // again into the buffers the area kept.
    constexpr model::u8 kSlot = 1;
    const auto& rows = ws->epochIndex.rows();
    long long samples = 0;
    const auto fill = [&] {
        plot::clearPanelStats(area.stats);
        area.stats.mode = plot::StatsMode::kPerSignal;
        samples = 0;
        for (std::size_t row = 0; row < rows.size(); ++row) {
            for (int c = 0; c < 2; ++c) {
                const model::i32 e = rows[row].epoch[static_cast<std::size_t>(c)];
                if (e < 0) continue;
                for (const model::SatEntry& sat : ws->channels[c].epochs[static_cast<std::size_t>(e)].satellites()) {
                    for (const model::SignalEntry& sig : sat.signalSpan()) {
                        if (sig.slot != kSlot || !(sig.flags & model::SignalFlags::kSnr)) continue;
                        samples += plot::addPanelSample(area.stats, c, {sat.system, sat.prn, 0}, kSlot,
                                                        static_cast<model::i32>(row), sig.snr);
                    }
                }
            }
        }
    };
    const auto a0 = std::chrono::steady_clock::now();
    fill();
    const double firstAddSeconds = bench::secondsSince(a0);
    const auto a1 = std::chrono::steady_clock::now();
    fill();
    const double addSeconds = bench::secondsSince(a1);
    const std::size_t records = plot::panelStatCount(area.stats, 0) + plot::panelStatCount(area.stats, 1);

    const auto s0 = std::chrono::steady_clock::now();
    plot::computePanelStatistics(area.stats, 2);
    const double statsSeconds = bench::secondsSince(s0);
    const plot::PanelStats collected = area.stats;

    std::vector<Run> runs;
    runs.push_back({"mean", "subtract mean", {}});
    runs.back().maths.subtractMean = 1;
    runs.push_back({"first", "subtract first value", {}});
    runs.back().maths.subtractFirst = 1;
    runs.push_back({"d1", "first derivative", {}});
    runs.back().maths.firstDerivative = 1;
    runs.push_back({"dn", "N-th derivative (2)", {}});
    runs.back().maths.nthDerivative = 1;
    runs.push_back({"ma50", "smoothing, window 50", withWindow(50)});
    runs.push_back({"ma3600", "smoothing, window 3600", withWindow(3600)});
    runs.push_back({"outliers", "outlier removal", {}});
    runs.back().maths.outlierRemoval = 1;
    runs.push_back({"delta", "delta against channel 1", {}});
    runs.back().maths.deltaPlot = 1;
    runs.back().maths.deltaRefChannel = 1;

    double slowest = std::max(addSeconds, statsSeconds);
    const plot::AreaContext ctx = plot::areaContext(*engine, 0).value();
    for (Run& r : runs) {
        area.stats = collected;
        area.maths = r.maths;
        plot::MinMax extremes{0, 0};
        const auto t0 = std::chrono::steady_clock::now();
        plot::applyPanelMath(ctx, area.stats, extremes);
        r.seconds = bench::secondsSince(t0);
        slowest = std::max(slowest, r.seconds);
        std::printf("%-26s %.3f s  (values %.3f .. %.3f)\n", r.what, r.seconds, extremes.minimum, extremes.maximum);
    }
    const double peak = bench::peakRssMb();
    std::printf("file %s: load and index %.3f s, %zu rows, %lld samples in %zu records\n", path.c_str(), loadSeconds,
                rows.size(), samples, records);
    std::printf("adds: first fill %.3f s, refill %.3f s (%.1f ns a sample); statistics %.3f s; slowest step %.3f s; "
                "peak %.1f MB\n",
                firstAddSeconds, addSeconds, samples ? addSeconds * 1e9 / static_cast<double>(samples) : 0.0,
                statsSeconds, slowest, peak);

    std::printf("samples=%lld records=%zu rows=%zu add_first_seconds=%.3f add_seconds=%.3f stats_seconds=%.3f", samples,
                records, rows.size(), firstAddSeconds, addSeconds, statsSeconds);
    for (const Run& r : runs) std::printf(" %s_seconds=%.3f", r.key, r.seconds);
    std::printf(" slowest_seconds=%.3f peak_rss_mb=%.1f\n", slowest, peak);
    return 0;
}
