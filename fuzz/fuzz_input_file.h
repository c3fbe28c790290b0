#pragma once
// For readers that open paths: the fuzz input written to a file in shared
// memory, one file per process, removed at exit.

#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/message_sink.h"

namespace fuzzsupport {

// Swallows the messages of the code under test.
struct QuietSink : platform::MessageSink {
    void show(std::string_view, std::string_view) override {}
};

// A folder in shared memory for the issue logs of the fuzzed files, one per
// process, removed at exit.
inline const std::string& issueFolder(const char* tag) {
    static const std::string folder = [tag] {
        const std::string f = std::string("/dev/shm/skarvelin-fuzz-") + tag + "-" + std::to_string(::getpid());
        std::filesystem::create_directories(f);
        // Made before the handler is registered, so it outlives the handler.
        static std::string removeAtExit;
        removeAtExit = f;
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(removeAtExit, ec);
        });
        return f;
    }();
    return folder;
}

inline const std::string& inputPath(const char* suffix) {
    static const std::string path = [suffix] {
        std::string p = "/dev/shm/skarvelin-fuzz-" + std::to_string(::getpid()) + suffix;
        static std::string removeAtExit;
        removeAtExit = p;
        std::atexit([] { std::remove(removeAtExit.c_str()); });
        return p;
    }();
    return path;
}

// Runs `release` when the input's run ends, on every return path. Targets
// that keep their records between inputs free what an input made before
// returning: libFuzzer runs an input again, and looks for leaks, whenever a
// run allocates more than it frees.
template <class Release>
struct AtRunEnd {
    Release release;
    ~AtRunEnd() { release(); }
};
template <class Release>
AtRunEnd(Release) -> AtRunEnd<Release>;

// Writes the bytes to the process's input file and returns its path
// (without a stdio stream: no buffer to allocate per input). Opened afresh
// each time: the code under test may replace the file (an atomic save).
inline const std::string& writeInput(const std::uint8_t* data, std::size_t size, const char* suffix) {
    const std::string& path = inputPath(suffix);
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) std::abort();
    for (std::size_t done = 0; done < size;) {
        const ssize_t n = ::write(fd, data + done, size - done);
        if (n <= 0) std::abort();
        done += static_cast<std::size_t>(n);
    }
    if (::close(fd) != 0) std::abort();
    return path;
}

}  // namespace fuzzsupport
