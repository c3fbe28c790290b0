// Two windows of the program saving into one settings store at once, each a
// process of its own: in every round a window applies the settings page with
// a value of its own (MP_MOVAVER in one, MATH_MA in the other) and adds a
// point of its own, reading the store back after each save. Several trials
// on a store of 14,539 points. The last line holds the figures as key=value:
// the points lost for good, the saves that failed, the reads that did not
// give a whole store, the trials that lost points, the times a window found
// its setting undone by the other's save, the windows whose last setting the
// store lost at the end, and the seconds taken.
//
//   store_two_windows

#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "bench_util.h"
#include "support/two_windows.h"

int main() {
    namespace fs = std::filesystem;
    constexpr int kStoredPoints = 14'539;
    constexpr int kRounds = 30;
    constexpr int kTrials = 5;
    char pattern[] = "/tmp/store_two_windows_XXXXXX";
    if (mkdtemp(pattern) == nullptr) return 1;
    const fs::path dir = pattern;
    const std::string text = testsupport::pointStoreText(kStoredPoints);
    int lost = 0, failed = 0, torn = 0, trialsLosing = 0, settingsUndone = 0, lastSettingsLost = 0;
    const auto t0 = std::chrono::steady_clock::now();
    for (int trial = 0; trial < kTrials; ++trial) {
        const fs::path folder = dir / std::to_string(trial);
        fs::create_directories(folder);
        const fs::path path = folder / "registry.reg";
        std::ofstream(path, std::ios::binary) << text;
        const testsupport::TwoWindows run = testsupport::runTwoWindows(path.string(), kRounds);
        if (!run.ran) {
            fs::remove_all(dir);
            return 1;
        }
        const int lostNow = testsupport::lostPoints(platform::RegStore(path.string()), kRounds, kStoredPoints);
        lastSettingsLost += testsupport::lostLastSettings(platform::RegStore(path.string()), kRounds);
        lost += lostNow;
        trialsLosing += lostNow > 0 ? 1 : 0;
        for (const testsupport::WindowTally& t : run.tally) {
            failed += t.failedSaves;
            torn += t.tornReads;
            settingsUndone += t.lostSettings;
        }
    }
    const double seconds = bench::secondsSince(t0);
    fs::remove_all(dir);
    std::printf(
        "lost_points=%d failed_saves=%d torn_reads=%d trials_losing_points=%d settings_undone=%d "
        "last_settings_lost=%d trials=%d rounds=%d saves_per_trial=%d stored_points=%d seconds=%.3f\n",
        lost, failed, torn, trialsLosing, settingsUndone, lastSettingsLost, kTrials, kRounds, 4 * kRounds,
        kStoredPoints, seconds);
    return 0;
}
