#pragma once
// Names of the data-type ids (model/data_type_catalog.h) that the converters,
// the data-type tree, the orbit reckoning, the plots and the reports fill,
// offer or read. A name follows the id's catalogue label; ids without a
// catalogue row follow the name the data-type tree shows. Families that run
// over the satellite systems are named by their GPS id: the id of a system
// is that id + its SatSystemId (systemId()).

#include "model/gnss_ids.h"

namespace model::DataType {

// ---- Position, velocity and solution RMS ----------------------------------
inline constexpr i32 kHorizontalView = 1;  // horizontal position scatter
inline constexpr i32 kUtmView = 2;         // UTM position scatter
inline constexpr i32 kUtmNorth = 3;
inline constexpr i32 kUtmEast = 4;
inline constexpr i32 kAltitude = 5;
inline constexpr i32 kLatitude = 6;
inline constexpr i32 kLongitude = 7;
inline constexpr i32 kEcefX = 8;  // "X, m"
inline constexpr i32 kEcefY = 9;
inline constexpr i32 kEcefZ = 10;
inline constexpr i32 kVelocityX = 12;
inline constexpr i32 kVelocityY = 13;
inline constexpr i32 kVelocityZ = 14;
inline constexpr i32 kVelocity3d = 15;
inline constexpr i32 kVerticalRms = 16;
inline constexpr i32 kHorizontalRms = 17;
inline constexpr i32 kPosition3dRms = 18;
inline constexpr i32 kVelocity3dRms = 19;
inline constexpr i32 kVelocityHorizontal = 20;
inline constexpr i32 kVelocityVertical = 21;

// ---- Attitude ([VHD] heading records) --------------------------------------
inline constexpr i32 kHeadingAvailable = 62;
inline constexpr i32 kHeadingTime = 63;
inline constexpr i32 kHeading = 64;
inline constexpr i32 kPitch = 65;
inline constexpr i32 kRoll = 66;
inline constexpr i32 kHeadingRms = 67;
inline constexpr i32 kPitchRms = 68;
inline constexpr i32 kRollRms = 69;
inline constexpr i32 kMasterPosType = 70;
inline constexpr i32 kHeadingGpsUsed = 71;  // "[VHD] Num used GPS"
inline constexpr i32 kHeadingGloUsed = 72;
inline constexpr i32 kHeadingSbasUsed = 73;
inline constexpr i32 kHeadingGalUsed = 74;
inline constexpr i32 kHeadingBdsUsed = 75;
inline constexpr i32 kHeadingSvUsedTotal = 76;

// ---- Time, dilutions of precision, position type ---------------------------
inline constexpr i32 kReceiverTime = 78;  // "Receiver GPS Time, mod day [ms]"
inline constexpr i32 kSolutionTime = 79;
inline constexpr i32 kHdop = 80;
inline constexpr i32 kVdop = 81;
inline constexpr i32 kTdop = 82;
inline constexpr i32 kPdop = 83;
inline constexpr i32 kGdop = 84;
inline constexpr i32 kPositionType = 85;

// ---- Satellites used and tracked -------------------------------------------
inline constexpr i32 kNumSatUsed = 86;  // "Num of Sat Used Totally"
inline constexpr i32 kNumSatTracked = 87;
inline constexpr i32 kNumGpsUsed = 89;  // per system: 89..95
inline constexpr i32 kNumSatUsedInRtk = 96;
inline constexpr i32 kNumGpsUsedInRtk = 97;  // per system: 97..103
inline constexpr i32 kNumSatUsedInPpp = 104;
inline constexpr i32 kNumGpsUsedInPpp = 105;  // per system: 105..111
inline constexpr i32 kNumSatUsedInPppFix = 112;
inline constexpr i32 kNumGpsUsedInPppFix = 113;  // per system: 113..119
inline constexpr i32 kSvUsedInRtkSngFreq = 120;
inline constexpr i32 kSvUsedInRtkDualFreq = 121;
inline constexpr i32 kSvUsedInRtkTripleFreq = 122;
inline constexpr i32 kSvUsedInRtkDualTripleFreq = 123;
// Four frequency classes (SNG, DUAL, TRIPPLE, DUAL+TRIPPLE) per system:
// 124 + 4 x SatSystemId + class.
inline constexpr i32 kGpsUsedInRtkSngFreq = 124;
inline constexpr i32 kNumGpsTracked = 152;  // per system: 152..158

// ---- Corrections, accuracy, clock, offsets ---------------------------------
inline constexpr i32 kAgeOfCorrections = 159;
inline constexpr i32 kBaseStationId = 160;
inline constexpr i32 kHorizontalAccuracy = 163;
inline constexpr i32 kVerticalAccuracy = 164;
inline constexpr i32 kMessageLatency = 174;  // "Message output latency, ms"
inline constexpr i32 kDeltaEast = 177;       // "dE, m"
inline constexpr i32 kDeltaNorth = 178;
inline constexpr i32 kDeltaUp = 179;

// ---- Satellite and signal data ---------------------------------------------
inline constexpr i32 kElevation = 183;  // as the receiver gives it
inline constexpr i32 kAzimuth = 184;
inline constexpr i32 kElevationComputed = 186;  // from the reckoned orbit
inline constexpr i32 kAzimuthComputed = 187;
inline constexpr i32 kElevationRcvCalc = 188;
inline constexpr i32 kAzimuthRcvCalc = 189;
inline constexpr i32 kUsedIodeComputed = 192;
inline constexpr i32 kSvPosXComputed = 193;
inline constexpr i32 kSvPosYComputed = 194;
inline constexpr i32 kSvPosZComputed = 195;
inline constexpr i32 kSnr = 197;
inline constexpr i32 kTrackingTime = 200;
inline constexpr i32 kCode = 201;
inline constexpr i32 kPhase = 202;
inline constexpr i32 kDoppler = 203;
inline constexpr i32 kCodeSmoothCorr = 208;
inline constexpr i32 kCodeClockSteered = 209;
inline constexpr i32 kPhaseClockSteered = 210;
inline constexpr i32 kDopplerClockSteered = 211;
inline constexpr i32 kAverageSnr = 212;
inline constexpr i32 kAverageSnr20 = 213;
inline constexpr i32 kNumCodeMeasurements = 214;
inline constexpr i32 kNumPhaseMeasurements = 215;
inline constexpr i32 kNumDopplerMeasurements = 216;
inline constexpr i32 kNumSnrMeasurements = 217;
inline constexpr i32 kCodeMinusCode = 220;
inline constexpr i32 kRawPhaseSingleDiff = 223;
inline constexpr i32 kRawCodeSingleDiff = 224;
inline constexpr i32 kClkSteeredPhaseSingleDiff = 225;
inline constexpr i32 kClkSteeredCodeSingleDiff = 226;
inline constexpr i32 kPhaseDoubleDiff = 227;
inline constexpr i32 kCodeDoubleDiff = 228;
inline constexpr i32 kPhaseIonoFree = 231;
inline constexpr i32 kRangeIonoFree = 232;
inline constexpr i32 kRangeMinusPhaseIonoFree = 233;  // "Range(IF) - Phase(IF), m"
inline constexpr i32 kMp1 = 234;
inline constexpr i32 kMp2 = 235;
inline constexpr i32 kMpIonoSlips = 236;
inline constexpr i32 kMpMwbSlips = 237;
inline constexpr i32 kMelbourneWubbena = 238;
inline constexpr i32 kSp3X = 241;
inline constexpr i32 kSp3Y = 242;
inline constexpr i32 kSp3Z = 243;
inline constexpr i32 kSp3Clock = 244;
inline constexpr i32 kRtcm3RangeDiff = 295;
inline constexpr i32 kRtcm3PhaseMinusRange = 296;
inline constexpr i32 kRtcm3Snr = 297;

// ---- Functions of elevation and azimuth ------------------------------------
inline constexpr i32 kSnrVsElevation = 252;  // "SNR = f(Elevation), dbHz"
inline constexpr i32 kSnr20VsElevation = 253;
inline constexpr i32 kMp1RmsVsElevation = 254;
inline constexpr i32 kMp2RmsVsElevation = 255;
inline constexpr i32 kMpIonoSlipsVsElevation = 256;
inline constexpr i32 kMpMwbSlipsVsElevation = 257;
inline constexpr i32 kSnrVsAzimuth = 261;  // sky plot
inline constexpr i32 kSnr20VsAzimuth = 262;
inline constexpr i32 kSvPath = 263;  // "SV Path Elevation/Azim, deg"
inline constexpr i32 kSnrVsElevAzim = 264;
inline constexpr i32 kMp1RmsVsElevAzim = 265;
inline constexpr i32 kMp2RmsVsElevAzim = 266;
inline constexpr i32 kMpMwbSlipsVsElevAzim = 267;

// ---- Statistics with a catalogue row ---------------------------------------
inline constexpr i32 kMp1SlipsStatistic = 827;
inline constexpr i32 kMp2SlipsStatistic = 828;

// ---- Ids without a catalogue row (named as the data-type tree shows them) --
inline constexpr i32 kClockOffset = 165;
inline constexpr i32 kClockOffsetDot = 166;
inline constexpr i32 kClockOffsetGps = 167;  // "ClkOff By Sys", per system: 167..173
inline constexpr i32 kEpochOffset = 176;     // epoch's offset in its file
inline constexpr i32 kFcn = 182;             // GLONASS frequency number
inline constexpr i32 kOrbitsReckoned = 185;  // mark: orbits were reckoned (no values of its own)
inline constexpr i32 kSvClockComputed = 190;
inline constexpr i32 kSvClockDriftComputed = 191;  // "Clock dx/dt"
inline constexpr i32 kSatStatus = 196;
inline constexpr i32 kSnr20 = 198;
inline constexpr i32 kSnrMinusSnr20 = 207;
inline constexpr i32 kCodeMinusPhase = 219;
inline constexpr i32 kPhaseMinusPhase = 221;
// Statistic pages: every id of kFirstStatisticPage..kLastStatisticPage opens
// one; the tree offers these.
inline constexpr i32 kFirstStatisticPage = 816;
inline constexpr i32 kLastStatisticPage = 853;
inline constexpr i32 kStatGeneral = 816;
inline constexpr i32 kStatPositionsAccuracy = 817;
inline constexpr i32 kStatMessages = 819;
inline constexpr i32 kMeasCounterSnr = 829;
inline constexpr i32 kMeasCounterCode = 830;
inline constexpr i32 kMeasCounterPhase = 831;
inline constexpr i32 kMaxSnr = 832;
inline constexpr i32 kMeanSnr = 833;
// Statistic pages without a node of the tree.
inline constexpr i32 kStatTaskLoadCl = 821;  // "Task Load Statistic [CL]"
inline constexpr i32 kStatTaskLoadcL = 822;  // "Task Load Statistic [cL]"
inline constexpr i32 kStatSbasMessages = 824;
inline constexpr i32 kStatRtcm3Messages = 825;
inline constexpr i32 kMaxSnr20 = 835;
inline constexpr i32 kMeanSnr20 = 836;
inline constexpr i32 kMeasNoTable = 841;  // a measurements page without a table of its own
inline constexpr i32 kStatRtkTtff = 845;
inline constexpr i32 kStatTtfp = 846;
inline constexpr i32 kStatSpectrum = 847;

// ---- Message fields read per satellite or signal ---------------------------
// One id per field of the message's repeated block, in the block's order.
inline constexpr i32 kRawxPseudorange = 548;   // RXM-RAWX prMes .. trkStat bit 3
inline constexpr i32 kRawxTrkStatHalfSub = 563;
inline constexpr i32 kNavSatGnssId = 571;      // NAV-SAT gnssId .. flags bit 23
inline constexpr i32 kNavSatClasCorrUsed = 594;
// RTCM 3 MSM header fields, no catalogue row: seven families (GPS, GLO, GAL,
// SBAS, QZSS, BDS, IRNS) of eleven fields, the GPS family first.
inline constexpr i32 kMsmGpsMessageId = 395;

// ---- Message fields read per epoch, named where the reader treats them apart
inline constexpr i32 kRtcm3MessageBytes = 307;     // "PLRM RTCM3 messages memory, bytes"
inline constexpr i32 kUbxMessageBytes = 486;       // "PLRM UBLOX messages memory, bytes"
inline constexpr i32 kRtcm1005QuarterCycle = 321;  // DF364
inline constexpr i32 kRtcm1006QuarterCycle = 336;
inline constexpr i32 kSvinMeanX = 633;  // NAV-SVIN mean X, Y, Z: 633..635
inline constexpr i32 kGgaTime = 738;    // NMEA times of day
inline constexpr i32 kZdaTime = 755;
inline constexpr i32 kGstTime = 773;
inline constexpr i32 kRmcTime = 783;

// ---- Message marks ---------------------------------------------------------
// A family mark says that the channel holds messages of a format; a message
// mark that it holds that message, whose fields are the ids after the mark.
inline constexpr i32 kRtcm3Messages = 308;  // family ids 308..484
inline constexpr i32 kRtcm1005 = 309;
inline constexpr i32 kRtcm1006 = 323;
inline constexpr i32 kRtcm1007 = 353;
inline constexpr i32 kRtcm1008 = 359;
inline constexpr i32 kRtcm1032 = 366;
inline constexpr i32 kRtcm1033 = 375;
inline constexpr i32 kUbxMessages = 487;  // family ids 487..640
inline constexpr i32 kUbxNavPvt = 488;
inline constexpr i32 kUbxNavClock = 532;
inline constexpr i32 kUbxRxmRawx = 539;
inline constexpr i32 kUbxNavSat = 566;
inline constexpr i32 kUbxNavPosEcef = 597;
inline constexpr i32 kUbxNavPosLlh = 604;
inline constexpr i32 kUbxNavHpPosLlh = 613;
inline constexpr i32 kUbxNavSvin = 629;
inline constexpr i32 kNmeaMessages = 736;  // family ids 736..793
inline constexpr i32 kNmeaGga = 737;
inline constexpr i32 kNmeaGsa = 749;
inline constexpr i32 kNmeaZda = 754;
inline constexpr i32 kNmeaVtg = 762;
inline constexpr i32 kNmeaHdt = 769;
inline constexpr i32 kNmeaGst = 772;
inline constexpr i32 kNmeaRmc = 782;

// The id of `system` in a family named by its GPS id (kNumGpsTracked,
// kNumGpsUsed, kClockOffsetGps...). The caller passes a real system (0..6).
constexpr i32 systemId(i32 gpsId, SatSystemId system) { return gpsId + system; }

}  // namespace model::DataType
