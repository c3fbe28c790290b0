#pragma once
// RTCM 3 logs made from a capture: copies of it one after another, each
// with its observation times (and GPS ephemeris weeks and toe) moved on by
// its own shift, so that the log pauses between copies for as long as the
// shifts say. Frames are found, read and rewritten by the RTCM 3 rules here,
// without the project's decoders. The tests and bench/make_rtcm share it.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace testsupport {

namespace rtcmcopy {

inline constexpr std::uint64_t kDayMs = 86'400'000;
inline constexpr std::uint64_t kWeekMs = 7 * kDayMs;

inline std::uint32_t crc24q(const std::uint8_t* p, std::size_t n) {
    std::uint32_t crc = 0;
    for (std::size_t i = 0; i < n; ++i) {
        crc ^= static_cast<std::uint32_t>(p[i]) << 16;
        for (int b = 0; b < 8; ++b) {
            crc <<= 1;
            if (crc & 0x1000000u) crc ^= 0x1864CFBu;
        }
    }
    return crc & 0xFFFFFFu;
}

inline std::uint64_t readBits(const std::uint8_t* p, int start, int width) {
    std::uint64_t v = 0;
    for (int b = start; b < start + width; ++b) v = (v << 1) | ((p[b / 8] >> (7 - b % 8)) & 1u);
    return v;
}

inline void writeBits(std::uint8_t* p, int start, int width, std::uint64_t value) {
    for (int i = 0; i < width; ++i) {
        const int b = start + i;
        const auto mask = static_cast<std::uint8_t>(0x80u >> (b % 8));
        if ((value >> (width - 1 - i)) & 1u) p[b / 8] = static_cast<std::uint8_t>(p[b / 8] | mask);
        else p[b / 8] = static_cast<std::uint8_t>(p[b / 8] & ~mask);
    }
}

}  // namespace rtcmcopy

// How a frame's time field reads.
enum class RtcmTimeKind : std::uint8_t {
    kNone,
    kWeekMs,          // GPS-timed observations: 30-bit ms of week (BeiDou: of its own week)
    kGlonassDay,      // legacy GLONASS: 27-bit Moscow ms of day
    kGlonassWeekDay,  // GLONASS MSM: 3-bit day of week, 27-bit ms of day
    kGpsEphemeris,    // 1019: 10-bit week, toe in 16 s units
};

struct RtcmFrameAt {
    std::size_t start = 0;   // offset of the preamble
    std::size_t length = 0;  // whole frame
    int number = 0;
    RtcmTimeKind kind = RtcmTimeKind::kNone;
};

inline RtcmTimeKind rtcmTimeKind(int number) {
    const int type = number % 10;
    if (number >= 1071 && number <= 1137 && type >= 1 && type <= 7)
        return number / 10 == 108 ? RtcmTimeKind::kGlonassWeekDay : RtcmTimeKind::kWeekMs;
    if (number >= 1001 && number <= 1004) return RtcmTimeKind::kWeekMs;
    if (number >= 1009 && number <= 1012) return RtcmTimeKind::kGlonassDay;
    if (number == 1019) return RtcmTimeKind::kGpsEphemeris;
    return RtcmTimeKind::kNone;
}

// The frames of a log: a 0xD3 whose CRC-24Q matches is a frame and is passed
// over whole, any other byte alone.
inline std::vector<RtcmFrameAt> rtcmFrames(std::span<const std::uint8_t> log) {
    std::vector<RtcmFrameAt> frames;
    for (std::size_t i = 0; i + 6 <= log.size();) {
        const std::size_t length = ((static_cast<std::size_t>(log[i + 1]) & 3u) << 8 | log[i + 2]) + 6;
        const bool good = log[i] == 0xD3 && i + length <= log.size() &&
                          rtcmcopy::crc24q(&log[i], length - 3) ==
                              static_cast<std::uint32_t>(rtcmcopy::readBits(&log[i + length - 3], 0, 24));
        if (!good) {
            ++i;
            continue;
        }
        const int number = static_cast<int>(rtcmcopy::readBits(&log[i], 24, 12));
        frames.push_back({i, length, number, length >= 16 ? rtcmTimeKind(number) : RtcmTimeKind::kNone});
        i += length;
    }
    return frames;
}

// The time field of a GPS-timed observation frame: ms of week.
inline std::uint64_t rtcmWeekMs(const std::uint8_t* frame) { return rtcmcopy::readBits(frame, 48, 30); }

// Moves the frame's time on by `shiftMs` (an ephemeris by whole 16 s) and
// writes its CRC again.
inline void shiftRtcmFrame(std::uint8_t* f, const RtcmFrameAt& at, std::uint64_t shiftMs) {
    using namespace rtcmcopy;
    switch (at.kind) {
        case RtcmTimeKind::kNone: return;
        case RtcmTimeKind::kWeekMs: writeBits(f, 48, 30, (readBits(f, 48, 30) + shiftMs) % kWeekMs); break;
        case RtcmTimeKind::kGlonassDay: writeBits(f, 48, 27, (readBits(f, 48, 27) + shiftMs) % kDayMs); break;
        case RtcmTimeKind::kGlonassWeekDay: {
            const std::uint64_t t = readBits(f, 48, 30);
            const std::uint64_t total = (t >> 27) * kDayMs + (t & ((1u << 27) - 1)) + shiftMs % kWeekMs;
            writeBits(f, 48, 30, (total / kDayMs % 7) << 27 | total % kDayMs);
            break;
        }
        case RtcmTimeKind::kGpsEphemeris: {
            if (at.length < 3 + 41 + 3) return;
            const std::uint64_t s = readBits(f, 42, 10) * 604'800 + readBits(f, 312, 16) * 16 + shiftMs / 16'000 * 16;
            writeBits(f, 42, 10, s / 604'800 % 1024);
            writeBits(f, 312, 16, s % 604'800 / 16);
            break;
        }
    }
    const std::uint32_t crc = crc24q(f, at.length - 3);
    writeBits(f, static_cast<int>(at.length - 3) * 8, 24, crc);
}

// The log written once per shift, copy k with every time moved on by
// shiftsMs[k]; other bytes as they are.
inline std::vector<std::uint8_t> rtcmCopies(std::span<const std::uint8_t> log,
                                            std::span<const std::uint64_t> shiftsMs) {
    const std::vector<RtcmFrameAt> frames = rtcmFrames(log);
    std::vector<std::uint8_t> out;
    out.reserve(log.size() * shiftsMs.size());
    for (const std::uint64_t shift : shiftsMs) {
        std::vector<std::uint8_t> copy(log.begin(), log.end());
        for (const RtcmFrameAt& f : frames) shiftRtcmFrame(&copy[f.start], f, shift);
        out.insert(out.end(), copy.begin(), copy.end());
    }
    return out;
}

}  // namespace testsupport
