// Loads FILE as channel 0 and prints its figures. A name ending in .nmea is
// loaded as an NMEA 0183 log, anything else as RINEX observations. With
// NAVFILE, orbits are reckoned for every epoch from that navigation file.
// With --peer, a peer first reads the same file in a child process and its
// time and peak memory are printed beside ours: RTKLIB's rnx2rtkp for RINEX
// (it stops after reading the observations, having no navigation data),
// gpsd's gpsdecode for NMEA (the log on its standard input).
//   load [--peer] FILE [NAVFILE]


#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

#include "bench_util.h"
#include "decoders/input_loader.h"
#include "model/workspace.h"
#include "orbits/orbit_reckoning.h"
#include "orbits/rinex_eph_loader.h"
#include "rinex/nav_reader.h"

namespace {

bool endsWith(std::string_view s, std::string_view tail) {
    return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

}  // namespace

int main(int argc, char** argv) {
    int arg = 1;
    bool peer = false;
    if (arg < argc && std::string_view(argv[arg]) == "--peer") {
        peer = true;
        ++arg;
    }
    if (arg >= argc) {
        std::fprintf(stderr, "usage: %s [--peer] FILE [NAVFILE]\n", argv[0]);
        return 2;
    }
    const std::string path = argv[arg++];
    const std::string navPath = arg < argc ? argv[arg] : "";
    auto ws = std::make_unique<model::Workspace>();
    ws->job.inputCount = 1;
    ws->job.syncLess = 1;
    model::setFixedTextTruncated(ws->job.inputs[0].path, path);
    model::SourceTypeCode type = model::SourceType::kRinex;
    if (endsWith(path, ".nmea")) type = model::SourceType::kNmea;
    ws->job.inputs[0].sourceType = type;

    // The peer runs first, while this process is still small.
    bench::PeerRun p;
    const bool nmea = type == model::SourceType::kNmea;
    const char* const peerName = nmea ? "gpsdecode" : "rnx2rtkp";
    if (peer) p = nmea ? bench::runPeer("gpsdecode", nullptr, path.c_str()) : bench::runPeer("rnx2rtkp", path.c_str());

    const auto t0 = std::chrono::steady_clock::now();
    const int status = decoders::loadInputFile(*ws, 0, type);
    const double seconds = bench::secondsSince(t0);
    const double loadPeak = bench::peakRssMb();

    model::ChannelRecord& ch = ws->channels[0];
    long long sats = 0, signals = 0;
    for (const model::EpochRecord& e : ch.epochs) {
        sats += e.satCount;
        for (const model::SatEntry& s : e.satellites()) signals += s.signalCount;
    }
    const double mb = static_cast<double>(ch.fileSize) / 1e6;
    std::printf("file %s type %s status %d\n", path.c_str(), std::string(model::sourceTypeName(type)).c_str(),
                status);
    std::printf("load: %.3f s, %.1f MB/s, %zu epochs, %lld satellites, %lld signals, peak %.1f MB\n", seconds,
                seconds > 0 ? mb / seconds : 0.0, ch.epochs.size(), sats, signals, loadPeak);

    double navSeconds = 0, reckonSeconds = 0;
    long long orbits = 0;
    if (!navPath.empty()) {
        const auto n0 = std::chrono::steady_clock::now();
        orbits::SvEphManager manager(0);
        manager.setLenient(true);
        orbits::RtkRinexEphLoader loader(&manager);
        rinex::readNavFile(navPath, loader);
        manager.clearGlnChannelMap();
        navSeconds = bench::secondsSince(n0);
        ws->epochIndex.attachChannels(ws->channels, 1);
        ws->epochIndex.buildEpochIndexByPosition();
        const auto r0 = std::chrono::steady_clock::now();
        orbits::reckonOrbitsWithStore(&ws->epochIndex, &manager);
        reckonSeconds = bench::secondsSince(r0);
        for (const model::EpochRecord& e : ch.epochs)
            for (const model::SatEntry& s : e.satellites()) orbits += s.orbit != nullptr;
        std::printf("navigation file %s read in %.3f s; orbits of %lld satellites reckoned in %.3f s\n",
                    navPath.c_str(), navSeconds, orbits, reckonSeconds);
    }

    if (peer) {
        if (p.ran)
            std::printf("peer %s: %.3f s, %.1f MB/s, peak %.1f MB; ours: %.2fx throughput, %.2fx memory\n",
                        peerName, p.seconds, mb / p.seconds, p.peakRssMb, p.seconds / seconds, loadPeak / p.peakRssMb);
        else
            std::printf("peer %s did not run\n", peerName);
    }

    std::printf("seconds=%.3f mbps=%.1f peak_rss_mb=%.1f epochs=%zu sats=%lld signals=%lld status=%d", seconds,
                seconds > 0 ? mb / seconds : 0.0, loadPeak, ch.epochs.size(), sats, signals, status);
    if (!navPath.empty())
        std::printf(" nav_seconds=%.3f reckon_seconds=%.3f orbits=%lld", navSeconds, reckonSeconds, orbits);
    if (p.ran)
        std::printf(" peer_seconds=%.3f peer_mbps=%.1f peer_peak_rss_mb=%.1f", p.seconds, mb / p.seconds,
                    p.peakRssMb);
    std::printf("\n");
    return 0;
}
