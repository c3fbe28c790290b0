/*
 * Turns a list of one or two stream types into front ends and passes raw bytes to them. Selection
 * fills the type list, the count and a slot per type; feeding and finishing walk that same list,
 * so both depend on an earlier selection. A front end is made when its type is first selected and
 * stays in the set afterwards, even if a later selection leaves it out.
 */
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

std::array<bool, 3> selectDecoderStreams(DecoderSet& set, const std::int32_t* streamTypes, std::int32_t count) {
    set.streamTypes = {};
    if (streamTypes) {
        const std::int32_t n = std::clamp<std::int32_t>(count, 0, 2);
        std::copy_n(streamTypes, n, set.streamTypes.begin());
    }
    // The raw count is stored, not the clamped one: for a count of 3 two types are copied, yet the
    // stored 3 makes forEachFrontEnd select nothing.
    set.count = count;
    std::array<bool, 3> kept{};
    if (count <= 0 || count >= 3 || !set.hub) return kept;  // such a set feeds nothing
    for (std::int32_t i = 0; i < count; ++i) {
        const std::int32_t type = set.streamTypes[static_cast<std::size_t>(i)];
        if (type < 0 || type > 2) continue;
        // The type itself is the slot index, so a front end from an earlier selection is found
        // again with its state intact.
        std::unique_ptr<UDecoder>& frontEnd = set.frontEnds[static_cast<std::size_t>(type)];
        // A front end holds large buffers: only a selected stream has one.
        if (frontEnd) kept[static_cast<std::size_t>(type)] = true;
        else frontEnd = makeFrontEnd(static_cast<DecoderStreamType>(type), *set.hub);
    }
    return kept;
}

std::unique_ptr<DecoderSet> createDecoderSet(DecoderHub& hub, const std::int32_t* streamTypes, std::int32_t count) {
    auto set = std::make_unique<DecoderSet>();
    set->hub = &hub;
    // The hub pointer must be set before this call, because selection stops early without one. The
    // set does not own the hub, which has to outlive its use here.
    selectDecoderStreams(*set, streamTypes, count);
    return set;
}

void destroyDecoderSet(std::unique_ptr<DecoderSet>& set) { set.reset(); }

namespace {

// Each selected front end in turn; a count of 3 or more, or a stream type
// outside 0..2, selects none.
template <class Act>
void forEachFrontEnd(DecoderSet& set, Act act) {
    if (set.count >= 3 || set.count <= 0) return;
    for (std::int32_t i = 0; i < set.count; ++i) {
        const std::int32_t type = set.streamTypes[static_cast<std::size_t>(i)];
        if (type < 0 || type > 2) continue;
        if (UDecoder* frontEnd = set.frontEnds[static_cast<std::size_t>(type)].get()) act(*frontEnd);
    }
}

}  // namespace

void feedDecoderSet(DecoderSet& set, std::span<const std::uint8_t> bytes) {
    forEachFrontEnd(set, [bytes](UDecoder& frontEnd) { frontEnd.decode(bytes); });
}

void finishDecoderSet(DecoderSet& set) {
    forEachFrontEnd(set, [](UDecoder& frontEnd) { frontEnd.finishInput(); });
}

}  // namespace decoders
