#include "decoders/greis/greis_decoder.h"

#include "decoders/greis/greis_ids.h"
#include "decoders/stream/decoder_crc.h"
#include "decoders/stream/decoder_hub.h"

namespace decoders {
namespace {

constexpr std::int32_t id(char a, char b) { return greisMessageId(a, b); }

int hexDigitValue(u8 c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;  // lower case is no length digit
}

constexpr std::int32_t kDayMs = 86400000;

}  // namespace

GreisKernel::GreisKernel(GreisClient* c) : client(c) {}

void GreisKernel::restart() {
    ring.clear();
    messageId = bodyLength = checksumKind = 0;
    dayOffset = receiverTimeMs = timeStep = lastTime = 0;
    haveTime = false;
}

KernelStatus GreisKernel::findSync() {
    while (ring.size() >= kHeaderBytes) {
        const u8 a = ring.at(0);
        const u8 b = ring.at(1);
        const int kind = GreisIdTable::checksumKind(a, b);
        if (kind >= 0) {
            const int d0 = hexDigitValue(ring.at(2));
            const int d1 = hexDigitValue(ring.at(3));
            const int d2 = hexDigitValue(ring.at(4));
            if (d0 >= 0 && d1 >= 0 && d2 >= 0) {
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
        ring.drop(1);
    }
    return KernelStatus::NeedBytes;
}

bool GreisKernel::frameChecksumGood() const {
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
            const unsigned stored = frame[static_cast<std::size_t>(total - 2)] |
                                    (static_cast<unsigned>(frame[static_cast<std::size_t>(total - 1)]) << 8);
            return stored == tableCrc(1, 0, frame.data(), static_cast<std::size_t>(total - 2));
        }
        default: return false;
    }
}

KernelStatus GreisKernel::checkFrame() {
    const int total = bodyLength + kHeaderBytes;
    if (ring.size() < total) return KernelStatus::NeedBytes;
    ring.peek(frame.data(), total);
    if (frameChecksumGood()) return KernelStatus::FrameGood;
    ring.drop(1);
    return KernelStatus::Seek;
}

void GreisKernel::receiverTime(i32 timeOfDayMs) {
    // 64-bit sums: the fields keep their 32 bits, wrapping as they must.
    const std::int64_t now = std::int64_t{timeOfDayMs} + dayOffset;
    std::int64_t step = haveTime ? now - lastTime : 0;
    std::int64_t time = now;
    // The time of day falls by about a day at midnight: one day more.
    if (step < -kDayMs / 2 && step > -kDayMs * std::int64_t{3} / 2) {
        dayOffset = static_cast<std::int32_t>(static_cast<std::uint32_t>(std::int64_t{dayOffset} + kDayMs));
        time += kDayMs;
        step += kDayMs;
    }
    receiverTimeMs = static_cast<std::int32_t>(static_cast<std::uint32_t>(time));
    timeStep = static_cast<std::int32_t>(static_cast<std::uint32_t>(step));
    lastTime = receiverTimeMs;
    haveTime = true;
    GreisTimeRecord record{receiverTimeMs, timeStep};
    if (client) client->onReceiverTime(&record);
}

bool GreisKernel::extraStep() {
    i32 t = 0;
    if (!decodeGreisTime(body, bodyLength, t)) return false;
    receiverTime(t);
    return true;
}

namespace {

// Decodes a body into a fresh record and hands it to the client's handler
// when the decode succeeds.
template <class Record>
void decodeAndTell(const u8* body, int length, bool (*decode)(const u8*, int, Record&), GreisClient& client,
                   void (GreisClient::*handler)(const Record*)) {
    Record r;
    if (decode(body, length, r)) (client.*handler)(&r);
}

}  // namespace

KernelStatus GreisKernel::decodeFrame() {
    ring.drop(bodyLength + kHeaderBytes);
    if (!client) return KernelStatus::Seek;
    GreisClient& c = *client;
    const int n = bodyLength;
    switch (messageId) {
        case id('G', 'E'):
        case id('Q', 'E'): decodeAndTell(body, n, decodeGreisGpsEph, c, &GreisClient::onGE); break;
        case id('N', 'E'): decodeAndTell(body, n, decodeGreisGloEph, c, &GreisClient::onNE); break;
        case id('N', 'M'): decodeAndTell(body, n, decodeGreisGloEphExt, c, &GreisClient::onNM); break;
        case id('D', 'E'): decodeAndTell(body, n, decodeGreisDe, c, &GreisClient::onDE); break;
        case id('G', 'A'): decodeAndTell(body, n, decodeGreisGpsAlm, c, &GreisClient::onGA); break;
        case id('N', 'A'): decodeAndTell(body, n, decodeGreisGloAlm, c, &GreisClient::onNA); break;
        case id('P', 'G'): decodeAndTell(body, n, decodeGreisPg, c, &GreisClient::onPG); break;
        case id('P', 'V'): decodeAndTell(body, n, decodeGreisPv, c, &GreisClient::onPV); break;
        case id('~', '~'): {
            i32 t = 0;
            if (decodeGreisTime(body, n, t)) receiverTime(t);
            break;
        }
        case id('r', 'X'):
            if (decodeGreisRx(body, n, rxRecord)) c.onRX(&rxRecord);
            break;
        case id('p', 'X'):
            if (decodeGreisPx(body, n, pxRecord)) c.onPX(&pxRecord);
            break;
        default: break;  // framed and checked, not decoded
    }
    return KernelStatus::Seek;
}

GreisHubClient::GreisHubClient(DecoderHub* hub) : hub_(hub), kernel_(this) {}

void GreisHubClient::forward(const GreisRecord& record, std::int32_t kind) {
    if (!hub_) return;
    const GreisPost typed{record, kind};
    hub_->post({.kinds = {.greis = kind}, .good = true, .greis = &typed});
}

}  // namespace decoders
