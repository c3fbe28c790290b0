#pragma once
// CRC-24Q checks of RTCM 3 frame candidates met in stream order (the
// kernel's framing, the dating scan). While candidates pass, each is checked
// over its bytes. After a failure the next ones, often dense (a false start
// every few bytes, each announcing up to 1029), are checked from running
// CRC prefixes of the stream: crc[a, e) = prefix(e) + prefix(a) * x^(8 (e -
// a)), a few table reads each, so that a run of false starts costs little
// per byte.

#include <array>
#include <cstdint>

namespace decoders {

inline constexpr int kRtcmMaxPayload = 1023;
inline constexpr int kRtcmMaxFrame = kRtcmMaxPayload + 6;  // 1029 bytes

class RtcmFrameCheck {
public:
    // Whether the frame of `length` bytes (preamble to CRC) at stream offset
    // `start`, its bytes at f with `available` >= length of them there, has
    // its CRC. Offsets rise from check to check until restart().
    bool matches(std::uint64_t start, const std::uint8_t* f, int length, int available);
    // Whether the last check failed: the next are taken from the prefixes.
    bool hunting() const { return hunting_; }
    // Checks over the bytes again (offsets may start anew).
    void restart() { hunting_ = false; }

private:
    bool prefixesMatch(std::uint64_t start, const std::uint8_t* f, int length, int available);

    // CRC-24Q prefixes of the stream from the byte behind the failed
    // candidate: at(k) is the CRC of the bytes [that byte, k) for the last
    // kSlots offsets k up to `end`.
    struct Prefixes {
        // Prefixes are made this far ahead of a candidate's end that needs
        // them; they reach up to a frame and that far past a candidate's
        // start, which stays kept.
        static constexpr std::uint64_t kAhead = 96;
        static constexpr std::uint64_t kSlots = 2048;
        static_assert(kSlots > kRtcmMaxFrame + kAhead, "the longest frame and the prefixes made ahead");
        std::uint64_t end = 0;
        std::array<std::uint32_t, kSlots> crc;
        void startAt(std::uint64_t k) {
            end = k;
            crc[k % kSlots] = 0;
        }
        std::uint32_t at(std::uint64_t k) const { return crc[k % kSlots]; }
        // Runs the prefixes on to offset `to`; p holds the bytes from `end`.
        void extend(std::uint64_t to, const std::uint8_t* p);
    };
    bool hunting_ = false;
    Prefixes prefixes_;
};

}  // namespace decoders
