// Arbitrary bytes through a hub that decodes the RTCM 3 stream: in one block,
// byte by byte (the first 1100 bytes) and in pieces of sizes taken from the
// input, the same posts in the same order (kind, frame number, station, good
// flag), the end of the stream included.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "decoders/rtcm3/rtcm3_client.h"
#include "decoders/rtcm3/rtcm3_decoder.h"
#include "decoders/stream/decoder_hub.h"

namespace {

struct Recorder final : decoders::IMessageSink {
    void onMessage(const decoders::HubMessage& m) override {
        const decoders::RtcmFrameHeader* h = m.rtcm ? m.rtcm->header : nullptr;
        posts.push_back(m.kinds.rtcm);
        posts.push_back(h ? h->msgNumber : -1);
        posts.push_back(h ? h->stationId : -1);
        posts.push_back(m.good ? 1 : 0);
    }
    std::vector<int> posts;
};

enum class Feeding { Block, Bytes, Pieces };

constexpr std::size_t kBytesOneByOne = 1100;  // more than the longest frame (1029 bytes)

void decode(const std::uint8_t* data, std::size_t size, Feeding how, Recorder& out) {
    // One hub for every run (its client holds the message records), restarted by each open.
    static decoders::DecoderHub hub;
    const std::int32_t streams[] = {static_cast<std::int32_t>(decoders::DecoderStreamType::Rtcm3)};
    hub.open(nullptr, streams, 1);
    hub.setMessageSink(&out);
    std::size_t pos = 0;
    std::size_t i = 0;
    while (pos < size) {
        std::size_t n = size - pos;
        // Byte by byte over the first longest frame, then the rest at once.
        if (how == Feeding::Bytes) n = pos < kBytesOneByOne ? 1 : n;
        if (how == Feeding::Pieces) n = std::min<std::size_t>(n, 1 + (data[i++ % size] * 7u) % 1500);
        hub.feed(std::span(data + pos, n));
        pos += n;
    }
    hub.finishInput();  // frames behind a start that runs past the end
    hub.close();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Kept between inputs and emptied for each: their lists grow once.
    static Recorder whole, bytes, pieces;
    for (Recorder* r : {&whole, &bytes, &pieces}) r->posts.clear();
    decode(data, size, Feeding::Block, whole);
    decode(data, size, Feeding::Bytes, bytes);
    decode(data, size, Feeding::Pieces, pieces);
    if (whole.posts != bytes.posts || whole.posts != pieces.posts) std::abort();
    return 0;
}
