#pragma once
// Another window that holds the settings store's lock and hangs: a process
// of its own that takes the lock and stops itself holding it (SIGSTOP).

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

namespace testsupport {

struct StoppedLockHolder {
    pid_t pid = -1;  // -1: the holder could not be made (or has been reaped)
    explicit StoppedLockHolder(const std::string& lockPath) {
        pid = ::fork();
        if (pid == 0) {
            const int fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
            if (fd < 0 || ::flock(fd, LOCK_EX) != 0) ::_exit(1);
            ::raise(SIGSTOP);
            ::_exit(0);
        }
        int status = 0;
        // Stopped: it holds the lock.
        if (pid < 0 || ::waitpid(pid, &status, WUNTRACED) != pid || !WIFSTOPPED(status)) pid = -1;
    }
    StoppedLockHolder(const StoppedLockHolder&) = delete;
    StoppedLockHolder& operator=(const StoppedLockHolder&) = delete;
    // Goes on: it ends, and its lock with it.
    void resume() const {
        if (pid > 0) ::kill(pid, SIGCONT);
    }
    // Waits for it to end; true when it ended of itself.
    bool reap() {
        int status = 0;
        const bool ended = pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status);
        pid = -1;
        return ended;
    }
    ~StoppedLockHolder() {
        if (pid <= 0) return;
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }
};

}  // namespace testsupport
