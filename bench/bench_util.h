#pragma once
// Shared pieces of the benchmark programs: wall time, peak memory, a peer
// program run in a child process on the same input, and the usage text.

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

namespace bench {

// -h or --help among the arguments.
inline bool asksForHelp(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view a = argv[i];
        if (a == "-h" || a == "--help") return true;
    }
    return false;
}

// "usage: PROGRAM " and the usage text: to the standard output when asked
// for (exit 0), to the standard error after wrong arguments (exit 2).
inline void printUsage(std::FILE* to, const char* program, const char* usage) {
    std::fprintf(to, "usage: %s %s", program, usage);
}

inline double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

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

// Runs `program` with the arguments `args`, its standard input from
// `stdinPath` when given, its output thrown away; wall time and peak memory
// of the child.
inline PeerRun runPeer(const char* program, const std::vector<std::string>& args,
                       const char* stdinPath = nullptr) {
    PeerRun r;
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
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
        execvp(program, argv.data());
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

// The same with one argument (`arg`, or none when null).
inline PeerRun runPeer(const char* program, const char* arg, const char* stdinPath = nullptr) {
    std::vector<std::string> args;
    if (arg) args.emplace_back(arg);
    return runPeer(program, args, stdinPath);
}

// Whether `program` is found on the PATH.
inline bool peerInstalled(const char* program) {
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    std::size_t start = 0;
    while (start <= dirs.size()) {
        std::size_t end = dirs.find(':', start);
        if (end == std::string::npos) end = dirs.size();
        std::string candidate = dirs.substr(start, end - start);
        if (candidate.empty()) candidate = ".";
        candidate += '/';
        candidate += program;
        if (access(candidate.c_str(), X_OK) == 0) return true;
        start = end + 1;
    }
    return false;
}

}  // namespace bench
