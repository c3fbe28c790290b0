#include "decoders/rtcm3/rtcm3_decoder.h"

#include <cstring>

#include "decoders/rtcm3/rtcm3_client.h"
#include "decoders/stream/decoder_crc.h"

namespace decoders {

namespace {
constexpr std::uint8_t kPreamble = 0xD3;
constexpr int kSyncPeekBytes = 64;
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

RTC3_Decoder::RTC3_Decoder(RTC3_Decoder_Client* c) : client(c), ring(kRtcmRingBytes) {}

RTC3_Decoder::~RTC3_Decoder() = default;

void RTC3_Decoder::reset() {
    ring.clear();
    badFrameCount = 0;
    goodFrameCount = 0;
    if (client) client->reset();
}

KernelStatus RTC3_Decoder::findSync() {
    std::uint8_t local[kSyncPeekBytes];
    while (ring.size() >= kHeaderBytes) {
        const int n = ring.peek(local, kSyncPeekBytes);
        const int candidates = n - (kHeaderBytes - 1);  // positions with four bytes behind them
        const void* hit = std::memchr(local, kPreamble, static_cast<std::size_t>(candidates));
        if (hit) {
            const auto i = static_cast<int>(static_cast<const std::uint8_t*>(hit) - local);
            const std::uint8_t* p = local + i;
            header.reservedBits = static_cast<std::uint8_t>(p[1] >> 2);
            header.payloadLength = static_cast<std::uint16_t>(((p[1] & 3u) << 8) | p[2]);
            header.msgNumber = static_cast<std::uint16_t>((p[3] << 4) | (p[4] >> 4));
            frameLength = header.payloadLength + 6;
            ring.drop(i);
            return KernelStatus::SyncFound;
        }
        ring.drop(candidates);
    }
    return KernelStatus::NeedBytes;
}

KernelStatus RTC3_Decoder::checkFrame() {
    if (ring.size() < frameLength) return KernelStatus::NeedBytes;
    ring.peek(frameBytes.data(), frameLength);
    const std::size_t crcAt = static_cast<std::size_t>(frameLength - 3);
    const std::uint32_t crc = crc24q(0, frameBytes.data(), crcAt * 8);
    const std::uint32_t sent =
        (std::uint32_t{frameBytes[crcAt]} << 16) | (std::uint32_t{frameBytes[crcAt + 1]} << 8) | frameBytes[crcAt + 2];
    if (crc != sent) {
        ring.drop(1);  // only the false preamble: a real frame may start inside the candidate
        countFrame(badFrameCount);
        header.crcGood = 0;
        header.stationId = 0;
        headerCopy = header;
        if (client) client->onHeader(&headerCopy, false);
        return KernelStatus::Seek;
    }
    ring.drop(frameLength);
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

void RTC3_Decoder::beginPayload() {
    bitReader.init(frameWords.data(), frameWords.size(), kRtcmBodyStartBit,
                   kRtcmPayloadStartBit + 8 * header.payloadLength);
}

KernelStatus RTC3_Decoder::decodeFrame() {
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
        // SSR orbit, clock, combined.
        case 1057:
        case 1063:
        case 1240:
        case 1246:
        case 1258: decodeSsrOrbit(number); break;
        case 1058:
        case 1064:
        case 1241:
        case 1247:
        case 1259: decodeSsrClock(number); break;
        case 1060:
        case 1066:
        case 1243:
        case 1249:
        case 1261:
        case 1255: decodeSsrCombined(number); break;
        case 1230: decodeGlonassBiases(); break;
        case 4091: decode4091(); break;
        default:
            if (number >= 1071 && number <= 1229) {
                decodeMsm(number);
            }
            break;
    }
    return KernelStatus::Seek;
}

}  // namespace decoders
