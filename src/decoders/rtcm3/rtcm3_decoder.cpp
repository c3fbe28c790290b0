#include "decoders/rtcm3/rtcm3_decoder.h"

#include <algorithm>
#include <cstring>

#include "decoders/rtcm3/rtcm3_client.h"
#include "decoders/rtcm3/rtcm3_frame_check.h"

namespace decoders {

namespace {
constexpr std::uint8_t kPreamble = 0xD3;
constexpr int kHeaderBytes = 5;  // preamble, reserved bits and length, message number

// The frame counters wrap from 9999 to 1.
void countFrame(std::int16_t& counter) {
    counter = counter >= 9999 ? std::int16_t{1} : static_cast<std::int16_t>(counter + 1);
}

}  // namespace

bool isRtcmMsmNumber(int number) {
    if (number < 1071 || number > 1137) return false;
    const int type = number % 10;
    return type >= 1 && type <= 7;
}

bool rtcmCarriesStationId(int number) {
    return (number >= 1001 && number <= 1013) || number == 1033 || number == 4091 || isRtcmMsmNumber(number);
}

RtcmInput::RtcmInput(int capacity)
    : bytes_(std::make_unique_for_overwrite<std::uint8_t[]>(static_cast<std::size_t>(capacity))), capacity_(capacity) {}

int RtcmInput::write(const std::uint8_t* data, int length) {
    const int n = std::min(length, freeSpace());
    if (n <= 0) return 0;
    if (tail_ + n > capacity_) {
        std::memmove(bytes_.get(), bytes_.get() + head_, static_cast<std::size_t>(size()));
        tail_ -= head_;
        head_ = 0;
    }
    // A stream fed byte by byte: no copy call per byte.
    if (n == 1) bytes_[static_cast<std::size_t>(tail_)] = *data;
    else std::memcpy(bytes_.get() + tail_, data, static_cast<std::size_t>(n));
    tail_ += n;
    return n;
}

void RtcmInput::drop(int n) {
    if (n >= size()) clear();
    else if (n > 0) head_ += n;
}

RtcmKernel::RtcmKernel(RtcmClient* c) : client(c), input(kRtcmInputBytes) {}

RtcmKernel::~RtcmKernel() = default;

void RtcmKernel::reset() {
    input.clear();
    headOffset = 0;
    check.restart();
    badFrameCount = 0;
    goodFrameCount = 0;
    if (client) client->reset();
}

namespace {
// The first frame start among the first `candidates` positions of `bytes`
// (each with four bytes behind it): 0xD3 and six zero reserved bits.
int firstFrameStart(const std::uint8_t* bytes, int candidates) {
    for (int i = 0; i < candidates; ++i) {
        const void* hit = std::memchr(bytes + i, kPreamble, static_cast<std::size_t>(candidates - i));
        if (!hit) return -1;
        i = static_cast<int>(static_cast<const std::uint8_t*>(hit) - bytes);
        // A run of preambles is walked byte by byte, without a call per byte.
        for (; i < candidates && bytes[i] == kPreamble; ++i)
            if ((bytes[i + 1] >> 2) == 0) return i;
        --i;
    }
    return -1;
}

// The first frame start among the first `candidates` positions of `bytes`,
// the next few looked at in place (behind a false start the next one is
// often there); -1 when none.
int nextFrameStart(const std::uint8_t* bytes, int candidates) {
    const int near = std::min(candidates, 4);
    for (int i = 0; i < near; ++i)
        if (bytes[i] == kPreamble && (bytes[i + 1] >> 2) == 0) return i;
    if (candidates <= near) return -1;
    const int i = firstFrameStart(bytes + near, candidates - near);
    return i < 0 ? -1 : near + i;
}
}  // namespace

void RtcmKernel::restart() {
    reset();
    header = {};
    headerCopy = {};
    frameLength = 0;
    // A message number of 0 makes the next SSR message start its record.
    for (RtcmSsrClockMsg& m : msgRecords.ssrClock) m.msgNumber = 0;
    for (RtcmSsrCombinedMsg& m : msgRecords.ssrCombined) m.msgNumber = 0;
}

bool RtcmKernel::nextCandidate() {
    // Positions with four bytes behind them; a 0xD3 among the last four
    // waits for the bytes that decide it.
    const int candidates = input.size() - (kHeaderBytes - 1);
    if (candidates <= 0) return false;
    const int i = nextFrameStart(input.data(), candidates);
    if (i < 0) {
        dropBytes(candidates);
        return false;
    }
    takeHeader(input.data() + i);
    dropBytes(i);
    return true;
}

bool RtcmKernel::passOverUnfinished() {
    if (input.size() == 0 || input.size() >= frameLength || input.data()[0] != kPreamble) return false;
    dropBytes(1);
    return true;
}

KernelStatus RtcmKernel::findSync() { return nextCandidate() ? KernelStatus::SyncFound : KernelStatus::NeedBytes; }

void RtcmKernel::takeHeader(const std::uint8_t* p) {
    header = RtcmFrameHeader{static_cast<std::uint16_t>(((p[1] & 3u) << 8) | p[2]),
                             static_cast<std::uint16_t>((p[3] << 4) | (p[4] >> 4)), header.stationId,
                             static_cast<std::uint8_t>(p[1] >> 2), header.crcGood};
    frameLength = header.payloadLength + 6;
}

void RtcmKernel::dropBytes(int n) {
    if (n <= 0) return;
    input.drop(n);
    headOffset += static_cast<std::uint64_t>(n);
}

void RtcmKernel::reportRejected() {
    countFrame(badFrameCount);
    // Whole-record stores: a field-wise update read back at once stalls
    // the copy, which runs once per false start.
    const RtcmFrameHeader rejected{header.payloadLength, header.msgNumber, 0, header.reservedBits, 0};
    header = rejected;
    headerCopy = rejected;
    if (client) client->onHeader(&headerCopy, false);
}

// The candidates are checked in place one after the other, without a
// driver step each; the input is dropped up to the last one at the end.
KernelStatus RtcmKernel::checkFrame() {
    const std::uint8_t* const bytes = input.data();
    const int size = input.size();
    int at = 0;  // the candidate's place in the input
    KernelStatus status = KernelStatus::Seek;
    for (;;) {
        if (size - at < frameLength) {
            status = KernelStatus::NeedBytes;
            break;
        }
        if (check.matches(headOffset + static_cast<std::uint64_t>(at), bytes + at, frameLength, size - at)) {
            status = KernelStatus::FrameGood;
            break;
        }
        ++at;  // only the false preamble: a real frame may start inside the candidate
        reportRejected();
        const int candidates = size - at - (kHeaderBytes - 1);  // positions with four bytes behind them
        const int i = candidates > 0 ? nextFrameStart(bytes + at, candidates) : -1;
        if (i < 0) {
            at += std::max(candidates, 0);
            break;
        }
        at += i;
        takeHeader(bytes + at);
    }
    dropBytes(at);
    return status == KernelStatus::FrameGood ? takeFrame() : status;
}

KernelStatus RtcmKernel::takeFrame() {
    std::memcpy(frameBytes.data(), input.data(), static_cast<std::size_t>(frameLength));
    dropBytes(frameLength);
    countFrame(goodFrameCount);
    // Bytes behind the frame in its last word read as zero.
    std::memset(frameBytes.data() + frameLength, 0, 3);
    const int lastWord = frameLength / 4;
    for (int k = 0; k <= lastWord; ++k) {
        const std::uint8_t* b = frameBytes.data() + 4 * k;
        frameWords[static_cast<std::size_t>(k)] = (std::uint32_t{b[0]} << 24) | (std::uint32_t{b[1]} << 16) |
                                                  (std::uint32_t{b[2]} << 8) | std::uint32_t{b[3]};
    }
    header.crcGood = 1;
    // The reference station ID of this very frame, when its payload holds one.
    header.stationId = 0;
    if (rtcmCarriesStationId(header.msgNumber) && header.payloadLength >= 3)
        header.stationId = static_cast<std::uint16_t>(((frameBytes[4] & 0x0Fu) << 8) | frameBytes[5]);
    return KernelStatus::FrameGood;
}

void RtcmKernel::beginPayload() {
    bitReader.init(frameWords.data(), frameWords.size(), kRtcmBodyStartBit,
                   kRtcmPayloadStartBit + 8 * header.payloadLength);
}

KernelStatus RtcmKernel::decodeFrame() {
    headerCopy = header;
    if (client) client->onHeader(&headerCopy, true);
    const int number = header.msgNumber;
    switch (number) {
        // Legacy observations.
        case 1001:
        case 1002:
        case 1003:
        case 1004:
        case 1009:
        case 1010:
        case 1011:
        case 1012: decodeLegacyObs(number); break;
        // Network RTK corrections: header only.
        case 1014:
        case 1015:
        case 1016:
        case 1017: break;
        // Station, antenna and system parameters.
        case 1005:
        case 1006: decodeStationArp(number == 1006); break;
        case 1007:
        case 1008: decodeAntennaDescriptor(number == 1008); break;
        case 1013: decodeSystemParameters(); break;
        // Ephemerides.
        case 1019: decodeGpsEphemeris(); break;
        case 1020: decodeGlonassEphemeris(); break;
        case 1042: decodeBeidouEphemeris(); break;
        case 1044: decodeQzssEphemeris(); break;
        case 1045: decodeGalileoFnav(); break;
        case 1046: decodeGalileoInav(); break;
        // Text and station descriptions.
        case 1029: decodeText(); break;
        case 1032: decodePhysicalStation(); break;
        case 1033: decodeReceiverAntenna(); break;
        case 1230: decodeGlonassBiases(); break;
        case 4091: decode4091(); break;
        default:
            if (!decodeSsr(number) && number >= 1071 && number <= 1229) {
                decodeMsm(number);
            }
            break;
    }
    return KernelStatus::Seek;
}

bool RtcmKernel::decodeSsr(int number) {
    switch (number) {
        // SSR orbit, clock, combined.
        case 1057:
        case 1063:
        case 1240:
        case 1246:
        case 1258: decodeSsrOrbit(number); return true;
        case 1058:
        case 1064:
        case 1241:
        case 1247:
        case 1259: decodeSsrClock(number); return true;
        case 1060:
        case 1066:
        case 1243:
        case 1249:
        case 1261:
        case 1255: decodeSsrCombined(number); return true;
        default: return false;
    }
}

}  // namespace decoders
