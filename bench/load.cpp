// Loads FILE as channel 0 and prints its figures. --type N names the source
// type code (14 UBX, 8 RTCM 3, 12 BINEX, 5 NMEA, 6 RINEX); without it a name
// ending in .nmea is loaded as an NMEA 0183 log, anything else as RINEX
// observations. With NAVFILE, orbits are reckoned for every epoch from that
// navigation file. With --peer, a peer first reads the same file in a child
// process and its time and peak memory are printed beside ours: RTKLIB's
// rnx2rtkp for RINEX (it stops after reading the observations, having no
// navigation data), gpsd's gpsdecode for NMEA (the log on its standard
// input), RTKLIB's convbin converting UBX, RTCM 3 and BINEX logs to RINEX.
// --threads N reads a RINEX 3/4 file with N threads (1: the one-pass reader).
//   load [--peer] [--type N] [--threads N] FILE [NAVFILE]


#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "bench_util.h"
#include "decoders/input_loader.h"
#include "decoders/rinex/rinex_convert.h"
#include "model/workspace.h"
#include "orbits/orbit_reckoning.h"
#include "orbits/rinex_eph_loader.h"
#include "rinex/nav_reader.h"

namespace {

constexpr const char* kUsage =
    "[--peer] [--type N] [--threads N] FILE [NAVFILE]\n"
    "Loads FILE as channel 0 and prints its figures, as key=value pairs on the last line.\n"
    "  --type N     source type code (14 UBX, 8 RTCM 3, 12 BINEX, 5 NMEA, 6 RINEX); without it\n"
    "               a name ending in .nmea is an NMEA 0183 log, anything else RINEX observations\n"
    "  --threads N  reads a RINEX 3/4 file with N threads (1: the one-pass reader)\n"
    "  --peer       a peer reads the same file first, in a child process, for comparison\n"
    "  NAVFILE      orbits are reckoned for every epoch from this navigation file\n";

bool endsWith(std::string_view s, std::string_view tail) {
    return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

// convbin's -r name of a source type, or null when convbin is not its peer.
const char* convbinFormat(model::SourceTypeCode type) {
    switch (type) {
        case model::SourceType::kUblox: return "ubx";
        case model::SourceType::kRtcm3: return "rtcm3";
        case model::SourceType::kBinex: return "binex";
        default: return nullptr;
    }
}

// convbin converting FILE to RINEX observations in a temporary folder.
bench::PeerRun runConvbin(const char* format, const std::string& path) {
    char dirTemplate[] = "/tmp/bench_load_XXXXXX";
    const char* dir = mkdtemp(dirTemplate);
    if (!dir) return {};
    const std::string out = std::string(dir) + "/peer.obs";
    bench::PeerRun p = bench::runPeer("convbin", {"-r", format, "-d", dir, "-o", out, path});
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    return p;
}

}  // namespace

int main(int argc, char** argv) {
    if (bench::asksForHelp(argc, argv)) {
        bench::printUsage(stdout, argv[0], kUsage);
        return 0;
    }
    int arg = 1;
    bool peer = false;
    int typeArg = -1;
    int threads = 0;
    while (arg < argc) {
        const std::string_view a = argv[arg];
        if (a == "--peer") {
            peer = true;
            ++arg;
        } else if (a == "--threads" && arg + 1 < argc) {
            threads = std::atoi(argv[arg + 1]);
            arg += 2;
        } else if (a == "--type" && arg + 1 < argc) {
            typeArg = std::atoi(argv[arg + 1]);
            arg += 2;
        } else {
            break;
        }
    }
    if (arg >= argc || typeArg < -1 || typeArg > 255 || threads < 0) {
        bench::printUsage(stderr, argv[0], kUsage);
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
    if (typeArg >= 0) type = static_cast<model::SourceTypeCode>(typeArg);
    ws->job.inputs[0].sourceType = type;

    // The peer runs first, while this process is still small.
    bench::PeerRun p;
    const bool nmea = type == model::SourceType::kNmea;
    const char* const convbin = convbinFormat(type);
    const char* const peerName = convbin ? "convbin" : nmea ? "gpsdecode" : "rnx2rtkp";
    if (peer && !bench::peerInstalled(peerName)) {
        std::printf("peer not installed, skipped\n");
        peer = false;
    }
    if (peer) {
        if (convbin) p = runConvbin(convbin, path);
        else if (nmea) p = bench::runPeer("gpsdecode", nullptr, path.c_str());
        else p = bench::runPeer("rnx2rtkp", path.c_str());
    }

    const auto t0 = std::chrono::steady_clock::now();
    int status = 0;
    if (threads > 0) {
        decoders::RinexPieceOptions options;
        options.threads = threads;
        ws->channels[0].sourceType = type;
        status = decoders::loadRinex3Obs(ws->channels[0], path, options) ? 0 : 1;
    } else {
        status = decoders::loadInputFile(*ws, 0, type);
    }
    const double seconds = bench::secondsSince(t0);
    const double loadPeak = bench::peakRssMb();

    model::ChannelRecord& ch = ws->channels[0];
    long long sats = 0, signals = 0, blobBytes = 0;
    for (const model::EpochRecord& e : ch.epochs) {
        sats += e.satCount;
        blobBytes += e.blobLength;
        for (const model::SatEntry& s : e.satellites()) signals += s.signalCount;
    }
    std::error_code sizeError;
    const auto bytes = ch.fileSize ? ch.fileSize : std::filesystem::file_size(path, sizeError);
    const double mb = sizeError ? 0.0 : static_cast<double>(bytes) / 1e6;
    std::printf("file %s type %s status %d\n", path.c_str(), std::string(model::sourceTypeName(type)).c_str(),
                status);
    std::printf("load: %.3f s, %.1f MB/s, %zu epochs, %lld satellites, %lld signals, %lld blob bytes, peak %.1f MB\n",
                seconds, seconds > 0 ? mb / seconds : 0.0, ch.epochs.size(), sats, signals, blobBytes, loadPeak);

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

    std::printf("seconds=%.3f mbps=%.1f peak_rss_mb=%.1f epochs=%zu sats=%lld signals=%lld blob_bytes=%lld status=%d",
                seconds, seconds > 0 ? mb / seconds : 0.0, loadPeak, ch.epochs.size(), sats, signals, blobBytes,
                status);
    if (!navPath.empty())
        std::printf(" nav_seconds=%.3f reckon_seconds=%.3f orbits=%lld", navSeconds, reckonSeconds, orbits);
    if (p.ran)
        std::printf(" peer_seconds=%.3f peer_mbps=%.1f peer_peak_rss_mb=%.1f", p.seconds, mb / p.seconds,
                    p.peakRssMb);
    std::printf("\n");
    return 0;
}
