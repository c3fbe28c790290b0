#pragma once
// Shared pieces of the benchmark programs: wall time, peak memory, and a
// peer program run in a child process on the same input.

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>

namespace bench {

inline double secondsSince(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Peak resident memory of this process (VmHWM), MB.
inline double peakRssMb() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
    }
    return 0;
}

struct PeerRun {
    bool ran = false;
    double seconds = 0;
    double peakRssMb = 0;
};

// Runs `program` with one argument (`arg`, or none when null), its standard
// input from `stdinPath` when given, its output thrown away; wall time and
// peak memory of the child.
inline PeerRun runPeer(const char* program, const char* arg, const char* stdinPath = nullptr) {
    PeerRun r;
    std::fflush(stdout);
    const auto t0 = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid < 0) return r;
    if (pid == 0) {
        std::freopen("/dev/null", "w", stdout);
        std::freopen("/dev/null", "w", stderr);
        if (stdinPath) {
            const int fd = open(stdinPath, O_RDONLY);
            if (fd < 0 || dup2(fd, STDIN_FILENO) < 0) _exit(127);
        }
        execlp(program, program, arg, static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid) return r;
    r.seconds = secondsSince(t0);
    r.ran = WIFEXITED(status) && WEXITSTATUS(status) != 127;
    r.peakRssMb = static_cast<double>(usage.ru_maxrss) / 1024.0;
    return r;
}

}  // namespace bench
