#pragma once
// For readers that open paths: the fuzz input written to a file in shared
// memory, one file per process, removed at exit.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace fuzzsupport {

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
