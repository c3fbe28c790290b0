// bench/detect FILE...: the format each file is detected as, and how long
// detection takes (best of three runs, the file in the page cache).
// A recognised file should be answered within 50 ms; a file that no probe
// recognises is read to its end by the UBX probe, at disk-read speed.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "bench_util.h"
#include "decoders/input_format.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s FILE...\n", argv[0]);
        return 2;
    }
    int recognised = 0;
    double maxRecognisedMs = 0;
    double unrecognisedMb = 0;
    double unrecognisedSeconds = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string path = argv[i];
        std::error_code ec;
        const std::uintmax_t bytes = std::filesystem::file_size(path, ec);
        // A folder or a missing file has no size: it counts as 0 MB.
        const double mb = ec ? 0.0 : static_cast<double>(bytes) / 1e6;
        model::SourceTypeCode code = 0;
        double best = 1e30;
        for (int run = 0; run < 3; ++run) {
            const auto t0 = std::chrono::steady_clock::now();
            code = decoders::detectInputFormat(path);
            best = std::min(best, bench::secondsSince(t0));
        }
        std::printf("%s: code=%d (%s) size_mb=%.1f ms=%.2f mbps=%.0f\n", path.c_str(), code,
                    std::string(model::sourceTypeName(code)).c_str(), mb, best * 1e3,
                    best > 0 ? mb / best : 0.0);
        if (code != model::SourceType::kUnknown) {
            ++recognised;
            maxRecognisedMs = std::max(maxRecognisedMs, best * 1e3);
        } else {
            unrecognisedMb += mb;
            unrecognisedSeconds += best;
        }
    }
    std::printf("files=%d recognised=%d max_recognised_ms=%.2f unrecognised_mb=%.1f unrecognised_mbps=%.0f\n", argc - 1,
                recognised, maxRecognisedMs, unrecognisedMb,
                unrecognisedSeconds > 0 ? unrecognisedMb / unrecognisedSeconds : 0.0);
    return 0;
}
