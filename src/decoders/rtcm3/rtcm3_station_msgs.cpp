// RTCM 3 reference-station and antenna messages (1005, 1006, 1007, 1008,
// 1032, 1033), system parameters (1013), text (1029), GLONASS code-phase
// biases (1230) and the proprietary message 4091.

#include <algorithm>
#include <cstring>

#include "decoders/rtcm3/rtcm3_client.h"
#include "decoders/rtcm3/rtcm3_decoder.h"
#include "decoders/rtcm3/rtcm3_fields.h"

namespace decoders {

using rtcm3::countedString;

// A 38-bit signed coordinate as its 32-bit signed high part and 6-bit low
// part, 0.0001 m units.
f64 RtcmKernel::readArpCoordinate() {
    // The split follows two's complement: the high part carries the sign and weighs 64 low units
    // (0.0064 m), while the low part is unsigned and is added for negative coordinates too. High
    // -1 with low 63 gives -0.0064 + 0.0063 = -0.0001 m. The high part must be read first.
    const i32 high = bitReader.getSignedBits(32);
    const u32 low = bitReader.getBits(6);
    return high * 0.0064 + low * 0.0001;
}

// Reads 1005 and 1006 in one pass, since they differ only in the trailing height. The fields go
// into locals first, so a message that is too short leaves the stored record as it was and reaches
// no client.
void RtcmKernel::decodeStationArp(bool withHeight) {
    beginPayload();
    BitReader& r = bitReader;
    const u16 stationId = static_cast<u16>(r.getBits(12));
    const u8 itrfYear = static_cast<u8>(r.getBits(6));
    u8 flags = 0;
    // Flag bits sit between the coordinates, so these reads must keep their order; moving one
    // shifts every later field.
    if (r.getBits(1)) flags |= kStationGps;
    if (r.getBits(1)) flags |= kStationGlonass;
    if (r.getBits(1)) flags |= kStationGalileo;
    if (r.getBits(1)) flags |= kStationReference;
    const f64 x = readArpCoordinate();
    if (r.getBits(1)) flags |= kStationSingleOscillator;
    if (r.getBits(1)) flags |= kStationReserved;
    const f64 y = readArpCoordinate();
    if (r.getBits(1)) flags |= kStationQuarterCycle1;
    if (r.getBits(1)) flags |= kStationQuarterCycle2;
    const f64 z = readArpCoordinate();
    // Read only for 1006: in a 1005 these 16 bits could pass the payload end, and the overrun
    // would drop the whole message.
    const f64 height = withHeight ? r.getBits(16) * 0.0001 : 0.0;
    // The overrun flag stays set until the reader is positioned again, so one test here covers all
    // the reads above.
    if (r.overrun()) return;
    const auto fill = [&](auto& m) {
        // Clears what the previous message left in the record before the new values go in.
        m = {};
        m.stationId = stationId;
        m.itrfYear = itrfYear;
        m.stationFlags = flags;
        m.arpX = x;
        m.arpY = y;
        m.arpZ = z;
    };
    if (withHeight) {
        Rtcm1006Msg& m = msgRecords.m1006;
        fill(m);
        m.antennaHeight = height;
        m.heightPresent = 1;
        // The client gets a pointer into msgRecords, which the next 1006 overwrites in place.
        if (client) client->onRtcm1006(&m, true);
    } else {
        Rtcm1005Msg& m = msgRecords.m1005;
        fill(m);
        m.heightPresent = 0;
        if (client) client->onRtcm1005(&m, true);
    }
}

// The two messages fill different record types, hence the two branches. Each is built in a local
// and copied to msgRecords only once the reader shows no overrun.
void RtcmKernel::decodeAntennaDescriptor(bool withSerial) {
    beginPayload();
    BitReader& r = bitReader;
    if (withSerial) {
        Rtcm1008Msg m;
        m.stationId = static_cast<u16>(r.getBits(12));
        m.descriptorLength = countedString(r, m.descriptor);
        m.setupId = static_cast<u8>(r.getBits(8));
        m.serialLength = countedString(r, m.serial);
        m.serialPresent = 1;
        if (r.overrun()) return;
        msgRecords.m1008 = m;
        if (client) client->onRtcm1008(&msgRecords.m1008, true);
    } else {
        Rtcm1007Msg m;
        m.stationId = static_cast<u16>(r.getBits(12));
        m.descriptorLength = countedString(r, m.descriptor);
        m.setupId = static_cast<u8>(r.getBits(8));
        m.serialPresent = 0;
        if (r.overrun()) return;
        msgRecords.m1007 = m;
        if (client) client->onRtcm1007(&msgRecords.m1007, true);
    }
}

void RtcmKernel::decodePhysicalStation() {
    beginPayload();
    BitReader& r = bitReader;
    Rtcm1032Msg m;
    m.nonPhysicalStationId = static_cast<u16>(r.getBits(12));
    m.physicalStationId = static_cast<u16>(r.getBits(12));
    m.itrfEpochYear = static_cast<u8>(r.getBits(6));
    // The three coordinates follow each other without the flag bits that 1005 and 1006 have
    // between them.
    m.prpX = readArpCoordinate();
    m.prpY = readArpCoordinate();
    m.prpZ = readArpCoordinate();
    if (r.overrun()) return;
    msgRecords.m1032 = m;
    if (client) client->onRtcm1032(&msgRecords.m1032, true);
}

void RtcmKernel::decodeReceiverAntenna() {
    beginPayload();
    BitReader& r = bitReader;
    Rtcm1033Msg m;
    m.stationId = static_cast<u16>(r.getBits(12));
    // Each string starts where the one before it ended, so a wrong length shifts all that follows.
    // The single overrun test after the last string covers all five reads.
    m.descriptorLength = countedString(r, m.descriptor);
    m.setupId = static_cast<u8>(r.getBits(8));
    m.serialLength = countedString(r, m.serial);
    m.receiverTypeLength = countedString(r, m.receiverType);
    m.firmwareLength = countedString(r, m.firmware);
    m.receiverSerialLength = countedString(r, m.receiverSerial);
    if (r.overrun()) return;
    msgRecords.m1033 = m;
    if (client) client->onRtcm1033(&msgRecords.m1033, true);
}

void RtcmKernel::decodeSystemParameters() {
    beginPayload();
    BitReader& r = bitReader;
    Rtcm1013Msg m;
    m.stationId = static_cast<u16>(r.getBits(12));
    m.mjd = static_cast<u16>(r.getBits(16));
    m.secondsOfDay = r.getBits(17);
    const int count = static_cast<int>(r.getBits(5));
    m.leapSeconds = static_cast<u8>(r.getBits(8));
    constexpr int kAnnouncementBits = 12 + 1 + 16;
    // Tests the count as sent, before it is capped: 3 announcements need 3 * 29 = 87 bits. A
    // message that claims more than it holds is dropped whole, even if the entries to be kept
    // would fit.
    if (r.overrun() || count * kAnnouncementBits > r.bitsLeft()) return;
    // Entries beyond the array's capacity stay unread, which disturbs nothing because no field is
    // read after them.
    m.announcementCount = static_cast<u8>(std::min(count, kRtcmMaxAnnouncements));
    for (int i = 0; i < m.announcementCount; ++i) {
        RtcmAnnouncement& a = m.announcements[static_cast<std::size_t>(i)];
        a.msgId = static_cast<u16>(r.getBits(12));
        a.syncFlag = static_cast<u8>(r.getBits(1));
        a.interval = static_cast<u16>(r.getBits(16));
    }
    if (r.overrun()) return;
    msgRecords.m1013 = m;
    if (client) client->onRtcm1013(&msgRecords.m1013, true);
}

void RtcmKernel::decodeText() {
    beginPayload();
    BitReader& r = bitReader;
    Rtcm1029Msg& m = msgRecords.m1029;
    const u16 stationId = static_cast<u16>(r.getBits(12));
    const u32 mjd = r.getBits(16);
    const u32 seconds = r.getBits(17);
    const u32 characters = r.getBits(7);
    const u32 units = r.getBits(8);
    // The code units must lie inside the payload, read or not.
    if (r.overrun() || static_cast<int>(units) * 8 > r.bitsLeft()) return;
    // This record is filled in place, so the checks had to come before the first write. Clearing
    // the text keeps the tail of a longer earlier message from showing behind a shorter one.
    m.text.fill('\0');
    m.mjd = mjd;
    m.secondsOfDay = seconds;
    m.stationId = stationId;
    // Equal counts mean that each character takes one UTF-8 code unit, so the bytes are plain
    // ASCII and can be copied as they are. A single é counts as 1 character but 2 units, and the
    // fixed text is stored instead.
    if (characters == units) {
        for (u32 i = 0; i < units; ++i) m.text[i] = static_cast<char>(r.getBits(8));
    } else {
        std::memcpy(m.text.data(), kRtcmNonLatinText, sizeof kRtcmNonLatinText);
    }
    if (client) client->onRtcm1029(&m, true);
}

void RtcmKernel::decodeGlonassBiases() {
    beginPayload();
    BitReader& r = bitReader;
    Rtcm1230Msg m;
    m.stationId = static_cast<u16>(r.getBits(12));
    m.biasIndicator = static_cast<u8>(r.getBits(1));
    r.skip(3);
    m.signalMask = static_cast<u8>(r.getBits(4));
    for (int j = 0; j < 4; ++j) {
        const auto sj = static_cast<std::size_t>(j);
        // A signal whose mask bit is clear has no field in the message, so nothing may be read for
        // it, or the later biases would shift. A raw value of -50 becomes -1.0 m.
        m.codePhaseBias[sj] = (m.signalMask >> j & 1u) ? r.getSignedBits(16) * 0.02 : kRtcmBiasAbsentM;
    }
    if (r.overrun()) return;
    msgRecords.m1230 = m;
    if (client) client->onRtcm1230(&msgRecords.m1230, true);
}

// Reads the prefix common to the subtypes and leaves the reader just behind it. The subtype
// decoders carry on from there and must not call beginPayload again. An unlisted subtype or a
// nonzero third field ends without a callback.
void RtcmKernel::decode4091() {
    beginPayload();
    BitReader& r = bitReader;
    const u16 stationId = static_cast<u16>(r.getBits(12));
    const u32 subType = r.getBits(8);
    const u32 zero = r.getBits(8);
    if (zero != 0 || r.overrun()) return;
    switch (subType) {
        case 100: decode4091Text(stationId); break;
        case 101: decode4091Sub101(); break;
        case 102: decode4091Position(stationId); break;
        case 112: decode4091Sub112(stationId); break;
        default: break;
    }
}

void RtcmKernel::decode4091Text(u16 stationId) {
    BitReader& r = bitReader;
    Rtcm4091TextMsg& m = msgRecords.m4091Text;
    const u32 length = r.getBits(8);
    // The whole text must fit before anything is written, because the stored record is filled
    // directly.
    if (r.overrun() || static_cast<int>(length) * 8 > r.bitsLeft()) return;
    m.text.fill('\0');
    m.stationId = stationId;
    m.textLength = length;
    for (u32 i = 0; i < length; ++i) m.text[i] = static_cast<char>(r.getBits(8));
    if (client) client->on4091_100(&m, true);
}

void RtcmKernel::decode4091Sub101() {
    BitReader& r = bitReader;
    Rtcm4091Sub101Msg m;
    m.value8 = static_cast<u8>(r.getBits(8));
    for (u32& v : m.values32) v = r.getBits(32);
    for (u64& v : m.values64) {
        // The high word is read in its own statement because the operands of | have no fixed order
        // of evaluation; two reads in one expression could swap the halves.
        const u64 high = r.getBits(32);
        v = high << 32 | r.getBits(32);
    }
    m.value16 = r.getBits(16);
    m.value32 = r.getBits(32);
    if (r.overrun()) return;
    msgRecords.m4091Sub101 = m;
    if (client) client->on4091_101(&msgRecords.m4091Sub101, true);
}

void RtcmKernel::decode4091Position(u16 stationId) {
    BitReader& r = bitReader;
    Rtcm4091PositionMsg m;
    m.stationId = stationId;
    m.itrfYear = static_cast<u8>(r.getBits(6));
    m.stationFlags = static_cast<u8>(r.getBits(2));
    f64* axes[3] = {&m.arpX, &m.arpY, &m.arpZ};
    for (int a = 0; a < 3; ++a) {
        const u32 pair = r.getBits(2);
        if (a == 0) {
            // Only the pair before X also feeds stationFlags; the pairs before Y and Z are kept in
            // flagPairs alone.
            if (pair & 2u) m.stationFlags |= 0x04;
            if (pair & 1u) m.stationFlags |= 0x10;
        }
        // Packs the pairs with X highest: X in bits 5-4, Y in 3-2, Z in 1-0. Pairs 2, 1 and 3 give
        // 32 + 4 + 3 = 39.
        m.flagPairs = static_cast<u8>(m.flagPairs | pair << (4 - 2 * a));
        *axes[a] = readArpCoordinate();
    }
    m.extra8a = r.getBits(8);
    const u32 b = r.getBits(8);
    // 255 is stored as -1; 0 to 254 keep their value.
    m.extra8b = b == 255 ? -1 : static_cast<i32>(b);
    // The last 34 bits are read only from a longer payload. Reading them regardless would overrun
    // a short message and drop it at the check below.
    if (header.payloadLength > 26) {
        m.extra30 = r.getBits(30);
        m.extra4 = static_cast<u8>(r.getBits(4));
    }
    if (r.overrun()) return;
    msgRecords.m4091Position = m;
    if (client) client->on4091_102(&msgRecords.m4091Position, true);
}

void RtcmKernel::decode4091Sub112(u16 stationId) {
    BitReader& r = bitReader;
    Rtcm4091Sub112Msg m;
    m.stationId = stationId;
    r.skip(8);
    m.value27 = r.getBits(27);
    m.value4 = static_cast<u16>(r.getBits(4));
    // Stored as f64 but unscaled: whole numbers from 0 to 16777215.
    for (f64& v : m.values24) v = r.getBits(24);
    m.value10 = r.getBits(10);
    if (r.overrun()) return;
    msgRecords.m4091Sub112 = m;
    if (client) client->on4091_112(&msgRecords.m4091Sub112, true);
}

}  // namespace decoders
