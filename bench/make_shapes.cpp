// Benchmark helper: writes RINEX 3 observation files of a day at 1 Hz (or
// 30 s) with one thing wrong each, for the project-open figures of rows,
// left-out and gap epochs:
//   make_shapes DIR
// A stray epoch ahead (on and off the grid, 10 min and 3 h), an epoch 50 s
// late in the file, a swapped pair, a stray last epoch, a wrong-year first
// and last epoch, every epoch written twice, +-3 and +-10 ms jitter, 6 and 10 ms clock jumps, and the
// day itself. Prints each file with its epoch lines.

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "support/made_rinex.h"

namespace {

using testsupport::MadeEpoch;

constexpr long long kDay = 86'400'000;

std::vector<MadeEpoch> day(long long stepMs) { return testsupport::steadyEpochs(0, kDay - stepMs, stepMs); }

bool write(const std::filesystem::path& path, const std::vector<MadeEpoch>& epochs) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return false;
    const std::string text = testsupport::madeRinex3(epochs, 4);
    const bool written = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    return std::fclose(f) == 0 && written;
}

using Shapes = std::vector<std::pair<std::string, std::vector<MadeEpoch>>>;

void swapAt(std::vector<MadeEpoch>& s, std::size_t at) { std::swap(s[at], s[at + 1]); }

void addOutOfPlaceShapes(Shapes& shapes) {
    const std::vector<MadeEpoch> hour = testsupport::steadyEpochs(0, 3'600'000 - 1000, 1000);
    auto s = hour;
    swapAt(s, 0);
    shapes.push_back({"swapped_first", s});
    s = hour;
    swapAt(s, s.size() - 2);
    shapes.push_back({"swapped_last", s});
    s = day(30'000);
    for (std::size_t i = 0; i + 1 < s.size(); i += 2) swapAt(s, i);
    shapes.push_back({"every_pair_swapped_30s", s});
    s = hour;
    std::rotate(s.begin() + 600, s.begin() + 601, s.begin() + 603);
    shapes.push_back({"rotation_of_three", s});
    for (const long long step : {50LL, 20LL}) {
        s = testsupport::jitteredEpochs(testsupport::steadyEpochs(0, 60'000 - step, step), 3);
        for (const std::size_t at : {std::size_t{0}, s.size() / 2, s.size() - 2}) swapAt(s, at);
        shapes.push_back({"jitter_3ms_" + std::to_string(1000 / step) + "hz_swapped", s});
    }
    s = testsupport::steadyEpochs(0, 10'000, 20);
    const auto after = testsupport::steadyEpochs(11'000, 20'000, 20);
    s.insert(s.end(), after.begin(), after.end());
    shapes.push_back({"jitter_3ms_50hz_hole_1s", testsupport::jitteredEpochs(s, 3)});
    s = testsupport::steadyEpochs(0, 7000, 1000);
    for (std::size_t i = 4; i < s.size(); ++i) s[i].ms += 10;
    shapes.push_back({"clock_step_10ms_8_epochs", s});
}

// 2023-03-12 20:00 plus `ms` (written on later days past midnight).
std::vector<MadeEpoch> from0312(long long firstMs, int count, long long stepMs) {
    std::vector<MadeEpoch> out;
    for (int k = 0; k < count; ++k) out.push_back({2023, 3, 12, 20 * 3'600'000 + firstMs + k * stepMs, false});
    return out;
}

void addHoleShapes(Shapes& shapes) {
    for (const long long step : {1000LL, 30'000LL}) {
        const int n = step == 1000 ? 600 : 20;
        const std::string rate = step == 1000 ? "1hz" : "30s";
        for (const long long hours : {23LL, 24LL, 25LL, 47LL, 72LL}) {
            const long long hole = hours * 3'600'000;
            auto s = from0312(0, n, step);
            const auto later = from0312((n - 1) * step + hole, n, step);
            s.insert(s.end(), later.begin(), later.end());
            const std::string name = "hole_" + std::to_string(hours) + "h_" + rate;
            shapes.push_back({name, s});
            shapes.push_back({name + "_inside", from0312((n - 1) * step + hole / 2, n, step)});
            shapes.push_back({name + "_after", from0312(2 * (n - 1) * step + hole + 2 * 3'600'000, n, step)});
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s DIR\n", argv[0]);
        return 2;
    }
    const std::filesystem::path dir = argv[1];
    std::filesystem::create_directories(dir);
    const std::vector<MadeEpoch> hz = day(1000);
    const std::size_t at = 20 * 60 + 1;  // the epoch after 00:20:00
    std::vector<std::pair<std::string, std::vector<MadeEpoch>>> shapes;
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
    s.erase(s.begin() + static_cast<std::ptrdiff_t>(at));               // ... and not in its place
    shapes.push_back({"late_50s", s});
    s = hz;
    std::swap(s[at], s[at + 1]);
    shapes.push_back({"swapped_pair", s});
    s = hz;
    s.back().ms = 12 * 3'600'000 + 500;
    shapes.push_back({"stray_last", s});
    s = hz;
    s.front().y = 2025;
    s.back().y = 2023;
    shapes.push_back({"wrong_year_first_last", s});
    s.clear();
    for (const MadeEpoch& e : hz) s.insert(s.end(), {e, e});
    shapes.push_back({"every_epoch_twice", s});
    shapes.push_back({"jitter_3ms", testsupport::jitteredEpochs(hz, 3)});
    shapes.push_back({"jitter_10ms", testsupport::jitteredEpochs(hz, 10)});
    shapes.push_back({"jitter_10ms_30s", testsupport::jitteredEpochs(day(30'000), 10)});
    s = hz;
    for (std::size_t i = 43'200; i < s.size(); ++i) s[i].ms += 6;
    shapes.push_back({"clock_jump_6ms", s});
    s = hz;
    for (std::size_t i = 43'200; i < s.size(); ++i) s[i].ms += 10;
    shapes.push_back({"clock_jump_10ms", s});
    addOutOfPlaceShapes(shapes);
    addHoleShapes(shapes);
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
