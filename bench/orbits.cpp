// Satellite clock and position of every satellite of a day's navigation file
// every 30 s: nanoseconds per satellite (clock and position) per system.
//
// usage: orbits [navigation file]   (default: the one-day RINEX 4 sample)

#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <string>

#include "orbits/eph_manager.h"
#include "orbits/rinex_eph_loader.h"
#include "rinex/nav_reader.h"

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

std::filesystem::path defaultFile() {
    const char* env = std::getenv("SKARVELIN_TEST_DATA");
    // Run from the source tree: the data folder lies beside it.
    const std::filesystem::path dir = env ? std::filesystem::path(env) : std::filesystem::path("../shared/data");
    return dir / "rinex-nav" / "BRD400DLR_S_20230710000_01D_MN.rnx";
}

}  // namespace

int main(int argc, char** argv) {
    const std::filesystem::path path = argc > 1 ? std::filesystem::path(argv[1]) : defaultFile();
    orbits::SvEphManager manager(0);
    manager.setLenient(true);
    orbits::RtkRinexEphLoader loader(&manager);
    const auto loadStart = Clock::now();
    if (!rinex::readNavFile(path, loader)) {
        std::fprintf(stderr, "cannot read %s\n", path.string().c_str());
        return 1;
    }
    const double loadSeconds = secondsSince(loadStart);
    manager.clearGlnChannelMap();

    // The file's day, from its name (YYYYDDD after the station), else 2023-071.
    util::Date day(2023, 3, 12);
    const std::string name = path.filename().string();
    if (name.size() > 19 && name[9] == '_' && name[11] == '_') {
        const int year = std::stoi(name.substr(12, 4));
        const int doy = std::stoi(name.substr(16, 3));
        day = util::Date(year, 1, 1).plusDays(doy - 1);
    }
    const util::DateTime start = util::DateTime::fromDateAndTime(day, util::TimeOfDay(0, 0, 0));

    struct System {
        orbits::EphSystem id;
        const char* key;
        double shift;  // GPS time to the query scale
    };
    const System systems[] = {{orbits::EphSystem::kGps, "gps", 0},     {orbits::EphSystem::kGlonass, "glo", 10782},
                              {orbits::EphSystem::kGalileo, "gal", 0}, {orbits::EphSystem::kQzss, "qzs", 0},
                              {orbits::EphSystem::kSbas, "sbs", 0},    {orbits::EphSystem::kBeidou, "bds", -14},
                              {orbits::EphSystem::kIrnss, "irn", 0}};
    constexpr int kEpochs = 2880;

    std::printf("%s: %.3f s to load\n", path.filename().string().c_str(), loadSeconds);
    std::string figures;
    long totalQueries = 0;
    double totalSeconds = 0;
    double checksum = 0;
    char buf[160];
    for (const System& s : systems) {
        const auto& sats = manager.satellites(s.id);
        long queries = 0, ok = 0;
        const auto t0 = Clock::now();
        for (int k = 0; k < kEpochs; ++k) {
            const util::DateTime t = start.plusSeconds(k * 30.0 + s.shift).value();
            manager.selectAllInSystem(t, s.id);
            for (const auto& [number, sv] : sats) {
                if (s.id == orbits::EphSystem::kGlonass) {
                    const int slot[] = {number};
                    manager.mapGlnChannels(slot);
                }
                orbits::SvClockData c;
                orbits::SvPosData p;
                ++queries;
                if (manager.satClock(s.id, number, t, c, -1) != 0) continue;
                const util::DateTime tx = t.plusSeconds(-c.bias).value();
                if (manager.satPosition(s.id, number, tx, p, -1) != 0) continue;
                ++ok;
                checksum += p.position.x * 1e-9 + c.bias;
            }
        }
        const double seconds = secondsSince(t0);
        const double ns = queries ? seconds * 1e9 / static_cast<double>(queries) : 0;
        // Refused queries (too old, unhealthy) are cheap: show the cost per computed answer too.
        const double nsComputed = ok ? seconds * 1e9 / static_cast<double>(ok) : 0;
        std::printf("%-4s %4zu satellites, %8ld queries, %8ld computed: %7.1f ns per satellite, %7.1f ns per computed\n",
                    s.key, sats.size(), queries, ok, ns, nsComputed);
        std::snprintf(buf, sizeof buf, " %s_ns=%.1f", s.key, ns);
        figures += buf;
        totalQueries += queries;
        totalSeconds += seconds;
    }
    std::printf("(checksum %.6f)\n", checksum);
    std::printf("load_s=%.3f queries=%ld all_ns=%.1f%s\n", loadSeconds, totalQueries,
                totalQueries ? totalSeconds * 1e9 / static_cast<double>(totalQueries) : 0.0, figures.c_str());
    return 0;
}
