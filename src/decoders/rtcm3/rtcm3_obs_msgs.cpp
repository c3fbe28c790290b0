// RTCM 3 observation messages: legacy GPS 1001-1004 and GLONASS 1009-1012,
// and the Multiple Signal Messages MSM1-MSM7 of every system (1071-1137).
// Ranges and phases stay in metres; the only time changes are the BeiDou and
// GLONASS MSM epoch adjustments.

#include <array>
#include <bit>

#include "decoders/rtcm3/rtcm3_client.h"
#include "decoders/rtcm3/rtcm3_decoder.h"
#include "decoders/rtcm3/rtcm3_fields.h"
#include "model/units.h"

namespace decoders {

namespace {

constexpr f64 kC = model::kSpeedOfLight;

// Bits of one satellite block of a legacy message.
constexpr int legacyBlockBits(int n) {
    switch (n) {
        case 1001: return 58;
        case 1002: return 74;
        case 1003: return 101;
        case 1004: return 125;
        case 1009: return 64;
        case 1010: return 79;
        case 1011: return 107;
        case 1012: return 130;
        default: return 0;
    }
}

template <class Sat>
void readLegacySat(BitReader& r, Sat& s, bool glonass) {
    constexpr bool kL2 = requires { s.l2PrDiff; };
    constexpr bool kExtended = requires { s.l1Cnr; };
    u8 flags = 0;
    u32 satId = r.getBits(6);
    if (!glonass && satId >= 40 && satId <= 58) satId += 80;  // SBAS
    s.satId = static_cast<u8>(satId);
    flags |= static_cast<u8>(r.getBits(1));
    if constexpr (requires { s.freqChannel; }) s.freqChannel = static_cast<i8>(static_cast<int>(r.getBits(5)) - 7);
    s.l1Pseudorange = r.getBits(glonass ? 25 : 24) * 0.02;
    s.l1PhaseMinusPr = r.getSignedBits(20) * 0.0005;
    if (s.l1PhaseMinusPr == kLegacyInvalidPhaseM) flags |= kObsL1PhaseInvalid;
    s.l1Lock = static_cast<u8>(r.getBits(7));
    if constexpr (kExtended) {
        s.l1Ambiguity = static_cast<u8>(r.getBits(glonass ? 7 : 8));
        s.l1Cnr = static_cast<u8>(r.getBits(8));
    }
    if constexpr (kL2) {
        flags |= static_cast<u8>(r.getBits(2) << kObsL2CodeShift);
        s.l2PrDiff = r.getSignedBits(14) * 0.02;
        if (s.l2PrDiff == kLegacyInvalidPrDiffM) flags |= kObsL2PrDiffInvalid;
        s.l2PhaseMinusPr = r.getSignedBits(20) * 0.0005;
        if (s.l2PhaseMinusPr == kLegacyInvalidPhaseM) flags |= kObsL2PhaseInvalid;
        s.l2Lock = static_cast<u8>(r.getBits(7));
        if constexpr (requires { s.l2Cnr; }) s.l2Cnr = static_cast<u8>(r.getBits(8));
    } else {
        flags |= kObsL2PrDiffInvalid | kObsL2PhaseInvalid;  // L1-only messages carry no L2
    }
    s.satObsFlags = flags;
}

// Fills a legacy record from the satellite blocks; entries the previous
// message used and this one does not are cleared, nothing else is touched.
template <class Msg>
void fillLegacy(Msg& m, const RtcmObsHeader& h, BitReader& r) {
    const bool glonass = (h.obsHeaderFlags & kObsGlonass) != 0;
    const int before = m.header.satCount;
    m.header = h;
    for (int i = 0; i < h.satCount; ++i) {
        auto& s = m.sats[static_cast<std::size_t>(i)];
        s = {};
        readLegacySat(r, s, glonass);
    }
    for (int i = h.satCount; i < before; ++i) m.sats[static_cast<std::size_t>(i)] = {};
}

// Bits per satellite and per cell of an MSM type.
constexpr int msmSatBits(int type) { return type == 5 || type == 7 ? 36 : type >= 4 ? 18 : 10; }
constexpr int msmCellBits(int type) {
    constexpr std::array<int, 8> kBits{0, 15, 27, 42, 48, 63, 65, 80};
    return kBits[static_cast<std::size_t>(type)];
}

}  // namespace

void RtcmKernel::decodeLegacyObs(int n) {
    const int block = legacyBlockBits(n);
    if (block == 0) return;
    const bool glonass = n >= 1009;
    const bool extended = n == 1002 || n == 1004 || n == 1010 || n == 1012;
    beginPayload();
    BitReader& r = bitReader;
    RtcmObsHeader h;
    h.msgNumber = n;
    h.stationId = static_cast<u16>(r.getBits(12));
    h.epochMs = r.getBits(glonass ? 27 : 30);
    const u32 sync = r.getBits(1);
    h.satCount = static_cast<u8>(r.getBits(5));
    const u32 smoothing = r.getBits(1);
    const u32 interval = r.getBits(3);
    h.obsHeaderFlags = static_cast<u8>(sync | (glonass ? kObsGlonass : 0) | (smoothing << 3 | interval) << 2 |
                                       (extended ? kObsExtended : 0));
    // Satellites announced beyond the payload: the message is not delivered.
    if (r.overrun() || h.satCount * block > r.bitsLeft()) return;

    RtcmClient* c = client;
    Rtcm3MessageRecords& m = msgRecords;
    switch (n) {
        case 1001:
            fillLegacy(m.m1001, h, r);
            if (c) c->onRtcm1001(&m.m1001, true);
            break;
        case 1002:
            fillLegacy(m.m1002, h, r);
            if (c) c->onRtcm1002(&m.m1002, true);
            break;
        case 1003:
            fillLegacy(m.m1003, h, r);
            if (c) c->onRtcm1003(&m.m1003, true);
            break;
        case 1004:
            fillLegacy(m.m1004, h, r);
            if (c) c->onRtcm1004(&m.m1004, true);
            break;
        case 1009:
            fillLegacy(m.m1009, h, r);
            if (c) c->onRtcm1009(&m.m1009, true);
            break;
        case 1010:
            fillLegacy(m.m1010, h, r);
            if (c) c->onRtcm1010(&m.m1010, true);
            break;
        case 1011:
            fillLegacy(m.m1011, h, r);
            if (c) c->onRtcm1011(&m.m1011, true);
            break;
        case 1012:
            fillLegacy(m.m1012, h, r);
            if (c) c->onRtcm1012(&m.m1012, true);
            break;
        default: break;
    }
}

namespace {

// An MSM header past the station ID, with its masks unpacked: the IDs of
// the satellites and signals present and the cell of each pair.
struct MsmLayout {
    int type = 0;
    model::SatSystemId system = model::kSysNone;
    u32 epochMs = 0;
    u32 dayOfWeek = kMsmNoDayOfWeek;
    u32 multiple = 0;
    u32 clockSteering = 0;
    u32 extClock = 0;
    u32 smoothing = 0;
    u32 interval = 0;
    int nsat = 0;
    int nsig = 0;
    int ncell = 0;
    std::array<u8, kRtcmMaxSats> satIds{};
    std::array<i32, 32> signalIds{};
    // Cell of satellite i and signal position k, -1 when the pair has none.
    std::array<i8, kMsmMaxCells> cellOf{};
};

// Satellite data, each field for all satellites in turn.
struct MsmSatData {
    std::array<u32, kRtcmMaxSats> intMs{}, extInfo{}, modMs{};
    std::array<i32, kRtcmMaxSats> roughRate{};
};

// Signal data, each field for all cells in turn.
struct MsmSignalData {
    std::array<i32, kMsmMaxCells> finePr{}, finePhase{}, fineRate{};
    std::array<u32, kMsmMaxCells> lock{}, cnr{};
};

constexpr bool msmHasRates(int type) { return type == 5 || type == 7; }

// The epoch time in ms of GPS week (GLONASS: of day, Moscow time, its day
// of week apart).
u32 readMsmEpoch(BitReader& r, model::SatSystemId system, u32& dayOfWeek) {
    u32 epochMs = r.getBits(30);
    dayOfWeek = kMsmNoDayOfWeek;
    if (system == model::kSysGlonass) {
        dayOfWeek = epochMs >> 27;
        epochMs &= 0x7FFFFFFu;
    } else if (system == model::kSysBeidou) {
        epochMs += 14000;  // BeiDou time to GPS time
        if (epochMs >= 604800000u) epochMs -= 604800000u;
    }
    return epochMs;
}

void unpackMsmMasks(u64 satMask, u32 signalMask, u64 cellMask, MsmLayout& h) {
    for (int j = 0, i = 0; j < 64; ++j) {
        if (satMask >> (63 - j) & 1u) h.satIds[static_cast<std::size_t>(i++)] = static_cast<u8>(j + 1);
    }
    for (int k = 0, i = 0; k < 32; ++k) {
        if (signalMask >> (31 - k) & 1u) h.signalIds[static_cast<std::size_t>(i++)] = k + 1;
    }
    const int maskBits = h.nsat * h.nsig;
    for (int b = 0, x = 0; b < maskBits; ++b) {
        h.cellOf[static_cast<std::size_t>(b)] = (cellMask >> (maskBits - 1 - b) & 1u) ? static_cast<i8>(x++) : i8{-1};
    }
}

// Reads the header from behind the station ID through the cell mask; false
// when the message is not delivered (no system, no cell, or more satellites
// and cells than the payload holds).
bool readMsmHeader(BitReader& r, MsmLayout& h) {
    h.epochMs = readMsmEpoch(r, h.system, h.dayOfWeek);
    h.multiple = r.getBits(1);
    if (h.system == model::kSysNone) return false;
    r.skip(3 + 7);  // issue of data station, reserved
    h.clockSteering = r.getBits(2);
    h.extClock = r.getBits(2);
    h.smoothing = r.getBits(1);
    h.interval = r.getBits(3);
    const u64 satMask = r.getBits64(64);
    const u32 signalMask = r.getBits(32);
    h.nsat = std::popcount(satMask);
    h.nsig = std::popcount(signalMask);
    if (h.nsat == 0 || h.nsig == 0 || h.nsat * h.nsig > kMsmMaxCells) return false;
    const u64 cellMask = r.getBits64(h.nsat * h.nsig);
    h.ncell = std::popcount(cellMask);
    // Every signal of every cell is kept, whichever signals the message
    // carries (a GPS satellite may be tracked on L2C or L5 alone).
    if (h.ncell == 0 || r.overrun()) return false;
    // Satellite and cell counts beyond the payload: not delivered.
    if (h.nsat * msmSatBits(h.type) + h.ncell * msmCellBits(h.type) > r.bitsLeft()) return false;
    unpackMsmMasks(satMask, signalMask, cellMask, h);
    return true;
}

void readMsmSatData(BitReader& r, const MsmLayout& h, MsmSatData& d) {
    const auto sats = [&h](auto&& read) {
        for (int i = 0; i < h.nsat; ++i) read(static_cast<std::size_t>(i));
    };
    const bool rates = msmHasRates(h.type);
    if (h.type >= 4) sats([&](std::size_t i) { d.intMs[i] = r.getBits(8); });
    if (rates) sats([&](std::size_t i) { d.extInfo[i] = r.getBits(4); });
    sats([&](std::size_t i) { d.modMs[i] = r.getBits(10); });
    if (rates) sats([&](std::size_t i) { d.roughRate[i] = r.getSignedBits(14); });
}

void readMsmSignalData(BitReader& r, const MsmLayout& h, MsmSignalData& d) {
    const int type = h.type;
    const auto cells = [&h](auto&& read) {
        for (int x = 0; x < h.ncell; ++x) read(static_cast<std::size_t>(x));
    };
    if (type < 6) {
        if (type != 2) cells([&](std::size_t x) { d.finePr[x] = r.getSignedBits(15); });
        if (type >= 2) {
            cells([&](std::size_t x) { d.finePhase[x] = r.getSignedBits(22); });
            cells([&](std::size_t x) { d.lock[x] = r.getBits(4); });
            r.skip(h.ncell);  // half-cycle ambiguity indicators
        }
        if (type >= 4) cells([&](std::size_t x) { d.cnr[x] = r.getBits(6); });
    } else {
        cells([&](std::size_t x) { d.finePr[x] = r.getSignedBits(20); });
        cells([&](std::size_t x) { d.finePhase[x] = r.getSignedBits(24); });
        cells([&](std::size_t x) { d.lock[x] = r.getBits(10); });
        r.skip(h.ncell);
        cells([&](std::size_t x) { d.cnr[x] = r.getBits(10); });
    }
    if (msmHasRates(type)) cells([&](std::size_t x) { d.fineRate[x] = r.getSignedBits(15); });
}

// Pseudorange and phase range of cell cx in metres; `rough` in 1/1024 ms.
void fillMsmRanges(RtcmMsmCell& cell, int type, f64 rough, const MsmSignalData& d, std::size_t cx) {
    const bool extended = type >= 6;
    f64 p = rough / 1024000.0 * kC;
    if (type == 1 || (type >= 3 && type <= 5)) {
        p = d.finePr[cx] == -16384 ? kMsmInvalidFinePr : p + d.finePr[cx] * kC / (16777216.0 * 1000.0);
    } else if (extended) {
        p = d.finePr[cx] == -524288 ? kMsmInvalidFinePrExt : p + d.finePr[cx] * kC / (536870912.0 * 1000.0);
    }
    cell.pseudorange = p;
    if (type == 1) {
        cell.phaseRange = p;
    } else if (!extended) {
        cell.phaseRange =
            d.finePhase[cx] == -2097152 ? kMsmInvalidFinePhase : (d.finePhase[cx] / 524288.0 + rough) / 1024000.0 * kC;
    } else {
        cell.phaseRange = d.finePhase[cx] == -8388608 ? kMsmInvalidFinePhaseExt
                                                      : (d.finePhase[cx] / 2097152.0 + rough) / 1024000.0 * kC;
    }
}

void fillMsmCell(RtcmMsmCell& cell, int type, f64 rough, i32 roughRate, const MsmSignalData& d, std::size_t cx) {
    fillMsmRanges(cell, type, rough, d, cx);
    if (type >= 4) cell.cnr = type >= 6 ? static_cast<f32>(d.cnr[cx] / 16.0) : static_cast<f32>(d.cnr[cx]);
    if (type >= 2) cell.lockIndicator = d.lock[cx];
    if (msmHasRates(type)) {
        cell.phaseRate = d.fineRate[cx] == -16384 ? kMsmInvalidFineRate : roughRate + d.fineRate[cx] * 0.0001;
    }
}

// Satellite i and its cells; `rough` is its rough range in 1/1024 ms.
void fillMsmSat(RtcmMsmSat& sat, const MsmLayout& h, int i, f64 rough, const MsmSatData& sd, const MsmSignalData& d) {
    const auto si = static_cast<std::size_t>(i);
    sat.satId = h.satIds[si];
    sat.cellCount = 0;
    sat.freqChannel = 0;
    sat.freqChannelValid = 0;
    if (h.system == model::kSysGlonass && msmHasRates(h.type) && sd.extInfo[si] < 14) {
        sat.freqChannel = static_cast<i8>(static_cast<int>(sd.extInfo[si]) - 7);
        sat.freqChannelValid = 1;
    }
    sat.cells.fill(RtcmMsmCell{});
    const int storedSignals = h.nsig < kMsmCellsPerSat ? h.nsig : kMsmCellsPerSat;
    for (int k = 0; k < storedSignals; ++k) {
        const int x = h.cellOf[static_cast<std::size_t>(i * h.nsig + k)];
        if (x < 0) continue;
        RtcmMsmCell& cell = sat.cells[static_cast<std::size_t>(k)];
        cell.signalId = h.signalIds[static_cast<std::size_t>(k)];
        ++sat.cellCount;
        fillMsmCell(cell, h.type, rough, sd.roughRate[si], d, static_cast<std::size_t>(x));
    }
}

// The satellites with a range into m.sats; returns their count.
int fillMsmSats(RtcmMsmMsg& m, const MsmLayout& h, const MsmSatData& sd, const MsmSignalData& d) {
    int out = 0;
    for (int i = 0; i < h.nsat; ++i) {
        const auto si = static_cast<std::size_t>(i);
        f64 rough = sd.modMs[si];  // 1/1024 ms
        if (h.type >= 4) {
            if (sd.intMs[si] == 255) continue;  // no range for this satellite
            rough += sd.intMs[si] * 1024.0;
        }
        fillMsmSat(m.sats[static_cast<std::size_t>(out++)], h, i, rough, sd, d);
    }
    return out;
}

}  // namespace

void RtcmKernel::decodeMsm(int n) {
    MsmLayout h;
    h.type = rtcmMsmType(n);
    h.system = rtcmMsmSystem(n);
    if (h.type < 1 || h.type > 7) return;
    beginPayload();
    BitReader& r = bitReader;
    r.skip(12);  // reference station ID: the frame header holds it
    if (!readMsmHeader(r, h)) return;
    MsmSatData sd;
    readMsmSatData(r, h, sd);
    MsmSignalData d;
    readMsmSignalData(r, h, d);
    if (r.overrun()) return;

    RtcmMsmMsg& m = msgRecords.msm;
    const int before = m.satCount;
    m.msgNumber = n;
    m.epochMs = h.epochMs;
    m.dayOfWeek = static_cast<u8>(h.dayOfWeek);
    m.clockSteering = static_cast<u8>(h.clockSteering);
    m.extClock = static_cast<u8>(h.extClock);
    m.msmFlags = static_cast<u8>(h.multiple | kMsmDelivered | (h.system == model::kSysGlonass ? kMsmGlonass : 0) |
                                 (h.smoothing ? kMsmDivergenceFree : 0) | h.interval << kMsmSmoothingShift |
                                 (h.type >= 4 ? kMsmRoughMs : 0));
    const int out = fillMsmSats(m, h, sd, d);
    // Clearing costs only what the previous message used.
    for (int i = out; i < before; ++i) m.sats[static_cast<std::size_t>(i)] = RtcmMsmSat{};
    m.satCount = static_cast<u8>(out);
    m.msgNumber16 = static_cast<u16>(n);
    if (client) client->onMsm(&m, true);
}

}  // namespace decoders
