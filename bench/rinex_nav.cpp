// Reads a RINEX navigation file and converts every ephemeris record; prints
// records per second and MB/s (best of several runs).
//   rinex_nav FILE [RUNS]

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "orbits/eph_convert.h"
#include "rinex/nav_reader.h"

namespace {

// Receives each record as rinex::readNavFile parses it and converts it on the spot, so the time
// main measures covers reading and conversion together. Counts and checksum build up inside one
// loader per run; main reports those of the last run beside the time of the fastest.
struct ConvertingLoader : rinex::EphLoader {
    long records = 0;
    long converted = 0;
    long errors = 0;
    double checksum = 0.0;  // keeps the conversions from being optimised away

    void onHeader(const rinex::NavHeader&) override {}
    void onError(const rinex::TextFile&) override { ++errors; }
    void onRecord(const rinex::NavData& nav) override {
        ++records;
        bool ok = false;
        switch (nav.system) {
            // G and J records share the GPS conversion and its result type.
            case 'G':
            case 'J': {
                orbits::GpsEphData r;
                ok = orbits::convertGpsEph(nav, r);
                checksum += r.sqrtA;
                break;
            }
            // GLONASS broadcasts a position and velocity state instead of Keplerian elements, so X
            // feeds the checksum where the GPS case uses sqrtA.
            case 'R': {
                orbits::GlnEphData r;
                ok = orbits::convertGlnEph(nav, r);
                checksum += r.X;
                break;
            }
            case 'E': {
                orbits::GalEphData r;
                ok = orbits::convertGalEph(nav, r);
                checksum += r.sqrtA;
                break;
            }
            case 'C': {
                orbits::BdsEphData r;
                ok = orbits::convertBdsEph(nav, r);
                checksum += r.sqrtA;
                break;
            }
            case 'S': {
                orbits::SbasEphData r;
                ok = orbits::convertSbasEph(nav, r);
                checksum += r.X;
                break;
            }
            case 'I': {
                orbits::IrnssEphData r;
                ok = orbits::convertIrnssEph(nav, r);
                checksum += r.sqrtA;
                break;
            }
            // A record of another system still counts in records but not in converted, so the gap
            // between the two holds these as well as failed conversions.
            default: break;
        }
        if (ok) ++converted;
    }
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s FILE [RUNS]\n", argv[0]);
        return 2;
    }
    const std::filesystem::path path = argv[1];
    // Text that is not a number gives 0 from atoi and is raised to 1, so the loop below runs at
    // least once and sets both best and last.
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    std::error_code ec;
    const auto bytes = std::filesystem::file_size(path, ec);
    if (ec) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 1;
    }

    double best = 1e30;
    ConvertingLoader last;
    for (int i = 0; i < runs; ++i) {
        // A new loader for each run keeps the counts to one pass over the file instead of a sum
        // over the runs.
        ConvertingLoader loader;
        const auto t0 = std::chrono::steady_clock::now();
        rinex::readNavFile(path, loader);
        const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        if (s < best) best = s;
        last = loader;
    }
    // Decimal megabytes: 5,000,000 bytes read in 0.05 s print as 5.00 MB and 100.0 MB/s.
    const double mb = static_cast<double>(bytes) / 1e6;
    std::printf("file %s: %.2f MB, %ld records, %ld converted, %ld errors (checksum %.3g)\n",
                path.filename().string().c_str(), mb, last.records, last.converted, last.errors, last.checksum);
    std::printf("best of %d runs: %.4f s, %.0f records/s, %.1f MB/s\n", runs, best,
                static_cast<double>(last.records) / best, mb / best);
    std::printf("seconds=%.4f records=%ld converted=%ld records_per_s=%.0f mbps=%.1f\n", best, last.records,
                last.converted, static_cast<double>(last.records) / best, mb / best);
    return 0;
}
