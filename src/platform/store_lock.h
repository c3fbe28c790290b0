#pragma once
// The exclusive lock of a store while it changes: flock on a file beside it
// that stays there (removing it would let two savers lock two files of one
// name). A lock held by a stopped or hung process is waited for a limited
// time only.

#include <chrono>
#include <string>

#include "platform/store_file.h"

namespace platform::storefile {

class StoreLock {
public:
    // Opens the lock file and takes the lock when it is free; it is not waited for.
    explicit StoreLock(const std::string& lockPath);
    // Closing the file ends the lock.

    bool held() const { return held_; }
    // The lock file could not be opened or locked.
    const std::string& error() const { return error_; }
    // There is no lock file and none could be made: its folder takes no new
    // file (errorNumber says why), or is missing.
    bool notMade() const { return notMade_; }
    int errorNumber() const { return errorNumber_; }
    const std::string& path() const { return path_; }
    // Tries again until `limit` has passed; true once held.
    bool wait(std::chrono::milliseconds limit);

private:
    bool tryOnce();

    std::string path_;
    OpenFile file_;
    std::string error_;
    bool held_ = false;
    bool notMade_ = false;
    int errorNumber_ = 0;
};

}  // namespace platform::storefile
