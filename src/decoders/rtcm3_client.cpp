#include "decoders/rtcm3_client.h"

#include <algorithm>
#include <climits>

#include "decoders/rtcm3_records.h"

namespace decoders {

std::int32_t rtcmMsmKind(int msgNumber) {
    const int group = msgNumber / 10;  // 107 GPS .. 113 NavIC
    const int type = msgNumber % 10;   // MSM1..MSM7
    if (msgNumber < 1071 || msgNumber > 1137 || type < 1 || type > 7) return RtcmKind::MsmOther;
    if (group <= 112) return 47 + (group - 107) * 7 + (type - 1);
    if (type >= 3) return 91 + (type - 3);  // NavIC MSM3-7
    return RtcmKind::MsmOther;
}

RTC3_pureClient::RTC3_pureClient(DecoderHub* hub) : hub_(hub), kernel_(this) { driver_.state = 0; }

void RTC3_pureClient::forward(const void* record, std::int32_t kind, bool good) {
    if (!hub_) return;
    MessageKindTriple kinds;
    kinds.rtcm = kind;
    hub_->post(record, kinds, good);
}

void RTC3_pureClient::onHeader(const RtcmFrameHeader* header, bool good) {
    if (!hub_) return;
    MessageKindTriple kinds;
    kinds.rtcm = RtcmKind::Header;
    // The header first, so that the post carries its own frame's header.
    hub_->setHeader(header, kinds);
    hub_->post(header, kinds, good);
}

void RTC3_pureClient::onMsm(const RtcmMsmMsg* msg, bool good) {
    forward(msg, msg ? rtcmMsmKind(msg->msgNumber16) : RtcmKind::MsmOther, good);
}

RtcmDecoder::RtcmDecoder(DecoderHub& hub) : UDecoder("Rtcm3PureDecoder"), hub_(&hub) {
    reset();
    makeClient();
}

void RtcmDecoder::makeClient() {
    client_ = std::make_unique<RTC3_pureClient>(hub_);
    client_->driver().kernel = &client_->kernel();
    client_->kernel().setClient(client_.get());
}

RtcmDecoder::~RtcmDecoder() = default;

void RtcmDecoder::reset() {
    resultCount_ = 0;
    result_ = nullptr;
    scratch_.clear();
}

bool RtcmDecoder::decode(const void* data, std::size_t length) {
    setInput(data, length);
    decodeInput();
    return true;
}

void RtcmDecoder::setInput(const void* data, std::size_t length) {
    input_ = data;
    inputLength_ = length;
}

int RtcmDecoder::decodeInput() {
    // The driver takes an int length: longer inputs go in pieces.
    const auto* bytes = static_cast<const unsigned char*>(input_);
    std::size_t left = bytes ? inputLength_ : 0;
    while (left > 0) {
        const std::size_t n = std::min<std::size_t>(left, INT_MAX / 2);
        client_->driver().feed(bytes, static_cast<int>(n));
        bytes += n;
        left -= n;
    }
    return 0;
}

// A new client: empty ring, seeking driver, message records as built (the
// SSR records accumulate satellites across messages).
void RtcmDecoder::restart() { makeClient(); }

}  // namespace decoders
