#pragma once
// UBX frames and payloads written from the u-blox interface description's
// layouts, for the UBX reader, conversion and dump tests.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace ubxtest {

using Bytes = std::vector<std::uint8_t>;

// A whole frame: sync bytes, class, id, length, payload, Fletcher checksum
// over class to payload.
inline Bytes frame(std::uint8_t cls, std::uint8_t id, const Bytes& payload) {
    Bytes f(payload.size() + 8);
    f[0] = 0xB5;
    f[1] = 0x62;
    f[2] = cls;
    f[3] = id;
    f[4] = static_cast<std::uint8_t>(payload.size() & 0xFF);
    f[5] = static_cast<std::uint8_t>(payload.size() >> 8);
    if (!payload.empty()) std::memcpy(f.data() + 6, payload.data(), payload.size());
    f.resize(payload.size() + 6);
    std::uint8_t a = 0, b = 0;
    for (std::size_t i = 2; i < f.size(); ++i) {
        a = static_cast<std::uint8_t>(a + f[i]);
        b = static_cast<std::uint8_t>(b + a);
    }
    f.push_back(a);
    f.push_back(b);
    return f;
}

template <class T>
void put(Bytes& b, std::size_t offset, T value) {
    if (b.size() < offset + sizeof(T)) b.resize(offset + sizeof(T));
    std::memcpy(b.data() + offset, &value, sizeof(T));
}

inline void append(Bytes& to, const Bytes& more) { to.insert(to.end(), more.begin(), more.end()); }

// A false frame start: sync bytes, class and id (RXM-RAWX by default) and
// the longest length a frame can have (8,184 bytes), nothing valid behind.
inline constexpr std::size_t kFalseStartBytes = 6;
inline constexpr std::size_t kFalseStartSpan = 8192;  // the frame it announces
inline Bytes falseStarts(std::size_t count, std::uint8_t cls = 0x02, std::uint8_t id = 0x15) {
    Bytes b;
    b.reserve(count * kFalseStartBytes);
    for (std::size_t i = 0; i < count; ++i) append(b, {0xB5, 0x62, cls, id, 0xF8, 0x1F});
    return b;
}

// False starts in `log` whose announced frame ends within it: each is a
// bad frame (one that runs past the end is given up unannounced).
inline std::size_t falseStartsEndingWithin(const Bytes& log) {
    const Bytes start = falseStarts(1);
    std::size_t n = 0;
    for (std::size_t i = 0; i + kFalseStartSpan <= log.size(); ++i)
        n += std::equal(start.begin(), start.end(), log.begin() + static_cast<std::ptrdiff_t>(i));
    return n;
}

// Frames among runs of false starts: runs[i] of them before frames[i], and
// runs[frames.size()] behind the last frame.
inline Bytes amongFalseStarts(const std::vector<Bytes>& frames, const std::vector<std::size_t>& runs) {
    Bytes b;
    for (std::size_t i = 0; i <= frames.size(); ++i) {
        if (i < runs.size()) append(b, falseStarts(runs[i]));
        if (i < frames.size()) append(b, frames[i]);
    }
    return b;
}

inline std::string text(const Bytes& b) { return std::string(b.begin(), b.end()); }

// NAV-PVT fields of a test epoch (92-byte payload).
struct Pvt {
    std::uint32_t iTOW = 0;
    int year = 2020, month = 10, day = 23, hour = 11, minute = 33, second = 15;
    std::uint8_t valid = 0x37;
    std::int32_t nano = 0;
    std::uint8_t fixType = 3, flags = 0x01, numSV = 12;
    std::int32_t lon = 0, lat = 0, height = 0;
    std::int32_t velN = 0, velE = 0, velD = 0, gSpeed = 0;
    std::uint8_t flags3 = 0;
    std::int32_t headVeh = 0;
    std::int16_t magDec = 0;
    std::uint16_t magAcc = 0;
    std::size_t length = 92;
};

inline Bytes navPvt(const Pvt& p) {
    Bytes b(92, 0);
    put<std::uint32_t>(b, 0, p.iTOW);
    put<std::uint16_t>(b, 4, static_cast<std::uint16_t>(p.year));
    b[6] = static_cast<std::uint8_t>(p.month);
    b[7] = static_cast<std::uint8_t>(p.day);
    b[8] = static_cast<std::uint8_t>(p.hour);
    b[9] = static_cast<std::uint8_t>(p.minute);
    b[10] = static_cast<std::uint8_t>(p.second);
    b[11] = p.valid;
    put<std::int32_t>(b, 16, p.nano);
    b[20] = p.fixType;
    b[21] = p.flags;
    b[23] = p.numSV;
    put<std::int32_t>(b, 24, p.lon);
    put<std::int32_t>(b, 28, p.lat);
    put<std::int32_t>(b, 32, p.height);
    put<std::int32_t>(b, 48, p.velN);
    put<std::int32_t>(b, 52, p.velE);
    put<std::int32_t>(b, 56, p.velD);
    put<std::int32_t>(b, 60, p.gSpeed);
    b[78] = p.flags3;
    put<std::int32_t>(b, 84, p.headVeh);
    put<std::int16_t>(b, 88, p.magDec);
    put<std::uint16_t>(b, 90, p.magAcc);
    b.resize(p.length);
    return frame(0x01, 0x07, b);
}

// RXM-RAW of the older receivers (class 0x02, id 0x10): time of week in
// ms, week, satellite count and `sats` measurement blocks of 24 bytes.
inline Bytes rxmRaw(std::int32_t iTOW, std::int16_t week, std::uint8_t sats) {
    Bytes b(8 + 24 * std::size_t{sats}, 0);
    put<std::int32_t>(b, 0, iTOW);
    put<std::int16_t>(b, 4, week);
    b[6] = sats;
    for (std::size_t i = 0; i < sats; ++i) {
        put<double>(b, 8 + 24 * i, 1.0e8);      // carrier phase, cycles
        put<double>(b, 16 + 24 * i, 2.0e7);     // pseudorange, m
        put<float>(b, 24 + 24 * i, 100.0f);     // Doppler, Hz
        b[28 + 24 * i] = static_cast<std::uint8_t>(i + 1);  // satellite
        b[30 + 24 * i] = 40;                                 // C/N0
    }
    return frame(0x02, 0x10, b);
}

struct Meas {
    std::uint8_t gnssId = 0, svId = 1, sigId = 0, freqId = 0;
    double pr = 2.0e7, cp = 1.0e8;
    float doppler = 100.0f;
    std::uint8_t cno = 40;
    std::uint8_t trkStat = 0x07;
    std::uint8_t prStdev = 0, cpStdev = 0, doStdev = 0;
    std::uint16_t locktime = 0;
};

// RXM-RAWX; numMeas may claim more measurements than follow.
inline Bytes rxmRawx(double rcvTow, std::uint16_t week, const std::vector<Meas>& meas, int numMeas = -1) {
    Bytes b(16 + 32 * meas.size(), 0);
    put<double>(b, 0, rcvTow);
    put<std::uint16_t>(b, 8, week);
    b[10] = 18;
    b[11] = static_cast<std::uint8_t>(numMeas >= 0 ? numMeas : static_cast<int>(meas.size()));
    b[13] = 1;
    for (std::size_t i = 0; i < meas.size(); ++i) {
        const Meas& m = meas[i];
        const std::size_t o = 16 + 32 * i;
        put<double>(b, o, m.pr);
        put<double>(b, o + 8, m.cp);
        put<float>(b, o + 16, m.doppler);
        b[o + 20] = m.gnssId;
        b[o + 21] = m.svId;
        b[o + 22] = m.sigId;
        b[o + 23] = m.freqId;
        put<std::uint16_t>(b, o + 24, m.locktime);
        b[o + 26] = m.cno;
        b[o + 27] = m.prStdev;
        b[o + 28] = m.cpStdev;
        b[o + 29] = m.doStdev;
        b[o + 30] = m.trkStat;
    }
    return frame(0x02, 0x15, b);
}

inline Bytes navClock(std::uint32_t iTOW, std::int32_t clkB = 0, std::int32_t clkD = 0) {
    Bytes b(20, 0);
    put<std::uint32_t>(b, 0, iTOW);
    put<std::int32_t>(b, 4, clkB);
    put<std::int32_t>(b, 8, clkD);
    return frame(0x01, 0x22, b);
}

}  // namespace ubxtest
