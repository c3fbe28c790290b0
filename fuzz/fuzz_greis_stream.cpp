// Arbitrary bytes through a hub that decodes the GREIS stream, once in one
// block and once in pieces of sizes taken from the input: the same posts in
// the same order.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <variant>
#include <vector>

#include "decoders/greis/greis_decoder.h"
#include "decoders/stream/decoder_hub.h"

namespace {

struct Recorder final : decoders::IMessageSink {
    void onMessage(const decoders::HubMessage& m) override {
        kinds.push_back(m.kinds.greis);
        if (m.greis == nullptr) std::abort();
        if (const auto* t = std::get_if<const decoders::GreisTimeRecord*>(&m.greis->record)) {
            kinds.push_back((*t)->receiverTime);
            kinds.push_back((*t)->timeStep);
        }
        if (const auto* r = std::get_if<const decoders::GreisRxRecord*>(&m.greis->record)) {
            kinds.push_back(static_cast<int>((*r)->satellites.size()));
            for (const auto& s : (*r)->satellites) kinds.push_back(static_cast<int>(s.signals.size()));
        }
    }
    std::vector<int> kinds;
};

void decode(const std::uint8_t* data, std::size_t size, bool inPieces, Recorder& out) {
    // One hub for every run (its front end holds large buffers), restarted by each open.
    static decoders::DecoderHub hub;
    const std::int32_t streams[] = {static_cast<std::int32_t>(decoders::DecoderStreamType::Greis)};
    hub.open(nullptr, streams, 1);
    hub.setMessageSink(&out);
    if (!inPieces) {
        hub.feed(std::span(data, size));
    } else {
        std::size_t pos = 0;
        std::size_t i = 0;
        while (pos < size) {
            const std::size_t n = std::min<std::size_t>(size - pos, 1 + data[i++ % size] % 97);
            hub.feed(std::span(data + pos, n));
            pos += n;
        }
    }
    hub.close();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Kept between inputs and emptied for each: their lists grow once.
    static Recorder whole;
    static Recorder pieces;
    whole.kinds.clear();
    pieces.kinds.clear();
    decode(data, size, false, whole);
    decode(data, size, true, pieces);
    if (whole.kinds != pieces.kinds) std::abort();
    return 0;
}
