// Loads FILE as channel 0 and prints its figures. A name ending in .nmea is
// loaded as an NMEA 0183 log.
//   load FILE [NAVFILE]

#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>

#include "decoders/input_loader.h"
#include "model/workspace.h"

namespace {

double peakRssMb() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
    }
    return 0;
}

bool endsWith(std::string_view s, std::string_view tail) {
    return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s FILE [NAVFILE]\n", argv[0]);
        return 2;
    }
    const std::string path = argv[1];
    auto ws = std::make_unique<model::Workspace>();
    ws->job.inputCount = 1;
    ws->job.syncLess = 1;
    model::setFixedTextTruncated(ws->job.inputs[0].path, path);
    model::SourceTypeCode type = model::SourceType::kRinex;
    if (endsWith(path, ".nmea")) type = model::SourceType::kNmea;
    ws->job.inputs[0].sourceType = type;

    const auto t0 = std::chrono::steady_clock::now();
    const int status = decoders::loadInputFile(*ws, 0, type);
    const auto t1 = std::chrono::steady_clock::now();
    const double seconds = std::chrono::duration<double>(t1 - t0).count();

    const model::ChannelRecord& ch = ws->channels[0];
    long long sats = 0, signals = 0;
    for (const model::EpochRecord& e : ch.epochs) {
        sats += e.satCount;
        for (const model::SatEntry& s : e.satellites()) signals += s.signalCount;
    }
    const double mb = static_cast<double>(ch.fileSize) / 1e6;
    std::printf("file %s type %s status %d\n", path.c_str(), std::string(model::sourceTypeName(type)).c_str(),
                status);
    std::printf("seconds=%.3f mbps=%.1f peak_rss_mb=%.1f epochs=%zu sats=%lld signals=%lld status=%d\n", seconds,
                seconds > 0 ? mb / seconds : 0.0, peakRssMb(), ch.epochs.size(), sats, signals, status);
    return 0;
}
