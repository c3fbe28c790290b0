#pragma once
// GNSS observation epochs (BINEX 0x7F-05) that the file conversion and the
// stream decoder tests both read: raw fields for the writer, and the values
// each observable must give, worked out here from the raw fields by the
// record definition.

#include <optional>
#include <string>
#include <vector>

#include "support/binex_writer.h"

namespace binextest {

using testsupport::BinexEpochWrite;
using testsupport::BinexObsWrite;
using testsupport::BinexSatWrite;

struct ExpectedObs {
    double pseudorange;  // m
    double phase;        // m relative to the pseudorange
    bool phasePresent;
    std::optional<double> doppler;  // Hz
    float snr;                      // dB-Hz
    std::optional<unsigned> lock;
};

// The values of one observable from its raw fields; `base` is the
// satellite's last long-form pseudorange (m).
inline ExpectedObs expectedObs(const BinexObsWrite& o, double& base) {
    const unsigned g = o.flags.empty() ? 0u : o.flags[0];
    ExpectedObs x{};
    int e = 0;
    if (o.longRange) {
        x.pseudorange = static_cast<double>(o.rangeMm) / 1000.0;
        base = x.pseudorange;
        e = o.rangeExtra;
    } else if (g & 0x40) {
        x.pseudorange = base + o.deltaMm / 1000.0;
        e = o.rangeExtra;
    } else {
        x.pseudorange = base + static_cast<std::int16_t>(o.deltaMm) / 1000.0;
    }
    if (!(g & 0x40)) e = o.phaseExtra;
    x.phasePresent = (g & 0x40) || o.phase != 2097151;
    x.phase = x.phasePresent ? o.phase / ((g & 0x20) ? 10000.0 : 50000.0) : 0.0;
    if (g & 0x04) x.doppler = -o.doppler / 256.0;
    if (g & 0x08) x.lock = o.lock;
    x.snr = static_cast<float>(o.snr * 0.4 + e * 0.1 - 0.2);
    return x;
}

inline BinexObsWrite longObs(std::uint8_t code, std::uint64_t rangeMm, std::int32_t phase, std::uint8_t snr) {
    BinexObsWrite o;
    o.code = code;
    o.longRange = true;
    o.rangeMm = rangeMm;
    o.phase = phase;
    o.snr = snr;
    return o;
}

struct EpochCase {
    std::string name;
    BinexEpochWrite epoch;
    // Expected calendar time.
    int year, month, day, hour, minute;
    double second;
};

inline std::vector<EpochCase> epochCases() {
    std::vector<EpochCase> cases;
    {
        // Flags 0x00: one satellite; minutes 0 and milliseconds 0 are the
        // start of GPS time.
        EpochCase c{"one satellite at the GPS epoch", {}, 1980, 1, 6, 0, 0, 0.0};
        c.epoch.sats.push_back({5, 0, false, {longObs(1, 21000000123ull, 12345, 100)}});
        cases.push_back(c);
    }
    {
        // Flags 0x3F: 64 satellites, GPS, Galileo and BeiDou.
        EpochCase c{"64 satellites", {}, 2020, 2, 29, 23, 59, 59.999};
        c.epoch.minutes = 14664u * 1440u + 23u * 60u + 59u;
        c.epoch.milliseconds = 59999;
        for (int i = 0; i < 64; ++i) {
            const std::uint8_t system = i < 32 ? 0 : (i < 56 ? 3 : 4);
            const std::uint8_t id = static_cast<std::uint8_t>(i < 32 ? i + 1 : (i < 56 ? i - 31 : i - 55));
            const std::uint8_t code = system == 0 ? 1 : (system == 3 ? 3 : 1);
            c.epoch.sats.push_back({id, system, false, {longObs(code, 20000000000ull + 1000ull * i, -1000 * i, 90)}});
        }
        cases.push_back(c);
    }
    {
        // Receiver clock offset and two extra time values pass; the three
        // pseudorange forms, Doppler, 1- and 2-byte lock counts, the SNR
        // extension bits, the phase at 1/10000 m and the missing phase.
        EpochCase c{"clock, extra values and every field form", {}, 2026, 12, 12, 10, 30, 15.25};
        c.epoch.minutes = 17142u * 1440u + 10u * 60u + 30u;
        c.epoch.milliseconds = 15250;
        c.epoch.clock = true;
        c.epoch.clockField = 0xC00123;
        c.epoch.extra = true;
        c.epoch.extraFlags = 0x21;
        c.epoch.extraValues = {0xFFFFF830u, 1500u};                    // -2000 and 1500
        BinexObsWrite l1 = longObs(1, 22345678901ull, -2000000, 100);  // 22,345,678.901 m: beyond 32 bits of mm
        l1.rangeExtra = 1;
        l1.phaseExtra = 2;         // the last two-bit value read counts: SNR 40.0
        l1.flags = {0x04 | 0x08};  // Doppler, 1-byte lock
        l1.doppler = -1234567;
        l1.lock = 200;
        BinexObsWrite l2;  // medium form: 22-bit delta, 24-bit phase at 1/10000 m
        l2.code = 17;      // GPS 2W
        l2.flags = {0x40 | 0x20 | 0x08 | 0x10};
        l2.deltaMm = -1500000;
        l2.rangeExtra = 3;
        l2.phase = -8000000;
        l2.snr = 80;
        l2.lock = 65000;
        BinexObsWrite l5;  // short form and the missing-phase marker
        l5.code = 24;      // GPS 5I
        l5.deltaMm = 32000;
        l5.phase = 2097151;
        l5.snr = 101;
        l5.phaseExtra = 3;
        c.epoch.sats.push_back({12, 0, false, {l1, l2, l5}});
        // GLONASS 2 (k = -4) and Galileo 11 with two observables, one of them
        // with a continuation flag byte.
        BinexObsWrite g1 = longObs(1, 19876543210ull, 1048575, 111);
        g1.flags = {0x04, 0x02 | (6 << 2)};
        g1.doppler = 2048;
        c.epoch.sats.push_back({2, 1, false, {g1, longObs(11, 19876550000ull, -1048576, 95)}});
        BinexObsWrite e5 = longObs(8, 24000000001ull, 0, 120);
        e5.slip = true;
        c.epoch.sats.push_back({11, 3, false, {longObs(3, 24000000000ull, 5, 110), e5}});
        cases.push_back(c);
    }
    return cases;
}

}  // namespace binextest
