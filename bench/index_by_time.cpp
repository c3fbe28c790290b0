// Loads each FILE as a channel through the per-file loader (gap filling on)
// and builds the common epoch index on the time grid. Prints the time and
// peak memory of both, the epoch and row counts and digests of the rows and
// of the channels' epochs (a change in either shows in its digest).
//
//   index_by_time [--type N] FILE...      (up to six; --type as bench/load)
//   index_by_time --odd-start rinex|nmea  (writes that log first: four epochs
//                                          1 ms, or 10 ms, apart, then one
//                                          every 10.8 s, or 60 s)

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "bench_util.h"
#include "decoders/input_loader.h"
#include "model/workspace.h"
#include "support/odd_start_logs.h"

namespace {

struct Digest {
    unsigned long long h = 1469598103934665603ull;  // FNV-1a, 64 bits
    void add(long long v) {
        for (int i = 0; i < 8; ++i) {
            h ^= static_cast<unsigned long long>(v >> (8 * i)) & 0xffu;
            h *= 1099511628211ull;
        }
    }
};

unsigned long long rowDigest(const model::EpochIndex& index) {
    Digest d;
    for (const model::EpochIndexRow& r : index.rows()) {
        d.add(r.year);
        d.add(r.month);
        d.add(r.day);
        d.add(r.msOfDay);
        for (int c = 0; c < index.channelCount(); ++c) d.add(r.epoch[static_cast<std::size_t>(c)]);
    }
    return d.h;
}

unsigned long long epochDigest(const model::ChannelRecord& ch) {
    Digest d;
    for (const model::EpochRecord& e : ch.epochs) {
        d.add(e.positionType);
        d.add(e.time.valid);
        d.add(e.time.year);
        d.add(e.time.month);
        d.add(e.time.day);
        d.add(e.time.dayCounter);
        d.add(e.time.msOfDay);
        d.add(e.satCount);
    }
    d.add(ch.intervalMs);
    d.add(ch.missedEpochs);
    d.add(ch.jumpBackEpochs);
    return d.h;
}

// Writes the odd-start log of `kind` into the temporary folder; its path, or
// empty for an unknown kind.
std::string writeOddStart(std::string_view kind, const std::filesystem::path& dir) {
    std::string text;
    std::string name;
    if (kind == "rinex") {
        text = testsupport::oddStartRinex3();
        name = "odd_start.rnx";
    } else if (kind == "nmea") {
        text = testsupport::oddStartNmea(
            {.burstEpochs = 4, .burstStepMs = 10, .laterEpochs = 1400, .laterStepMs = 60'000});
        name = "odd_start.nmea";
    } else {
        return {};
    }
    const std::filesystem::path path = dir / name;
    std::ofstream(path, std::ios::binary) << text;
    return path.string();
}

bool endsWith(std::string_view s, std::string_view tail) {
    return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

// Loads the files as inputs 0, 1, ... (their type from --type, else from
// the name).
void loadInputs(model::Workspace& ws, const std::vector<std::string>& paths, int typeArg) {
    ws.job.inputCount = static_cast<model::u8>(paths.size());
    for (std::size_t i = 0; i < paths.size(); ++i) {
        model::SourceTypeCode type = endsWith(paths[i], ".nmea") ? model::SourceType::kNmea : model::SourceType::kRinex;
        if (typeArg >= 0) type = static_cast<model::SourceTypeCode>(typeArg);
        model::setFixedTextTruncated(ws.job.inputs[i].path, paths[i]);
        const int status = decoders::loadInputFile(ws, static_cast<int>(i), type);
        if (status != 0) std::printf("input %zu (%s): load status %d\n", i, paths[i].c_str(), status);
    }
}

struct Timing {
    double loadSeconds = 0;
    double indexSeconds = 0;
    int status = 0;
};

void printFigures(const model::Workspace& ws, const std::vector<std::string>& paths, const Timing& timing) {
    const double peak = bench::peakRssMb();
    std::size_t epochs = 0;
    long long gaps = 0;
    Digest channels;
    for (std::size_t i = 0; i < paths.size(); ++i) {
        const model::ChannelRecord& ch = ws.channels[i];
        epochs += ch.epochs.size();
        gaps += ch.missedEpochs;
        channels.add(static_cast<long long>(epochDigest(ch)));
        std::printf("input %zu: %s, %zu epochs (%d gap epochs), interval %d ms\n", i, paths[i].c_str(),
                    ch.epochs.size(), ch.missedEpochs, ch.intervalMs);
    }
    std::printf(
        "seconds=%.3f load_seconds=%.3f index_seconds=%.3f peak_rss_mb=%.1f epochs=%zu gap_epochs=%lld "
        "rows=%zu interval_ms=%d status=%d row_digest=%016llx epoch_digest=%016llx\n",
        timing.loadSeconds + timing.indexSeconds, timing.loadSeconds, timing.indexSeconds, peak, epochs, gaps,
        ws.epochIndex.rows().size(), ws.epochIndex.intervalMs(), timing.status, rowDigest(ws.epochIndex), channels.h);
}

}  // namespace

int main(int argc, char** argv) {
    int arg = 1;
    int typeArg = -1;
    std::string oddKind;
    while (arg + 1 < argc) {
        const std::string_view a = argv[arg];
        if (a == "--type") typeArg = std::atoi(argv[arg + 1]);
        else if (a == "--odd-start") oddKind = argv[arg + 1];
        else break;
        arg += 2;
    }
    std::vector<std::string> paths(argv + arg, argv + argc);
    char dirTemplate[] = "/tmp/bench_index_XXXXXX";
    const char* tempDir = nullptr;
    if (!oddKind.empty()) {
        tempDir = mkdtemp(dirTemplate);
        if (tempDir) paths = {writeOddStart(oddKind, tempDir)};
    }
    if (paths.empty() || paths.size() > model::kMaxInputs || paths[0].empty() || typeArg > 255) {
        std::fprintf(stderr, "usage: %s [--type N] FILE... | --odd-start rinex|nmea\n", argv[0]);
        return 2;
    }

    auto ws = std::make_unique<model::Workspace>();
    Timing timing;
    const auto t0 = std::chrono::steady_clock::now();
    loadInputs(*ws, paths, typeArg);
    timing.loadSeconds = bench::secondsSince(t0);
    const auto t1 = std::chrono::steady_clock::now();
    ws->epochIndex.attachChannels(ws->channels, static_cast<int>(paths.size()));
    timing.status = ws->epochIndex.buildEpochIndexByTime();
    timing.indexSeconds = bench::secondsSince(t1);
    if (tempDir) std::filesystem::remove_all(tempDir);
    printFigures(*ws, paths, timing);
    return 0;
}
