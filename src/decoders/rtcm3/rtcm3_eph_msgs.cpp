// RTCM 3 broadcast ephemerides: 1019 GPS, 1020 GLONASS, 1042 BeiDou, 1044
// QZSS, 1045 Galileo F/NAV and 1046 Galileo I/NAV. Values are scaled to
// seconds, metres (GLONASS km) and semicircles; e and sqrtA are unsigned.

#include "decoders/rtcm3/rtcm3_client.h"
#include "decoders/rtcm3/rtcm3_decoder.h"
#include "decoders/rtcm3/rtcm3_fields.h"

namespace decoders {

using rtcm3::pow2;

namespace {

// Typed field reads with their scale factor.
struct Fields {
    // Holds the reader by reference, so each call moves the decoder's own bitReader on and any
    // overrun shows there afterwards. The order of the calls is the layout of the message:
    // swapping two of them misreads both fields and, if their widths differ, what lies between
    // them.
    BitReader& r;
    u32 u(int n) { return r.getBits(n); }
    f64 u(int n, f64 scale) { return r.getBits(n) * scale; }
    f64 s(int n, f64 scale) { return r.getSignedBits(n) * scale; }
    // Sign-and-magnitude field, as the GLONASS navigation message packs them.
    f64 sm(int n, f64 scale) { return static_cast<f64>(rtcm3::signMagnitude(r, n)) * scale; }
};

// Widths and scales of the Keplerian block where the systems differ: the
// sine and cosine corrections to the radius and to the angles, and toe.
struct KeplerLayout {
    int radiusBits;
    f64 radiusScale;  // m
    int angleBits;
    f64 angleScale;  // rad
    // toe is sent as a count of toeUnit seconds, with just enough bits for a week of 604800 s:
    // 37800 steps of 16 s need 16 bits, 75600 of 8 s need 17, 10080 of 60 s need 14.
    int toeBits;
    u32 toeUnit;  // s
};
constexpr KeplerLayout kGpsKepler{16, pow2(-5), 16, pow2(-29), 16, 16};  // 1019 and 1044 (QZSS)
constexpr KeplerLayout kBeidouKepler{18, pow2(-6), 18, pow2(-31), 17, 8};
constexpr KeplerLayout kGalileoKepler{16, pow2(-5), 16, pow2(-29), 14, 60};

// The Keplerian block of 1019, 1042, 1044, 1045 and 1046, Crs to OMEGADOT.
template <class Msg>
void readKepler(Fields& f, Msg& m, const KeplerLayout& k) {
    // The f32 casts here lose nothing: these fields have at most 24 bits and power-of-two scales,
    // which fit a float's 24-bit significand. The 32-bit fields below would be rounded, so they
    // are not narrowed.
    m.Crs = static_cast<f32>(f.s(k.radiusBits, k.radiusScale));
    m.deltaN = static_cast<f32>(f.s(16, pow2(-43)));
    m.M0 = f.s(32, pow2(-31));
    m.Cuc = static_cast<f32>(f.s(k.angleBits, k.angleScale));
    m.e = f.u(32, pow2(-33));
    m.Cus = static_cast<f32>(f.s(k.angleBits, k.angleScale));
    // Must be read unsigned: from 4096 (2^31 * 2^-19) up the top bit is set, and a signed read
    // would turn the value negative.
    m.sqrtA = f.u(32, pow2(-19));
    // Multiplied as integers, so toe stays in whole seconds, then cast to whatever type the record
    // declares; a Galileo count of 10079 gives 604740 s.
    m.toe = static_cast<decltype(m.toe)>(f.u(k.toeBits) * k.toeUnit);
    m.Cic = static_cast<f32>(f.s(k.angleBits, k.angleScale));
    m.Omega0 = f.s(32, pow2(-31));
    m.Cis = static_cast<f32>(f.s(k.angleBits, k.angleScale));
    m.i0 = f.s(32, pow2(-31));
    m.Crc = static_cast<f32>(f.s(k.radiusBits, k.radiusScale));
    m.omega = f.s(32, pow2(-31));
    m.OmegaDot = static_cast<f32>(f.s(24, pow2(-43)));
}

}  // namespace

// Fills a local record and copies it to msgRecords only after the overrun check, so a payload that
// is too short leaves the previous ephemeris in place and the client uncalled. The other ephemeris
// decoders work the same way.
void RtcmKernel::decodeGpsEphemeris() {
    beginPayload();
    Fields f{bitReader};
    Rtcm1019Msg m;
    m.satId = static_cast<u8>(f.u(6));
    m.week = f.u(10);
    m.URA = static_cast<u8>(f.u(4));
    // Sent here, ahead of IDOT, but held back until the two single-bit flags at the end of the
    // message are read and all three are packed together.
    const u32 l2Codes = f.u(2);
    m.IDOT = static_cast<f32>(f.s(14, pow2(-43)));
    m.IODE = static_cast<u8>(f.u(8));
    m.toc = f.u(16) * 16;
    m.af2 = static_cast<f32>(f.s(8, pow2(-55)));
    m.af1 = static_cast<f32>(f.s(16, pow2(-43)));
    m.af0 = static_cast<f32>(f.s(22, pow2(-31)));
    m.IODC = static_cast<u16>(f.u(10));
    readKepler(f, m, kGpsKepler);
    m.TGD = static_cast<f32>(f.s(8, pow2(-31)));
    m.health = static_cast<u8>(f.u(6));
    const u32 l2p = f.u(1);
    const u32 fit = f.u(1);
    // Shifts bind tighter than |, so the P flag is bit 0, the fit flag bit 1 and the codes start
    // at kGpsL2CodesShift.
    m.gpsFlags = static_cast<u8>(l2p | fit << 1 | l2Codes << kGpsL2CodesShift);
    if (bitReader.overrun()) return;
    msgRecords.m1019 = m;
    if (client) client->onRtcm1019(&msgRecords.m1019, true);
}

// The single-bit and two-bit fields are scattered between the numeric ones, so they are gathered
// in two flag words as they are met: flagsB for the almanac health and reserved bits, flagsA for
// the rest.
void RtcmKernel::decodeGlonassEphemeris() {
    beginPayload();
    Fields f{bitReader};
    Rtcm1020Msg m;
    m.satId = static_cast<u8>(f.u(6));
    m.freqChannelCode = static_cast<u8>(f.u(5));
    u32 flagsB = f.u(1);    // almanac health
    flagsB |= f.u(1) << 1;  // almanac health availability
    u32 flagsA = f.u(2);    // P1
    m.tkRaw = static_cast<u16>(f.u(12));
    // Two adjacent fields taken in one read; the first one sent, the MSB of Bn, ends up in the
    // higher bit.
    flagsA |= f.u(2) << kGloBnMsbP2Shift;  // MSB of Bn, P2
    // A count of 15-minute intervals turned into seconds: 95 gives 85500.
    m.tb = f.u(7) * 900;
    f64* positions[3] = {&m.X, &m.Y, &m.Z};
    f32* velocities[3] = {&m.Vx, &m.Vy, &m.Vz};
    f32* accelerations[3] = {&m.Ax, &m.Ay, &m.Az};
    // Each axis is sent as velocity, position, acceleration before the next axis starts. The
    // position has a 26-bit magnitude (just under 32768 km at 2^-11), too many bits for an f32,
    // hence f64.
    for (int a = 0; a < 3; ++a) {
        *velocities[a] = static_cast<f32>(f.sm(24, pow2(-20)));
        *positions[a] = f.sm(27, pow2(-11));
        *accelerations[a] = static_cast<f32>(f.sm(5, pow2(-30)));
    }
    flagsA |= f.u(1) << 4;  // P3
    m.gamma = static_cast<f32>(f.sm(11, pow2(-40)));
    flagsA |= f.u(2) << kGloMpShift;
    flagsA |= f.u(1) << 7;  // M_ln, third string
    // These fields are sign-and-magnitude, so a two's complement read would give wrong negative
    // values. A set sign bit with magnitude 0 yields plain 0, as the negation is done on an
    // integer.
    m.tauN = static_cast<f32>(f.sm(22, pow2(-30)));
    m.deltaTau = static_cast<f32>(f.sm(5, pow2(-30)));
    m.E = static_cast<u8>(f.u(5));
    flagsA |= f.u(1) << 8;  // M_P4
    m.FT = static_cast<u8>(f.u(4));
    m.NT = static_cast<u16>(f.u(11));
    flagsA |= f.u(2) << kGloMmShift;
    flagsA |= f.u(1) << 11;  // additional data available
    m.NA = static_cast<u16>(f.u(11));
    m.tauC = f.sm(32, pow2(-31));
    m.N4 = static_cast<u8>(f.u(5));
    m.tauGps = static_cast<f32>(f.sm(22, pow2(-30)));
    // The highest flag, bit 12, so flagsA fits the 16-bit record field.
    flagsA |= f.u(1) << 12;  // M_ln, fifth string
    flagsB |= f.u(7) << kGloReservedShift;
    m.glonassFlagsA = static_cast<u16>(flagsA);
    m.glonassFlagsB = static_cast<u16>(flagsB);
    if (bitReader.overrun()) return;
    msgRecords.m1020 = m;
    if (client) client->onRtcm1020(&msgRecords.m1020, true);
}

void RtcmKernel::decodeBeidouEphemeris() {
    beginPayload();
    Fields f{bitReader};
    Rtcm1042Msg m;
    m.satId = static_cast<u8>(f.u(6));
    m.week = static_cast<u16>(f.u(13));
    m.URA = static_cast<u8>(f.u(4));
    m.IDOT = static_cast<f32>(f.s(14, pow2(-43)));
    m.AODE = static_cast<u8>(f.u(5));
    // Counted in units of 8 s, as this system's toe is.
    m.toc = f.u(17) * 8;
    m.a2 = static_cast<f32>(f.s(11, pow2(-66)));
    m.a1 = static_cast<f32>(f.s(22, pow2(-50)));
    m.a0 = static_cast<f32>(f.s(24, pow2(-33)));
    m.AODC = static_cast<u8>(f.u(5));
    readKepler(f, m, kBeidouKepler);
    // The group delays are sent in steps of 0.1 ns, a decimal scale unlike the others: a raw -35
    // gives -3.5e-9 s.
    m.TGD1 = static_cast<f32>(f.s(10, 1e-10));
    m.TGD2 = static_cast<f32>(f.s(10, 1e-10));
    m.SatH1 = static_cast<u8>(f.u(1));
    if (bitReader.overrun()) return;
    msgRecords.m1042 = m;
    if (client) client->onRtcm1042(&msgRecords.m1042, true);
}

// Uses the GPS Keplerian layout, but the fields around it come in another order than in 1019: the
// clock terms lead, and IDOT, week and health follow the block. The code therefore cannot be
// shared beyond readKepler.
void RtcmKernel::decodeQzssEphemeris() {
    beginPayload();
    Fields f{bitReader};
    Rtcm1044Msg m;
    m.satId = static_cast<u8>(f.u(4));
    m.toc = static_cast<i32>(f.u(16) * 16);
    m.af2 = static_cast<f32>(f.s(8, pow2(-55)));
    m.af1 = static_cast<f32>(f.s(16, pow2(-43)));
    m.af0 = static_cast<f32>(f.s(22, pow2(-31)));
    m.IODE = static_cast<u16>(f.u(8));
    readKepler(f, m, kGpsKepler);
    m.IDOT = static_cast<f32>(f.s(14, pow2(-43)));
    m.L2codes = static_cast<u16>(f.u(2));
    m.week = static_cast<u16>(f.u(10));
    m.URA = static_cast<u8>(f.u(4));
    m.health = static_cast<u8>(f.u(6));
    m.TGD = static_cast<f32>(f.s(8, pow2(-31)));
    m.IODC = static_cast<u16>(f.u(10));
    m.fitInterval = static_cast<u8>(f.u(1));
    if (bitReader.overrun()) return;
    msgRecords.m1044 = m;
    if (client) client->onRtcm1044(&msgRecords.m1044, true);
}

// The fields 1045 and 1046 share, up to BGD E5a/E1.
static void readGalileoCommon(BitReader& r, RtcmGalEphMsg& m) {
    // Wraps the caller's reader, so on return it stands on the first bit behind BGDa, where 1045
    // and 1046 part ways. Overrun is left for the caller to check.
    Fields f{r};
    m.satId = static_cast<u8>(f.u(6));
    m.week = static_cast<u16>(f.u(12));
    m.IODnav = static_cast<u16>(f.u(10));
    m.SISA = static_cast<u8>(f.u(8));
    m.IDOT = static_cast<f32>(f.s(14, pow2(-43)));
    m.toc = static_cast<i32>(f.u(14) * 60);
    m.af2 = static_cast<f32>(f.s(6, pow2(-59)));
    m.af1 = static_cast<f32>(f.s(21, pow2(-46)));
    // Kept out of f32, unlike af1 and af2: 31 bits are more than a float can hold exactly.
    m.af0 = f.s(31, pow2(-34));
    readKepler(f, m, kGalileoKepler);
    m.BGDa = static_cast<f32>(f.s(10, pow2(-32)));
}

// Shares the galEph record with decodeGalileoInav, so either message overwrites the other's data;
// navSource tells which of the two filled it.
void RtcmKernel::decodeGalileoFnav() {
    beginPayload();
    RtcmGalEphMsg m;
    readGalileoCommon(bitReader, m);
    m.SHS = static_cast<u8>(bitReader.getBits(2) << kGalShsE5aShift);
    if (bitReader.getBits(1)) m.DVS |= kGalDvsE5a;
    m.navSource = kGalFnav;
    if (bitReader.overrun()) return;
    msgRecords.galEph = m;
    if (client) client->onRtcm1045(&msgRecords.galEph, true);
}

void RtcmKernel::decodeGalileoInav() {
    beginPayload();
    RtcmGalEphMsg m;
    readGalileoCommon(bitReader, m);
    BitReader& r = bitReader;
    m.BGDb = static_cast<f32>(r.getSignedBits(10) * pow2(-32));
    m.SHS = static_cast<u8>(r.getBits(2) << kGalShsE5bShift);
    if (r.getBits(1)) m.DVS |= kGalDvsE5b;
    // ORed in, since SHS already holds the E5b status from the read above; a plain assignment
    // would lose it.
    m.SHS = static_cast<u8>(m.SHS | r.getBits(2) << kGalShsE1bShift);
    if (r.getBits(1)) m.DVS |= kGalDvsE1b;
    // Passing over the two trailing bits keeps them under the overrun check, so a payload that
    // ends before them is not delivered.
    r.skip(2);
    m.navSource = kGalInav;
    if (r.overrun()) return;
    msgRecords.galEph = m;
    if (client) client->onRtcm1046(&msgRecords.galEph, true);
}

}  // namespace decoders
