// RINEX navigation files: the header and every record through the reader
// into the ephemeris loader and its manager, and each record through every
// ephemeris converter.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "fuzz_input_file.h"
#include "orbits/eph_convert.h"
#include "orbits/eph_manager.h"
#include "orbits/rinex_eph_loader.h"
#include "rinex/nav_reader.h"
#include "rinex/text_file.h"

namespace {

// SKARVELIN_FUZZ_VERBOSE=1 prints what the reader reports (for triage).
const bool kVerbose = std::getenv("SKARVELIN_FUZZ_VERBOSE") != nullptr;

struct ConvertingLoader : rinex::EphLoader {
    orbits::SvEphManager manager{0};
    orbits::RtkRinexEphLoader store{&manager};
    int errors = 0;
    int records = 0;
    double sink = 0.0;

    void onHeader(const rinex::NavHeader& header) override {
        store.onHeader(header);
        for (const rinex::IonoCorr& c : header.ionoCorrections) sink += static_cast<double>(c.nameView().size());
        for (const rinex::TimeSysCorr& c : header.timeSystemCorrections)
            sink += static_cast<double>(c.nameView().size() + c.sourceView().size());
    }
    void onError(const rinex::TextFile& file) override {
        store.onError(file);
        ++errors;
        const std::string report = file.errorReport();
        sink += static_cast<double>(report.size());
        if (kVerbose) std::fprintf(stderr, "error: %s\n", report.c_str());
    }
    void onRecord(const rinex::NavData& nav) override {
        ++records;
        store.onRecord(nav);
        sink += orbits::isNavEpochValid(nav) ? 1.0 : 0.0;
        if (kVerbose) std::fprintf(stderr, "record %c%d %d-%d-%d\n", nav.system, nav.prn, nav.year, nav.month, nav.day);
        // Every converter takes any record: the system letter picks one in
        // the loaders, the others must still refuse it safely.
        orbits::GpsEphData g;
        orbits::GlnEphData r;
        orbits::GalEphData e;
        orbits::BdsEphData c;
        orbits::SbasEphData s;
        orbits::IrnssEphData i;
        if (orbits::convertGpsEph(nav, g)) sink += g.sqrtA;
        if (orbits::convertGlnEph(nav, r)) sink += r.X;
        if (orbits::convertGalEph(nav, e)) sink += e.sqrtA;
        if (orbits::convertBdsEph(nav, c)) sink += c.sqrtA;
        if (orbits::convertSbasEph(nav, s)) sink += s.X;
        if (orbits::convertIrnssEph(nav, i)) sink += i.sqrtA;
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
