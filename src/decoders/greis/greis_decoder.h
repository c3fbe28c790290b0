#pragma once
// GREIS stream decoder: the kernel that frames TPS receiver messages (two id
// characters, three upper-case hexadecimal length digits, the body), checks
// each by the checksum kind of its id and decodes twelve ids; its client
// posts the records to the decoder hub under the GREIS message kinds.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <variant>

#include "decoders/greis/greis_messages.h"
#include "decoders/stream/byte_ring.h"
#include "decoders/stream/stream_kernel.h"

namespace decoders {

class DecoderHub;

// The GREIS member of MessageKindTriple.
namespace GreisKind {
inline constexpr std::int32_t kGpsEph = 1;     // GE and QE
inline constexpr std::int32_t kGloEph = 2;     // NE
inline constexpr std::int32_t kGloEphExt = 3;  // NM
inline constexpr std::int32_t kDe = 4;
inline constexpr std::int32_t kGpsAlm = 5;  // GA
inline constexpr std::int32_t kGloAlm = 6;  // NA
inline constexpr std::int32_t kRx = 10;
inline constexpr std::int32_t kPx = 11;
inline constexpr std::int32_t kPg = 12;
inline constexpr std::int32_t kPv = 13;
inline constexpr std::int32_t kReceiverTime = 14;  // "~~"
inline constexpr std::int32_t kNone = 15;
}  // namespace GreisKind

// One record as the client posts it (PG and PV share the position record).
using GreisRecord =
    std::variant<const GreisGpsEphRecord*, const GreisGloEphRecord*, const GreisGloEphExtRecord*, const GreisDeRecord*,
                 const GreisGpsAlmRecord*, const GreisGloAlmRecord*, const GreisPositionRecord*, const GreisTimeRecord*,
                 const GreisRxRecord*, const GreisPxRecord*>;

// A post of the GREIS client, typed (HubMessage::greis): the record and its
// kind (GreisKind). Valid during the post only.
struct GreisPost {
    GreisRecord record;
    std::int32_t kind = GreisKind::kNone;
};

// One handler per decoded message; the record is valid during the call.
class TPS_Decoder_Client {
public:
    virtual ~TPS_Decoder_Client() = default;
    virtual void onGE(const GreisGpsEphRecord* record) = 0;
    virtual void onNE(const GreisGloEphRecord* record) = 0;
    virtual void onNM(const GreisGloEphExtRecord* record) = 0;
    virtual void onDE(const GreisDeRecord* record) = 0;
    virtual void onGA(const GreisGpsAlmRecord* record) = 0;
    virtual void onNA(const GreisGloAlmRecord* record) = 0;
    virtual void onPG(const GreisPositionRecord* record) = 0;
    virtual void onPV(const GreisPositionRecord* record) = 0;
    virtual void onReceiverTime(const GreisTimeRecord* record) = 0;
    virtual void onRX(const GreisRxRecord* record) = 0;
    virtual void onPX(const GreisPxRecord* record) = 0;
};

class TPS_Decoder : public NAV_Decoder_Kernel {
public:
    static constexpr int kRingBytes = 4150;
    static constexpr int kHeaderBytes = 5;
    static constexpr int kMaxBody = 0xFFF;
    static_assert(kRingBytes >= kHeaderBytes + kMaxBody, "the ring holds the longest frame");

    explicit TPS_Decoder(TPS_Decoder_Client* client);
    ~TPS_Decoder() override = default;
    TPS_Decoder(const TPS_Decoder&) = delete;
    TPS_Decoder& operator=(const TPS_Decoder&) = delete;

    // No effect on framing or decoding.
    void reset() override {}
    int freeSpace() override { return ring.freeSpace(); }
    int put(const std::uint8_t* data, int length) override { return ring.write(data, length); }
    // Decodes the current body once more as a receiver-time message.
    bool extraStep() override;
    KernelStatus findSync() override;
    KernelStatus checkFrame() override;
    KernelStatus decodeFrame() override;

    void setClient(TPS_Decoder_Client* c) { client = c; }
    // Empty ring and no frame; the receiver-time state starts afresh.
    void restart();

    std::int32_t currentMessageId() const { return messageId; }
    std::int32_t currentBodyLength() const { return bodyLength; }
    const GreisPxRecord& lastPx() const { return pxRecord; }

private:
    bool frameChecksumGood() const;
    void receiverTime(i32 timeOfDayMs);

    TPS_Decoder_Client* client = nullptr;
    RingBuffer<unsigned char> ring{kRingBytes};
    std::array<u8, kHeaderBytes + kMaxBody + 1> frame{};
    const u8* body = frame.data() + kHeaderBytes;
    std::int32_t messageId = 0;
    std::int32_t bodyLength = 0;
    std::int32_t checksumKind = 0;
    GreisPxRecord pxRecord;
    GreisRxRecord rxRecord;  // owns its arrays; overwritten by the next rX
    // Receiver-time state, milliseconds.
    std::int32_t dayOffset = 0;
    std::int32_t receiverTimeMs = 0;
    std::int32_t timeStep = 0;
    std::int32_t lastTime = 0;
    bool haveTime = false;
};

// Posts every decoded record to its hub with its GREIS kind, good = true.
class Convert_TPS final : public TPS_Decoder_Client {
public:
    explicit Convert_TPS(DecoderHub* hub);

    void onGE(const GreisGpsEphRecord* r) override { forward(r, GreisKind::kGpsEph); }
    void onNE(const GreisGloEphRecord* r) override { forward(r, GreisKind::kGloEph); }
    void onNM(const GreisGloEphExtRecord* r) override { forward(r, GreisKind::kGloEphExt); }
    void onDE(const GreisDeRecord* r) override { forward(r, GreisKind::kDe); }
    void onGA(const GreisGpsAlmRecord* r) override { forward(r, GreisKind::kGpsAlm); }
    void onNA(const GreisGloAlmRecord* r) override { forward(r, GreisKind::kGloAlm); }
    void onPG(const GreisPositionRecord* r) override { forward(r, GreisKind::kPg); }
    void onPV(const GreisPositionRecord* r) override { forward(r, GreisKind::kPv); }
    void onReceiverTime(const GreisTimeRecord* r) override { forward(r, GreisKind::kReceiverTime); }
    void onRX(const GreisRxRecord* r) override { forward(r, GreisKind::kRx); }
    void onPX(const GreisPxRecord* r) override { forward(r, GreisKind::kPx); }

    DecoderDriver& driver() { return driver_; }
    TPS_Decoder& kernel() { return kernel_; }

private:
    void forward(const GreisRecord& record, std::int32_t kind);

    DecoderHub* hub_;
    DecoderDriver driver_;
    TPS_Decoder kernel_;
};

// Front end of the GREIS stream (stream type 2).
class TpsUDecoder final : public ClientUDecoder<Convert_TPS> {
public:
    explicit TpsUDecoder(DecoderHub& hub) : ClientUDecoder("TPSUDecoder", hub) {}

    std::string getName() const override { return "TPS decoder"; }
    void restart() override { restartKernel(); }
};

}  // namespace decoders
