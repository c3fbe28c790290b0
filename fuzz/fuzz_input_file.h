#pragma once
// For readers that open paths: the fuzz input written to a file in shared
// memory, one file per process, removed at exit.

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

// Writes the bytes to the process's input file and returns its path.
inline const std::string& writeInput(const std::uint8_t* data, std::size_t size, const char* suffix) {
    const std::string& path = inputPath(suffix);
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) std::abort();
    if (size > 0 && std::fwrite(data, 1, size, f) != size) std::abort();
    if (std::fclose(f) != 0) std::abort();
    return path;
}

}  // namespace fuzzsupport
