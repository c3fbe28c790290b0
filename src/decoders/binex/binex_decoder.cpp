#include "decoders/binex/binex_decoder.h"

#include "decoders/stream/decoder_hub.h"
#include "platform/message_sink.h"

namespace decoders {

namespace {

// Bytes of the ubnxi at the start of `bytes`, or 0 when it is not complete
// within `available` bytes.
int ubnxiBytes(const std::uint8_t* bytes, int available) {
    for (int i = 0; i < 4 && i < available; ++i)
        if (i == 3 || (bytes[i] & 0x80) == 0) return i + 1;
    return 0;
}

int checksumBytes(std::uint32_t covered) {
    if (covered <= 127) return 1;
    if (covered <= 4095) return 2;
    if (covered <= 1048575) return 4;
    return 16;
}

}  // namespace

BinexKernel::BinexKernel(BinexClient* c) : client(c) {
    inputRing.clear();
    int flag = 0;
    reader = openBinexRing(frameRing, flag);
    machineOrder = flag == 1 ? 1 : 0;
    scratch.resize(kMaxStreamBody + 32);
    bodyBuffer.resize(kMaxStreamBody);
}

BinexKernel::~BinexKernel() { releaseBinexRing(std::move(reader)); }

void BinexKernel::restart() {
    inputRing.clear();
    frameRing.clear();
    header = {};
    told = 0;
    awaitedBytes = 0;
}

void BinexKernel::tell(Damage kind, std::string_view text) {
    const unsigned bit = 1u << static_cast<unsigned>(kind);
    if (told & bit) return;
    told |= bit;
    platform::showMessage(text, "BINEX", platform::MessageIcon::Exclamation);
}

KernelStatus BinexKernel::findSync() {
    // Looked for in peeked runs of bytes; the bytes before a sync byte, and
    // the sync byte itself, are taken from the ring at once.
    std::uint8_t local[64];
    while (inputRing.size() > 0) {
        const int n = inputRing.peek(local, static_cast<int>(sizeof local));
        int i = 0;
        while (i < n && !(isBinexSync(local[i]) && reader)) ++i;
        inputRing.drop(i < n ? i + 1 : n);
        if (i < n) {
            const std::uint8_t c = local[i];
            reader->littleEndian = c == kBinexSyncForwardLittle || c == kBinexSyncReversibleLittle;
            reader->reversible = c == kBinexSyncReversibleLittle || c == kBinexSyncReversibleBig;
            return KernelStatus::SyncFound;
        }
    }
    return KernelStatus::NeedBytes;
}

KernelStatus BinexKernel::checkFrame() {
    if (!reader) return KernelStatus::Seek;
    // A record whose length is read already waits for its last byte without
    // its header being read again for every byte that comes in.
    if (inputRing.size() < awaitedBytes) return KernelStatus::NeedBytes;
    awaitedBytes = 0;
    reversible = reader->reversible;
    littleEndian = reader->littleEndian;
    reader->swap = (littleEndian != 0) != (machineOrder == 1);

    // Record id and length, read without taking them.
    std::uint8_t head[8];
    const int available = inputRing.peek(head, 8);
    const int idBytes = ubnxiBytes(head, available);
    const int lengthBytes = idBytes ? ubnxiBytes(head + idBytes, available - idBytes) : 0;
    if (lengthBytes == 0) return available >= 8 ? KernelStatus::Seek : KernelStatus::NeedBytes;
    const std::uint32_t length = decodeUbnxi(head + idBytes, lengthBytes, littleEndian != 0);
    // The sync byte is taken already: the search resumes behind it.
    if (length == 0 || length >= kMaxStreamBody) return KernelStatus::Seek;

    // The whole record: header, body, checksum and a reversible record's
    // reversed total and terminator. Only what the record needs is awaited,
    // so the last record of a stream is decoded too.
    const auto headerLength = static_cast<std::uint32_t>(idBytes + lengthBytes);
    const std::uint32_t covered = headerLength + length;
    const auto cs = static_cast<std::uint32_t>(checksumBytes(covered));
    const std::uint32_t total = 1 + covered + cs;
    const std::uint32_t trailer = reversible ? static_cast<std::uint32_t>(ubnxiSize(total)) + 1 : 0;
    const auto needed = static_cast<int>(covered + cs + trailer);
    if (inputRing.size() < needed) {
        awaitedBytes = needed;
        return KernelStatus::NeedBytes;
    }
    return takeRecord(needed, length);
}

KernelStatus BinexKernel::takeRecord(int needed, std::uint32_t length) {
    inputRing.peek(scratch.data(), needed);
    frameRing.clear();
    frameRing.write(scratch.data(), needed);
    int n = 0;
    recordId = static_cast<std::int32_t>(readUbnxi(*reader, reader->headerBytes.data(), n));
    reader->headerLength = n;
    readUbnxi(*reader, reader->headerBytes.data() + n, reader->lengthFieldBytes);
    reader->headerLength += reader->lengthFieldBytes;
    bodyLength = static_cast<std::int32_t>(length);

    const int bodyStart = frameRing.readPosition();
    const int held = frameRing.size();
    std::int32_t trial = bodyLength;
    readBinexBodyFromRing(*reader, bodyBuffer, trial, status);
    if (status == BinexStatus::kOk) {
        frameRing.setReadPosition(bodyStart);
        frameRing.setCount(held);
        inputRing.drop(needed);
        recordBytes = needed;
        return KernelStatus::FrameGood;
    }
    if (status == BinexStatus::kBadBody && client) {
        header.recordId = recordId;
        header.good = 0;
        client->onRecordHeader(&header, false);
    }
    return KernelStatus::Seek;
}

KernelStatus BinexKernel::decodeFrame() {
    if (!reader) return KernelStatus::Seek;
    reader->checksumLength = 0;
    std::int32_t n = bodyLength;
    readBinexBodyFromRing(*reader, bodyBuffer, n, status);
    if (status != BinexStatus::kOk) {
        tell(Damage::kBodyUnreadable, "Error reading body");
        return KernelStatus::Seek;
    }
    const std::span<const std::uint8_t> body(bodyBuffer.data(), static_cast<std::size_t>(n));
    std::int32_t cursor = 0;
    binexReadU8(*reader, body, cursor, subrecordId);
    header = {recordId, subrecordId, 1};
    if (client) client->onRecordHeader(&header, true);
    if (recordId == 0x7F && subrecordId == 0x05) decodeObsEpoch(body);
    return KernelStatus::Seek;
}

void BinexKernel::decodeObsEpoch(std::span<const std::uint8_t> body) {
    // A record whose fields run past its body posts no epoch.
    if (!readBinexObsFields(*reader, body, 1, fields)) return;
    epoch = BinexObsEpoch{};
    epoch.minutes = fields.minutes;
    epoch.milliseconds = fields.milliseconds;
    epoch.satCount = fields.satCount;
    epoch.hasClockOffset = fields.hasClock;
    if (fields.hasClock) {
        const auto& b = fields.clockBytes;
        epoch.clockOffsetHighBits = static_cast<std::uint8_t>(b[0] >> 6);
        const std::uint32_t v =
            static_cast<std::uint32_t>(b[0] & 0x3F) << 16 | static_cast<std::uint32_t>(b[1]) << 8 | b[2];
        epoch.clockOffset = static_cast<std::int32_t>((v ^ 0x200000u) - 0x200000u);
    }
    epoch.hasExtra = fields.hasExtra;
    epoch.extraFlags = fields.extraFlags;
    if (fields.extraCount > 0)
        epoch.extraValue = static_cast<std::int32_t>(fields.extraValues[fields.extraCount - 1u]) / 1000.0;

    std::array<std::int16_t, 32> glonass{};
    int glonassCount = 0;
    for (int s = 0; s < fields.satCount; ++s) {
        const BinexObsFieldSat& in = fields.sats[static_cast<std::size_t>(s)];
        BinexObsSat& sat = epoch.satellites[static_cast<std::size_t>(s)];
        sat.id = in.id;
        sat.system = in.system();
        sat.obsCount = in.obsCount;
        sat.flag = (in.systemByte & 0x80) == 0;
        if (in.id == 0) tell(Damage::kSatelliteIdZero, "Error: xId out of RANGE [1..255] !");
        if (sat.system >= 8) tell(Damage::kSystemOutOfRange, "Error: sysId out of RANGE [1..6] !");
        if (sat.system == 1 && glonassCount < 32) glonass[static_cast<std::size_t>(glonassCount++)] = sat.id;
        for (int k = 0; k < in.obsCount; ++k) {
            const BinexObsFieldValue& o = in.obs[static_cast<std::size_t>(k)];
            BinexObsValue& v = sat.values[static_cast<std::size_t>(k)];
            v.pseudorange = o.pseudorange;
            v.phase = o.phase;
            v.phasePresent = o.phasePresent;
            v.doppler = o.doppler;
            for (int i = 0; i < o.flagCount; ++i)
                v.flags[static_cast<std::size_t>(i)] = o.flags[static_cast<std::size_t>(i)];
            v.snr = o.snr;
            v.lock = o.lock;
        }
    }
    tellGlonassTwice(std::span(glonass.data(), static_cast<std::size_t>(glonassCount)));
    if (client) client->onObsEpoch(&epoch);
}

// A GLONASS satellite listed twice in one epoch.
void BinexKernel::tellGlonassTwice(std::span<const std::int16_t> ids) {
    for (std::size_t i = 0; i < ids.size(); ++i)
        for (std::size_t j = i + 1; j < ids.size(); ++j)
            if (ids[i] == ids[j]) {
                tell(Damage::kGlonassTwice, "ALARM Double GLN =" + std::to_string(ids[i]));
                return;
            }
}

BinexHubClient::BinexHubClient(DecoderHub* hub) : hub_(hub), kernel_(this) {}

void BinexHubClient::onRecordHeader(const BinexRecordHeader* header, bool good) {
    // Kept for the epoch of the same record.
    header_ = header;
    forward(header, BinexKind::kRecordHeader, good);
}

void BinexHubClient::onObsEpoch(const BinexObsEpoch* epoch) { forward(epoch, BinexKind::kObsEpoch, true); }

void BinexHubClient::forward(const BinexRecord& record, std::int32_t kind, bool good) {
    if (!hub_) return;
    const BinexPost typed{header_, record, kind};
    hub_->post({.kinds = {.binex = kind}, .good = good, .binex = &typed});
}

}  // namespace decoders
