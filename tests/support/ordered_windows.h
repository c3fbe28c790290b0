#pragma once
// Windows of the program on one store, each a process of its own: every
// window starts (reads the store and gets its action ready, as a window that
// is open does) before any of them saves, then they save one at a time in a
// given order. A window that saves late holds what it read when it started,
// as a window opened long ago does.

#include <sys/wait.h>
#include <unistd.h>

#include <cstddef>
#include <functional>
#include <vector>

namespace testsupport {

// Run in the window's process: gets the window ready and returns its save,
// which answers whether it did what it was asked.
using WindowStart = std::function<std::function<bool()>()>;

enum class WindowOutcome { Saved, SaveFailed, ProcessFailed };

namespace detail {

inline bool writeByte(int fd, char c) { return ::write(fd, &c, 1) == 1; }
inline bool readByte(int fd, char& c) { return ::read(fd, &c, 1) == 1; }

// The window's process: ready, then the save when told.
[[noreturn]] inline void runWindowProcess(const WindowStart& start, int toParent, int fromParent) {
    const std::function<bool()> save = start();
    char go = 0;
    if (!writeByte(toParent, 'r') || !readByte(fromParent, go)) ::_exit(2);
    const bool saved = save();
    ::_exit(writeByte(toParent, saved ? 's' : 'f') ? 0 : 2);
}

}  // namespace detail

// Starts every window, then has them save in `order` (indexes into
// `windows`), each save ended before the next begins. Per window its outcome.
inline std::vector<WindowOutcome> runOrderedWindows(const std::vector<WindowStart>& windows,
                                                    const std::vector<std::size_t>& order) {
    const std::size_t n = windows.size();
    std::vector<WindowOutcome> outcome(n, WindowOutcome::ProcessFailed);
    std::vector<int> toChild(n, -1), fromChild(n, -1);
    std::vector<pid_t> pids(n, -1);
    for (std::size_t w = 0; w < n; ++w) {
        int up[2], down[2];
        if (::pipe(up) != 0 || ::pipe(down) != 0) return outcome;
        pids[w] = ::fork();
        if (pids[w] < 0) return outcome;
        if (pids[w] == 0) {
            ::close(up[0]);
            ::close(down[1]);
            detail::runWindowProcess(windows[w], up[1], down[0]);
        }
        ::close(up[1]);
        ::close(down[0]);
        fromChild[w] = up[0];
        toChild[w] = down[1];
    }
    bool ready = true;
    for (std::size_t w = 0; w < n; ++w) {
        char c = 0;
        ready = detail::readByte(fromChild[w], c) && c == 'r' && ready;
    }
    for (const std::size_t w : order) {
        char c = 0;
        if (ready && detail::writeByte(toChild[w], 'g') && detail::readByte(fromChild[w], c))
            outcome[w] = c == 's' ? WindowOutcome::Saved : WindowOutcome::SaveFailed;
    }
    for (std::size_t w = 0; w < n; ++w) {
        ::close(toChild[w]);
        ::close(fromChild[w]);
        int status = 0;
        if (::waitpid(pids[w], &status, 0) != pids[w] || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
            outcome[w] = WindowOutcome::ProcessFailed;
    }
    return outcome;
}

// Runs `work` in a process of its own and waits for its end; true when it
// ran and answered true.
inline bool inAnotherProcess(const std::function<bool()>& work) {
    const pid_t pid = ::fork();
    if (pid < 0) return false;
    if (pid == 0) ::_exit(work() ? 0 : 1);
    int status = 0;
    return ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace testsupport
