#pragma once
// Builds BINEX records for tests and fuzz seeds: either byte order, forward
// or forward-and-reverse readable, with the checksum BINEX chooses by the
// covered length (XOR, CRC-16, the POSIX cksum CRC-32, MD5); bodies of GNSS
// observation epochs (record 0x7F, subrecord 0x05) and IRNSS ephemerides
// (record 0x01, subrecord 0x07) from raw field values.
//
// The checksums here are bitwise, written from the definitions, apart from
// MD5, which comes from decoders::md5_encode (checked on its own against the
// RFC 1321 vectors).

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "decoders/binex/binex_md5.h"

namespace testsupport {

using Bytes = std::vector<std::uint8_t>;

// ubnxi bytes of a value (below 2^29) in the record's order.
inline Bytes binexUbnxi(std::uint32_t v, bool bigEndian) {
    Bytes groups;  // least significant group first
    if (v < (1u << 21)) {
        do {
            groups.push_back(static_cast<std::uint8_t>(v & 0x7F));
            v >>= 7;
        } while (v != 0);
        const std::size_t n = groups.size();
        if (bigEndian) {
            Bytes out(groups.rbegin(), groups.rend());
            for (std::size_t i = 0; i + 1 < n; ++i) out[i] |= 0x80;
            return out;
        }
        for (std::size_t i = 0; i + 1 < n; ++i) groups[i] |= 0x80;
        return groups;
    }
    // Four bytes: the last carries 8 bits.
    if (bigEndian)
        return {static_cast<std::uint8_t>(0x80 | ((v >> 22) & 0x7F)),
                static_cast<std::uint8_t>(0x80 | ((v >> 15) & 0x7F)),
                static_cast<std::uint8_t>(0x80 | ((v >> 8) & 0x7F)), static_cast<std::uint8_t>(v & 0xFF)};
    return {static_cast<std::uint8_t>(0x80 | (v & 0x7F)), static_cast<std::uint8_t>(0x80 | ((v >> 7) & 0x7F)),
            static_cast<std::uint8_t>(0x80 | ((v >> 14) & 0x7F)), static_cast<std::uint8_t>((v >> 21) & 0xFF)};
}

inline std::uint8_t binexXor(std::span<const std::uint8_t> bytes) {
    std::uint8_t x = 0;
    for (std::uint8_t b : bytes) x ^= b;
    return x;
}

// CRC-16, polynomial 0x1021, initial 0, MSB first, bit by bit.
inline std::uint16_t binexCrc16(std::span<const std::uint8_t> bytes) {
    std::uint16_t crc = 0;
    for (std::uint8_t b : bytes) {
        crc ^= static_cast<std::uint16_t>(b << 8);
        for (int i = 0; i < 8; ++i)
            crc =
                (crc & 0x8000) ? static_cast<std::uint16_t>((crc << 1) ^ 0x1021) : static_cast<std::uint16_t>(crc << 1);
    }
    return crc;
}

// The POSIX cksum value of the bytes, bit by bit.
inline std::uint32_t binexCksum(std::span<const std::uint8_t> bytes) {
    std::uint32_t crc = 0;
    auto add = [&crc](std::uint8_t b) {
        crc ^= static_cast<std::uint32_t>(b) << 24;
        for (int i = 0; i < 8; ++i) crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
    };
    for (std::uint8_t b : bytes) add(b);
    for (std::size_t n = bytes.size(); n != 0; n >>= 8) add(static_cast<std::uint8_t>(n & 0xFF));
    return ~crc;
}

struct BinexRecordOptions {
    bool bigEndian = true;
    bool reversible = false;
};

// Sync byte, record id, length, body, checksum and, for a reversible record,
// the reversed ubnxi of the total (sync through checksum) and the terminator.
inline Bytes binexRecord(std::uint32_t recordId, std::span<const std::uint8_t> body, BinexRecordOptions o = {}) {
    Bytes covered = binexUbnxi(recordId, o.bigEndian);
    const Bytes len = binexUbnxi(static_cast<std::uint32_t>(body.size()), o.bigEndian);
    covered.insert(covered.end(), len.begin(), len.end());
    covered.insert(covered.end(), body.begin(), body.end());
    Bytes check;
    const std::size_t n = covered.size();
    auto putOrdered = [&](std::uint64_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) {
            const int shift = o.bigEndian ? 8 * (bytes - 1 - i) : 8 * i;
            check.push_back(static_cast<std::uint8_t>(v >> shift));
        }
    };
    if (n <= 127) check.push_back(binexXor(covered));
    else if (n <= 4095) putOrdered(binexCrc16(covered), 2);
    else if (n <= 1048575) putOrdered(binexCksum(covered), 4);
    else {
        const auto d = decoders::md5_encode(covered.data(), covered.size());
        check.assign(d.begin(), d.end());
    }
    const std::size_t total = 1 + covered.size() + check.size();
    const Bytes rev = o.reversible ? binexUbnxi(static_cast<std::uint32_t>(total), o.bigEndian) : Bytes{};
    Bytes out(total + (o.reversible ? rev.size() + 1 : 0));
    out[0] = o.reversible ? (o.bigEndian ? 0xF2 : 0xD2) : (o.bigEndian ? 0xE2 : 0xC2);
    auto at = std::copy(covered.begin(), covered.end(), out.begin() + 1);
    at = std::copy(check.begin(), check.end(), at);
    if (o.reversible) {
        at = std::copy(rev.rbegin(), rev.rend(), at);
        *at = o.bigEndian ? 0xB0 : 0xB4;
    }
    return out;
}

// Field writer in a record's byte order.
struct BinexFieldWriter {
    bool bigEndian = true;
    Bytes bytes;
    void u8(std::uint32_t v) { bytes.push_back(static_cast<std::uint8_t>(v)); }
    void uint(std::uint64_t v, int n) {
        for (int i = 0; i < n; ++i)
            bytes.push_back(static_cast<std::uint8_t>(v >> (bigEndian ? 8 * (n - 1 - i) : 8 * i)));
    }
    void u16(std::uint32_t v) { uint(v, 2); }
    void u32(std::uint32_t v) { uint(v, 4); }
    void f32(float v) {
        std::uint32_t u;
        std::memcpy(&u, &v, 4);
        uint(u, 4);
    }
    void f64(double v) {
        std::uint64_t u;
        std::memcpy(&u, &v, 8);
        uint(u, 8);
    }
    // A 2-byte field H (record order) followed by a byte B: the 24-bit value
    // H << 8 | B.
    void h24(std::uint32_t v) {
        u16((v >> 8) & 0xFFFF);
        u8(v & 0xFF);
    }
};

// One observable of a 0x7F-05 satellite, as raw fields.
struct BinexObsWrite {
    std::uint8_t code = 1;   // observation code, 0..31
    bool slip = false;       // code byte bit 5
    bool longRange = false;  // code byte bit 6: 4-byte + 1-byte pseudorange
    Bytes flags;             // flag bytes (first G, then continuations); bit 7 chaining is set here
    std::uint8_t snr = 0;
    std::uint64_t rangeMm = 0;    // long form: 38-bit value in mm
    std::int32_t deltaMm = 0;     // medium (G bit 6, 22 bits) or short (16 bits) form
    std::uint8_t rangeExtra = 0;  // 2 bits in the long or medium range field
    std::int32_t phase = 0;       // 24 bits (G bit 6) or 22 bits
    std::uint8_t phaseExtra = 0;  // 2 bits in the phase field when G bit 6 is clear
    std::int32_t doppler = 0;     // 24 bits, written when G bit 2
    std::uint16_t lock = 0;       // written when G bit 3 (2 bytes when G bit 4)
};

struct BinexSatWrite {
    std::uint8_t id = 1;
    std::uint8_t system = 0;  // BINEX system code, 0..15
    bool systemBit7 = false;
    std::vector<BinexObsWrite> obs;
};

struct BinexEpochWrite {
    std::uint32_t minutes = 0;
    std::uint16_t milliseconds = 0;
    bool clock = false;
    std::uint32_t clockField = 0;  // 24 bits: 2 high bits, 22-bit signed offset
    bool extra = false;
    std::uint8_t extraFlags = 0;  // high nibble: count of 4-byte values
    std::vector<std::uint32_t> extraValues;
    int satCountField = -1;  // flags byte low six bits; -1: from sats.size()
    std::vector<BinexSatWrite> sats;
};

// Body of a 0x7F-05 record, subrecord byte first.
inline Bytes binexObsBody(const BinexEpochWrite& e, bool bigEndian = true) {
    BinexFieldWriter w{bigEndian, {}};
    w.u8(0x05);
    w.u32(e.minutes);
    w.u16(e.milliseconds);
    const int count = e.satCountField >= 0 ? e.satCountField : static_cast<int>(e.sats.size()) - 1;
    w.u8((count & 0x3F) | (e.clock ? 0x80 : 0) | (e.extra ? 0x40 : 0));
    if (e.clock) {
        w.u8((e.clockField >> 16) & 0xFF);
        w.u8((e.clockField >> 8) & 0xFF);
        w.u8(e.clockField & 0xFF);
    }
    if (e.extra) {
        w.u8(e.extraFlags);
        for (std::uint32_t v : e.extraValues) w.u32(v);
    }
    for (const BinexSatWrite& s : e.sats) {
        w.u8(s.id);
        w.u8((s.system & 0x0F) | ((s.obs.size() & 7) << 4) | (s.systemBit7 ? 0x80 : 0));
        for (const BinexObsWrite& o : s.obs) {
            const bool hasFlags = !o.flags.empty();
            w.u8((o.code & 0x1F) | (o.slip ? 0x20 : 0) | (o.longRange ? 0x40 : 0) | (hasFlags ? 0x80 : 0));
            for (std::size_t i = 0; i < o.flags.size(); ++i)
                w.u8((o.flags[i] & 0x7F) | (i + 1 < o.flags.size() ? 0x80 : 0));
            const std::uint8_t g = hasFlags ? o.flags[0] : 0;
            w.u8(o.snr);
            if (o.longRange) {
                w.u32(static_cast<std::uint32_t>((o.rangeMm >> 8) & 0x3FFFFFFF) |
                      static_cast<std::uint32_t>(o.rangeExtra & 3) << 30);
                w.u8(o.rangeMm & 0xFF);
            } else if (g & 0x40) {
                const auto v = static_cast<std::uint32_t>(o.deltaMm) & 0x3FFFFF;
                w.h24(v | static_cast<std::uint32_t>(o.rangeExtra & 3) << 22);
            } else {
                w.u16(static_cast<std::uint32_t>(o.deltaMm) & 0xFFFF);
            }
            if (g & 0x40) w.h24(static_cast<std::uint32_t>(o.phase) & 0xFFFFFF);
            else
                w.h24((static_cast<std::uint32_t>(o.phase) & 0x3FFFFF) | static_cast<std::uint32_t>(o.phaseExtra & 3)
                                                                             << 22);
            if (g & 0x04) w.h24(static_cast<std::uint32_t>(o.doppler) & 0xFFFFFF);
            if (g & 0x08) {
                if (g & 0x10) w.u16(o.lock);
                else w.u8(o.lock);
            }
        }
    }
    return w.bytes;
}

// An IRNSS ephemeris (record 0x01, subrecord 0x07) from its fields.
struct BinexIrnssEphWrite {
    std::uint8_t sat = 1;
    std::uint16_t week = 0;
    std::uint32_t tow = 0, toc = 0, toe = 0;
    float af2 = 0, af1 = 0, af0 = 0, deltaN = 0;
    double m0 = 0, e = 0, sqrtA = 0;
    float cic = 0, crc = 0, cis = 0, crs = 0, cuc = 0, cus = 0;
    double omega0 = 0, omega = 0, i0 = 0;
    float omegaDot = 0;
    std::uint8_t flags1 = 0;
    std::uint16_t iodecTgd = 0;
};

inline Bytes binexIrnssEphBody(const BinexIrnssEphWrite& x, bool bigEndian = true) {
    BinexFieldWriter w{bigEndian, {}};
    w.u8(0x07);
    w.u8(x.sat);
    w.u16(x.week);
    w.u32(x.tow);
    w.u32(x.toc);
    w.u32(x.toe);
    w.f32(x.af2);
    w.f32(x.af1);
    w.f32(x.af0);
    w.f32(x.deltaN);
    w.f64(x.m0);
    w.f64(x.e);
    w.f64(x.sqrtA);
    w.f32(x.cic);
    w.f32(x.crc);
    w.f32(x.cis);
    w.f32(x.crs);
    w.f32(x.cuc);
    w.f32(x.cus);
    w.f64(x.omega0);
    w.f64(x.omega);
    w.f64(x.i0);
    w.f32(x.omegaDot);
    w.u8(x.flags1);
    w.u16(x.iodecTgd);
    return w.bytes;
}

inline void appendBytes(Bytes& to, const Bytes& from) { to.insert(to.end(), from.begin(), from.end()); }

inline std::string asString(const Bytes& b) { return std::string(b.begin(), b.end()); }

}  // namespace testsupport
