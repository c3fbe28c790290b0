#include <algorithm>

#include "decoders/binex/binex_decoder.h"
#include "decoders/greis/greis_decoder.h"
#include "decoders/rtcm3/rtcm3_client.h"
#include "decoders/stream/decoder_hub.h"
#include "decoders/stream/stream_kernel.h"

namespace decoders {

DecoderSet::DecoderSet() = default;
DecoderSet::~DecoderSet() = default;

std::unique_ptr<UDecoder> makeFrontEnd(DecoderStreamType type, DecoderHub& hub) {
    switch (type) {
        case DecoderStreamType::Rtcm3: return std::make_unique<RtcmDecoder>(hub);
        case DecoderStreamType::Binex: return std::make_unique<BinexUDecoder>(hub);
        case DecoderStreamType::Greis: return std::make_unique<TpsUDecoder>(hub);
    }
    return nullptr;
}

void selectDecoderStreams(DecoderSet& set, const std::int32_t* streamTypes, std::int32_t count) {
    set.streamTypes = {};
    if (streamTypes) {
        const std::int32_t n = std::clamp<std::int32_t>(count, 0, 2);
        std::copy_n(streamTypes, n, set.streamTypes.begin());
    }
    set.count = count;
}

std::unique_ptr<DecoderSet> createDecoderSet(DecoderHub& hub, const std::int32_t* streamTypes, std::int32_t count) {
    auto set = std::make_unique<DecoderSet>();
    // Front ends in the order BINEX, RTCM 3, GREIS; a client that cannot be
    // made leaves its stream without a decoder.
    for (int t = 0; t < 3; ++t)
        set->frontEnds[static_cast<std::size_t>(t)] = makeFrontEnd(static_cast<DecoderStreamType>(t), hub);
    selectDecoderStreams(*set, streamTypes, count);
    return set;
}

void destroyDecoderSet(std::unique_ptr<DecoderSet>& set) { set.reset(); }

void feedDecoderSet(DecoderSet& set, const void* data, std::size_t length) {
    if (set.count >= 3 || set.count <= 0) return;
    for (std::int32_t i = 0; i < set.count; ++i) {
        const std::int32_t type = set.streamTypes[static_cast<std::size_t>(i)];
        if (type < 0 || type > 2) continue;
        UDecoder* frontEnd = set.frontEnds[static_cast<std::size_t>(type)].get();
        if (!frontEnd) continue;
        frontEnd->setInput(data, length);
        frontEnd->decodeInput();
    }
}

}  // namespace decoders
