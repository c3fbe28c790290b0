// RINEX navigation files: the header and every record through the reader,
// each record through the ephemeris converter of its system.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "fuzz_input_file.h"
#include "orbits/eph_convert.h"
#include "rinex/nav_reader.h"
#include "rinex/text_file.h"

namespace {

// SKARVELIN_FUZZ_VERBOSE=1 prints what the reader reports (for triage).
const bool kVerbose = std::getenv("SKARVELIN_FUZZ_VERBOSE") != nullptr;

struct ConvertingLoader : rinex::EphLoader {
    int errors = 0;
    int records = 0;
    double sink = 0.0;

    void onHeader(const rinex::NavHeader& header) override {
        for (const rinex::IonoCorr& c : header.ionoCorrections) sink += static_cast<double>(c.nameView().size());
        for (const rinex::TimeSysCorr& c : header.timeSystemCorrections)
            sink += static_cast<double>(c.nameView().size() + c.sourceView().size());
    }
    void onError(const rinex::TextFile& file) override {
        ++errors;
        const std::string report = file.errorReport();
        sink += static_cast<double>(report.size());
        if (kVerbose) std::fprintf(stderr, "error: %s\n", report.c_str());
    }
    void onRecord(const rinex::NavData& nav) override {
        ++records;
        sink += orbits::isNavEpochValid(nav) ? 1.0 : 0.0;
        if (kVerbose) std::fprintf(stderr, "record %c%d %d-%d-%d\n", nav.system, nav.prn, nav.year, nav.month, nav.day);
        switch (nav.system) {
            case 'G':
            case 'J': {
                orbits::GpsEphData r;
                if (orbits::convertGpsEph(nav, r)) sink += r.sqrtA;
                break;
            }
            case 'R': {
                orbits::GlnEphData r;
                if (orbits::convertGlnEph(nav, r)) sink += r.X;
                break;
            }
            case 'E': {
                orbits::GalEphData r;
                if (orbits::convertGalEph(nav, r)) sink += r.sqrtA;
                break;
            }
            case 'C': {
                orbits::BdsEphData r;
                if (orbits::convertBdsEph(nav, r)) sink += r.sqrtA;
                break;
            }
            case 'S': {
                orbits::SbasEphData r;
                if (orbits::convertSbasEph(nav, r)) sink += r.X;
                break;
            }
            case 'I': {
                orbits::IrnssEphData r;
                if (orbits::convertIrnssEph(nav, r)) sink += r.sqrtA;
                break;
            }
            default:
                break;
        }
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string& path = fuzzsupport::writeInput(data, size, ".rnx");
    ConvertingLoader loader;
    const bool clean = rinex::readNavFile(path, loader);
    // A clean read reports no problem.
    if (clean && loader.errors != 0) __builtin_trap();
    return 0;
}
