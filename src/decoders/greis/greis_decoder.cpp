/*
 * Cuts GREIS messages out of a byte stream and hands decoded records to a client. Bytes wait in
 * the ring while findSync recognises a header, checkFrame copies the complete message to a linear
 * buffer and tests its checksum, and decodeFrame removes it and picks a body decoder by id. The
 * steps depend on that order, since the later ones use the id, length and checksum kind that
 * findSync stored. Convert_TPS is the client that wraps the records for the hub.
 */
#include "decoders/greis/greis_decoder.h"

#include "decoders/greis/greis_ids.h"
#include "decoders/stream/decoder_crc.h"
#include "decoders/stream/decoder_hub.h"

namespace decoders {
namespace {

// Being constexpr, it can form the case labels in decodeFrame: 'G', 'E' gives 0x4745.
constexpr std::int32_t id(char a, char b) { return greisMessageId(a, b); }

int hexDigitValue(u8 c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;  // lower case is no length digit
}

constexpr std::int32_t kDayMs = 86400000;

}  // namespace

TPS_Decoder::TPS_Decoder(TPS_Decoder_Client* c) : client(c) {}

// The client and the last rX and pX records stay. With haveTime cleared, the next receiver time
// reports a step of 0.
void TPS_Decoder::restart() {
    ring.clear();
    messageId = bodyLength = checksumKind = 0;
    dayOffset = receiverTimeMs = timeStep = lastTime = 0;
    haveTime = false;
}

KernelStatus TPS_Decoder::findSync() {
    while (ring.size() >= kHeaderBytes) {
        const u8 a = ring.at(0);
        const u8 b = ring.at(1);
        const int kind = GreisIdTable::checksumKind(a, b);
        if (kind >= 0) {
            const int d0 = hexDigitValue(ring.at(2));
            const int d1 = hexDigitValue(ring.at(3));
            const int d2 = hexDigitValue(ring.at(4));
            if (d0 >= 0 && d1 >= 0 && d2 >= 0) {
                // The length counts the body without the five header bytes: "GE07B" gives 0x07B =
                // 123, a frame of 128 bytes.
                const int length = (d0 << 8) | (d1 << 4) | d2;
                // A body must hold its own checksum.
                const int checksumBytes = kind == 1 ? 1 : (kind >= 2 ? 2 : 0);
                if (length >= checksumBytes) {
                    messageId = id(static_cast<char>(a), static_cast<char>(b));
                    bodyLength = length;
                    checksumKind = kind;
                    return KernelStatus::SyncFound;
                }
            }
        }
        // Only one byte goes, because a real header may start at the very next one. Up to four
        // bytes remain in the ring for the next call.
        ring.drop(1);
    }
    return KernelStatus::NeedBytes;
}

// Reads the copy in frame, so checkFrame must have filled it. The sums cover the header as well as
// the body, up to but not including the checksum bytes.
bool TPS_Decoder::frameChecksumGood() const {
    const int total = bodyLength + kHeaderBytes;
    switch (checksumKind) {
        case 0: return true;
        case 1:
            return frame[static_cast<std::size_t>(total - 1)] ==
                   greisChecksum(frame.data(), static_cast<std::size_t>(total - 1));
        case 2: {
            const int hi = hexDigitValue(frame[static_cast<std::size_t>(total - 2)]);
            const int lo = hexDigitValue(frame[static_cast<std::size_t>(total - 1)]);
            return hi >= 0 && lo >= 0 &&
                   ((hi << 4) | lo) == greisChecksum(frame.data(), static_cast<std::size_t>(total - 2));
        }
        case 3: {
            // The low byte comes first: 0x34 0x12 is the stored value 0x1234.
            const unsigned stored = frame[static_cast<std::size_t>(total - 2)] |
                                    (static_cast<unsigned>(frame[static_cast<std::size_t>(total - 1)]) << 8);
            return stored == tableCrc(1, 0, frame.data(), static_cast<std::size_t>(total - 2));
        }
        default: return false;
    }
}

KernelStatus TPS_Decoder::checkFrame() {
    const int total = bodyLength + kHeaderBytes;
    // Waiting leaves the ring untouched, so the same header is tested again once more bytes
    // arrive.
    if (ring.size() < total) return KernelStatus::NeedBytes;
    // The bytes are copied but stay in the ring. If the checksum fails, the search can then resume
    // one byte further on and find a message that begins inside the rejected one.
    ring.peek(frame.data(), total);
    if (frameChecksumGood()) return KernelStatus::FrameGood;
    ring.drop(1);
    return KernelStatus::Seek;
}

void TPS_Decoder::receiverTime(i32 timeOfDayMs) {
    // 64-bit sums: the fields keep their 32 bits, wrapping as they must.
    const std::int64_t now = std::int64_t{timeOfDayMs} + dayOffset;
    std::int64_t step = haveTime ? now - lastTime : 0;
    std::int64_t time = now;
    // The time of day falls by about a day at midnight: one day more.
    if (step < -kDayMs / 2 && step > -kDayMs * std::int64_t{3} / 2) {
        // Example: after 86399000 a time of day of 500 gives a step of -86398500, which lies
        // between minus half a day and minus one and a half days. The offset grows by 86400000,
        // the time becomes 86400500 and the step 1500. A small step back, such as -1000, is passed
        // on as it is.
        dayOffset = static_cast<std::int32_t>(static_cast<std::uint32_t>(std::int64_t{dayOffset} + kDayMs));
        time += kDayMs;
        step += kDayMs;
    }
    receiverTimeMs = static_cast<std::int32_t>(static_cast<std::uint32_t>(time));
    timeStep = static_cast<std::int32_t>(static_cast<std::uint32_t>(step));
    lastTime = receiverTimeMs;
    haveTime = true;
    GreisTimeRecord record{receiverTimeMs, timeStep};
    // The record lives on the stack, so the client must copy what it wants to keep.
    if (client) client->onReceiverTime(&record);
}

bool TPS_Decoder::extraStep() {
    i32 t = 0;
    // The message id is not tested here; the first four body bytes are taken as the time.
    // Repeating a "~~" message this way yields a step of 0.
    if (!decodeGreisTime(body, bodyLength, t)) return false;
    receiverTime(t);
    return true;
}

KernelStatus TPS_Decoder::decodeFrame() {
    // The frame can leave the ring first because decoding reads the copy. It is gone even when
    // there is no client or the body proves too short.
    ring.drop(bodyLength + kHeaderBytes);
    if (!client) return KernelStatus::Seek;
    const int n = bodyLength;
    switch (messageId) {
        case id('G', 'E'):
        case id('Q', 'E'): {
            GreisGpsEphRecord r;
            if (decodeGreisGpsEph(body, n, r)) client->onGE(&r);
            break;
        }
        case id('N', 'E'): {
            GreisGloEphRecord r;
            if (decodeGreisGloEph(body, n, r)) client->onNE(&r);
            break;
        }
        case id('N', 'M'): {
            GreisGloEphExtRecord r;
            if (decodeGreisGloEphExt(body, n, r)) client->onNM(&r);
            break;
        }
        case id('D', 'E'): {
            GreisDeRecord r;
            if (decodeGreisDe(body, n, r)) client->onDE(&r);
            break;
        }
        case id('G', 'A'): {
            GreisGpsAlmRecord r;
            if (decodeGreisGpsAlm(body, n, r)) client->onGA(&r);
            break;
        }
        case id('N', 'A'): {
            GreisGloAlmRecord r;
            if (decodeGreisGloAlm(body, n, r)) client->onNA(&r);
            break;
        }
        case id('P', 'G'): {
            GreisPositionRecord r;
            if (decodeGreisPg(body, n, r)) client->onPG(&r);
            break;
        }
        case id('P', 'V'): {
            GreisPositionRecord r;
            if (decodeGreisPv(body, n, r)) client->onPV(&r);
            break;
        }
        case id('~', '~'): {
            i32 t = 0;
            if (decodeGreisTime(body, n, t)) receiverTime(t);
            break;
        }
        // The rX and pX records are members: rX reuses its arrays from message to message, and pX
        // stays readable through lastPx.
        case id('r', 'X'):
            if (decodeGreisRx(body, n, rxRecord)) client->onRX(&rxRecord);
            break;
        case id('p', 'X'):
            if (decodeGreisPx(body, n, pxRecord)) client->onPX(&pxRecord);
            break;
        default: break;  // framed and checked, not decoded
    }
    return KernelStatus::Seek;
}

// The kernel only stores the pointer to this client during construction and calls nothing on it
// yet.
Convert_TPS::Convert_TPS(DecoderHub* hub) : hub_(hub), kernel_(this) {}

void Convert_TPS::forward(const GreisRecord& record, std::int32_t kind) {
    if (!hub_) return;
    // The kind travels beside the record because the pointer type alone cannot tell PG from PV.
    const GreisPost typed{record, kind};
    hub_->post({.kinds = {.greis = kind}, .good = true, .greis = &typed});
}

}  // namespace decoders
