// The window's longest hold while another window (a process of its own)
// holds the settings store's lock: a 10 ms timer ticks on the user-interface
// thread while a settings save waits for the lock, and the longest gap
// between two ticks is the window's longest hold. The other window holds
// the lock for --hold ms and lets go (as a long save does); the wait runs
// where a save made on the window's thread waited before (on that thread,
// "direct") and where it waits now (off it). Then a holder that stops
// (SIGSTOP) and never lets go: the save ends after the store's limit with
// its message. The last line holds the figures as key=value.
//
//   store_lock_hold [--hold MS] [--runs N]

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/store_lock_wait.h"
#include "bench_util.h"
#include "platform/reg_store.h"

namespace {

constexpr std::string_view kKey = "HKEY_CURRENT_USER\\Software\\Skarvelin\\Settings";

// A process holding the lock: for `holdMs`, or stopped when it is negative.
pid_t lockHolder(const std::string& lockPath, int holdMs) {
    int ready[2];
    if (::pipe(ready) != 0) return -1;
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd < 0 || ::flock(fd, LOCK_EX) != 0) ::_exit(1);
        if (::write(ready[1], "x", 1) != 1) ::_exit(1);
        if (holdMs < 0) ::raise(SIGSTOP);
        ::usleep(static_cast<useconds_t>(std::max(holdMs, 0)) * 1000);
        ::_exit(0);
    }
    char c = 0;
    ::close(ready[1]);
    const bool locked = ::read(ready[0], &c, 1) == 1;
    ::close(ready[0]);
    return locked ? pid : -1;
}

struct Run {
    double holdMs = 0;     // the longest gap between two ticks while the save ran
    double saveMs = 0;     // the save from its call to its return
    bool written = false;  // the save ended without a message
};

Run saveWhileHeld(platform::RegStore& store, int holdMs, std::uint32_t value) {
    Run run;
    const pid_t holder = lockHolder(store.lockPath(), holdMs);
    if (holder < 0) return run;
    QElapsedTimer clock;
    clock.start();
    qint64 last = 0, longest = 0;
    QTimer tick;
    tick.setInterval(10);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        longest = std::max(longest, now - last);
        last = now;
    });
    tick.start();
    // The save is called from a tick, as a click on Apply is.
    QTimer::singleShot(20, [&] {
        const qint64 start = clock.elapsed();
        last = start;
        const std::optional<std::string> failure = store.update([value](platform::RegStore::Load& load) {
            load.document.setDword(kKey, "MP_MOVAVER", value);
            return platform::RegChange::Save;
        });
        const qint64 end = clock.elapsed();
        longest = std::max(longest, end - last);
        run.saveMs = static_cast<double>(end - start);
        run.written = !failure;
        QTimer::singleShot(30, [] { QApplication::quit(); });
    });
    QApplication::exec();
    run.holdMs = static_cast<double>(longest);
    ::kill(holder, SIGKILL);
    ::waitpid(holder, nullptr, 0);
    return run;
}

}  // namespace

int main(int argc, char** argv) {
    int holdMs = 1000, runs = 3;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--hold") == 0) holdMs = std::atoi(argv[i + 1]);
        if (std::strcmp(argv[i], "--runs") == 0) runs = std::atoi(argv[i + 1]);
    }
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication application(argc, argv);
    char pattern[] = "/tmp/store_lock_hold_XXXXXX";
    if (mkdtemp(pattern) == nullptr) return 1;
    const std::filesystem::path dir = pattern;
    platform::RegStore store((dir / "registry.reg").string());
    std::vector<double> direct, offThread;
    for (int r = 0; r < runs; ++r) {
        store.setLockWaitRunner(nullptr);
        const Run d = saveWhileHeld(store, holdMs, static_cast<std::uint32_t>(2 * r));
        app::waitForLockOffWindowThread(store);
        const Run o = saveWhileHeld(store, holdMs, static_cast<std::uint32_t>(2 * r + 1));
        std::printf(
            "run %d: held %d ms: window's longest hold %.0f ms waiting on its thread (save %.0f ms, %s), "
            "%.0f ms waiting off it (save %.0f ms, %s)\n",
            r + 1, holdMs, d.holdMs, d.saveMs, d.written ? "written" : "refused", o.holdMs, o.saveMs,
            o.written ? "written" : "refused");
        direct.push_back(d.holdMs);
        offThread.push_back(o.holdMs);
    }
    // A holder that stops: the save ends at the limit with its message.
    const Run stopped = saveWhileHeld(store, -1, 7);
    std::printf("stopped holder: window's longest hold %.0f ms, save ended after %.0f ms, %s\n", stopped.holdMs,
                stopped.saveMs, stopped.written ? "written" : "refused with its message");
    std::filesystem::remove_all(dir);
    std::printf(
        "hold_ms=%d hold_direct_ms=%.0f hold_off_thread_ms=%.0f stopped_hold_ms=%.0f stopped_save_ms=%.0f "
        "stopped_refused=%d\n",
        holdMs, bench::median(direct), bench::median(offThread), stopped.holdMs, stopped.saveMs,
        stopped.written ? 0 : 1);
    return 0;
}
