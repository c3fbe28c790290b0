// Reads every epoch of a RINEX observation file (plain or Compact RINEX) and
// prints epochs, satellites, values, time, throughput and peak memory.

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>

#include "rinex/obs_reader.h"

namespace {

double peakRssMb() {
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key) {
        if (key == "VmHWM:") {
            double kb = 0;
            status >> kb;
            return kb / 1024.0;
        }
        std::getline(status, key);
    }
    return 0.0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: rinex_read FILE\n");
        return 2;
    }
    const auto start = std::chrono::steady_clock::now();
    rinex::TextFile file;
    if (!file.open(argv[1])) {
        std::fprintf(stderr, "%s\n", file.errorReport().c_str());
        return 1;
    }
    rinex::ObsFileParser parser;
    rinex::ObsHeader header;
    if (!rinex::readObsHeader(parser, file, header) || file.hasErrors()) {
        std::fprintf(stderr, "%s\n", file.errorReport().c_str());
        return 1;
    }
    rinex::ObsData epoch;
    long long epochs = 0;
    long long sats = 0;
    long long values = 0;
    long long errors = 0;
    while (!file.isEof()) {
        const bool ok = rinex::readObsEpoch(parser, file, epoch, header);
        if (file.hasErrors()) {
            if (errors < 5) std::fprintf(stderr, "%s\n", file.errorReport().c_str());
            ++errors;
            file.clearErrors();
        }
        if (!ok) continue;
        ++epochs;
        sats += static_cast<long long>(epoch.satellites.size());
        for (const rinex::ObsSatData& sat : epoch.satellites) {
            for (const rinex::ObsValue& v : sat.values) values += v.isPresent() ? 1 : 0;
        }
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double mb = static_cast<double>(file.size()) / 1e6;
    std::printf("file=%s size_mb=%.1f compact=%d\n", argv[1], mb, file.isCompact() ? 1 : 0);
    std::printf("epochs=%lld sats=%lld values=%lld errors=%lld seconds=%.3f mbps=%.1f peak_rss_mb=%.1f\n", epochs,
                sats, values, errors, seconds, mb / seconds, peakRssMb());
    return 0;
}
