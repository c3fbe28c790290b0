// RINEX navigation reader and ephemeris conversions on arbitrary bytes.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include <unistd.h>

#include "orbits/eph_convert.h"
#include "rinex/nav_reader.h"
#include "rinex/text_file.h"

namespace {

// Each record goes through all six converters, with no check of its satellite system, so a
// converter also meets records that are not its own. The results are dropped.
struct ConvertingLoader : rinex::EphLoader {
    void onHeader(const rinex::NavHeader&) override {}
    void onError(const rinex::TextFile& file) override { (void)file.errorReport(); }
    void onRecord(const rinex::NavData& nav) override {
        orbits::GpsEphData g;
        orbits::GlnEphData r;
        orbits::GalEphData e;
        orbits::BdsEphData c;
        orbits::SbasEphData s;
        orbits::IrnssEphData i;
        (void)orbits::convertGpsEph(nav, g);
        (void)orbits::convertGlnEph(nav, r);
        (void)orbits::convertGalEph(nav, e);
        (void)orbits::convertBdsEph(nav, c);
        (void)orbits::convertSbasEph(nav, s);
        (void)orbits::convertIrnssEph(nav, i);
    }
};

const std::filesystem::path& scratchFile() {
    // Built once per process; the process id keeps fuzzers running side by side from overwriting
    // each other's file.
    static const std::filesystem::path p =
        std::filesystem::temp_directory_path() / ("skarvelin-fuzz-nav-" + std::to_string(::getpid()));
    return p;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // "wb" empties the file first, so a short input leaves no tail of a longer one before it.
    std::FILE* f = std::fopen(scratchFile().c_str(), "wb");
    if (f == nullptr) return 0;
    if (size > 0) std::fwrite(data, 1, size, f);
    // Closing flushes the buffered bytes, which must happen before the reader opens the path.
    std::fclose(f);
    ConvertingLoader loader;
    (void)rinex::readNavFile(scratchFile(), loader);
    return 0;
}
