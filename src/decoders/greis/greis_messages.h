#pragma once
// GREIS message bodies: the little-endian cursor, the decoded records and
// one decoder per message id. Each decoder reads the body from its start and
// answers false when the body is too short for its fields (nothing past the
// body is read and such a message is not handed on).

#include <array>
#include <cstddef>
#include <cstring>
#include <vector>

#include "model/gnss_ids.h"

namespace decoders {

using model::f32;
using model::f64;
using model::i32;
using model::u16;
using model::u32;
using model::u8;

// 8-bit checksum of the GREIS specification: rotate left by two, XOR the
// byte; the sum rotated once more.
u8 greisChecksum(const u8* data, std::size_t n);

// Reads little-endian fields from a message body. A read past the end
// yields 0 and marks the cursor as run out.
class GreisCursor {
public:
    GreisCursor() = default;
    GreisCursor(const u8* body, int length) : body_(body), length_(length) {}

    u8 readU8() { return read<u8>(); }
    u16 readU16() { return read<u16>(); }
    i32 readI32() { return read<i32>(); }
    f32 readF32() { return read<f32>(); }
    f64 readF64() { return read<f64>(); }

    int position() const { return position_; }
    int remaining() const { return length_ - position_; }
    bool ranOut() const { return ranOut_; }

private:
    template <class T>
    T read() {
        T value{};
        if (ranOut_ || length_ - position_ < static_cast<int>(sizeof(T))) {
            ranOut_ = true;
            return value;
        }
        std::memcpy(&value, body_ + position_, sizeof(T));  // the receivers' order is little-endian
        position_ += static_cast<int>(sizeof(T));
        return value;
    }

    const u8* body_ = nullptr;
    int length_ = 0;
    int position_ = 0;
    bool ranOut_ = false;
};

// GE (GPS) and QE (QZSS) ephemeris.
struct GreisGpsEphRecord {
    u8 satellite = 0;
    i32 timeOfWeek = 0;
    u8 flags = 0;
    u16 iodc = 0;
    i32 toc = 0;
    u8 ura = 0;
    u8 health = 0;
    u16 week = 0;
    f32 tgd = 0, af2 = 0, af1 = 0, af0 = 0;
    i32 toe = 0;
    u16 iode = 0;
    f64 rootA = 0, eccentricity = 0, m0 = 0, omega0 = 0, i0 = 0, omega = 0;
    f32 deltaN = 0, omegaDot = 0, iDot = 0, crc = 0, crs = 0, cuc = 0, cus = 0, cic = 0, cis = 0;
    u8 checksum = 0;
};

// GA: GPS almanac.
struct GreisGpsAlmRecord {
    u8 satellite = 0;
    u16 week = 0;
    i32 toa = 0;
    u8 healthA = 0, healthS = 0, configuration = 0;
    std::array<f32, 9> values{};
    u8 checksum = 0;
};

// NA: GLONASS almanac.
struct GreisGloAlmRecord {
    u8 satellite = 0;
    u8 frequencyNumber = 0;
    u16 day = 0;
    f32 value1 = 0;
    u8 flags = 0;
    f32 value2 = 0;
    f64 value3 = 0;
    std::array<f32, 6> values{};
    u8 checksum = 0;
};

// The part that NE and NM share: GLONASS ephemeris.
struct GreisGloEphRecord {
    u8 satellite = 0;
    u8 frequencyNumber = 0;
    u16 word1 = 0;
    i32 value1 = 0;
    i32 value2 = 0;
    u8 health = 0;
    u8 age = 0;
    u8 flags = 0;
    std::array<f64, 3> position{};
    std::array<f32, 3> velocity{};
    std::array<f32, 3> acceleration{};
    f64 value3 = 0;
    f32 value4 = 0;
    f32 value5 = 0;
    u8 checksum = 0;  // NE only
};

// NM: the GLONASS ephemeris followed by its extension.
struct GreisGloEphExtRecord {
    GreisGloEphRecord common;
    u8 extByte = 0;
    f32 extValue1 = 0;
    f32 extValue2 = 0;
    u16 extWord1 = 0;
    u16 extWord2 = 0;
    std::array<u8, 4> extBytes{};
};

// DE: an ephemeris of its own layout.
struct GreisDeRecord {
    u8 byte1 = 0;
    i32 int1 = 0;
    u16 word1 = 0;
    u8 byte2 = 0, byte3 = 0;
    f32 float1 = 0;
    u8 byte4 = 0;
    i32 int2 = 0;
    std::array<f32, 3> floats1{};
    u8 byte5 = 0;
    i32 int3 = 0;
    std::array<f64, 3> doubles1{};
    f32 float2 = 0;
    std::array<f64, 2> doubles2{};
    f32 float3 = 0;
    f64 double3 = 0;
    std::array<f32, 16> floats2{};
};

// PG and PV: position (geodetic or Cartesian) and velocity.
struct GreisPositionRecord {
    f64 x = 0, y = 0, z = 0;
    f32 vx = 0, vy = 0, vz = 0;
    f64 latitude = 0, longitude = 0, height = 0;  // radians, metres
    f32 positionSigma = 0;
    f32 velocitySigma = 0;
    u8 solutionType = 0;
    u8 secondSolutionType = 0;
    u8 cartesianValid = 0;
    u8 geodeticValid = 0;
    u8 velocityValid = 0;
};

// "~~": receiver time of day, milliseconds, and the step from the previous one.
struct GreisTimeRecord {
    i32 receiverTime = 0;
    i32 timeStep = 0;
};

// rX: compact raw measurements.
struct GreisRxSignal {
    u16 word1 = 0;
    i32 value1 = 0;
    u16 word2 = 0;   // flag bit 14
    u16 flags = 0;   // flag bit 11
    i32 value2 = 0;  // flag bit 10
    u16 word3 = 0;   // flag bit 9
    i32 value3 = 0;  // flag bit 12
};

struct GreisRxSatellite {
    i32 value = 0;
    u16 identifier = 0;
    u16 signalWord = 0;         // signal count - 1 in bits 0-3
    u8 extra1 = 0, extra2 = 0;  // flag bit 8
    std::vector<GreisRxSignal> signals;
};

struct GreisRxSummary {
    u16 identifier = 0;
    u8 flag2 = 0, flag3 = 0, flag6 = 0, flag7 = 0;  // bits 2, 3, 6, 7 of the first signal's flags
};

struct GreisRxOptional {  // flag bit 13
    i32 a = 0, b = 0, c = 0;
    f32 d = 0;
    std::vector<u16> values;  // bits 23-26 of c give their count
};

struct GreisRxRecord {
    u32 msOfDay = 0;
    u8 satCount = 0;
    std::vector<GreisRxSummary> summary;
    u16 flagWord = 0;
    u8 flag15 = 0;
    GreisRxOptional optional;
    std::vector<GreisRxSatellite> satellites;
};

// pX: flag word F and the blocks it announces; absent fields are 0.
struct GreisPxRecord {
    u16 flagWord = 0;
    u8 byte1 = 0;
    u16 word1 = 0;
    i32 int1 = 0;
    std::array<u8, 7> bytes7{};     // F bit 6
    std::array<f64, 3> doubles3{};  // F bit 6
    u8 byte2 = 0;                   // F bit 6
    std::array<f32, 4> floats4{};   // F bit 6
    u16 word2 = 0;                  // F bits 6 and 11
    std::array<f32, 3> floats3{};   // F bit 8
    std::array<f32, 6> floats6a{};  // F bit 9
    std::array<f32, 6> floats6b{};  // F bit 7
    f64 double1 = 0;                // F bit 10
};

// Body decoders: true when the body held every field.
bool decodeGreisGpsEph(const u8* body, int length, GreisGpsEphRecord& out);
bool decodeGreisGpsAlm(const u8* body, int length, GreisGpsAlmRecord& out);
bool decodeGreisGloAlm(const u8* body, int length, GreisGloAlmRecord& out);
bool decodeGreisGloEph(const u8* body, int length, GreisGloEphRecord& out);
bool decodeGreisGloEphExt(const u8* body, int length, GreisGloEphExtRecord& out);
bool decodeGreisDe(const u8* body, int length, GreisDeRecord& out);
bool decodeGreisPg(const u8* body, int length, GreisPositionRecord& out);
bool decodeGreisPv(const u8* body, int length, GreisPositionRecord& out);
bool decodeGreisTime(const u8* body, int length, i32& timeOfDayMs);
bool decodeGreisRx(const u8* body, int length, GreisRxRecord& out);
bool decodeGreisPx(const u8* body, int length, GreisPxRecord& out);

}  // namespace decoders
