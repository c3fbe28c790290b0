// Benchmark helper: writes RINEX 3 observation files of a day at 1 Hz (or
// 30 s) with one thing wrong each, for the project-open figures of rows,
// left-out and gap epochs:
//   make_shapes DIR
// A stray epoch ahead (on and off the grid, 10 min and 3 h), an epoch 50 s
// late in the file, a swapped pair, a stray last epoch, a wrong-year first
// and last epoch, +-3 and +-10 ms jitter, 6 and 10 ms clock jumps, and the
// day itself. Prints each file with its epoch lines.

#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr long long kDay = 86'400'000;

struct Stamp {
    int year = 2024;
    long long ms = 0;  // of 2024-05-03 (or of May 3rd of `year`)
};

std::vector<Stamp> day(long long stepMs) {
    std::vector<Stamp> out;
    for (long long ms = 0; ms < kDay; ms += stepMs) out.push_back({2024, ms});
    return out;
}

std::vector<Stamp> jittered(std::vector<Stamp> s, int amplitude) {
    unsigned x = 2024;
    for (std::size_t i = 1; i < s.size(); ++i) {
        x = x * 1103515245u + 12345u;
        s[i].ms += static_cast<int>((x >> 16) % static_cast<unsigned>(2 * amplitude + 1)) - amplitude;
    }
    return s;
}

bool write(const std::filesystem::path& path, const std::vector<Stamp>& stamps) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return false;
    const auto header = [f](std::string s, const char* label) {
        s.resize(60, ' ');
        std::fprintf(f, "%s%s\n", s.c_str(), label);
    };
    header("     3.04           OBSERVATION DATA    M", "RINEX VERSION / TYPE");
    header("shape", "MARKER NAME");
    header("123                 RCVTYPE             1.0", "REC # / TYPE / VERS");
    header("456                 ANTTYPE", "ANT # / TYPE");
    header("  1122459.2250 -4763243.0070  4076945.5470", "APPROX POSITION XYZ");
    header("G    3 C1C L1C S1C", "SYS / # / OBS TYPES");
    header("  2024     5     3     0     0    0.0000000     GPS", "TIME OF FIRST OBS");
    header("", "END OF HEADER");
    for (std::size_t k = 0; k < stamps.size(); ++k) {
        const long long ms = stamps[k].ms;
        std::fprintf(f, "> %04d 05 03 %02lld %02lld%11.7f  0  4\n", stamps[k].year, ms / 3'600'000,
                     ms / 60'000 % 60, static_cast<double>(ms % 60'000) / 1000.0);
        for (int s = 1; s <= 4; ++s)
            std::fprintf(f, "G%02d%14.3f  %14.3f  %14.3f  \n", s, 2.1e7 + static_cast<double>(k),
                         1.1e8 + static_cast<double>(k), 45.0);
    }
    return std::fclose(f) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s DIR\n", argv[0]);
        return 2;
    }
    const std::filesystem::path dir = argv[1];
    std::filesystem::create_directories(dir);
    const std::vector<Stamp> hz = day(1000);
    const std::size_t at = 20 * 60 + 1;  // the epoch after 00:20:00
    std::vector<std::pair<std::string, std::vector<Stamp>>> shapes;
    shapes.push_back({"steady", hz});
    auto s = hz;
    s[at].ms = 30 * 60'000;
    shapes.push_back({"stray_ahead_10min", s});
    s = hz;
    s[at].ms = 30 * 60'000 + 400;
    shapes.push_back({"stray_ahead_off_grid", s});
    s = hz;
    s[at].ms += 3 * 3'600'000;
    shapes.push_back({"stray_ahead_3h", s});
    s = hz;
    s.insert(s.begin() + static_cast<std::ptrdiff_t>(at + 50), s[at]);  // 00:20:01 again 50 s later ...
    s.erase(s.begin() + static_cast<std::ptrdiff_t>(at));                 // ... and not in its place
    shapes.push_back({"late_50s", s});
    s = hz;
    std::swap(s[at], s[at + 1]);
    shapes.push_back({"swapped_pair", s});
    s = hz;
    s.back().ms = 12 * 3'600'000 + 500;
    shapes.push_back({"stray_last", s});
    s = hz;
    s.front().year = 2025;
    s.back().year = 2023;
    shapes.push_back({"wrong_year_first_last", s});
    shapes.push_back({"jitter_3ms", jittered(hz, 3)});
    shapes.push_back({"jitter_10ms", jittered(hz, 10)});
    shapes.push_back({"jitter_10ms_30s", jittered(day(30'000), 10)});
    s = hz;
    for (std::size_t i = 43'200; i < s.size(); ++i) s[i].ms += 6;
    shapes.push_back({"clock_jump_6ms", s});
    s = hz;
    for (std::size_t i = 43'200; i < s.size(); ++i) s[i].ms += 10;
    shapes.push_back({"clock_jump_10ms", s});
    for (const auto& [name, stamps] : shapes) {
        const std::filesystem::path path = dir / (name + ".rnx");
        if (!write(path, stamps)) {
            std::fprintf(stderr, "%s: can't write\n", path.c_str());
            return 1;
        }
        std::printf("%s epochs=%zu\n", path.c_str(), stamps.size());
    }
    return 0;
}
