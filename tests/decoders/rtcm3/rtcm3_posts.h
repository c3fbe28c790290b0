#pragma once
// Feeds bytes through a decoder hub opened for RTCM 3 and keeps every post:
// its kind, the message number of its frame, the good flag and a copy of the
// record (records are valid only during the post).

#include <cstring>
#include <string>
#include <variant>
#include <vector>

#include "decoders/rtcm3/rtcm3_client.h"
#include "decoders/rtcm3/rtcm3_records.h"
#include "decoders/stream/decoder_hub.h"
#include "support/byte_span.h"

namespace rtcm3test {

using namespace decoders;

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
        if (m.rtcm != nullptr) {
            if (m.rtcm->header) p.msgNumber = m.rtcm->header->msgNumber;
            std::visit(
                [&p](const auto* record) {
                    if (record == nullptr) return;
                    const auto* b = reinterpret_cast<const unsigned char*>(record);
                    p.bytes.assign(b, b + sizeof *record);
                },
                m.rtcm->record);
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
    hub.feed(testsupport::byteSpan(bytes));
    hub.close();
    return recorder;
}

}  // namespace rtcm3test
