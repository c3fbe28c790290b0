// The RTCM 3 message body decoders on arbitrary payloads: every frame start
// of the input (0xD3, length) gets its reserved bits cleared and its CRC-24Q
// rewritten, so mutated bodies pass the frame check and reach their decoders. The bytes then go through an
// RTCM 3 hub in one block and byte by byte, with the same posts out.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "decoders/rtcm3/rtcm3_client.h"
#include "decoders/rtcm3/rtcm3_decoder.h"
#include "decoders/stream/decoder_crc.h"
#include "decoders/stream/decoder_hub.h"

namespace {

struct Recorder final : decoders::IMessageSink {
    void onMessage(const decoders::HubMessage& m) override {
        const decoders::RtcmFrameHeader* h = m.rtcm ? m.rtcm->header : nullptr;
        posts.push_back(m.kinds.rtcm);
        posts.push_back(h ? h->msgNumber : -1);
        posts.push_back(m.good ? 1 : 0);
    }
    std::vector<int> posts;
};

void decode(const std::vector<std::uint8_t>& bytes, bool oneByOne, Recorder& out) {
    // One hub for every run (its client holds the message records), restarted by each open.
    static decoders::DecoderHub hub;
    const std::int32_t streams[] = {static_cast<std::int32_t>(decoders::DecoderStreamType::Rtcm3)};
    hub.open(nullptr, streams, 1);
    hub.setMessageSink(&out);
    if (oneByOne) {
        for (const std::uint8_t& b : bytes) hub.feed({&b, 1});
    } else {
        hub.feed(bytes);
    }
    hub.close();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::uint8_t> bytes(data, data + size);
    std::size_t i = 0;
    while (i + 6 <= bytes.size()) {
        if (bytes[i] != 0xD3) {
            ++i;
            continue;
        }
        bytes[i + 1] &= 3u;
        const std::size_t length = (static_cast<std::size_t>(bytes[i + 1]) << 8) | bytes[i + 2];
        if (i + length + 6 > bytes.size()) break;
        const std::uint32_t crc = decoders::crc24q(0, bytes.data() + i, (length + 3) * 8);
        bytes[i + length + 3] = static_cast<std::uint8_t>(crc >> 16);
        bytes[i + length + 4] = static_cast<std::uint8_t>(crc >> 8);
        bytes[i + length + 5] = static_cast<std::uint8_t>(crc);
        i += length + 6;
    }
    // Kept between inputs and emptied for each: their lists grow once.
    static Recorder whole, single;
    whole.posts.clear();
    single.posts.clear();
    decode(bytes, false, whole);
    if (bytes.size() <= 4096) {
        decode(bytes, true, single);
        if (whole.posts != single.posts) std::abort();
    }
    return 0;
}
