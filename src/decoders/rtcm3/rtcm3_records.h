#pragma once
// Records of the decoded RTCM 3 messages. The RTCM 3 kernel owns one record
// per message type and overwrites it with the next message of that type; a
// handler that keeps data beyond that copies it. Distances are in metres,
// times in the message's own scale, angles in semicircles as transmitted.

#include <array>

#include "model/fixed_text.h"
#include "model/gnss_ids.h"

namespace decoders {

using model::f32;
using model::f64;
using model::FixedText;
using model::i16;
using model::i32;
using model::i8;
using model::u16;
using model::u32;
using model::u64;
using model::u8;

inline constexpr int kRtcmMaxSats = 64;  // satellite entries of every observation and SSR record

// ---------------------------------------------------------------------------
// Legacy observations 1001-1004 (GPS) and 1009-1012 (GLONASS)

// obsHeaderFlags bits.
inline constexpr u8 kObsSync = 0x01;         // synchronous GNSS flag
inline constexpr u8 kObsGlonass = 0x02;      // GLONASS message
inline constexpr u8 kObsSmoothingShift = 2;  // bits 2-4 smoothing interval
inline constexpr u8 kObsDivergenceFree = 0x20;
inline constexpr u8 kObsExtended = 0x40;  // 1002, 1004, 1010, 1012

// satObsFlags bits.
inline constexpr u8 kObsL1CodeP = 0x01;     // L1 code indicator (P code)
inline constexpr u8 kObsL2CodeMask = 0x06;  // bits 1-2 L2 code indicator
inline constexpr u8 kObsL2CodeShift = 1;
inline constexpr u8 kObsL2PrDiffInvalid = 0x08;
inline constexpr u8 kObsL2PhaseInvalid = 0x10;
inline constexpr u8 kObsL1PhaseInvalid = 0x20;

// Invalid marks of the legacy fields, as scaled values.
inline constexpr f64 kLegacyInvalidPhaseM = -262.144;  // -524288 x 0.0005 m
inline constexpr f64 kLegacyInvalidPrDiffM = -163.84;  // -8192 x 0.02 m

struct RtcmObsHeader {
    i32 msgNumber = 0;
    u32 epochMs = 0;  // GPS: ms of week; GLONASS: ms of day, as transmitted
    u16 stationId = 0;
    u8 satCount = 0;
    u8 obsHeaderFlags = 0;
};

struct Rtcm1001Sat {
    u8 satId = 0;  // SBAS 40..58 become 120..138
    u8 l1Lock = 0;
    u8 satObsFlags = 0;
    f64 l1Pseudorange = 0;  // modulo one light-millisecond
    f64 l1PhaseMinusPr = 0;
};
struct Rtcm1002Sat {
    u8 satId = 0;
    u8 l1Lock = 0;
    u8 satObsFlags = 0;
    f64 l1Pseudorange = 0;
    f64 l1PhaseMinusPr = 0;
    u8 l1Ambiguity = 0;  // whole light-milliseconds
    u8 l1Cnr = 0;        // 0.25 dB-Hz steps
};
struct Rtcm1003Sat {
    u8 satId = 0;
    u8 l1Lock = 0;
    u8 satObsFlags = 0;
    f64 l1Pseudorange = 0;
    f64 l1PhaseMinusPr = 0;
    f64 l2PrDiff = 0;
    f64 l2PhaseMinusPr = 0;
    u8 l2Lock = 0;
};
struct Rtcm1004Sat {
    u8 satId = 0;
    u8 l1Lock = 0;
    u8 satObsFlags = 0;
    f64 l1Pseudorange = 0;
    f64 l1PhaseMinusPr = 0;
    f64 l2PrDiff = 0;
    f64 l2PhaseMinusPr = 0;
    u8 l1Ambiguity = 0;
    u8 l2Lock = 0;
    u8 l1Cnr = 0;
    u8 l2Cnr = 0;
};
struct Rtcm1009Sat {
    u8 satId = 0;
    i8 freqChannel = 0;  // -7..+24
    u8 l1Lock = 0;
    u8 satObsFlags = 0;
    f64 l1Pseudorange = 0;
    f64 l1PhaseMinusPr = 0;
};
struct Rtcm1010Sat {
    u8 satId = 0;
    i8 freqChannel = 0;
    u8 l1Lock = 0;
    u8 satObsFlags = 0;
    f64 l1Pseudorange = 0;
    f64 l1PhaseMinusPr = 0;
    u8 l1Ambiguity = 0;  // whole 2-light-millisecond units
    u8 l1Cnr = 0;
};
struct Rtcm1011Sat {
    u8 satId = 0;
    i8 freqChannel = 0;
    u8 l1Lock = 0;
    u8 satObsFlags = 0;
    f64 l1Pseudorange = 0;
    f64 l1PhaseMinusPr = 0;
    f64 l2PrDiff = 0;
    f64 l2PhaseMinusPr = 0;
    u8 l2Lock = 0;
};
struct Rtcm1012Sat {
    u8 satId = 0;
    i8 freqChannel = 0;
    u8 l1Lock = 0;
    u8 satObsFlags = 0;
    f64 l1Pseudorange = 0;
    f64 l1PhaseMinusPr = 0;
    f64 l2PrDiff = 0;
    f64 l2PhaseMinusPr = 0;
    u8 l1Ambiguity = 0;
    u8 l2Lock = 0;
    u8 l1Cnr = 0;
    u8 l2Cnr = 0;
};

// The first header.satCount entries are filled, the others are value-initialised.
struct Rtcm1001Msg {
    RtcmObsHeader header;
    std::array<Rtcm1001Sat, kRtcmMaxSats> sats{};
};
struct Rtcm1002Msg {
    RtcmObsHeader header;
    std::array<Rtcm1002Sat, kRtcmMaxSats> sats{};
};
struct Rtcm1003Msg {
    RtcmObsHeader header;
    std::array<Rtcm1003Sat, kRtcmMaxSats> sats{};
};
struct Rtcm1004Msg {
    RtcmObsHeader header;
    std::array<Rtcm1004Sat, kRtcmMaxSats> sats{};
};
struct Rtcm1009Msg {
    RtcmObsHeader header;
    std::array<Rtcm1009Sat, kRtcmMaxSats> sats{};
};
struct Rtcm1010Msg {
    RtcmObsHeader header;
    std::array<Rtcm1010Sat, kRtcmMaxSats> sats{};
};
struct Rtcm1011Msg {
    RtcmObsHeader header;
    std::array<Rtcm1011Sat, kRtcmMaxSats> sats{};
};
struct Rtcm1012Msg {
    RtcmObsHeader header;
    std::array<Rtcm1012Sat, kRtcmMaxSats> sats{};
};

// ---------------------------------------------------------------------------
// Multiple Signal Messages MSM1-MSM7 (1071-1137)

inline constexpr int kMsmMaxCells = 64;     // satellites x signals of one message
inline constexpr int kMsmCellsPerSat = 15;  // cells of one satellite entry; signals from position 15 on are dropped
inline constexpr i32 kMsmEmptyCell = -1;    // signalId of a cell without a signal

// Invalid fine values stay in the fields as these raw numbers.
inline constexpr f64 kMsmInvalidFinePr = -16384;          // MSM1, 3, 4, 5 pseudorange
inline constexpr f64 kMsmInvalidFinePrExt = -524288;      // MSM6, 7 pseudorange
inline constexpr f64 kMsmInvalidFinePhase = -2097152;     // MSM2-5 phase range
inline constexpr f64 kMsmInvalidFinePhaseExt = -8388608;  // MSM6, 7 phase range
inline constexpr f64 kMsmInvalidFineRate = -16384;        // MSM5, 7 phase range rate

// msmFlags bits.
inline constexpr u8 kMsmMultipleMessage = 0x01;
inline constexpr u8 kMsmGlonass = 0x02;
inline constexpr u8 kMsmSmoothingShift = 2;  // bits 2-4 smoothing interval
inline constexpr u8 kMsmDivergenceFree = 0x20;
inline constexpr u8 kMsmRoughMs = 0x40;  // MSM4-7 carry the integer milliseconds
inline constexpr u8 kMsmDelivered = 0x80;

struct RtcmMsmCell {
    i32 signalId = kMsmEmptyCell;  // 1-based position in the 32-bit signal mask
    f64 pseudorange = 0;           // m
    f64 phaseRange = 0;            // m
    f32 cnr = 0;                   // dB-Hz
    u32 lockIndicator = 0;         // raw
    f64 phaseRate = 0;             // m/s
};

struct RtcmMsmSat {
    u8 satId = 0;  // 1-based position in the 64-bit satellite mask
    i32 cellCount = 0;
    i8 freqChannel = 0;       // GLONASS frequency channel, else 0
    u8 freqChannelValid = 0;  // 1 when freqChannel was transmitted (GLONASS MSM5/MSM7, value below 14)
    // Cell k belongs to the k-th signal of the message's signal list.
    std::array<RtcmMsmCell, kMsmCellsPerSat> cells{};
};

// The day of week of a GLONASS MSM (Moscow time, 0 Sunday); 7 when the
// sender does not know it, and for the other systems.
inline constexpr u32 kMsmNoDayOfWeek = 7;

struct RtcmMsmMsg {
    i32 msgNumber = 0;
    u32 epochMs = 0;  // ms of week; BeiDou moved to GPS time; GLONASS ms of day
    u8 dayOfWeek = kMsmNoDayOfWeek;
    u16 msgNumber16 = 0;
    u8 clockSteering = 0;
    u8 extClock = 0;
    u8 satCount = 0;
    u8 msmFlags = 0;
    // The first satCount entries are filled, the others are value-initialised.
    std::array<RtcmMsmSat, kRtcmMaxSats> sats{};
};

// System of an MSM message number (107x GPS .. 113x IRNSS), kSysNone outside.
constexpr model::SatSystemId rtcmMsmSystem(int msgNumber) {
    switch (msgNumber / 10) {
        case 107: return model::kSysGps;
        case 108: return model::kSysGlonass;
        case 109: return model::kSysGalileo;
        case 110: return model::kSysSbas;
        case 111: return model::kSysQzss;
        case 112: return model::kSysBeidou;
        case 113: return model::kSysIrnss;
        default: return model::kSysNone;
    }
}
// MSM type 1..7 of a message number (0, 8 and 9 are not MSM types).
constexpr int rtcmMsmType(int msgNumber) { return msgNumber % 10; }

// ---------------------------------------------------------------------------
// Reference station and antenna: 1005, 1006, 1007, 1008, 1032, 1033

// stationFlags bits (1005, 1006, 4091 sub-type 102).
inline constexpr u8 kStationGlonass = 0x01;
inline constexpr u8 kStationGps = 0x02;
inline constexpr u8 kStationGalileo = 0x04;
inline constexpr u8 kStationReference = 0x08;
inline constexpr u8 kStationSingleOscillator = 0x10;
inline constexpr u8 kStationReserved = 0x20;
inline constexpr u8 kStationQuarterCycle1 = 0x40;  // first bit of the quarter-cycle indicator
inline constexpr u8 kStationQuarterCycle2 = 0x80;  // second bit

inline constexpr int kRtcmStringMax = 32;  // counted strings of the station messages

struct Rtcm1005Msg {
    u16 stationId = 0;
    u8 itrfYear = 0;
    u8 stationFlags = 0;
    f64 arpX = 0;
    f64 arpY = 0;
    f64 arpZ = 0;
    u8 heightPresent = 0;
};

struct Rtcm1006Msg {
    u16 stationId = 0;
    u8 itrfYear = 0;
    u8 stationFlags = 0;
    f64 arpX = 0;
    f64 arpY = 0;
    f64 arpZ = 0;
    f64 antennaHeight = 0;
    u8 heightPresent = 1;
};

// Strings hold their length's characters and zeros behind; a 32-character
// string has no terminating zero (model::fixedText reads both).
struct Rtcm1007Msg {
    u16 stationId = 0;
    u8 descriptorLength = 0;
    u8 serialPresent = 0;
    u8 setupId = 0;
    FixedText<kRtcmStringMax> descriptor{};
};

struct Rtcm1008Msg {
    u16 stationId = 0;
    u8 descriptorLength = 0;
    u8 serialLength = 0;
    u8 serialPresent = 1;
    u8 setupId = 0;
    FixedText<kRtcmStringMax> descriptor{};
    FixedText<kRtcmStringMax> serial{};
};

struct Rtcm1032Msg {
    u16 nonPhysicalStationId = 0;
    u16 physicalStationId = 0;
    u8 itrfEpochYear = 0;
    f64 prpX = 0;
    f64 prpY = 0;
    f64 prpZ = 0;
};

struct Rtcm1033Msg {
    u16 stationId = 0;
    u8 descriptorLength = 0;
    u8 serialLength = 0;
    u8 receiverTypeLength = 0;
    u8 firmwareLength = 0;
    u8 receiverSerialLength = 0;
    u8 setupId = 0;
    FixedText<kRtcmStringMax> descriptor{};
    FixedText<kRtcmStringMax> serial{};
    FixedText<kRtcmStringMax> receiverType{};
    FixedText<kRtcmStringMax> firmware{};
    FixedText<kRtcmStringMax> receiverSerial{};
};

// ---------------------------------------------------------------------------
// System parameters 1013, text 1029, GLONASS code-phase biases 1230

inline constexpr int kRtcmMaxAnnouncements = 15;

struct RtcmAnnouncement {
    u16 msgId = 0;
    u16 interval = 0;  // raw, 0.1 s units
    u8 syncFlag = 0;
};

struct Rtcm1013Msg {
    u16 stationId = 0;
    u16 mjd = 0;
    u32 secondsOfDay = 0;
    u8 leapSeconds = 0;
    u8 announcementCount = 0;  // at most 15
    std::array<RtcmAnnouncement, kRtcmMaxAnnouncements> announcements{};
};

// Text of a 1029 whose character and code-unit counts differ.
inline constexpr char kRtcmNonLatinText[] = "ERROR! Non-latin characters found in string";

struct Rtcm1029Msg {
    u32 mjd = 0;
    u32 secondsOfDay = 0;
    u16 stationId = 0;
    FixedText<258> text{};  // zero-terminated
};

inline constexpr f64 kRtcmBiasAbsentM = -655.36;  // codePhaseBias of a signal outside the mask

struct Rtcm1230Msg {
    u16 stationId = 0;
    u8 biasIndicator = 0;
    u8 signalMask = 0;                   // bit j: codePhaseBias[j] transmitted (L1 C/A, L1 P, L2 C/A, L2 P)
    std::array<f64, 4> codePhaseBias{};  // m
};

// ---------------------------------------------------------------------------
// Broadcast ephemerides: 1019 GPS, 1020 GLONASS, 1042 BeiDou, 1044 QZSS,
// 1045/1046 Galileo. Interface-document names, scaled to seconds, metres
// (GLONASS km) and semicircles.

// gpsFlags bits.
inline constexpr u8 kGpsL2PData = 0x01;
inline constexpr u8 kGpsFitInterval = 0x02;
inline constexpr u8 kGpsL2CodesShift = 2;  // bits 2-3 codes on L2

struct Rtcm1019Msg {
    u8 satId = 0;
    u32 week = 0;  // 10 bits, as transmitted
    u8 URA = 0;
    f32 IDOT = 0;
    u8 IODE = 0;
    u32 toc = 0;  // s
    f32 af2 = 0;
    f32 af1 = 0;
    f32 af0 = 0;
    u16 IODC = 0;
    f32 Crs = 0;
    f32 deltaN = 0;
    f64 M0 = 0;
    f32 Cuc = 0;
    f64 e = 0;
    f32 Cus = 0;
    f64 sqrtA = 0;
    i32 toe = 0;  // s
    f32 Cic = 0;
    f64 Omega0 = 0;
    f32 Cis = 0;
    f64 i0 = 0;
    f32 Crc = 0;
    f64 omega = 0;
    f32 OmegaDot = 0;
    f32 TGD = 0;
    u8 health = 0;
    u8 gpsFlags = 0;
};

// glonassFlagsA bits.
inline constexpr u16 kGloP1Mask = 0x0003;   // bits 0-1 P1
inline constexpr u16 kGloBnMsbP2Shift = 2;  // bits 2-3 MSB of Bn and P2
inline constexpr u16 kGloP3 = 0x0010;
inline constexpr u16 kGloMpShift = 5;    // bits 5-6 M_P
inline constexpr u16 kGloMln3 = 0x0080;  // M_ln of the third string
inline constexpr u16 kGloMp4 = 0x0100;
inline constexpr u16 kGloMmShift = 9;  // bits 9-10 M_M
inline constexpr u16 kGloAdditionalData = 0x0800;
inline constexpr u16 kGloMln5 = 0x1000;  // M_ln of the fifth string
// glonassFlagsB bits.
inline constexpr u16 kGloAlmanacHealth = 0x0001;
inline constexpr u16 kGloAlmanacHealthAvailable = 0x0002;
inline constexpr u16 kGloReservedShift = 2;  // bits 2-8 the 7 reserved bits

struct Rtcm1020Msg {
    u8 satId = 0;
    u8 freqChannelCode = 0;  // channel + 7, as transmitted
    u16 tkRaw = 0;           // 5 bits hours, 6 bits minutes, 1 bit 30-second flag
    u32 tb = 0;              // s
    f64 X = 0;               // km
    f64 Y = 0;
    f64 Z = 0;
    f32 Vx = 0;  // km/s
    f32 Vy = 0;
    f32 Vz = 0;
    f32 Ax = 0;  // km/s2
    f32 Ay = 0;
    f32 Az = 0;
    f32 gamma = 0;
    f32 tauN = 0;      // s
    f32 deltaTau = 0;  // s
    u8 E = 0;
    u8 FT = 0;
    u16 NT = 0;
    u16 NA = 0;
    f64 tauC = 0;  // s
    u8 N4 = 0;
    f32 tauGps = 0;  // s
    u16 glonassFlagsA = 0;
    u16 glonassFlagsB = 0;
};

struct Rtcm1042Msg {
    u8 satId = 0;
    u16 week = 0;
    u8 URA = 0;
    u8 SatH1 = 0;
    f32 TGD1 = 0;  // s
    u8 AODC = 0;
    u32 toc = 0;  // s
    f32 a0 = 0;
    f32 a1 = 0;
    f32 a2 = 0;
    u8 AODE = 0;
    u32 toe = 0;  // s
    f64 sqrtA = 0;
    f64 e = 0;
    f64 omega = 0;
    f32 deltaN = 0;
    f64 M0 = 0;
    f64 Omega0 = 0;
    f32 OmegaDot = 0;
    f64 i0 = 0;
    f32 IDOT = 0;
    f32 Cuc = 0;
    f32 Cus = 0;
    f32 Crc = 0;
    f32 Crs = 0;
    f32 Cic = 0;
    f32 Cis = 0;
    f32 TGD2 = 0;  // s
};

struct Rtcm1044Msg {
    u8 satId = 0;  // 1..10 as transmitted
    u16 L2codes = 0;
    u8 fitInterval = 0;
    u16 IODC = 0;
    i32 toc = 0;  // s
    u16 week = 0;
    u8 URA = 0;
    u8 health = 0;
    f32 TGD = 0;
    f32 af2 = 0;
    f32 af1 = 0;
    f32 af0 = 0;
    u16 IODE = 0;
    i32 toe = 0;  // s
    f64 sqrtA = 0;
    f64 e = 0;
    f64 M0 = 0;
    f64 Omega0 = 0;
    f64 i0 = 0;
    f64 omega = 0;
    f32 deltaN = 0;
    f32 OmegaDot = 0;
    f32 IDOT = 0;
    f32 Crc = 0;
    f32 Crs = 0;
    f32 Cuc = 0;
    f32 Cus = 0;
    f32 Cic = 0;
    f32 Cis = 0;
};

// navSource of the Galileo record.
inline constexpr u8 kGalInav = 3;  // 1046
inline constexpr u8 kGalFnav = 4;  // 1045
// SHS: bits 0-1 E1-B, 2-3 E5b, 4-5 E5a; DVS: bit 0 E1-B, 1 E5b, 2 E5a.
inline constexpr u8 kGalShsE1bShift = 0;
inline constexpr u8 kGalShsE5bShift = 2;
inline constexpr u8 kGalShsE5aShift = 4;
inline constexpr u8 kGalDvsE1b = 0x01;
inline constexpr u8 kGalDvsE5b = 0x02;
inline constexpr u8 kGalDvsE5a = 0x04;

struct RtcmGalEphMsg {
    u8 satId = 0;
    u8 navSource = 0;
    u8 SHS = 0;
    u8 DVS = 0;
    u8 SISA = 0;
    u16 week = 0;
    u16 IODnav = 0;
    i32 toe = 0;  // s
    i32 toc = 0;  // s
    f32 deltaN = 0;
    f32 OmegaDot = 0;
    f32 IDOT = 0;
    f32 Cuc = 0;
    f32 Cus = 0;
    f32 Crc = 0;
    f32 Crs = 0;
    f32 Cic = 0;
    f32 Cis = 0;
    f32 BGDa = 0;  // E5a/E1, s
    f32 BGDb = 0;  // E5b/E1, s (1046)
    f32 af1 = 0;
    f32 af2 = 0;
    f64 af0 = 0;
    f64 M0 = 0;
    f64 e = 0;
    f64 sqrtA = 0;
    f64 Omega0 = 0;
    f64 i0 = 0;
    f64 omega = 0;
};

// ---------------------------------------------------------------------------
// State-space corrections: orbit (1057, 1063, 1240, 1246, 1258), clock (1058,
// 1064, 1241, 1247, 1259) and combined (1060, 1066, 1243, 1249, 1261)

struct RtcmSsrOrbitSat {
    u8 satId = 0;
    u16 iod = 0;     // BeiDou x 8
    u32 iodCrc = 0;  // BeiDou only
    f64 radial = 0;  // m
    f64 alongTrack = 0;
    f64 crossTrack = 0;
    f64 dotRadial = 0;  // m/s
    f64 dotAlongTrack = 0;
    f64 dotCrossTrack = 0;
};

struct RtcmSsrOrbitMsg {
    u32 epochTime = 0;  // s of week (GLONASS s of day)
    u8 updateInterval = 0;
    u8 multipleMessage = 0;
    u8 satRefDatum = 0;
    u8 iodSsr = 0;
    u16 providerId = 0;
    u8 solutionId = 0;
    u8 satCount = 0;
    std::array<RtcmSsrOrbitSat, kRtcmMaxSats> sats{};
};

struct RtcmSsrClockSat {
    u8 satId = 0;
    f64 c0 = 0;  // m
    f64 c1 = 0;  // m/s
    f64 c2 = 0;  // m/s2
};

// Collects the satellites of the messages of one epoch and message number.
struct RtcmSsrClockMsg {
    u32 epochTime = 0;
    u8 updateInterval = 0;
    u8 multipleMessage = 0;
    u8 iodSsr = 0;
    u16 providerId = 0;
    u8 solutionId = 0;
    u8 satCount = 0;   // at most 64
    u8 nextIndex = 0;  // first free entry, at most 64
    i32 msgNumber = 0;
    std::array<RtcmSsrClockSat, kRtcmMaxSats> sats{};
};

struct RtcmSsrCombinedSat {
    u8 satId = 0;
    u16 iod = 0;  // BeiDou x 8
    f64 radial = 0;
    f64 alongTrack = 0;
    f64 crossTrack = 0;
    f64 dotRadial = 0;
    f64 dotAlongTrack = 0;
    f64 dotCrossTrack = 0;
    f64 c0 = 0;
    f64 c1 = 0;
    f64 c2 = 0;
};

struct RtcmSsrCombinedMsg {
    u32 epochTime = 0;
    u8 updateInterval = 0;
    u8 multipleMessage = 0;
    u8 satRefDatum = 0;
    u8 iodSsr = 0;
    u16 providerId = 0;
    u8 solutionId = 0;
    u8 satCount = 0;   // at most 64
    u8 nextIndex = 0;  // first free entry, at most 64
    i32 msgNumber = 0;
    std::array<RtcmSsrCombinedSat, kRtcmMaxSats> sats{};
};

// ---------------------------------------------------------------------------
// Proprietary message 4091, sub-types 100, 101, 102 and 112 (fields kept as
// numbers)

struct Rtcm4091TextMsg {
    u16 stationId = 0;
    u32 textLength = 0;
    FixedText<256> text{};  // zero-terminated
};

struct Rtcm4091Sub101Msg {
    u8 value8 = 0;
    std::array<u32, 3> values32{};
    std::array<u64, 3> values64{};
    u32 value16 = 0;
    u32 value32 = 0;
};

struct Rtcm4091PositionMsg {
    u16 stationId = 0;
    u8 itrfYear = 0;
    u8 stationFlags = 0;
    f64 arpX = 0;
    f64 arpY = 0;
    f64 arpZ = 0;
    u8 flagPairs = 0;  // X pair in bits 4-5, Y in 2-3, Z in 0-1
    u32 extra8a = 0;
    i32 extra8b = 0;  // 255 becomes -1
    u32 extra30 = 0;  // only in payloads longer than 26 bytes
    u8 extra4 = 0;
};

struct Rtcm4091Sub112Msg {
    u16 stationId = 0;
    u32 value27 = 0;
    u16 value4 = 0;
    std::array<f64, 3> values24{};
    u32 value10 = 0;
};

// ---------------------------------------------------------------------------
// The records one RTCM 3 kernel owns

// SSR records by system: GPS, GLONASS, Galileo, QZSS, BeiDou.
inline constexpr int kSsrSystems = 5;

struct Rtcm3MessageRecords {
    Rtcm1001Msg m1001;
    Rtcm1002Msg m1002;
    Rtcm1003Msg m1003;
    Rtcm1004Msg m1004;
    Rtcm1009Msg m1009;
    Rtcm1010Msg m1010;
    Rtcm1011Msg m1011;
    Rtcm1012Msg m1012;
    RtcmMsmMsg msm;
    Rtcm1005Msg m1005;
    Rtcm1006Msg m1006;
    Rtcm1007Msg m1007;
    Rtcm1008Msg m1008;
    Rtcm1032Msg m1032;
    Rtcm1033Msg m1033;
    Rtcm1013Msg m1013;
    Rtcm1029Msg m1029;
    Rtcm1230Msg m1230;
    Rtcm1019Msg m1019;
    Rtcm1020Msg m1020;
    Rtcm1042Msg m1042;
    Rtcm1044Msg m1044;
    RtcmGalEphMsg galEph;  // 1045 and 1046
    std::array<RtcmSsrOrbitMsg, kSsrSystems> ssrOrbit{};
    std::array<RtcmSsrClockMsg, kSsrSystems> ssrClock{};
    std::array<RtcmSsrCombinedMsg, kSsrSystems> ssrCombined{};
    Rtcm4091TextMsg m4091Text;
    Rtcm4091Sub101Msg m4091Sub101;
    Rtcm4091PositionMsg m4091Position;
    Rtcm4091Sub112Msg m4091Sub112;
};

}  // namespace decoders
