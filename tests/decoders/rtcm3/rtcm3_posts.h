#pragma once
// Feeds bytes through a decoder hub opened for RTCM 3 and keeps every post:
// its kind, the message number of its frame, the good flag and a copy of the
// record (records are valid only during the post).

#include <cstring>
#include <string>
#include <vector>

#include "decoders/rtcm3/rtcm3_client.h"
#include "decoders/rtcm3/rtcm3_records.h"
#include "decoders/stream/decoder_hub.h"

namespace rtcm3test {

using namespace decoders;

// Size of the record posted under an RTCM kind.
inline std::size_t rtcmRecordSize(int kind) {
    if (kind == RtcmKind::MsmOther || (kind >= 47 && kind <= 95)) return sizeof(RtcmMsmMsg);
    switch (kind) {
        case RtcmKind::Header: return sizeof(RtcmFrameHeader);
        case RtcmKind::Msg1001: return sizeof(Rtcm1001Msg);
        case RtcmKind::Msg1002: return sizeof(Rtcm1002Msg);
        case RtcmKind::Msg1003: return sizeof(Rtcm1003Msg);
        case RtcmKind::Msg1004: return sizeof(Rtcm1004Msg);
        case RtcmKind::Msg1009: return sizeof(Rtcm1009Msg);
        case RtcmKind::Msg1010: return sizeof(Rtcm1010Msg);
        case RtcmKind::Msg1011: return sizeof(Rtcm1011Msg);
        case RtcmKind::Msg1012: return sizeof(Rtcm1012Msg);
        case RtcmKind::Msg1005: return sizeof(Rtcm1005Msg);
        case RtcmKind::Msg1006: return sizeof(Rtcm1006Msg);
        case RtcmKind::Msg1007: return sizeof(Rtcm1007Msg);
        case RtcmKind::Msg1008: return sizeof(Rtcm1008Msg);
        case RtcmKind::Msg1013: return sizeof(Rtcm1013Msg);
        case RtcmKind::Msg1019: return sizeof(Rtcm1019Msg);
        case RtcmKind::Msg1020: return sizeof(Rtcm1020Msg);
        case RtcmKind::Msg1029: return sizeof(Rtcm1029Msg);
        case RtcmKind::Msg1032: return sizeof(Rtcm1032Msg);
        case RtcmKind::Msg1033: return sizeof(Rtcm1033Msg);
        case RtcmKind::Msg1042: return sizeof(Rtcm1042Msg);
        case RtcmKind::Msg1044: return sizeof(Rtcm1044Msg);
        case RtcmKind::Msg1045:
        case RtcmKind::Msg1046: return sizeof(RtcmGalEphMsg);
        case RtcmKind::Msg1230: return sizeof(Rtcm1230Msg);
        case RtcmKind::Msg4091Position: return sizeof(Rtcm4091PositionMsg);
        case RtcmKind::Msg4091Text: return sizeof(Rtcm4091TextMsg);
        case RtcmKind::Msg4091Sub101: return sizeof(Rtcm4091Sub101Msg);
        case RtcmKind::Msg4091Sub112: return sizeof(Rtcm4091Sub112Msg);
        case RtcmKind::SsrOrbitGps:
        case RtcmKind::SsrOrbitGlo:
        case RtcmKind::SsrOrbitGal:
        case RtcmKind::SsrOrbitQzs:
        case RtcmKind::SsrOrbitBds: return sizeof(RtcmSsrOrbitMsg);
        case RtcmKind::SsrClockGps:
        case RtcmKind::SsrClockGlo:
        case RtcmKind::SsrClockGal:
        case RtcmKind::SsrClockQzs:
        case RtcmKind::SsrClockBds: return sizeof(RtcmSsrClockMsg);
        case RtcmKind::SsrCombinedGps:
        case RtcmKind::SsrCombinedGlo:
        case RtcmKind::SsrCombinedGal:
        case RtcmKind::SsrCombinedQzs:
        case RtcmKind::SsrCombinedBds: return sizeof(RtcmSsrCombinedMsg);
        default: return 0;
    }
}

struct Post {
    int kind = 0;
    int msgNumber = 0;  // of the frame the post belongs to
    bool good = false;
    std::vector<unsigned char> bytes;

    template <class T>
    T as() const {
        T t{};
        if (bytes.size() == sizeof(T)) std::memcpy(static_cast<void*>(&t), bytes.data(), sizeof(T));
        return t;
    }
};

class PostRecorder : public IMessageSink {
public:
    void onMessage(const HubMessage& m) override {
        Post p;
        p.kind = m.kinds.rtcm;
        p.good = m.good;
        if (m.header) p.msgNumber = static_cast<const RtcmFrameHeader*>(m.header)->msgNumber;
        const std::size_t size = rtcmRecordSize(p.kind);
        if (m.message && size) {
            const auto* b = static_cast<const unsigned char*>(m.message);
            p.bytes.assign(b, b + size);
        }
        posts.push_back(std::move(p));
    }

    // Posts other than headers.
    std::vector<Post> messages() const {
        std::vector<Post> out;
        for (const Post& p : posts) {
            if (p.kind != RtcmKind::Header) out.push_back(p);
        }
        return out;
    }
    // Messages of one kind.
    std::vector<Post> ofKind(int kind) const {
        std::vector<Post> out;
        for (const Post& p : posts) {
            if (p.kind == kind) out.push_back(p);
        }
        return out;
    }

    std::vector<Post> posts;
};

// Every post of the bytes fed in one block through a fresh RTCM 3 hub.
inline PostRecorder decodeRtcm(const std::string& bytes) {
    PostRecorder recorder;
    DecoderHub hub;
    const std::int32_t streams[] = {static_cast<std::int32_t>(DecoderStreamType::Rtcm3)};
    hub.open(nullptr, streams, 1);
    hub.setMessageSink(&recorder);
    hub.feed(bytes.data(), bytes.size(), nullptr);
    hub.close();
    return recorder;
}

}  // namespace rtcm3test
