/*
 * Turns MSM message numbers into kinds and posts frame headers and MSM records to the hub, each
 * beside the header stored last.
 */
#include "decoders/rtcm3/rtcm3_client.h"

#include "decoders/rtcm3/rtcm3_records.h"

namespace decoders {

// For example, 1094 has group 109 and type 4, giving 47 + 14 + 3 = 64.
std::int32_t rtcmMsmKind(int msgNumber) {
    const int group = msgNumber / 10;  // 107 GPS .. 113 NavIC
    const int type = msgNumber % 10;   // MSM1..MSM7
    if (msgNumber < 1071 || msgNumber > 1137 || type < 1 || type > 7) return RtcmKind::MsmOther;
    if (group <= 112) return 47 + (group - 107) * 7 + (type - 1);
    if (type >= 3) return 91 + (type - 3);  // NavIC MSM3-7
    return RtcmKind::MsmOther;
}

RTC3_pureClient::RTC3_pureClient(DecoderHub* hub) : hub_(hub), kernel_(this) { driver_.state = 0; }

void RTC3_pureClient::onHeader(const RtcmFrameHeader* header, bool good) {
    if (!hub_) return;
    // Kept for the messages of the same frame.
    header_ = header;
    // Must follow the store above, because forward() puts header_ into the post.
    forward(header, RtcmKind::Header, good);
}

void RTC3_pureClient::onMsm(const RtcmMsmMsg* msg, bool good) {
    forward(msg, msg ? rtcmMsmKind(msg->msgNumber16) : RtcmKind::MsmOther, good);
}

}  // namespace decoders
