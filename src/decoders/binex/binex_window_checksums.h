#pragma once
// The checksums that BINEX puts behind a record (XOR, CRC-16, the CRC-32 of
// the POSIX cksum utility), over any window of a byte stream, from running
// values: each byte enters each kind's running value once, and a window's
// checksum is the difference of the running values at its two ends. The
// CRCs start from 0 and are linear, so the value at the window's start,
// carried across the window's length, cancels out of the value at its end.
// A run of false sync candidates whose announced bodies overlap is judged
// without reading the same bytes again for every candidate.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace decoders {

class BinexWindowChecksums {
public:
    // The longest window (covered bytes: record id, length and body).
    static constexpr std::int32_t kMaxWindow = 10240;

    // Makes room for the running values (the readers of files and fed
    // blocks; a reader over a ring needs none).
    void allocate();
    bool allocated() const { return !xor_.values.empty(); }

    // The checksum BINEX writes behind the `length` bytes at stream offset
    // `start` (0 <= length <= kMaxWindow): its byte count (1, 2 or 4) and
    // its value, to be compared with the bytes read in the record's order.
    // `bytes` holds the stream from offset `bytesStart` at least up to
    // start + length.
    int checksum(const std::uint8_t* bytes, std::int64_t bytesStart, std::int64_t start, std::int32_t length,
                 std::uint32_t& value);

private:
    // Running values indexed by stream offset modulo kRing: the value of
    // offset o covers the bytes from the anchor up to, not including, o.
    static constexpr std::size_t kRing = 16384;
    static_assert(kRing > static_cast<std::size_t>(kMaxWindow));

    template <class T>
    struct Running {
        std::vector<T> values;
        std::int64_t low = 0;    // first offset whose value is held
        std::int64_t high = -1;  // last offset whose value is held
        T& at(std::int64_t offset) { return values[static_cast<std::size_t>(offset) & (kRing - 1)]; }
    };

    // Brings the running values to offsets `from` and `to` (to - from <
    // kRing), starting anew at `from` when it lies outside what is held.
    template <class T, class Step>
    static void reach(Running<T>& r, const std::uint8_t* bytes, std::int64_t bytesStart, std::int64_t from,
                      std::int64_t to, Step step);

    Running<std::uint8_t> xor_;
    Running<std::uint16_t> crc16_;
    Running<std::uint32_t> crc32_;
};

}  // namespace decoders
