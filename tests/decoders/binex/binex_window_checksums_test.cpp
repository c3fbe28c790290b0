#include "decoders/binex/binex_window_checksums.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <span>
#include <vector>

#include "support/binex_writer.h"

namespace {

using testsupport::Bytes;

// The checksum of the window computed bit by bit from the definitions.
std::uint32_t reference(std::span<const std::uint8_t> window, int& bytes) {
    if (window.size() <= 127) {
        bytes = 1;
        return testsupport::binexXor(window);
    }
    if (window.size() <= 4095) {
        bytes = 2;
        return testsupport::binexCrc16(window);
    }
    bytes = 4;
    return testsupport::binexCksum(window);
}

struct Window {
    std::int64_t start;
    std::int32_t length;
};

// Windows in the orders a record search asks for them: overlapping windows
// one or four bytes apart, every checksum kind and its edges, a step back
// (a candidate judged again), a jump far ahead, and a window whose start
// lies before everything held.
TEST(BinexWindowChecksums, EveryWindowAsTheDefinitionsGiveIt) {
    Bytes stream(200000);
    std::mt19937 rng(7);
    for (std::uint8_t& b : stream) b = static_cast<std::uint8_t>(rng());
    std::vector<Window> windows;
    for (std::int64_t s = 10; s < 60; ++s) windows.push_back({s, 10002});  // CRC-32, sliding by one
    for (std::int64_t s = 60; s < 400; s += 4) windows.push_back({s, 3 + static_cast<std::int32_t>(s % 13)});
    for (std::int32_t n : {0, 1, 127, 128, 4095, 4096, 9999, decoders::BinexWindowChecksums::kMaxWindow})
        windows.push_back({500, n});
    windows.push_back({499, 4000});          // back by one
    windows.push_back({150000, 8000});       // far ahead
    windows.push_back({150003, 300});        // inside the last
    windows.push_back({5, 20});              // before everything held
    windows.push_back({160000 - 5, 10240});  // overlapping the far window's end
    decoders::BinexWindowChecksums sums;
    sums.allocate();
    const std::int64_t base = 1000000;  // stream offsets need not start at 0
    for (const Window& w : windows) {
        SCOPED_TRACE(testing::Message() << "start " << w.start << " length " << w.length);
        std::uint32_t value = 0;
        const int bytes = sums.checksum(stream.data(), base, base + w.start, w.length, value);
        int wantBytes = 0;
        const std::uint32_t want =
            reference(std::span(stream).subspan(static_cast<std::size_t>(w.start), static_cast<std::size_t>(w.length)),
                      wantBytes);
        EXPECT_EQ(bytes, wantBytes);
        EXPECT_EQ(value, want);
    }
}

}  // namespace
