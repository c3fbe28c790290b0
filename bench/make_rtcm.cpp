// Benchmark helper: builds a large RTCM 3 file from a small capture. IN
// (without its last CUT bytes, a frame cut short) is written again and again
// until OUT reaches SIZE megabytes (10^6 bytes); in each copy the epoch time
// of every MSM frame is moved on by SHIFT_S seconds per copy and the frame's
// CRC-24Q rewritten. Other bytes are copied as they are.
//   make_rtcm IN OUT [SIZE_MB] [SHIFT_S] [CUT]
// The defaults (100 MB, 26 s, 89 bytes) fit ublox-zed-f9t-rtcm3.log.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "decoders/stream/decoder_crc.h"

namespace {

constexpr std::uint32_t kWeekMs = 604800000u;
constexpr std::uint32_t kDayMs = 86400000u;

struct MsmTime {
    std::size_t frameStart;  // offset of the preamble
    std::size_t length;      // whole frame
    bool glonass;
};

std::uint32_t readBits(const std::uint8_t* p, int start, int width) {
    std::uint32_t v = 0;
    for (int b = start; b < start + width; ++b) v = (v << 1) | ((p[b / 8] >> (7 - b % 8)) & 1u);
    return v;
}

void writeBits(std::uint8_t* p, int start, int width, std::uint32_t value) {
    for (int i = 0; i < width; ++i) {
        const int b = start + i;
        const std::uint8_t mask = static_cast<std::uint8_t>(0x80u >> (b % 8));
        if ((value >> (width - 1 - i)) & 1u) p[b / 8] = static_cast<std::uint8_t>(p[b / 8] | mask);
        else p[b / 8] = static_cast<std::uint8_t>(p[b / 8] & ~mask);
    }
}

bool frameGood(const std::uint8_t* f, std::size_t length) {
    const std::size_t n = length - 3;
    const std::uint32_t sent = (std::uint32_t{f[n]} << 16) | (std::uint32_t{f[n + 1]} << 8) | f[n + 2];
    return decoders::crc24q(0, f, n * 8) == sent;
}

void setCrc(std::uint8_t* f, std::size_t length) {
    const std::size_t n = length - 3;
    const std::uint32_t crc = decoders::crc24q(0, f, n * 8);
    f[n] = static_cast<std::uint8_t>(crc >> 16);
    f[n + 1] = static_cast<std::uint8_t>(crc >> 8);
    f[n + 2] = static_cast<std::uint8_t>(crc);
}

// Moves the 30-bit epoch time at bit 48 of an MSM frame on by `shiftMs`:
// milliseconds of the week, or for GLONASS day of week and ms of day.
void shiftEpoch(std::uint8_t* f, bool glonass, std::uint64_t shiftMs) {
    const std::uint32_t t = readBits(f, 48, 30);
    if (glonass) {
        const std::uint64_t day = t >> 27;
        const std::uint64_t ms = t & ((1u << 27) - 1);
        const std::uint64_t total = ms + shiftMs % (7ull * kDayMs);
        const std::uint64_t newDay = (day + total / kDayMs) % 7;
        writeBits(f, 48, 30, static_cast<std::uint32_t>((newDay << 27) | (total % kDayMs)));
    } else {
        writeBits(f, 48, 30, static_cast<std::uint32_t>((t + shiftMs) % kWeekMs));
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s IN OUT [SIZE_MB] [SHIFT_S] [CUT]\n", argv[0]);
        return 2;
    }
    const double sizeMb = argc > 3 ? std::atof(argv[3]) : 100.0;
    const double shiftS = argc > 4 ? std::atof(argv[4]) : 26.0;
    const long cut = argc > 5 ? std::atol(argv[5]) : 89;
    std::ifstream in(argv[1], std::ios::binary);
    std::vector<std::uint8_t> log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (log.empty() || cut < 0 || static_cast<std::size_t>(cut) >= log.size()) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 1;
    }
    log.resize(log.size() - static_cast<std::size_t>(cut));

    // Frames by the RTCM 3 rules: a 0xD3 whose CRC matches is a frame and is
    // passed over whole, any other byte is passed over alone.
    std::vector<MsmTime> msm;
    std::size_t frames = 0;
    for (std::size_t i = 0; i + 6 <= log.size();) {
        const std::size_t length = ((static_cast<std::size_t>(log[i + 1]) & 3u) << 8 | log[i + 2]) + 6;
        if (log[i] != 0xD3 || i + length > log.size() || !frameGood(&log[i], length)) {
            ++i;
            continue;
        }
        ++frames;
        const int number = static_cast<int>(readBits(&log[i], 24, 12));
        const int type = number % 10;
        if (number >= 1071 && number <= 1137 && type >= 1 && type <= 7 && length >= 3 + 10 + 3)
            msm.push_back({i, length, number / 10 == 108});
        i += length;
    }

    std::ofstream out(argv[2], std::ios::binary);
    const auto target = static_cast<std::uint64_t>(sizeMb * 1e6);
    const auto shiftMs = static_cast<std::uint64_t>(shiftS * 1000.0 + 0.5);
    std::vector<std::uint8_t> copy(log.size());
    std::uint64_t written = 0;
    std::uint64_t copies = 0;
    while (written + log.size() <= target || copies == 0) {
        copy = log;
        for (const MsmTime& m : msm) {
            shiftEpoch(&copy[m.frameStart], m.glonass, copies * shiftMs);
            setCrc(&copy[m.frameStart], m.length);
        }
        out.write(reinterpret_cast<const char*>(copy.data()), static_cast<std::streamsize>(copy.size()));
        written += copy.size();
        ++copies;
    }
    out.close();
    if (!out) {
        std::fprintf(stderr, "cannot write %s\n", argv[2]);
        return 1;
    }
    std::printf("bytes=%llu copies=%llu frames=%llu msm_frames=%llu\n", static_cast<unsigned long long>(written),
                static_cast<unsigned long long>(copies), static_cast<unsigned long long>(frames * copies),
                static_cast<unsigned long long>(msm.size() * copies));
    return 0;
}
