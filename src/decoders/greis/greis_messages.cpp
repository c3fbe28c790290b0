/*
 * Turns the body of a GREIS message into a typed record, with one function per layout. Fields are
 * read through a cursor in the order in which they lie in the body, so the order of the statements
 * is itself the format. A read past the end gives 0 and marks the cursor, which lets the functions
 * read straight through and test for a short body once at the end; rX also tests in its loops.
 * Bytes left over after the last field are ignored.
 */
#include "decoders/greis/greis_messages.h"

#include <algorithm>

namespace decoders {

// The rotation makes the sum depend on byte order. For the bytes 0x01 0x02 the sum goes 0x01, then
// 0x04 ^ 0x02 = 0x06, and the last rotation gives 0x18. Without bytes the result is 0.
u8 greisChecksum(const u8* data, std::size_t n) {
    auto rotl2 = [](unsigned c) { return static_cast<u8>(((c << 2) | (c >> 6)) & 0xFF); };
    u8 c = 0;
    for (std::size_t i = 0; i < n; ++i) c = static_cast<u8>(rotl2(c) ^ data[i]);
    return rotl2(c);
}

namespace {

// The array size in the record decides how many values are read, so changing it shifts every field
// that follows in the body.
template <std::size_t N>
void readF32s(GreisCursor& cur, std::array<f32, N>& out) {
    for (f32& v : out) v = cur.readF32();
}
template <std::size_t N>
void readF64s(GreisCursor& cur, std::array<f64, N>& out) {
    for (f64& v : out) v = cur.readF64();
}

bool testBit(unsigned word, int bit) { return ((word >> bit) & 1U) != 0; }

// Takes 79 bytes and leaves the checksum field alone, because NE has it directly after this part
// while NM continues with its extension.
void readGloCommon(GreisCursor& cur, GreisGloEphRecord& r) {
    r.satellite = cur.readU8();
    r.frequencyNumber = cur.readU8();
    r.word1 = cur.readU16();
    r.value1 = cur.readI32();
    r.value2 = cur.readI32();
    r.health = cur.readU8();
    r.age = cur.readU8();
    r.flags = cur.readU8();
    readF64s(cur, r.position);
    readF32s(cur, r.velocity);
    readF32s(cur, r.acceleration);
    r.value3 = cur.readF64();
    r.value4 = cur.readF32();
    r.value5 = cur.readF32();
}

}  // namespace

bool decodeGreisGpsEph(const u8* body, int length, GreisGpsEphRecord& out) {
    GreisCursor cur(body, length);
    // The fields go into a local record that is copied out only on success, so a short body leaves
    // the caller's record unchanged. This layout needs 123 bytes.
    GreisGpsEphRecord r;
    r.satellite = cur.readU8();
    r.timeOfWeek = cur.readI32();
    r.flags = cur.readU8();
    r.iodc = cur.readU16();
    r.toc = cur.readI32();
    r.ura = cur.readU8();
    r.health = cur.readU8();
    r.week = cur.readU16();
    r.tgd = cur.readF32();
    r.af2 = cur.readF32();
    r.af1 = cur.readF32();
    r.af0 = cur.readF32();
    r.toe = cur.readI32();
    r.iode = cur.readU16();
    r.rootA = cur.readF64();
    r.eccentricity = cur.readF64();
    r.m0 = cur.readF64();
    r.omega0 = cur.readF64();
    r.i0 = cur.readF64();
    r.omega = cur.readF64();
    r.deltaN = cur.readF32();
    r.omegaDot = cur.readF32();
    r.iDot = cur.readF32();
    r.crc = cur.readF32();
    r.crs = cur.readF32();
    r.cuc = cur.readF32();
    r.cus = cur.readF32();
    r.cic = cur.readF32();
    r.cis = cur.readF32();
    r.checksum = cur.readU8();
    if (cur.ranOut()) return false;
    out = r;
    return true;
}

bool decodeGreisGpsAlm(const u8* body, int length, GreisGpsAlmRecord& out) {
    GreisCursor cur(body, length);
    GreisGpsAlmRecord r;
    r.satellite = cur.readU8();
    r.week = cur.readU16();
    r.toa = cur.readI32();
    r.healthA = cur.readU8();
    r.healthS = cur.readU8();
    r.configuration = cur.readU8();
    // Nine floats follow the ten bytes read so far; with the checksum the almanac needs 47 bytes.
    readF32s(cur, r.values);
    r.checksum = cur.readU8();
    if (cur.ranOut()) return false;
    out = r;
    return true;
}

bool decodeGreisGloAlm(const u8* body, int length, GreisGloAlmRecord& out) {
    GreisCursor cur(body, length);
    GreisGloAlmRecord r;
    r.satellite = cur.readU8();
    r.frequencyNumber = cur.readU8();
    r.day = cur.readU16();
    r.value1 = cur.readF32();
    r.flags = cur.readU8();
    r.value2 = cur.readF32();
    r.value3 = cur.readF64();
    readF32s(cur, r.values);
    r.checksum = cur.readU8();
    if (cur.ranOut()) return false;
    out = r;
    return true;
}

bool decodeGreisGloEph(const u8* body, int length, GreisGloEphRecord& out) {
    GreisCursor cur(body, length);
    GreisGloEphRecord r;
    readGloCommon(cur, r);
    r.checksum = cur.readU8();
    if (cur.ranOut()) return false;
    out = r;
    return true;
}

bool decodeGreisGloEphExt(const u8* body, int length, GreisGloEphExtRecord& out) {
    GreisCursor cur(body, length);
    GreisGloEphExtRecord r;
    // The shared part is followed by 17 bytes of extension, 96 in all. The checksum inside common
    // keeps its default of 0.
    readGloCommon(cur, r.common);
    r.extByte = cur.readU8();
    r.extValue1 = cur.readF32();
    r.extValue2 = cur.readF32();
    r.extWord1 = cur.readU16();
    r.extWord2 = cur.readU16();
    for (u8& b : r.extBytes) b = cur.readU8();
    if (cur.ranOut()) return false;
    out = r;
    return true;
}

bool decodeGreisDe(const u8* body, int length, GreisDeRecord& out) {
    // Fixed layout of 155 bytes, without optional parts.
    GreisCursor cur(body, length);
    GreisDeRecord r;
    r.byte1 = cur.readU8();
    r.int1 = cur.readI32();
    r.word1 = cur.readU16();
    r.byte2 = cur.readU8();
    r.byte3 = cur.readU8();
    r.float1 = cur.readF32();
    r.byte4 = cur.readU8();
    r.int2 = cur.readI32();
    readF32s(cur, r.floats1);
    r.byte5 = cur.readU8();
    r.int3 = cur.readI32();
    readF64s(cur, r.doubles1);
    r.float2 = cur.readF32();
    readF64s(cur, r.doubles2);
    r.float3 = cur.readF32();
    r.double3 = cur.readF64();
    readF32s(cur, r.floats2);
    if (cur.ranOut()) return false;
    out = r;
    return true;
}

bool decodeGreisPg(const u8* body, int length, GreisPositionRecord& out) {
    GreisCursor cur(body, length);
    GreisPositionRecord r;
    r.latitude = cur.readF64();
    r.longitude = cur.readF64();
    r.height = cur.readF64();
    r.positionSigma = cur.readF32();
    r.solutionType = cur.readU8();
    // Marks which half of the shared record is filled: PG sets the geodetic fields, and the
    // Cartesian and velocity flags stay 0.
    r.geodeticValid = 1;
    if (cur.ranOut()) return false;
    out = r;
    return true;
}

bool decodeGreisPv(const u8* body, int length, GreisPositionRecord& out) {
    GreisCursor cur(body, length);
    GreisPositionRecord r;
    r.x = cur.readF64();
    r.y = cur.readF64();
    r.z = cur.readF64();
    r.positionSigma = cur.readF32();
    r.vx = cur.readF32();
    r.vy = cur.readF32();
    r.vz = cur.readF32();
    r.velocitySigma = cur.readF32();
    r.solutionType = cur.readU8();
    // The body carries one solution type, which serves for both fields.
    r.secondSolutionType = r.solutionType;
    r.cartesianValid = 1;
    r.velocityValid = 1;
    if (cur.ranOut()) return false;
    out = r;
    return true;
}

bool decodeGreisTime(const u8* body, int length, i32& timeOfDayMs) {
    GreisCursor cur(body, length);
    // The value is not checked against the length of a day; a short body leaves the caller's
    // variable as it was.
    const i32 t = cur.readI32();
    if (cur.ranOut()) return false;
    timeOfDayMs = t;
    return true;
}

// Every satellite and every signal reads the optional fields that the flag
// word announces for it.
bool decodeGreisRx(const u8* body, int length, GreisRxRecord& out) {
    // Unlike the fixed layouts, this one writes straight into the caller's record, which lets its
    // arrays be reused. After a false result the record is partly filled and must not be used.
    GreisCursor cur(body, length);
    // The time occupies the low 30 bits; the upper two are masked off.
    out.msOfDay = static_cast<u32>(cur.readI32()) & 0x3FFFFFFFU;
    const u16 flags = cur.readU16();
    out.flagWord = flags;
    out.satCount = static_cast<u8>(flags & 0x3F);
    out.flag15 = testBit(flags, 15) ? 1 : 0;
    // Values are appended below, so those of the previous message must go first, also when this
    // message has no optional block.
    out.optional = {};
    if (testBit(flags, 13)) {
        out.optional.a = cur.readI32();
        out.optional.b = cur.readI32();
        out.optional.c = cur.readI32();
        out.optional.d = cur.readF32();
        // Example: c = 0x01800000 gives a count of 3. The cast to unsigned keeps a negative c from
        // shifting in sign bits, and the mask limits the count to 15.
        const unsigned n = (static_cast<u32>(out.optional.c) >> 23) & 0x0FU;
        for (unsigned i = 0; i < n && !cur.ranOut(); ++i) out.optional.values.push_back(cur.readU16());
    }
    out.satellites.clear();
    out.summary.clear();
    // A satellite takes 8 bytes at least: reserve no more than the body can hold.
    const int maxSats = cur.remaining() > 0 ? cur.remaining() / 8 : 0;
    // The announced count may be as high as 63, but with 40 bytes remaining only 5 entries are
    // reserved.
    out.satellites.reserve(static_cast<std::size_t>(std::min<int>(out.satCount, maxSats)));
    out.summary.reserve(out.satellites.capacity());
    for (int s = 0; s < out.satCount && !cur.ranOut(); ++s) {
        // Both lists grow together, so a summary entry has the same index as its satellite.
        GreisRxSatellite& sat = out.satellites.emplace_back();
        GreisRxSummary& sum = out.summary.emplace_back();
        sat.value = cur.readI32();
        sat.identifier = cur.readU16();
        sum.identifier = sat.identifier;
        sat.signalWord = cur.readU16();
        if (testBit(flags, 8)) {
            sat.extra1 = cur.readU8();
            sat.extra2 = cur.readU8();
        }
        // The stored number is one less than the count, so a satellite has 1 to 16 signals: a
        // signal word of 0x0002 means 3.
        const int signalCount = (sat.signalWord & 0x0F) + 1;
        sat.signals.reserve(static_cast<std::size_t>(signalCount));
        for (int g = 0; g < signalCount && !cur.ranOut(); ++g) {
            GreisRxSignal& sig = sat.signals.emplace_back();
            sig.word1 = cur.readU16();
            sig.value1 = cur.readI32();
            // The optional fields follow in the order of bits 14, 11, 10, 9, 12, not in numeric
            // order, and these lines must keep it. With bits 14 and 11 set, a signal takes 2 + 4 +
            // 2 + 2 = 10 bytes.
            if (testBit(flags, 14)) sig.word2 = cur.readU16();
            if (testBit(flags, 11)) sig.flags = cur.readU16();
            if (testBit(flags, 10)) sig.value2 = cur.readI32();
            if (testBit(flags, 9)) sig.word3 = cur.readU16();
            if (testBit(flags, 12)) sig.value3 = cur.readI32();
        }
        // The list is empty only if the body ended within the satellite's own fields. Without flag
        // bit 11 the signal flags are 0, and so are the four summary bits.
        const unsigned first = sat.signals.empty() ? 0U : sat.signals.front().flags;
        sum.flag2 = testBit(first, 2) ? 1 : 0;
        sum.flag3 = testBit(first, 3) ? 1 : 0;
        sum.flag6 = testBit(first, 6) ? 1 : 0;
        sum.flag7 = testBit(first, 7) ? 1 : 0;
    }
    return !cur.ranOut();
}

bool decodeGreisPx(const u8* body, int length, GreisPxRecord& out) {
    GreisCursor cur(body, length);
    GreisPxRecord r;
    r.flagWord = cur.readU16();
    r.byte1 = cur.readU8();
    r.word1 = cur.readU16();
    r.int1 = cur.readI32();
    const unsigned f = r.flagWord;
    // The blocks lie in the body in the order of bits 6, 8, 9, 7, 10. With bits 6 and 8 set, the
    // message needs 9 + 48 + 12 = 69 bytes.
    if (testBit(f, 6)) {
        for (u8& b : r.bytes7) b = cur.readU8();
        readF64s(cur, r.doubles3);
        r.byte2 = cur.readU8();
        readF32s(cur, r.floats4);
        // Bit 11 counts only within the block of bit 6; without that block it announces nothing.
        if (testBit(f, 11)) r.word2 = cur.readU16();
    }
    if (testBit(f, 8)) readF32s(cur, r.floats3);
    if (testBit(f, 9)) readF32s(cur, r.floats6a);
    if (testBit(f, 7)) readF32s(cur, r.floats6b);
    if (testBit(f, 10)) r.double1 = cur.readF64();
    if (cur.ranOut()) {
        // A short body clears the caller's record instead of leaving the old one, so values of an
        // earlier message do not linger in it.
        out = {};
        return false;
    }
    out = r;
    return true;
}

}  // namespace decoders
