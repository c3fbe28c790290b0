// A RINEX 3 observation file whose body is a run of header-looking lines,
// each a problem for the epoch reader, loaded into a channel the way the
// program loads an input: prints the load's throughput and what it left in
// the problem log ("rinex_issues.txt") and in the channel's issue text.
//   rinex_issues [--lines N] [--folder DIR]
// The file (N lines of 80 characters after the header; 2,000,000 by
// default, 162 MB) and the log are written into DIR, by default a new
// folder under /tmp that is removed at the end.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "bench_util.h"
#include "decoders/input_loader.h"
#include "decoders/rinex/rinex_issue_log.h"
#include "model/workspace.h"

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kHeader =
    "     3.04           OBSERVATION DATA    M                   RINEX VERSION / TYPE\n"
    "BENCH                                                       MARKER NAME\n"
    "123                 RCVTYPE             1.0                 REC # / TYPE / VERS\n"
    "456                 ANTTYPE                                 ANT # / TYPE\n"
    "  1122459.2250 -4763243.0070  4076945.5470                  APPROX POSITION XYZ\n"
    "G    4 C1C L1C S1C C2W                                      SYS / # / OBS TYPES\n"
    "                                                            END OF HEADER\n";
// A header line where an epoch line belongs: "Not found Record identifier '>'".
constexpr std::string_view kBodyLine =
    "G    4 C1C L1C S1C C2W                                      SYS / # / OBS TYPES \n";
static_assert(kBodyLine.size() == 81);

bool writeFile(const fs::path& path, long long lines) {
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> out(std::fopen(path.c_str(), "wb"), &std::fclose);
    if (!out) return false;
    std::fwrite(kHeader.data(), 1, kHeader.size(), out.get());
    std::string block;
    for (int i = 0; i < 1000; ++i) block += kBodyLine;
    for (long long n = 0; n < lines; n += 1000) {
        const long long count = std::min<long long>(1000, lines - n);
        std::fwrite(block.data(), 1, static_cast<std::size_t>(count) * kBodyLine.size(), out.get());
    }
    return std::ferror(out.get()) == 0;
}

// A new folder under /tmp, removed with the object.
struct TempFolder {
    fs::path path;
    bool remove = false;
    ~TempFolder() {
        std::error_code ec;
        if (remove) fs::remove_all(path, ec);
    }
};

}  // namespace

int main(int argc, char** argv) {
    long long lines = 2'000'000;
    TempFolder folder;
    for (int i = 1; i < argc; ++i) {
        const std::string_view a = argv[i];
        if (a == "--lines" && i + 1 < argc) lines = std::atoll(argv[++i]);
        else if (a == "--folder" && i + 1 < argc) folder.path = argv[++i];
        else {
            std::fprintf(stderr, "usage: %s [--lines N] [--folder DIR]\n", argv[0]);
            return 2;
        }
    }
    if (folder.path.empty()) {
        char name[] = "/tmp/rinex-issues-XXXXXX";
        if (!mkdtemp(name)) return 1;
        folder.path = name;
        folder.remove = true;
    }
    const fs::path file = folder.path / "issues.rnx";
    const fs::path log = folder.path / decoders::kRinexIssueFileName;
    if (!writeFile(file, lines)) {
        std::fprintf(stderr, "cannot write %s\n", file.c_str());
        return 1;
    }
    std::error_code ec;
    fs::remove(log, ec);

    auto ws = std::make_unique<model::Workspace>();
    model::resetProcessingJob(ws->job);
    ws->job.inputCount = 1;
    ws->job.issueFolder = folder.path.string();
    model::setFixedTextTruncated(ws->job.inputs[0].path, file.string());
    const auto t0 = std::chrono::steady_clock::now();
    const int status = decoders::loadInputFile(*ws, 0, model::SourceType::kRinex);
    const double seconds = bench::secondsSince(t0);

    const double mb = static_cast<double>(fs::file_size(file)) / 1e6;
    const auto logBytes = static_cast<unsigned long long>(fs::exists(log) ? fs::file_size(log) : 0);
    const std::size_t textBytes = ws->channels[0].issueText.size();
    std::printf("%lld header lines as the body of %s (%.1f MB): load status %d, %llu bytes of log, %zu of issue text\n",
                lines, file.c_str(), mb, status, logBytes, textBytes);
    std::printf("seconds=%.3f mbps=%.1f file_mb=%.1f log_bytes=%llu issue_text_bytes=%zu peak_rss_mb=%.1f\n", seconds,
                seconds > 0 ? mb / seconds : 0.0, mb, logBytes, textBytes, bench::peakRssMb());
    return 0;
}
