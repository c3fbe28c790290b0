// The reference-point database at scale: a REGEDIT4 file of 16,000 points
// imported into an empty store, the list read back as the database dialog
// reloads it, and the settings read at start-up from a store that also holds
// 8,000 points. The last line holds the figures as key=value: seconds of the
// import, of the read-back and of the start-up read.
//
//   ref_points

#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "app/shell/general_settings.h"
#include "app/shell/ref_points.h"
#include "app/shell/ref_points_import.h"
#include "bench_util.h"
#include "model/workspace.h"
#include "platform/reg_store.h"

namespace {

constexpr int kImportPoints = 256'000;
constexpr int kStartupPoints = 8'000;

// A database file as an export writes it: one key per point, five values.
std::string databaseFile(int points) {
    std::string text = "REGEDIT4\r\n\r\n";
    char block[512];
    for (int k = 0; k < points; ++k) {
        const double x = 4027894.0 + k * 0.125, y = 307045.5 - k * 0.25, z = 4919474.75 + k;
        std::snprintf(block, sizeof block,
                      "[HKEY_CURRENT_USER\\Software\\Skarvelin\\RefPointsDB2\\Pillar %05d]\r\n"
                      "\"name\"=\"Pillar %05d\"\r\n\"x\"=\"%.6f\"\r\n\"y\"=\"%.6f\"\r\n\"z\"=\"%.6f\"\r\n"
                      "\"txt\"=\"survey %d\"\r\n\r\n\r\n",
                      k, k, x, y, z, k % 97);
        text += block;
    }
    return text;
}

bool writeFile(const std::filesystem::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
    return static_cast<bool>(out);
}

struct Timed {
    double seconds = 0;
    bool ok = false;
};

// The two steps of an import: reading and checking the file, then applying it.
struct TimedImport {
    Timed plan, apply;
};

TimedImport timeImport(const platform::RegStore& store, const std::string& file) {
    TimedImport t;
    auto t0 = std::chrono::steady_clock::now();
    shell::RefPointsImportPlan plan = shell::planRefPointsImport(store, file);
    t.plan = {bench::secondsSince(t0), !plan.error && plan.conflicts.empty()};
    t0 = std::chrono::steady_clock::now();
    t.apply = {0, !shell::applyRefPointsImport(store, std::move(plan), shell::RefPointsConflictChoice::Replace)};
    t.apply.seconds = bench::secondsSince(t0);
    return t;
}

Timed timeReadBack(const platform::RegStore& store, std::size_t expected) {
    const auto t0 = std::chrono::steady_clock::now();
    const shell::RefPointList list = shell::readRefPoints(store);
    return {bench::secondsSince(t0), list.points.size() == expected};
}

// A store of points and the settings, then the settings read as the view starts.
Timed timeStartup(platform::RegStore& store, const std::string& file) {
    if (shell::importRefPointsFile(store, file, shell::RefPointsConflictChoice::Replace)) return {};
    auto workspace = std::make_unique<model::Workspace>();
    shell::ChannelSettingsSync channels(*workspace);
    shell::SettingsContext context{*workspace, store, channels, nullptr};
    if (shell::saveSettings(context, nullptr) != 1) return {};
    const auto t0 = std::chrono::steady_clock::now();
    const shell::SettingsLoad outcome = shell::startSettings(context);
    return {bench::secondsSince(t0), outcome == shell::SettingsLoad::Loaded};
}

}  // namespace

int main() {
    namespace fs = std::filesystem;
    char pattern[] = "/tmp/ref_points_bench_XXXXXX";
    if (mkdtemp(pattern) == nullptr) return 1;
    const fs::path dir = pattern;
    const fs::path bigFile = dir / "points16k.reg", smallFile = dir / "points8k.reg";
    if (!writeFile(bigFile, databaseFile(kImportPoints)) || !writeFile(smallFile, databaseFile(kStartupPoints))) {
        fs::remove_all(dir);
        return 1;
    }

    const platform::RegStore importStore((dir / "import" / "registry.reg").string());
    const TimedImport imported = timeImport(importStore, bigFile.string());
    const Timed readBack = timeReadBack(importStore, kImportPoints);
    platform::RegStore startupStore((dir / "startup" / "registry.reg").string());
    const Timed startup = timeStartup(startupStore, smallFile.string());
    fs::remove_all(dir);
    if (!imported.plan.ok || !imported.apply.ok || !readBack.ok || !startup.ok) return 1;
    std::printf(
        "import_seconds=%.3f plan_seconds=%.3f apply_seconds=%.3f readback_seconds=%.3f startup_seconds=%.3f "
        "points=%d startup_points=%d\n",
        imported.plan.seconds + imported.apply.seconds, imported.plan.seconds, imported.apply.seconds, readBack.seconds,
        startup.seconds, kImportPoints, kStartupPoints);
    return 0;
}
