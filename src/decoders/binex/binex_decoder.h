#pragma once
// BINEX stream decoder: the kernel that finds BINEX records in a byte
// stream, checks them with the record layer over a byte ring and decodes
// GNSS observation epochs (record 0x7F, subrecord 0x05); its client posts
// record headers and epochs to the decoder hub under the BINEX message kinds.
//
// Every decoder set holds one; BINEX files themselves are read by the file
// conversion. Damaged data (a satellite id of 0, a system code of 8 or
// more, a GLONASS satellite twice in an epoch, a checked body that cannot be
// read again) is told to the message sink once per stream and kind.

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "decoders/binex/binex_obs_fields.h"
#include "decoders/binex/binex_records.h"
#include "decoders/stream/byte_ring.h"
#include "decoders/stream/stream_kernel.h"

namespace decoders {

class DecoderHub;

// The BINEX member of MessageKindTriple.
namespace BinexKind {
inline constexpr std::int32_t kRecordHeader = 0;
inline constexpr std::int32_t kObsEpoch = 10;
inline constexpr std::int32_t kNone = 11;
}  // namespace BinexKind

struct BinexRecordHeader {
    std::int32_t recordId = 0;
    std::uint8_t subrecordId = 0;
    std::uint8_t good = 0;  // the record's checksum was good
};

struct BinexObsValue {
    double pseudorange = 0;               // m
    double phase = 0;                     // m relative to the pseudorange
    double doppler = 0;                   // Hz
    std::array<std::int32_t, 5> flags{};  // the flags byte, then continuation bytes
    float snr = 0;                        // dB-Hz
    std::uint16_t lock = 0;
    std::uint8_t phasePresent = 0;  // 0 when the record marks the phase missing
};

struct BinexObsSat {
    std::int32_t system = 0;  // BINEX system code 0..15 (1 GLONASS)
    std::int16_t id = 0;
    std::uint8_t flag = 0;      // 1 when bit 7 of the system byte is clear
    std::uint8_t obsCount = 0;  // 0..7
    std::array<BinexObsValue, kBinexMaxObs> values{};
};

struct BinexObsEpoch {
    std::uint32_t minutes = 0;
    std::uint16_t milliseconds = 0;
    std::uint8_t satCount = 0;
    std::uint8_t hasClockOffset = 0;
    std::uint8_t hasExtra = 0;
    std::uint8_t clockOffsetHighBits = 0;
    std::int32_t clockOffset = 0;  // 22-bit signed value as stored
    std::uint8_t extraFlags = 0;
    double extraValue = 0;  // the last extra value / 1000
    std::array<BinexObsSat, kBinexMaxSats> satellites{};
};

// One record as the client posts it; a header post's record is the header.
using BinexRecord = std::variant<const BinexRecordHeader*, const BinexObsEpoch*>;

// A post of the BINEX client, typed (HubMessage::binex): the header of its
// record, the record and its kind (BinexKind). Valid during the post only.
struct BinexPost {
    const BinexRecordHeader* header = nullptr;
    BinexRecord record;
    std::int32_t kind = BinexKind::kNone;
};

// The kernel's handlers: every checked record's header (good false when its
// body failed), then the epoch of an observation record. Records are valid
// during the call.
class BinexClient {
public:
    virtual ~BinexClient() = default;
    virtual void onRecordHeader(const BinexRecordHeader* header, bool good) = 0;
    virtual void onObsEpoch(const BinexObsEpoch* epoch) = 0;
};

class BinexKernel : public NAV_Decoder_Kernel {
public:
    static constexpr int kRingBytes = 200000;
    // Bodies of this length or longer are never decoded.
    static constexpr std::uint32_t kMaxStreamBody = 5000;

    explicit BinexKernel(BinexClient* client);
    ~BinexKernel() override;
    BinexKernel(const BinexKernel&) = delete;
    BinexKernel& operator=(const BinexKernel&) = delete;

    void reset() override {}
    int freeSpace() override { return inputRing.freeSpace(); }
    int put(const std::uint8_t* data, int length) override { return length > 0 ? inputRing.write(data, length) : 0; }
    bool extraStep() override { return false; }
    KernelStatus findSync() override;
    KernelStatus checkFrame() override;
    KernelStatus decodeFrame() override;

    void setClient(BinexClient* c) { client = c; }
    // Empty rings, no record, a cleared header; damaged data is told anew.
    void restart();

private:
    // The kinds of damaged data told once per stream.
    enum class Damage : unsigned { kBodyUnreadable, kSatelliteIdZero, kSystemOutOfRange, kGlonassTwice };
    void tell(Damage kind, std::string_view text);
    // The record of `needed` bytes (body of `length`) whole in the input:
    // copied into the frame ring and its body read on trial.
    KernelStatus takeRecord(int needed, std::uint32_t length);
    void decodeObsEpoch(std::span<const std::uint8_t> body);
    void tellGlonassTwice(std::span<const std::int16_t> glonassIds);

    BinexClient* client = nullptr;
    RingBuffer<unsigned char> frameRing{kRingBytes};
    ByteRing inputRing{kRingBytes};
    std::vector<std::uint8_t> scratch;  // bytes copied from inputRing into frameRing
    std::vector<std::uint8_t> bodyBuffer;
    std::unique_ptr<BinexRecordReader> reader;
    unsigned told = 0;  // bits of the Damage kinds told in this stream
    std::uint8_t machineOrder = 0;
    std::int32_t recordId = 0;
    std::int32_t bodyLength = 0;
    std::int32_t reversible = 0;
    std::int32_t littleEndian = 0;
    std::int32_t status = 0;
    std::int32_t recordBytes = 0;  // bytes of the checked record behind its sync byte
    int awaitedBytes = 0;          // bytes the record being checked needs in inputRing
    std::uint8_t subrecordId = 0;
    BinexRecordHeader header;
    BinexObsFields fields;
    BinexObsEpoch epoch;
};

// Posts headers (kind 0, with the good flag given) and epochs (kind 10,
// good, with the header of their record) to its hub.
class BinexHubClient final : public BinexClient {
public:
    explicit BinexHubClient(DecoderHub* hub);

    void onRecordHeader(const BinexRecordHeader* header, bool good) override;
    void onObsEpoch(const BinexObsEpoch* epoch) override;

    DecoderDriver& driver() { return driver_; }
    BinexKernel& kernel() { return kernel_; }

private:
    void forward(const BinexRecord& record, std::int32_t kind, bool good);

    DecoderHub* hub_;
    const BinexRecordHeader* header_ = nullptr;  // of the record being posted
    DecoderDriver driver_;
    BinexKernel kernel_;
};

// Front end of the BINEX stream (stream type 0).
class BinexUDecoder final : public ClientUDecoder<BinexHubClient> {
public:
    explicit BinexUDecoder(DecoderHub& hub) : ClientUDecoder("BinexDecoder", hub) {}

    std::string getName() const override { return "Binex decoder"; }
    void restart() override { restartKernel(); }
};

}  // namespace decoders
