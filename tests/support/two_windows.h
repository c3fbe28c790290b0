#pragma once
// Two windows of the program on one settings store, each a process of its
// own: in every round a window opens the settings page on the stored
// settings, changes a value of its own there and applies it, and adds a point
// of its own, reading the store back after each save. The tally counts the
// saves that failed, the reads that did not give a whole store, and the times
// a window found its own setting undone by the other window's save; the
// parent then counts the points lost.

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "app/shell/general_settings.h"
#include "app/shell/ref_points.h"
#include "app/shell/settings_page.h"
#include "model/workspace.h"
#include "platform/message_sink.h"
#include "platform/reg_store.h"

namespace testsupport {

struct WindowTally {
    int failedSaves = 0;
    int tornReads = 0;
    int lostSettings = 0;
};

// The setting each window changes on the page, and the value it gives it in
// round r: the two windows never change the same one.
inline const char* windowSettingName(int window) { return window == 0 ? "MP_MOVAVER" : "MATH_MA"; }
inline std::uint32_t windowSetting(int window, int round) {
    return static_cast<std::uint32_t>(window == 0 ? 100 + round : 2000 + round);
}

// The window's setting as the store holds it; 0 when it holds none.
inline std::uint32_t storedWindowSetting(const platform::RegStore& store, int window) {
    std::uint32_t value = 0;
    const platform::RegStore::Load load = store.load();
    if (load.document.readDword(shell::kSettingsKeyPath, windowSettingName(window), value) != platform::RegStatus::Ok)
        return 0;
    return value;
}

// The settings page opened on the stored settings, the window's value typed
// and applied: what the view does for the Settings command and its apply.
inline bool applySettingsPage(shell::SettingsContext& context, int window, std::uint32_t value) {
    shell::SettingsPage page;
    shell::SettingsForm form = page.show(shell::storedSettings(context));
    (window == 0 ? form.MP_MOVAVER : form.MATH_MA) = std::to_string(value);
    std::optional<std::string> finRes = shell::settingsFormResult(form);
    if (!page.accept(finRes)) return false;
    const std::optional<shell::SettingsEdit> edit = page.takeEdit();
    return edit && shell::saveSettings(context, &*edit) == 1;
}

inline std::string windowPointName(int window, int round) {
    return "W" + std::to_string(window) + " " + std::to_string(round);
}

// A store file of `points` points as an export writes them, no settings.
inline std::string pointStoreText(int points) {
    std::string text = "REGEDIT4\r\n\r\n";
    char block[512];
    for (int k = 0; k < points; ++k) {
        std::snprintf(block, sizeof block,
                      "[HKEY_CURRENT_USER\\Software\\Skarvelin\\RefPointsDB2\\Pillar %05d]\r\n"
                      "\"name\"=\"Pillar %05d\"\r\n\"x\"=\"%.6f\"\r\n\"y\"=\"%.6f\"\r\n\"z\"=\"%.6f\"\r\n"
                      "\"txt\"=\"survey %d\"\r\n\r\n\r\n",
                      k, k, 4027894.0 + k * 0.125, 307045.5 - k * 0.25, 4919474.75 + k, k % 97);
        text += block;
    }
    return text;
}

// A read is whole when the file loads whole and holds the settings and the
// first point; a torn or empty file does not.
inline bool wholeRead(const platform::RegStore& store) {
    const platform::RegStore::Load load = store.load();
    return load.state == platform::RegStore::State::Loaded && load.document.hasKey(shell::kSettingsKeyPath) &&
           load.document.hasKey(std::string(shell::kRefPointsKeyPath) + "\\Pillar 00000");
}

// One window's rounds.
inline WindowTally runWindow(const std::string& storePath, int window, int rounds) {
    WindowTally tally;
    platform::RecordingMessageSink sink;
    platform::ScopedMessageSink scoped(sink);
    platform::RegStore store(storePath);
    auto workspace = std::make_unique<model::Workspace>();
    shell::ChannelSettingsSync channels(*workspace);
    shell::SettingsContext context{*workspace, store, channels, nullptr};
    shell::startSettings(context);
    for (int round = 0; round < rounds; ++round) {
        // The other window's saves since this one's last leave its setting as it was.
        if (round > 0 && storedWindowSetting(store, window) != windowSetting(window, round - 1)) ++tally.lostSettings;
        if (!applySettingsPage(context, window, windowSetting(window, round))) ++tally.failedSaves;
        if (!wholeRead(store)) ++tally.tornReads;
        shell::RefPointRecord point;
        model::setFixedTextAtCharBoundary(point.name, windowPointName(window, round));
        point.x = 4027894.0 + round;
        point.y = 307045.5;
        point.z = 4919474.75 - window;
        if (shell::addRefPoint(store, point).outcome != shell::RefPointAdd::Added) ++tally.failedSaves;
        if (!wholeRead(store)) ++tally.tornReads;
    }
    return tally;
}

struct TwoWindows {
    WindowTally tally[2];
    bool ran = false;  // both processes ran and reported
};

// Both windows at once, each in a process forked from this one, each
// opening the store by its own name (a link, or the real path).
inline TwoWindows runTwoWindows(const std::string (&storePaths)[2], int rounds) {
    TwoWindows out;
    int pipes[2][2];
    pid_t pids[2] = {-1, -1};
    for (int w = 0; w < 2; ++w) {
        if (::pipe(pipes[w]) != 0) return out;
        pids[w] = ::fork();
        if (pids[w] < 0) return out;
        if (pids[w] == 0) {
            ::close(pipes[w][0]);
            const WindowTally tally = runWindow(storePaths[w], w, rounds);
            const bool written = ::write(pipes[w][1], &tally, sizeof tally) == static_cast<ssize_t>(sizeof tally);
            ::_exit(written ? 0 : 1);
        }
        ::close(pipes[w][1]);
    }
    out.ran = true;
    for (int w = 0; w < 2; ++w) {
        out.ran =
            ::read(pipes[w][0], &out.tally[w], sizeof out.tally[w]) == static_cast<ssize_t>(sizeof out.tally[w]) &&
            out.ran;
        ::close(pipes[w][0]);
        int status = 0;
        out.ran = ::waitpid(pids[w], &status, 0) == pids[w] && WIFEXITED(status) && WEXITSTATUS(status) == 0 && out.ran;
    }
    return out;
}

inline TwoWindows runTwoWindows(const std::string& storePath, int rounds) {
    const std::string paths[2] = {storePath, storePath};
    return runTwoWindows(paths, rounds);
}

// The points of both windows' rounds missing from the store, and of the
// `stored` points it held before.
// The windows whose last setting the store does not hold at the end.
inline int lostLastSettings(const platform::RegStore& store, int rounds) {
    int lost = 0;
    for (int w = 0; w < 2; ++w) lost += storedWindowSetting(store, w) != windowSetting(w, rounds - 1) ? 1 : 0;
    return lost;
}

inline int lostPoints(const platform::RegStore& store, int rounds, int stored) {
    const platform::RegStore::Load load = store.load();
    int lost = 0;
    const std::string key = std::string(shell::kRefPointsKeyPath) + "\\";
    char name[32];
    for (int k = 0; k < stored; ++k) {
        std::snprintf(name, sizeof name, "Pillar %05d", k);
        if (!load.document.hasKey(key + name)) ++lost;
    }
    for (int w = 0; w < 2; ++w)
        for (int r = 0; r < rounds; ++r)
            if (!load.document.hasKey(key + windowPointName(w, r))) ++lost;
    return lost;
}

}  // namespace testsupport
