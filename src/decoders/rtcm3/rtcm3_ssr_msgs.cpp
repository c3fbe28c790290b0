// RTCM 3 state-space corrections of GPS, GLONASS, Galileo, QZSS and BeiDou:
// orbit, clock and combined orbit-and-clock messages. Clock and combined
// records collect the satellites of the messages of one epoch; a record holds
// 64 satellites, more are read over and never stored over others.

#include <algorithm>
#include <iterator>

#include "decoders/rtcm3/rtcm3_client.h"
#include "decoders/rtcm3/rtcm3_decoder.h"

namespace decoders {

namespace {

enum class SsrKind { Orbit, Clock, Combined };

// Widths of the fields that depend on the system.
struct SsrLayout {
    int system = -1;  // 0 GPS, 1 GLONASS, 2 Galileo, 3 QZSS, 4 BeiDou
    SsrKind kind = SsrKind::Orbit;
    int epochBits = 20;
    int satIdBits = 6;
    int iodBits = 8;
    int satCountBits = 6;
    bool beidou = false;  // IOD x 8 and a 24-bit IOD CRC per satellite
};

// The systems: message numbers (orbit; clock one above, combined three
// above), the widths that differ and the client's handler of each kind.
struct SsrSystem {
    int orbitNumber;
    int epochBits;
    int satIdBits;
    int iodBits;
    int orbitSatCountBits;  // of the orbit message; clock and combined: 6
    bool beidou;
    void (RtcmClient::*onOrbit)(const RtcmSsrOrbitMsg*, bool);
    void (RtcmClient::*onClock)(const RtcmSsrClockMsg*, bool);
    void (RtcmClient::*onCombined)(const RtcmSsrCombinedMsg*, int, bool);
};
using Client = RtcmClient;
constexpr SsrSystem kSsrSystems[] = {
    {1057, 20, 6, 8, 6, false, &Client::onSsrOrbitGps, &Client::onSsrClockGps, &Client::onSsrCombinedGps},
    {1063, 17, 5, 8, 6, false, &Client::onSsrOrbitGlo, &Client::onSsrClockGlo, &Client::onSsrCombinedGlo},
    {1240, 20, 6, 10, 6, false, &Client::onSsrOrbitGal, &Client::onSsrClockGal, &Client::onSsrCombinedGal},
    {1246, 20, 4, 8, 4, false, &Client::onSsrOrbitQzs, &Client::onSsrClockQzs, &Client::onSsrCombinedQzs},
    {1258, 20, 6, 10, 6, true, &Client::onSsrOrbitBds, &Client::onSsrClockBds, &Client::onSsrCombinedBds},
};

const SsrSystem& ssrSystem(const SsrLayout& l) { return kSsrSystems[static_cast<std::size_t>(l.system)]; }

SsrLayout ssrLayout(int n) {
    SsrLayout l;
    for (std::size_t k = 0; k < std::size(kSsrSystems); ++k) {
        const SsrSystem& sys = kSsrSystems[k];
        const int offset = n - sys.orbitNumber;
        if (offset != 0 && offset != 1 && offset != 3) continue;
        l.system = static_cast<int>(k);
        l.kind = offset == 0 ? SsrKind::Orbit : offset == 1 ? SsrKind::Clock : SsrKind::Combined;
        l.epochBits = sys.epochBits;
        l.satIdBits = sys.satIdBits;
        l.iodBits = sys.iodBits;
        l.satCountBits = l.kind == SsrKind::Orbit ? sys.orbitSatCountBits : 6;
        l.beidou = sys.beidou;
        break;
    }
    return l;
}

constexpr int kOrbitFieldBits = 22 + 20 + 20 + 21 + 19 + 19;
constexpr int kClockFieldBits = 22 + 21 + 27;

int orbitSatBits(const SsrLayout& l) { return l.satIdBits + l.iodBits + (l.beidou ? 24 : 0) + kOrbitFieldBits; }

struct OrbitFields {
    f64 radial, alongTrack, crossTrack, dotRadial, dotAlongTrack, dotCrossTrack;
};
OrbitFields readOrbitFields(BitReader& r) {
    OrbitFields o{};
    o.radial = r.getSignedBits(22) * 0.1e-3;
    o.alongTrack = r.getSignedBits(20) * 0.4e-3;
    o.crossTrack = r.getSignedBits(20) * 0.4e-3;
    o.dotRadial = r.getSignedBits(21) * 0.001e-3;
    o.dotAlongTrack = r.getSignedBits(19) * 0.004e-3;
    o.dotCrossTrack = r.getSignedBits(19) * 0.004e-3;
    return o;
}

struct ClockFields {
    f64 c0, c1, c2;
};
ClockFields readClockFields(BitReader& r) {
    ClockFields c{};
    c.c0 = r.getSignedBits(22) * 0.1e-3;
    c.c1 = r.getSignedBits(21) * 0.001e-3;
    c.c2 = r.getSignedBits(27) * 0.00002e-3;
    return c;
}

// Header fields of an orbit or combined message (clock: no reference datum).
struct SsrHeader {
    u32 epochTime = 0;
    u8 updateInterval = 0;
    u8 multipleMessage = 0;
    u8 satRefDatum = 0;
    u8 iodSsr = 0;
    u16 providerId = 0;
    u8 solutionId = 0;
    int satCount = 0;
};
SsrHeader readSsrHeader(BitReader& r, const SsrLayout& l, bool withDatum) {
    SsrHeader h;
    h.epochTime = r.getBits(l.epochBits);
    h.updateInterval = static_cast<u8>(r.getBits(4));
    h.multipleMessage = static_cast<u8>(r.getBits(1));
    if (withDatum) h.satRefDatum = static_cast<u8>(r.getBits(1));
    h.iodSsr = static_cast<u8>(r.getBits(4));
    h.providerId = static_cast<u16>(r.getBits(16));
    h.solutionId = static_cast<u8>(r.getBits(4));
    h.satCount = static_cast<int>(r.getBits(withDatum ? l.satCountBits : 6));
    return h;
}

// The header into a record (the clock record has no reference datum).
template <class Msg>
void copySsrHeader(Msg& m, const SsrHeader& h) {
    m.epochTime = h.epochTime;
    m.updateInterval = h.updateInterval;
    m.multipleMessage = h.multipleMessage;
    if constexpr (requires { m.satRefDatum; }) m.satRefDatum = h.satRefDatum;
    m.iodSsr = h.iodSsr;
    m.providerId = h.providerId;
    m.solutionId = h.solutionId;
}

// Satellite ID and IOD of an orbit or combined entry.
struct SsrSatHead {
    u8 satId;
    u16 iod;
    u32 iodCrc;
};
SsrSatHead readSatHead(BitReader& r, const SsrLayout& l) {
    SsrSatHead s{};
    s.satId = static_cast<u8>(r.getBits(l.satIdBits));
    const u32 iod = r.getBits(l.iodBits);
    s.iod = static_cast<u16>(l.beidou ? iod * 8 : iod);
    if (l.beidou) s.iodCrc = r.getBits(24);
    return s;
}

}  // namespace

void RtcmKernel::decodeSsrOrbit(int n) {
    const SsrLayout l = ssrLayout(n);
    if (l.system < 0 || l.kind != SsrKind::Orbit) return;
    beginPayload();
    BitReader& r = bitReader;
    const SsrHeader h = readSsrHeader(r, l, true);
    // Satellites announced beyond the payload: not delivered.
    if (r.overrun() || h.satCount * orbitSatBits(l) > r.bitsLeft()) return;
    RtcmSsrOrbitMsg& m = msgRecords.ssrOrbit[static_cast<std::size_t>(l.system)];
    const int before = m.satCount;
    copySsrHeader(m, h);
    m.satCount = static_cast<u8>(h.satCount);
    for (int i = 0; i < h.satCount; ++i) {
        RtcmSsrOrbitSat& s = m.sats[static_cast<std::size_t>(i)];
        const SsrSatHead head = readSatHead(r, l);
        const OrbitFields o = readOrbitFields(r);
        s = {head.satId,   head.iod,    head.iodCrc,     o.radial,       o.alongTrack,
             o.crossTrack, o.dotRadial, o.dotAlongTrack, o.dotCrossTrack};
    }
    for (int i = h.satCount; i < before; ++i) m.sats[static_cast<std::size_t>(i)] = {};
    if (r.overrun() || !client) return;
    (client->*ssrSystem(l).onOrbit)(&m, true);
}

void RtcmKernel::decodeSsrClock(int n) {
    const SsrLayout l = ssrLayout(n);
    if (l.system < 0 || l.kind != SsrKind::Clock) return;
    beginPayload();
    BitReader& r = bitReader;
    const SsrHeader h = readSsrHeader(r, l, false);
    const int satBits = l.satIdBits + kClockFieldBits;
    if (r.overrun() || h.satCount * satBits > r.bitsLeft()) return;
    RtcmSsrClockMsg& m = msgRecords.ssrClock[static_cast<std::size_t>(l.system)];
    // A new epoch (or another message number) starts the record afresh.
    if (m.epochTime != h.epochTime || m.msgNumber != n) m = {};
    copySsrHeader(m, h);
    m.msgNumber = n;
    const int start = m.nextIndex;
    for (int i = 0; i < h.satCount; ++i) {
        const u8 satId = static_cast<u8>(r.getBits(l.satIdBits));
        const ClockFields c = readClockFields(r);
        if (start + i < kRtcmMaxSats) m.sats[static_cast<std::size_t>(start + i)] = {satId, c.c0, c.c1, c.c2};
    }
    m.satCount = static_cast<u8>(std::min(m.satCount + h.satCount, kRtcmMaxSats));
    m.nextIndex = static_cast<u8>(std::min(start + h.satCount, kRtcmMaxSats));
    if (r.overrun() || !client) return;
    (client->*ssrSystem(l).onClock)(&m, true);
}

void RtcmKernel::decodeSsrCombined(int n) {
    const SsrLayout l = ssrLayout(n);
    if (l.system < 0 || l.kind != SsrKind::Combined) return;  // 1255 among others
    beginPayload();
    BitReader& r = bitReader;
    const SsrHeader h = readSsrHeader(r, l, true);
    const int satBits = orbitSatBits(l) + kClockFieldBits;
    if (r.overrun() || h.satCount * satBits > r.bitsLeft()) return;
    RtcmSsrCombinedMsg& m = msgRecords.ssrCombined[static_cast<std::size_t>(l.system)];
    if (m.epochTime != h.epochTime || m.msgNumber != n) m = {};
    copySsrHeader(m, h);
    m.msgNumber = n;
    const int start = m.nextIndex;
    for (int i = 0; i < h.satCount; ++i) {
        const SsrSatHead head = readSatHead(r, l);  // the BeiDou IOD CRC is not kept
        const OrbitFields o = readOrbitFields(r);
        const ClockFields c = readClockFields(r);
        if (start + i >= kRtcmMaxSats) continue;
        RtcmSsrCombinedSat& s = m.sats[static_cast<std::size_t>(start + i)];
        s = {head.satId,      head.iod,        o.radial, o.alongTrack, o.crossTrack, o.dotRadial,
             o.dotAlongTrack, o.dotCrossTrack, c.c0,     c.c1,         c.c2};
    }
    m.satCount = static_cast<u8>(std::min(m.satCount + h.satCount, kRtcmMaxSats));
    m.nextIndex = static_cast<u8>(std::min(start + h.satCount, kRtcmMaxSats));
    // More messages of this epoch follow while the multiple-message bit is set.
    if (r.overrun() || h.multipleMessage || !client) return;
    (client->*ssrSystem(l).onCombined)(&m, n, true);
}

}  // namespace decoders
