// Reads every epoch of each RINEX observation file (plain or Compact RINEX)
// and prints epochs, satellites, values, time, throughput and peak memory.
// For a plain file RTKLIB's rnx2rtkp first reads the same file in a child
// process (it stops after reading the observations, having no navigation
// data) and its figures are printed beside ours; --no-peer leaves it out.
// Files after the first are also timed against the first, so a Compact RINEX
// file given after its plain twin shows what the decompression costs.
//   rinex_read [--no-peer] FILE [FILE...]


#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "bench_util.h"
#include "rinex/obs_reader.h"

namespace {

// Starts the peak figure again from the present size (Linux 4.0 and later).
void resetPeakRss() {
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
}

struct Figures {
    bool ok = false;
    bool compact = false;
    double mb = 0;
    double seconds = 0;
    double peakMb = 0;
    long long epochs = 0;
    long long sats = 0;
    long long values = 0;
    long long errors = 0;
};

Figures readFile(const char* path) {
    Figures f;
    resetPeakRss();
    const auto t0 = std::chrono::steady_clock::now();
    rinex::TextFile file;
    if (!file.open(path)) {
        std::fprintf(stderr, "%s: %s\n", path, file.errorReport().c_str());
        return f;
    }
    rinex::ObsFileParser parser;
    rinex::ObsHeader header;
    if (!rinex::readObsHeader(parser, file, header) || file.hasErrors()) {
        std::fprintf(stderr, "%s: %s\n", path, file.errorReport().c_str());
        return f;
    }
    rinex::ObsData epoch;
    while (!file.isEof()) {
        const bool ok = rinex::readObsEpoch(parser, file, epoch, header);
        if (file.hasErrors()) {
            if (f.errors < 5) std::fprintf(stderr, "%s: %s\n", path, file.errorReport().c_str());
            ++f.errors;
            file.clearErrors();
        }
        if (!ok) continue;
        ++f.epochs;
        f.sats += static_cast<long long>(epoch.satellites.size());
        for (const rinex::ObsSatData& sat : epoch.satellites) {
            for (const rinex::ObsValue& v : sat.values) f.values += v.isPresent() ? 1 : 0;
        }
    }
    f.seconds = bench::secondsSince(t0);
    f.peakMb = bench::peakRssMb();
    f.mb = static_cast<double>(file.size()) / 1e6;
    f.compact = file.isCompact();
    f.ok = true;
    return f;
}

}  // namespace

int main(int argc, char** argv) {
    int arg = 1;
    bool peer = true;
    if (arg < argc && std::string_view(argv[arg]) == "--no-peer") {
        peer = false;
        ++arg;
    }
    if (arg >= argc) {
        std::fprintf(stderr, "usage: %s [--no-peer] FILE [FILE...]\n", argv[0]);
        return 2;
    }
    std::vector<Figures> all;
    int status = 0;
    for (; arg < argc; ++arg) {
        const char* path = argv[arg];
        // The peer runs first, while this process is still small. RTKLIB hands
        // Compact RINEX to an external decompressor, so only plain files are
        // compared.
        rinex::TextFile probe;
        const bool compact = probe.open(path) && probe.isCompact();
        probe.close();
        bench::PeerRun p;
        if (peer && !compact) p = bench::runPeer("rnx2rtkp", path);

        const Figures f = readFile(path);
        if (!f.ok) {
            status = 1;
            continue;
        }
        std::printf("file=%s size_mb=%.1f compact=%d\n", path, f.mb, f.compact ? 1 : 0);
        std::printf("epochs=%lld sats=%lld values=%lld errors=%lld seconds=%.3f mbps=%.1f peak_rss_mb=%.1f\n",
                    f.epochs, f.sats, f.values, f.errors, f.seconds, f.seconds > 0 ? f.mb / f.seconds : 0.0,
                    f.peakMb);
        if (peer && !compact) {
            if (p.ran)
                std::printf("peer rnx2rtkp: seconds=%.3f mbps=%.1f peak_rss_mb=%.1f; ours: %.2fx throughput\n",
                            p.seconds, p.seconds > 0 ? f.mb / p.seconds : 0.0, p.peakRssMb,
                            f.seconds > 0 ? p.seconds / f.seconds : 0.0);
            else
                std::printf("peer rnx2rtkp did not run\n");
        }
        if (!all.empty() && all.front().seconds > 0)
            std::printf("time relative to the first file: %.2fx\n", f.seconds / all.front().seconds);
        all.push_back(f);
    }
    return status;
}
