#pragma once
// RTCM 3 client interface, the hub-posting client, its front end, and the
// RTCM message kinds.
//
// For others to build on:
// - RtcmClient: one handler per message the kernel delivers; each
//   takes the kernel's record (valid until the next message of its type)
//   and the good flag (false only for a header whose CRC failed).
// - RtcmHubClient posts each header and message to its DecoderHub under
//   {11, kind, 15} with the kinds of RtcmKind below, typed (HubMessage::rtcm):
//   an RtcmPost with the frame's header and the record as an RtcmRecord, so
//   a message sink sees the header of the same frame beside every post.
// - RtcmDecoder is the front end the decoder set feeds for stream type 1.
// - rtcmMsmKind gives the kind of an MSM message number (2 outside the table).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <variant>

#include "decoders/rtcm3/rtcm3_decoder.h"
#include "decoders/stream/decoder_hub.h"
#include "decoders/stream/stream_kernel.h"

namespace decoders {

struct RtcmMsmMsg;
struct Rtcm1001Msg;
struct Rtcm1002Msg;
struct Rtcm1003Msg;
struct Rtcm1004Msg;
struct Rtcm1005Msg;
struct Rtcm1006Msg;
struct Rtcm1007Msg;
struct Rtcm1008Msg;
struct Rtcm1009Msg;
struct Rtcm1010Msg;
struct Rtcm1011Msg;
struct Rtcm1012Msg;
struct Rtcm1013Msg;
struct Rtcm1019Msg;
struct Rtcm1020Msg;
struct Rtcm1029Msg;
struct Rtcm1032Msg;
struct Rtcm1033Msg;
struct Rtcm1042Msg;
struct Rtcm1044Msg;
struct RtcmGalEphMsg;
struct RtcmSsrOrbitMsg;
struct RtcmSsrClockMsg;
struct RtcmSsrCombinedMsg;
struct Rtcm1230Msg;
struct Rtcm4091PositionMsg;
struct Rtcm4091TextMsg;
struct Rtcm4091Sub101Msg;
struct Rtcm4091Sub112Msg;

// RTCM message kinds: the RTCM member of a MessageKindTriple (142 none).
namespace RtcmKind {
inline constexpr std::int32_t Header = 1;
inline constexpr std::int32_t MsmOther = 2;  // an MSM number outside the table (1131, 1132, ...)
inline constexpr std::int32_t Msg1042 = 4;
inline constexpr std::int32_t Msg1044 = 5;
inline constexpr std::int32_t Msg1045 = 6;
inline constexpr std::int32_t Msg1046 = 7;
inline constexpr std::int32_t Msg1001 = 8;  // 1001-1004: 8-11
inline constexpr std::int32_t Msg1002 = 9;
inline constexpr std::int32_t Msg1003 = 10;
inline constexpr std::int32_t Msg1004 = 11;
inline constexpr std::int32_t Msg1009 = 12;  // 1009-1012: 12-15
inline constexpr std::int32_t Msg1010 = 13;
inline constexpr std::int32_t Msg1011 = 14;
inline constexpr std::int32_t Msg1012 = 15;
inline constexpr std::int32_t Msg1005 = 16;  // 1005-1008: 16-19
inline constexpr std::int32_t Msg1006 = 17;
inline constexpr std::int32_t Msg1007 = 18;
inline constexpr std::int32_t Msg1008 = 19;
inline constexpr std::int32_t Msg1013 = 20;
inline constexpr std::int32_t Msg1019 = 25;
inline constexpr std::int32_t Msg1020 = 26;
inline constexpr std::int32_t Msg1029 = 35;
inline constexpr std::int32_t Msg1032 = 38;
inline constexpr std::int32_t Msg1033 = 39;
inline constexpr std::int32_t SsrOrbitGps = 45;      // 1057
inline constexpr std::int32_t SsrOrbitGlo = 46;      // 1063
inline constexpr std::int32_t SsrOrbitGal = 96;      // 1240
inline constexpr std::int32_t SsrOrbitQzs = 97;      // 1246
inline constexpr std::int32_t SsrOrbitBds = 99;      // 1258
inline constexpr std::int32_t SsrClockGps = 100;     // 1058
inline constexpr std::int32_t SsrClockGlo = 101;     // 1064
inline constexpr std::int32_t SsrClockGal = 102;     // 1241
inline constexpr std::int32_t SsrClockQzs = 103;     // 1247
inline constexpr std::int32_t SsrClockBds = 105;     // 1259
inline constexpr std::int32_t SsrCombinedGps = 112;  // 1060
inline constexpr std::int32_t SsrCombinedGlo = 113;  // 1066
inline constexpr std::int32_t SsrCombinedGal = 114;  // 1243
inline constexpr std::int32_t SsrCombinedQzs = 115;  // 1249
inline constexpr std::int32_t SsrCombinedBds = 117;  // 1261
inline constexpr std::int32_t Msg1230 = 137;
inline constexpr std::int32_t Msg4091Position = 138;  // sub-type 102
inline constexpr std::int32_t Msg4091Text = 139;      // sub-type 100
inline constexpr std::int32_t Msg4091Sub101 = 140;
inline constexpr std::int32_t Msg4091Sub112 = 141;
inline constexpr std::int32_t None = kRtcmKindNone;
}  // namespace RtcmKind

// Kind of an MSM message: 1071-1077 47-53, 1081-1087 54-60, 1091-1097 61-67,
// 1101-1107 68-74, 1111-1117 75-81, 1121-1127 82-88, 1133-1137 91-95; any
// other number 2.
std::int32_t rtcmMsmKind(int msgNumber);

// One record as the client posts it; a header post's record is the header.
using RtcmRecord =
    std::variant<const RtcmFrameHeader*, const RtcmMsmMsg*, const Rtcm1001Msg*, const Rtcm1002Msg*, const Rtcm1003Msg*,
                 const Rtcm1004Msg*, const Rtcm1009Msg*, const Rtcm1010Msg*, const Rtcm1011Msg*, const Rtcm1012Msg*,
                 const Rtcm1005Msg*, const Rtcm1006Msg*, const Rtcm1007Msg*, const Rtcm1008Msg*, const Rtcm1019Msg*,
                 const Rtcm1020Msg*, const Rtcm1042Msg*, const Rtcm1044Msg*, const RtcmGalEphMsg*, const Rtcm1013Msg*,
                 const Rtcm1029Msg*, const Rtcm1032Msg*, const Rtcm1033Msg*, const RtcmSsrCombinedMsg*,
                 const RtcmSsrOrbitMsg*, const RtcmSsrClockMsg*, const Rtcm1230Msg*, const Rtcm4091PositionMsg*,
                 const Rtcm4091TextMsg*, const Rtcm4091Sub101Msg*, const Rtcm4091Sub112Msg*>;

// A post of the RTCM 3 client, typed: the header of its frame, its record
// and its kind (RtcmKind). Valid during the post only.
struct RtcmPost {
    const RtcmFrameHeader* header = nullptr;
    RtcmRecord record;
    std::int32_t kind = RtcmKind::None;
};

class RtcmClient {
public:
    virtual ~RtcmClient() = default;
    virtual void reset() = 0;
    virtual void onHeader(const RtcmFrameHeader* header, bool good) = 0;
    virtual void onMsm(const RtcmMsmMsg* msg, bool good) = 0;
    virtual void onRtcm1001(const Rtcm1001Msg* msg, bool good) = 0;
    virtual void onRtcm1002(const Rtcm1002Msg* msg, bool good) = 0;
    virtual void onRtcm1003(const Rtcm1003Msg* msg, bool good) = 0;
    virtual void onRtcm1004(const Rtcm1004Msg* msg, bool good) = 0;
    virtual void onRtcm1009(const Rtcm1009Msg* msg, bool good) = 0;
    virtual void onRtcm1010(const Rtcm1010Msg* msg, bool good) = 0;
    virtual void onRtcm1011(const Rtcm1011Msg* msg, bool good) = 0;
    virtual void onRtcm1012(const Rtcm1012Msg* msg, bool good) = 0;
    virtual void onRtcm1005(const Rtcm1005Msg* msg, bool good) = 0;
    virtual void onRtcm1006(const Rtcm1006Msg* msg, bool good) = 0;
    virtual void onRtcm1007(const Rtcm1007Msg* msg, bool good) = 0;
    virtual void onRtcm1008(const Rtcm1008Msg* msg, bool good) = 0;
    virtual void onRtcm1019(const Rtcm1019Msg* msg, bool good) = 0;
    virtual void onRtcm1020(const Rtcm1020Msg* msg, bool good) = 0;
    virtual void onRtcm1042(const Rtcm1042Msg* msg, bool good) = 0;
    virtual void onRtcm1044(const Rtcm1044Msg* msg, bool good) = 0;
    virtual void onRtcm1045(const RtcmGalEphMsg* msg, bool good) = 0;
    virtual void onRtcm1046(const RtcmGalEphMsg* msg, bool good) = 0;
    virtual void onRtcm1013(const Rtcm1013Msg* msg, bool good) = 0;
    virtual void onRtcm1029(const Rtcm1029Msg* msg, bool good) = 0;
    virtual void onRtcm1032(const Rtcm1032Msg* msg, bool good) = 0;
    virtual void onRtcm1033(const Rtcm1033Msg* msg, bool good) = 0;
    virtual void onSsrCombinedGps(const RtcmSsrCombinedMsg* msg, int msgNumber, bool good) = 0;
    virtual void onSsrCombinedGlo(const RtcmSsrCombinedMsg* msg, int msgNumber, bool good) = 0;
    virtual void onSsrCombinedGal(const RtcmSsrCombinedMsg* msg, int msgNumber, bool good) = 0;
    virtual void onSsrCombinedQzs(const RtcmSsrCombinedMsg* msg, int msgNumber, bool good) = 0;
    virtual void onSsrCombinedBds(const RtcmSsrCombinedMsg* msg, int msgNumber, bool good) = 0;
    virtual void onSsrOrbitGps(const RtcmSsrOrbitMsg* msg, bool good) = 0;
    virtual void onSsrOrbitGlo(const RtcmSsrOrbitMsg* msg, bool good) = 0;
    virtual void onSsrOrbitGal(const RtcmSsrOrbitMsg* msg, bool good) = 0;
    virtual void onSsrOrbitQzs(const RtcmSsrOrbitMsg* msg, bool good) = 0;
    virtual void onSsrOrbitBds(const RtcmSsrOrbitMsg* msg, bool good) = 0;
    virtual void onSsrClockGps(const RtcmSsrClockMsg* msg, bool good) = 0;
    virtual void onSsrClockGlo(const RtcmSsrClockMsg* msg, bool good) = 0;
    virtual void onSsrClockGal(const RtcmSsrClockMsg* msg, bool good) = 0;
    virtual void onSsrClockQzs(const RtcmSsrClockMsg* msg, bool good) = 0;
    virtual void onSsrClockBds(const RtcmSsrClockMsg* msg, bool good) = 0;
    virtual void onRtcm1230(const Rtcm1230Msg* msg, bool good) = 0;
    virtual void on4091_102(const Rtcm4091PositionMsg* msg, bool good) = 0;
    virtual void on4091_100(const Rtcm4091TextMsg* msg, bool good) = 0;
    virtual void on4091_101(const Rtcm4091Sub101Msg* msg, bool good) = 0;
    virtual void on4091_112(const Rtcm4091Sub112Msg* msg, bool good) = 0;
};

// Owns the kernel and its driver; forwards everything to its hub.
class RtcmHubClient final : public RtcmClient {
public:
    explicit RtcmHubClient(DecoderHub* hub);
    RtcmHubClient(const RtcmHubClient&) = delete;
    RtcmHubClient& operator=(const RtcmHubClient&) = delete;

    void reset() override {}
    void onHeader(const RtcmFrameHeader* header, bool good) override;
    void onMsm(const RtcmMsmMsg* msg, bool good) override;
    void onRtcm1001(const Rtcm1001Msg* msg, bool good) override { forward(msg, RtcmKind::Msg1001, good); }
    void onRtcm1002(const Rtcm1002Msg* msg, bool good) override { forward(msg, RtcmKind::Msg1002, good); }
    void onRtcm1003(const Rtcm1003Msg* msg, bool good) override { forward(msg, RtcmKind::Msg1003, good); }
    void onRtcm1004(const Rtcm1004Msg* msg, bool good) override { forward(msg, RtcmKind::Msg1004, good); }
    void onRtcm1009(const Rtcm1009Msg* msg, bool good) override { forward(msg, RtcmKind::Msg1009, good); }
    void onRtcm1010(const Rtcm1010Msg* msg, bool good) override { forward(msg, RtcmKind::Msg1010, good); }
    void onRtcm1011(const Rtcm1011Msg* msg, bool good) override { forward(msg, RtcmKind::Msg1011, good); }
    void onRtcm1012(const Rtcm1012Msg* msg, bool good) override { forward(msg, RtcmKind::Msg1012, good); }
    void onRtcm1005(const Rtcm1005Msg* msg, bool good) override { forward(msg, RtcmKind::Msg1005, good); }
    void onRtcm1006(const Rtcm1006Msg* msg, bool good) override { forward(msg, RtcmKind::Msg1006, good); }
    void onRtcm1007(const Rtcm1007Msg* msg, bool good) override { forward(msg, RtcmKind::Msg1007, good); }
    void onRtcm1008(const Rtcm1008Msg* msg, bool good) override { forward(msg, RtcmKind::Msg1008, good); }
    void onRtcm1019(const Rtcm1019Msg* msg, bool good) override { forward(msg, RtcmKind::Msg1019, good); }
    void onRtcm1020(const Rtcm1020Msg* msg, bool good) override { forward(msg, RtcmKind::Msg1020, good); }
    void onRtcm1042(const Rtcm1042Msg* msg, bool good) override { forward(msg, RtcmKind::Msg1042, good); }
    void onRtcm1044(const Rtcm1044Msg* msg, bool good) override { forward(msg, RtcmKind::Msg1044, good); }
    void onRtcm1045(const RtcmGalEphMsg* msg, bool good) override { forward(msg, RtcmKind::Msg1045, good); }
    void onRtcm1046(const RtcmGalEphMsg* msg, bool good) override { forward(msg, RtcmKind::Msg1046, good); }
    void onRtcm1013(const Rtcm1013Msg* msg, bool good) override { forward(msg, RtcmKind::Msg1013, good); }
    void onRtcm1029(const Rtcm1029Msg* msg, bool good) override { forward(msg, RtcmKind::Msg1029, good); }
    void onRtcm1032(const Rtcm1032Msg* msg, bool good) override { forward(msg, RtcmKind::Msg1032, good); }
    void onRtcm1033(const Rtcm1033Msg* msg, bool good) override { forward(msg, RtcmKind::Msg1033, good); }
    void onSsrCombinedGps(const RtcmSsrCombinedMsg* msg, int, bool good) override {
        forward(msg, RtcmKind::SsrCombinedGps, good);
    }
    void onSsrCombinedGlo(const RtcmSsrCombinedMsg* msg, int, bool good) override {
        forward(msg, RtcmKind::SsrCombinedGlo, good);
    }
    void onSsrCombinedGal(const RtcmSsrCombinedMsg* msg, int, bool good) override {
        forward(msg, RtcmKind::SsrCombinedGal, good);
    }
    void onSsrCombinedQzs(const RtcmSsrCombinedMsg* msg, int, bool good) override {
        forward(msg, RtcmKind::SsrCombinedQzs, good);
    }
    void onSsrCombinedBds(const RtcmSsrCombinedMsg* msg, int, bool good) override {
        forward(msg, RtcmKind::SsrCombinedBds, good);
    }
    void onSsrOrbitGps(const RtcmSsrOrbitMsg* msg, bool good) override { forward(msg, RtcmKind::SsrOrbitGps, good); }
    void onSsrOrbitGlo(const RtcmSsrOrbitMsg* msg, bool good) override { forward(msg, RtcmKind::SsrOrbitGlo, good); }
    void onSsrOrbitGal(const RtcmSsrOrbitMsg* msg, bool good) override { forward(msg, RtcmKind::SsrOrbitGal, good); }
    void onSsrOrbitQzs(const RtcmSsrOrbitMsg* msg, bool good) override { forward(msg, RtcmKind::SsrOrbitQzs, good); }
    void onSsrOrbitBds(const RtcmSsrOrbitMsg* msg, bool good) override { forward(msg, RtcmKind::SsrOrbitBds, good); }
    void onSsrClockGps(const RtcmSsrClockMsg* msg, bool good) override { forward(msg, RtcmKind::SsrClockGps, good); }
    void onSsrClockGlo(const RtcmSsrClockMsg* msg, bool good) override { forward(msg, RtcmKind::SsrClockGlo, good); }
    void onSsrClockGal(const RtcmSsrClockMsg* msg, bool good) override { forward(msg, RtcmKind::SsrClockGal, good); }
    void onSsrClockQzs(const RtcmSsrClockMsg* msg, bool good) override { forward(msg, RtcmKind::SsrClockQzs, good); }
    void onSsrClockBds(const RtcmSsrClockMsg* msg, bool good) override { forward(msg, RtcmKind::SsrClockBds, good); }
    void onRtcm1230(const Rtcm1230Msg* msg, bool good) override { forward(msg, RtcmKind::Msg1230, good); }
    void on4091_102(const Rtcm4091PositionMsg* msg, bool good) override {
        forward(msg, RtcmKind::Msg4091Position, good);
    }
    void on4091_100(const Rtcm4091TextMsg* msg, bool good) override { forward(msg, RtcmKind::Msg4091Text, good); }
    void on4091_101(const Rtcm4091Sub101Msg* msg, bool good) override { forward(msg, RtcmKind::Msg4091Sub101, good); }
    void on4091_112(const Rtcm4091Sub112Msg* msg, bool good) override { forward(msg, RtcmKind::Msg4091Sub112, good); }

    DecoderDriver& driver() { return driver_; }
    RtcmKernel& kernel() { return kernel_; }

private:
    template <class Record>
    void forward(const Record* record, std::int32_t kind, bool good) {
        if (!hub_) return;
        const RtcmPost typed{header_, RtcmRecord(record), kind};
        hub_->post({.kinds = {.rtcm = kind}, .good = good, .rtcm = &typed});
    }

    DecoderHub* hub_;
    const RtcmFrameHeader* header_ = nullptr;  // of the frame being posted
    DecoderDriver driver_;
    RtcmKernel kernel_;
};

// Front end of the RTCM 3 stream (stream type 1).
class RtcmDecoder final : public ClientUDecoder<RtcmHubClient> {
public:
    explicit RtcmDecoder(DecoderHub& hub) : ClientUDecoder("Rtcm3PureDecoder", hub) {}

    std::string getName() const override { return "RTCM_3 decoder"; }
    // The same client: empty input, seeking driver, counters at 0, and SSR
    // records that start their next epoch afresh (they accumulate satellites
    // across messages); every other record is rewritten by its next message.
    // No new client: its 117 KB of records would be cleared again.
    void restart() override { restartKernel(); }
    // A frame start near the end that announces more bytes than follow
    // hides no frame behind it: it is passed over and the rest searched.
    void finishInput() override {
        DecoderDriver& driver = client().driver();
        while (driver.state == static_cast<std::int32_t>(KernelStatus::SyncFound) &&
               client().kernel().passOverUnfinished()) {
            driver.state = static_cast<std::int32_t>(KernelStatus::Seek);
            driver.run(false);
        }
    }
};

}  // namespace decoders
