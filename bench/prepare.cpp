// Loads FILE (RINEX observations) as channel 0 and NAVFILE into the
// project's loaded navigation, then times the preparation after loading
// step by step: presence and selection, mean position, offsets, orbit
// reckoning, data-type tree. The final redraw is shown but left out of the
// preparation's total (the redraw has its own benchmark). The load of FILE
// is timed in the same run for comparison.
//   prepare FILE NAVFILE

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

#include "bench_util.h"
#include "decoders/input_loader.h"
#include "model/workspace.h"
#include "orbits/rinex_eph_loader.h"
#include "platform/recording_view_host.h"
#include "plot/plot_engine.h"
#include "plot/prepare_after_load.h"
#include "rinex/nav_reader.h"

namespace {

struct StepTime {
    plot::PrepareStep step;
    const char* key;
    const char* what;
    double seconds = 0;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s FILE NAVFILE\n", argv[0]);
        return 2;
    }
    const std::string path = argv[1];
    const std::string navPath = argv[2];

    auto ws = std::make_unique<model::Workspace>();
    ws->job.inputCount = 1;
    model::setFixedTextTruncated(ws->job.inputs[0].path, path);
    ws->job.inputs[0].sourceType = model::SourceType::kRinex;
    const auto l0 = std::chrono::steady_clock::now();
    const int status = decoders::loadInputFile(*ws, 0, model::SourceType::kRinex);
    if (status != 0) {
        std::fprintf(stderr, "%s: load status %d\n", path.c_str(), status);
        return 1;
    }
    ws->epochIndex.attachChannels(ws->channels, 1);
    const int indexStatus = ws->epochIndex.buildEpochIndexByTime();
    const double loadSeconds = bench::secondsSince(l0);
    if (indexStatus != 0) {
        std::fprintf(stderr, "epoch index status %d\n", indexStatus);
        return 1;
    }

    platform::RecordingViewHost host;
    host.createBackBuffer(1200, 800);
    auto engine = std::make_unique<plot::PlotEngine>();
    plot::constructPlotEngine(*engine, &host, ws.get());
    plot::createPlotGdiObjects(*engine, false);
    engine->plotWidth = 1200;
    engine->plotHeight = 800;
    engine->backBufferReady = 1;
    engine->channelFlags[0] = plot::ChannelShow::kShown;

    // The project's navigation file, read as the project hand-over reads it.
    const auto n0 = std::chrono::steady_clock::now();
    orbits::SvEphManager& ephemerides = ws->navigation.ephemerides.emplace<orbits::SvEphManager>(0);
    ephemerides.setLenient(true);
    {
        orbits::RtkRinexEphLoader loader(&ephemerides);
        if (!rinex::readNavFile(navPath, loader)) {
            std::fprintf(stderr, "cannot read %s\n", navPath.c_str());
            return 1;
        }
    }
    ws->navigation.fileCount = 1;
    ephemerides.clearGlnChannelMap();
    const double navSeconds = bench::secondsSince(n0);

    StepTime steps[] = {
        {plot::PrepareStep::kPresenceAndSelection, "presence", "presence, zoom, selection, SAT Tree"},
        {plot::PrepareStep::kMeanPosition, "mean", "mean position and reference"},
        {plot::PrepareStep::kOffsets, "offsets", "east, north, up offsets"},
        {plot::PrepareStep::kOrbits, "orbits", "orbit reckoning"},
        {plot::PrepareStep::kTree, "tree", "data-type tree and Data Tree fill"},
        {plot::PrepareStep::kRedraw, "redraw", "redraw of the areas (no drawers)"},
    };
    auto last = std::chrono::steady_clock::now();
    const auto p0 = last;
    const int result = plot::prepareAfterLoad(*engine, [&](plot::PrepareStep done) {
        const auto now = std::chrono::steady_clock::now();
        for (StepTime& s : steps)
            if (s.step == done) s.seconds = std::chrono::duration<double>(now - last).count();
        last = std::chrono::steady_clock::now();
    });
    const double wholeSeconds = bench::secondsSince(p0);
    const double peak = bench::peakRssMb();

    const model::ChannelRecord& ch = ws->channels[0];
    double prepareSeconds = 0;
    double slowestNonOrbit = 0;
    for (const StepTime& s : steps) {
        std::printf("%-40s %.3f s\n", s.what, s.seconds);
        if (s.step == plot::PrepareStep::kRedraw) continue;
        prepareSeconds += s.seconds;
        if (s.step != plot::PrepareStep::kOrbits && s.seconds > slowestNonOrbit) slowestNonOrbit = s.seconds;
    }
    std::printf("file %s: load and index %.3f s, %zu epochs, %zu rows; navigation file %.3f s\n", path.c_str(),
                loadSeconds, ch.epochs.size(), ws->epochIndex.rows().size(), navSeconds);
    std::printf(
        "result %d, orbits flag %d, mean valid %d, tree groups %zu; preparation %.3f s without the redraw "
        "(%.2f of the load), %.3f s with it; peak %.1f MB\n",
        result, engine->dataTypePresent(plot::PreparedPresence::kOrbitsReckoned) ? 1 : 0, ch.meanPositionValid,
        engine->treeRoot.childCount(), prepareSeconds, loadSeconds > 0 ? prepareSeconds / loadSeconds : 0.0,
        wholeSeconds, peak);

    std::printf("load_seconds=%.3f nav_seconds=%.3f", loadSeconds, navSeconds);
    for (const StepTime& s : steps) std::printf(" %s_seconds=%.4f", s.key, s.seconds);
    std::printf(" prepare_seconds=%.3f slowest_non_orbit_seconds=%.4f epochs=%zu rows=%zu peak_rss_mb=%.1f\n",
                prepareSeconds, slowestNonOrbit, ch.epochs.size(), ws->epochIndex.rows().size(), peak);
    return result == 1 ? 0 : 1;
}
