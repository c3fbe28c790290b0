#include "platform/store_lock.h"

#include <fcntl.h>
#include <sys/file.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <thread>

namespace platform::storefile {

namespace {

// The first tries come soon (a save of a small store ends in a few
// milliseconds), later ones further apart.
constexpr std::chrono::milliseconds kFirstPause{1};
constexpr std::chrono::milliseconds kLongestPause{50};

}  // namespace

StoreLock::StoreLock(const std::string& lockPath) : path_(lockPath) {
    file_ = OpenFile(::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
    if (file_.fd() < 0) {
        const int making = errno;
        // A lock file made before, in a folder that takes no new file: locked as it is.
        if (making != ENOENT) file_ = OpenFile(::open(lockPath.c_str(), O_RDONLY | O_CLOEXEC));
        if (file_.fd() < 0) {
            // None there: why it could not be made, not that it is missing.
            notMade_ = making == ENOENT || errno == ENOENT;
            errorNumber_ = notMade_ ? making : errno;
            error_ = lockPath + ": " + std::strerror(errorNumber_);
            return;
        }
    }
    tryOnce();
}

bool StoreLock::tryOnce() {
    if (held_ || !error_.empty()) return held_;
    while (::flock(file_.fd(), LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR) continue;
        if (errno == EWOULDBLOCK) return false;
        errorNumber_ = errno;
        error_ = path_ + ": " + std::strerror(errno);
        file_.reset();
        return false;
    }
    held_ = true;
    return true;
}

bool StoreLock::wait(std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    std::chrono::milliseconds pause = kFirstPause;
    while (!tryOnce() && error_.empty()) {
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline) return false;
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(pause, deadline - now));
        pause = std::min(pause * 2, kLongestPause);
    }
    return held_;
}

}  // namespace platform::storefile
