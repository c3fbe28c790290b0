#pragma once
// A message sink that records every post of a decoder hub, and helpers that
// feed a byte string through a fresh RTCM 3 hub in chosen piece sizes.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "decoders/rtcm3/rtcm3_client.h"
#include "decoders/rtcm3/rtcm3_decoder.h"
#include "decoders/stream/decoder_hub.h"
#include "support/byte_span.h"

namespace testsupport {

struct RecordedPost {
    std::int32_t kind = 0;        // RTCM member of the triple
    std::uint16_t msgNumber = 0;  // of the frame header seen with the post
    bool good = false;
    std::uint16_t stationId = 0;
    // The post came as an RtcmPost alone, under the triple {11, kind, 15}
    // of its own kind, naming a record and the header of the last header
    // post (a header post's record being that header); false when it did not.
    bool typedAgrees = true;
    friend bool operator==(const RecordedPost&, const RecordedPost&) = default;
};

// What the last post named; the records stay the client's.
struct LastPost {
    decoders::MessageKindTriple kinds;
    bool good = false;
    decoders::RtcmRecord record;
    const decoders::RtcmFrameHeader* header = nullptr;
};

class HubRecorder : public decoders::IMessageSink {
public:
    void onMessage(const decoders::HubMessage& m) override {
        RecordedPost p;
        p.kind = m.kinds.rtcm;
        p.good = m.good;
        p.typedAgrees = agrees(m);
        last = LastPost{m.kinds, m.good, {}, nullptr};
        if (const decoders::RtcmPost* typed = m.rtcm) {
            if (typed->header != nullptr) {
                p.msgNumber = typed->header->msgNumber;
                p.stationId = typed->header->stationId;
            }
            last.record = typed->record;
            last.header = typed->header;
        }
        posts.push_back(p);
    }
    std::vector<RecordedPost> headers() const {
        std::vector<RecordedPost> out;
        for (const RecordedPost& p : posts)
            if (p.kind == decoders::RtcmKind::Header) out.push_back(p);
        return out;
    }
    std::vector<RecordedPost> posts;
    LastPost last;

private:
    bool agrees(const decoders::HubMessage& m) {
        const decoders::RtcmPost* typed = m.rtcm;
        if (typed == nullptr || m.binex != nullptr || m.greis != nullptr) return false;
        if (std::visit([](const auto* r) { return r == nullptr; }, typed->record)) return false;
        const auto* header = std::get_if<const decoders::RtcmFrameHeader*>(&typed->record);
        if (header != nullptr) headerPosted_ = *header;
        return m.kinds == decoders::MessageKindTriple{.rtcm = typed->kind} &&
               (header != nullptr) == (typed->kind == decoders::RtcmKind::Header) && typed->header == headerPosted_;
    }
    const decoders::RtcmFrameHeader* headerPosted_ = nullptr;  // the record of the last header post
};

inline void openRtcmHub(decoders::DecoderHub& hub, decoders::IEvent* event = nullptr) {
    const std::int32_t streams[1] = {static_cast<std::int32_t>(decoders::DecoderStreamType::Rtcm3)};
    hub.open(event, streams, 1);
}

// Posts of `bytes` fed through a fresh hub in pieces of `piece` bytes
// (0: one block).
inline std::vector<RecordedPost> postsInPieces(std::string_view bytes, std::size_t piece) {
    decoders::DecoderHub hub;
    openRtcmHub(hub);
    HubRecorder rec;
    hub.setMessageSink(&rec);
    if (piece == 0) piece = bytes.size();
    for (std::size_t at = 0; at < bytes.size(); at += piece) hub.feed(byteSpan(bytes.substr(at, piece)));
    return rec.posts;
}

// Posts of `bytes` fed in random piece sizes of 1..maxPiece bytes.
inline std::vector<RecordedPost> postsInRandomPieces(std::string_view bytes, std::uint32_t seed, std::size_t maxPiece) {
    decoders::DecoderHub hub;
    openRtcmHub(hub);
    HubRecorder rec;
    hub.setMessageSink(&rec);
    std::mt19937 gen(seed);
    std::uniform_int_distribution<std::size_t> size(1, maxPiece);
    for (std::size_t at = 0; at < bytes.size();) {
        const std::size_t n = std::min(size(gen), bytes.size() - at);
        hub.feed(byteSpan(bytes.substr(at, n)));
        at += n;
    }
    return rec.posts;
}

}  // namespace testsupport
