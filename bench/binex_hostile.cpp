// Benchmark: BINEX loading and format detection on hostile input. Writes
// files of SIZE_MB megabytes (default 8) into a temporary folder and times,
// for each, format detection (best of RUNS, default 3) and a BINEX load:
//   sync_run      'E2 00 CE 0F' again and again: a sync candidate every four
//                 bytes, each announcing a 9,999-byte body (CRC-32 checked)
//   random        random bytes (fixed seed)
//   mixed_lengths four-byte candidates of the four sync bytes whose lengths
//                 cycle through 200, 1000, 4000, 5000 and 9999 bytes
//   sync_records  the sync run with a real observation record every 64 KB
//   binex_hostile [SIZE_MB] [RUNS]

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench_util.h"
#include "decoders/binex/binex_records.h"
#include "decoders/input_format.h"
#include "decoders/input_loader.h"
#include "model/workspace.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes syncRun(std::size_t size) {
    Bytes b(size);
    static constexpr std::array<std::uint8_t, 4> kCandidate = {0xE2, 0x00, 0xCE, 0x0F};
    for (std::size_t i = 0; i < size; ++i) b[i] = kCandidate[i % 4];
    return b;
}

Bytes randomBytes(std::size_t size) {
    Bytes b(size);
    std::mt19937_64 rng(20240611);
    for (std::size_t i = 0; i < size; i += 8) {
        const std::uint64_t v = rng();
        for (std::size_t k = 0; k < 8 && i + k < size; ++k) b[i + k] = static_cast<std::uint8_t>(v >> (8 * k));
    }
    return b;
}

// Two-byte ubnxi of a length in the order its sync byte names.
void twoByteLength(Bytes& out, std::uint32_t length, bool little) {
    if (little) {
        out.push_back(static_cast<std::uint8_t>(0x80 | (length & 0x7F)));
        out.push_back(static_cast<std::uint8_t>(length >> 7));
    } else {
        out.push_back(static_cast<std::uint8_t>(0x80 | (length >> 7)));
        out.push_back(static_cast<std::uint8_t>(length & 0x7F));
    }
}

Bytes mixedLengths(std::size_t size) {
    static constexpr std::array<std::uint8_t, 4> kSyncs = {0xE2, 0xC2, 0xF2, 0xD2};
    static constexpr std::array<std::uint32_t, 5> kLengths = {200, 1000, 4000, 5000, 9999};
    Bytes b;
    b.reserve(size + 4);
    for (std::size_t k = 0; b.size() < size; ++k) {
        const std::uint8_t sync = kSyncs[k % kSyncs.size()];
        b.push_back(sync);
        b.push_back(0x7F);
        twoByteLength(b, kLengths[k % kLengths.size()], sync == 0xC2 || sync == 0xD2);
    }
    b.resize(size);
    return b;
}

// One big-endian forward record 0x7F-05: one GPS satellite, one observable.
Bytes observationRecord(std::uint32_t minutes) {
    const Bytes body = {0x05,
                        static_cast<std::uint8_t>(minutes >> 24),
                        static_cast<std::uint8_t>(minutes >> 16),
                        static_cast<std::uint8_t>(minutes >> 8),
                        static_cast<std::uint8_t>(minutes),
                        0x00,
                        0x00,
                        0x00,  // one satellite
                        0x05,
                        0x10,  // GPS 5, one observable
                        0x41,
                        100,  // code 1 with a long pseudorange, SNR byte
                        0x04,
                        0xA8,
                        0x17,
                        0xC8,
                        0x00,  // 20,000 km
                        0x00,
                        0x10,
                        0x00};  // phase
    const Bytes header = {0x7F, static_cast<std::uint8_t>(body.size())};
    std::uint8_t check[16];
    std::int32_t cursor = 0;
    const int n = decoders::binexChecksum(check, header.data(), body.data(), cursor, 2,
                                          static_cast<std::int32_t>(body.size()), false);
    Bytes r = {0xE2};
    r.insert(r.end(), header.begin(), header.end());
    r.insert(r.end(), body.begin(), body.end());
    r.insert(r.end(), check, check + n);
    return r;
}

// The sync run with a record every 64 KB; each lands at a multiple of four
// plus one, inside the bodies that the candidates before it announce.
Bytes syncWithRecords(std::size_t size) {
    Bytes b = syncRun(size);
    std::uint32_t minutes = 21'600'000;
    for (std::size_t at = 1; at + 64 < size; at += 64 * 1024) {
        const Bytes r = observationRecord(minutes++);
        std::copy(r.begin(), r.end(), b.begin() + static_cast<std::ptrdiff_t>(at));
    }
    return b;
}

struct Figures {
    double detectMs = 0;
    int detected = 0;
    double loadSeconds = 0;
    std::size_t epochs = 0;
};

Figures measure(const std::string& path, int runs) {
    Figures f;
    double best = 1e30;
    for (int run = 0; run < runs; ++run) {
        const auto t0 = std::chrono::steady_clock::now();
        f.detected = decoders::detectInputFormat(path);
        best = std::min(best, bench::secondsSince(t0));
    }
    f.detectMs = best * 1e3;
    auto ws = std::make_unique<model::Workspace>();
    ws->job.inputCount = 1;
    ws->job.syncLess = 1;
    model::setFixedTextTruncated(ws->job.inputs[0].path, path);
    ws->job.inputs[0].sourceType = model::SourceType::kBinex;
    const auto t0 = std::chrono::steady_clock::now();
    decoders::loadInputFile(*ws, 0, model::SourceType::kBinex);
    f.loadSeconds = bench::secondsSince(t0);
    f.epochs = ws->channels[0].epochs.size();
    return f;
}

}  // namespace

int main(int argc, char** argv) {
    const double sizeMb = argc > 1 ? std::atof(argv[1]) : 8.0;
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    if (sizeMb <= 0) {
        std::fprintf(stderr, "usage: %s [SIZE_MB] [RUNS]\n", argv[0]);
        return 2;
    }
    const auto size = static_cast<std::size_t>(sizeMb * 1024 * 1024);
    char dirTemplate[] = "/tmp/bench_binex_XXXXXX";
    const char* dir = mkdtemp(dirTemplate);
    if (!dir) return 1;
    struct Case {
        const char* name;
        Bytes (*make)(std::size_t);
    };
    const Case cases[] = {{"sync_run", syncRun},
                          {"random", randomBytes},
                          {"mixed_lengths", mixedLengths},
                          {"sync_records", syncWithRecords}};
    std::string last;
    double maxDetectMs = 0;
    double minMbps = 1e30;
    for (const Case& c : cases) {
        const std::string path = std::string(dir) + "/" + c.name + ".bnx";
        const Bytes bytes = c.make(size);
        if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
            std::fwrite(bytes.data(), 1, bytes.size(), f);
            std::fclose(f);
        }
        const Figures f = measure(path, runs);
        const double mb = static_cast<double>(bytes.size()) / 1e6;
        const double mbps = f.loadSeconds > 0 ? mb / f.loadSeconds : 0.0;
        std::printf("%s: size_mb=%.1f detect_ms=%.2f detected=%d load_s=%.3f load_mbps=%.1f epochs=%zu\n", c.name, mb,
                    f.detectMs, f.detected, f.loadSeconds, mbps, f.epochs);
        char figures[160];
        std::snprintf(figures, sizeof figures, " %s_load_mbps=%.1f %s_detect_ms=%.2f", c.name, mbps, c.name,
                      f.detectMs);
        last += figures;
        maxDetectMs = std::max(maxDetectMs, f.detectMs);
        minMbps = std::min(minMbps, mbps);
    }
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    std::printf("min_load_mbps=%.1f max_detect_ms=%.2f%s\n", minMbps, maxDetectMs, last.c_str());
    return 0;
}
