// Benchmark helper: builds a large RTCM 3 file from a small capture. IN
// (without its last CUT bytes, a frame cut short) is written again and again
// until OUT reaches SIZE megabytes (10^6 bytes), or COPIES times when given;
// in each copy the epoch time of every observation frame (MSM and legacy)
// and the week and toe of every GPS ephemeris are moved on by SHIFT_S
// seconds per copy and the frame's CRC-24Q is rewritten. Other bytes are
// copied as they are. A shift longer than the capture makes a log that
// pauses between copies (a shift of a day: a log of a few minutes a day).
//   make_rtcm IN OUT [SIZE_MB] [SHIFT_S] [CUT] [COPIES]
// The defaults (100 MB, 26 s, 89 bytes) fit ublox-zed-f9t-rtcm3.log.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

#include "support/rtcm_copies.h"

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s IN OUT [SIZE_MB] [SHIFT_S] [CUT] [COPIES]\n", argv[0]);
        return 2;
    }
    const double sizeMb = argc > 3 ? std::atof(argv[3]) : 100.0;
    const double shiftS = argc > 4 ? std::atof(argv[4]) : 26.0;
    const long cut = argc > 5 ? std::atol(argv[5]) : 89;
    const long wanted = argc > 6 ? std::atol(argv[6]) : 0;
    std::ifstream in(argv[1], std::ios::binary);
    std::vector<std::uint8_t> log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (log.empty() || cut < 0 || static_cast<std::size_t>(cut) >= log.size()) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 1;
    }
    log.resize(log.size() - static_cast<std::size_t>(cut));
    const std::vector<testsupport::RtcmFrameAt> frames = testsupport::rtcmFrames(log);
    std::uint64_t timed = 0;
    for (const testsupport::RtcmFrameAt& f : frames) timed += f.kind != testsupport::RtcmTimeKind::kNone ? 1 : 0;

    std::ofstream out(argv[2], std::ios::binary);
    const auto target = static_cast<std::uint64_t>(sizeMb * 1e6);
    const auto shiftMs = static_cast<std::uint64_t>(shiftS * 1000.0 + 0.5);
    std::uint64_t written = 0;
    std::uint64_t copies = 0;
    const auto more = [&] {
        if (wanted > 0) return copies < static_cast<std::uint64_t>(wanted);
        return written + log.size() <= target || copies == 0;
    };
    while (more()) {
        const std::uint64_t shift[1] = {copies * shiftMs};
        const std::vector<std::uint8_t> copy = testsupport::rtcmCopies(log, shift);
        out.write(reinterpret_cast<const char*>(copy.data()), static_cast<std::streamsize>(copy.size()));
        written += copy.size();
        ++copies;
    }
    out.close();
    if (!out) {
        std::fprintf(stderr, "cannot write %s\n", argv[2]);
        return 1;
    }
    std::printf("bytes=%llu copies=%llu frames=%llu timed_frames=%llu\n", static_cast<unsigned long long>(written),
                static_cast<unsigned long long>(copies), static_cast<unsigned long long>(frames.size() * copies),
                static_cast<unsigned long long>(timed * copies));
    return 0;
}
