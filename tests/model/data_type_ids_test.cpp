#include "model/data_type_ids.h"

#include <array>
#include <map>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "model/data_type_catalog.h"
#include "model/data_type_tree.h"

using namespace model;
namespace DT = model::DataType;

namespace {

struct Named {
    i32 id;
    std::string_view label;  // long catalogue label, or the data-type tree's name
};

// Every named id with a catalogue row, with the row's long label as the
// catalogue spells it.
constexpr Named kCatalogued[] = {
    {DT::kHorizontalView, "Horizontal View, m"},
    {DT::kUtmView, "UTM View, m"},
    {DT::kUtmNorth, "UTM North, m"},
    {DT::kUtmEast, "UTM East, m"},
    {DT::kAltitude, "Altitude, m"},
    {DT::kLatitude, "Latitude, deg"},
    {DT::kLongitude, "Longitude, deg"},
    {DT::kEcefX, "X, m"},
    {DT::kEcefY, "Y, m"},
    {DT::kEcefZ, "Z, m"},
    {DT::kVelocityX, "Velocity X, m/s"},
    {DT::kVelocityY, "Velocity Y, m/s"},
    {DT::kVelocityZ, "Velocity Z, m/s"},
    {DT::kVelocity3d, "Velocity 3D, m/s"},
    {DT::kVerticalRms, "Vertical RMS, m"},
    {DT::kHorizontalRms, "Position Horizontal RMS, m"},
    {DT::kPosition3dRms, "Position 3D RMS, m"},
    {DT::kVelocity3dRms, "Velocity 3D RMS, m/s"},
    {DT::kVelocityHorizontal, "Velocity hor, m/s"},
    {DT::kVelocityVertical, "Velocity ver, m/s"},
    {DT::kHeadingAvailable, "[VHD] Heading available"},
    {DT::kHeadingTime, "Heading, time [ms]"},
    {DT::kHeading, "Heading, deg"},
    {DT::kPitch, "Pitch, deg"},
    {DT::kRoll, "Roll, deg"},
    {DT::kHeadingRms, "Heading RMS, deg"},
    {DT::kPitchRms, "Pitch RMS, deg"},
    {DT::kRollRms, "Roll RMS, deg"},
    {DT::kMasterPosType, "Master pos type"},
    {DT::kHeadingGpsUsed, "[VHD] Num used GPS"},
    {DT::kHeadingGloUsed, "[VHD] Num used GLO"},
    {DT::kHeadingSbasUsed, "[VHD] Num used SBAS"},
    {DT::kHeadingGalUsed, "[VHD] Num used GAL"},
    {DT::kHeadingBdsUsed, "[VHD] Num used BDS"},
    {DT::kHeadingSvUsedTotal, "[VHD] SV Num used Total"},
    {DT::kReceiverTime, "Receiver GPS Time, mod day [ms]"},
    {DT::kSolutionTime, "Solution GPS Time, mod day [ms]"},
    {DT::kHdop, "HDOP: Horizontal dilution of precision"},
    {DT::kVdop, "VDOP: Vorizontal dilution of precision"},
    {DT::kTdop, "TDOP: Time dilution of precision"},
    {DT::kPdop, "PDOP: Position dilution of precision"},
    {DT::kGdop, "GDOP: Geometric dilution of precision"},
    {DT::kPositionType, "Position Type"},
    {DT::kNumSatUsed, "Num of Sat Used Totally"},
    {DT::kNumSatTracked, "Num of Sat Tracked"},
    {DT::kNumGpsUsed, "Num of GPS Used"},
    {DT::kNumSatUsedInRtk, "Total Num of Sats Used in RTK"},
    {DT::kNumGpsUsedInRtk, "Num of GPS Used in RTK"},
    {DT::kNumSatUsedInPpp, "Total Num of Sats Used in PPP"},
    {DT::kNumGpsUsedInPpp, "Num of GPS Used in PPP"},
    {DT::kNumSatUsedInPppFix, "Total Num of PPP_FIX Sats"},
    {DT::kNumGpsUsedInPppFix, "Num of GPS Used in PPP_FIX"},
    {DT::kSvUsedInRtkSngFreq, "SV used in RTK, SNG freq Only"},
    {DT::kSvUsedInRtkDualFreq, "SV used in RTK, DUAL freq Only"},
    {DT::kSvUsedInRtkTripleFreq, "SV used in RTK, TRIPPLE freq Only"},
    {DT::kSvUsedInRtkDualTripleFreq, "SV used in RTK, DUAL+TRIPPLE freq"},
    {DT::kGpsUsedInRtkSngFreq, "GPS used in RTK, SNG freq Only"},
    {DT::kNumGpsTracked, "Num of GPS Tracked"},
    {DT::kAgeOfCorrections, "Age of Corrections, sec"},
    {DT::kBaseStationId, "Base Stantion ID"},
    {DT::kHorizontalAccuracy, "Horizontal Accuracy, m"},
    {DT::kVerticalAccuracy, "Vertical Accuracy, m"},
    {DT::kMessageLatency, "Message output latency, ms"},
    {DT::kDeltaEast, "dE, m"},
    {DT::kDeltaNorth, "dN, m"},
    {DT::kDeltaUp, "dU, m"},
    {DT::kElevation, "Elevation, deg"},
    {DT::kAzimuth, "Azimuth, deg"},
    {DT::kElevationComputed, "Elevation, deg (computed)"},
    {DT::kAzimuthComputed, "Azimuth, deg (computed)"},
    {DT::kElevationRcvCalc, "Elevation, deg (RCV-CALC)"},
    {DT::kAzimuthRcvCalc, "Azimuth, deg (RCV-CALC)"},
    {DT::kUsedIodeComputed, "Used IODE (computed)"},
    {DT::kSvPosXComputed, "SV Pos, X (computed)"},
    {DT::kSvPosYComputed, "SV Pos, Y  (computed)"},
    {DT::kSvPosZComputed, "SV Pos, Z  (computed)"},
    {DT::kSnr, "SNR, dbHz"},
    {DT::kTrackingTime, "Tracking Time, s"},
    {DT::kCode, "Code, m"},
    {DT::kPhase, "Phase, cycles"},
    {DT::kDoppler, "Doppler, Hz"},
    {DT::kCodeSmoothCorr, "Code Smooth Corr, m"},
    {DT::kCodeClockSteered, "Code, Clock Steered, m"},
    {DT::kPhaseClockSteered, "Phase, Clock Steered, cycles"},
    {DT::kDopplerClockSteered, "Doppler, Clock Steered, Hz"},
    {DT::kAverageSnr, "Average SNR, dbHz"},
    {DT::kAverageSnr20, "Average SNR20, dbHz"},
    {DT::kNumCodeMeasurements, "Num of Code measurements"},
    {DT::kNumPhaseMeasurements, "Num of Phase measurements"},
    {DT::kNumDopplerMeasurements, "Num of Doppler measurements"},
    {DT::kNumSnrMeasurements, "Num of SNR measurements"},
    {DT::kCodeMinusCode, "Code - Code, m"},
    {DT::kRawPhaseSingleDiff, "Raw Phase Single DIFF, cycles"},
    {DT::kRawCodeSingleDiff, "Raw Code Single DIFF, m"},
    {DT::kClkSteeredPhaseSingleDiff, "Clk Steered Phase Single DIFF, cycles"},
    {DT::kClkSteeredCodeSingleDiff, "Clk Steered Code Single DIFF, m"},
    {DT::kPhaseDoubleDiff, "Phase Double DIFF, cycles"},
    {DT::kCodeDoubleDiff, "Code Double DIFF, m"},
    {DT::kPhaseIonoFree, "Phase IonoFree, m"},
    {DT::kRangeIonoFree, "Range IonoFree, m"},
    {DT::kRangeMinusPhaseIonoFree, "Range(IF) - Phase(IF), m"},
    {DT::kMp1, "MP1, m"},
    {DT::kMp2, "MP2, m"},
    {DT::kMpIonoSlips, "MP Iono Slips"},
    {DT::kMpMwbSlips, "MP MWB Slips"},
    {DT::kMelbourneWubbena, "Melbourne-Wubbena, m"},
    {DT::kSp3X, "SP3:: X, km"},
    {DT::kSp3Y, "SP3:: Y, km"},
    {DT::kSp3Z, "SP3:: Z, km"},
    {DT::kSp3Clock, "SP3:: clock [us]"},
    {DT::kSnrVsElevation, "SNR = f(Elevation), dbHz"},
    {DT::kSnr20VsElevation, "SNR20 = f(Elevation), dbHz"},
    {DT::kMp1RmsVsElevation, "MP1 RMS = f(Elevation), m"},
    {DT::kMp2RmsVsElevation, "MP2 RMS = f(Elevation), m"},
    {DT::kMpIonoSlipsVsElevation, "MP Iono Slips = f(Elevation)"},
    {DT::kMpMwbSlipsVsElevation, "MP MWB Slips = f(Elevation)"},
    {DT::kSnrVsAzimuth, "SNR = f(Azim), dbHz"},
    {DT::kSnr20VsAzimuth, "SNR20 = f(Azim), dbHz"},
    {DT::kSvPath, "SV Path Elevation/Azim, deg"},
    {DT::kSnrVsElevAzim, "SNR = f(Elev,Azim)"},
    {DT::kMp1RmsVsElevAzim, "MP1 RMS = f(Elev,Azim)"},
    {DT::kMp2RmsVsElevAzim, "MP2 RMS = f(Elev,Azim)"},
    {DT::kMpMwbSlipsVsElevAzim, "MP MWB Slips = f(Elev,Azim)"},
    {DT::kMp1SlipsStatistic, "MP1 Slips Statistic"},
    {DT::kMp2SlipsStatistic, "MP2 Slips Statistic"},
    {DT::kRtcm3RangeDiff, "RTCM3:: Range Diff, m"},
    {DT::kRtcm3PhaseMinusRange, "RTCM3:: Phase - Range, m"},
    {DT::kRtcm3Snr, "RTCM3:: SNR, dbHz"},
    {DT::kRawxPseudorange, "[RXM-RAWX] Pseudorange [m]"},
    {DT::kRawxTrkStatHalfSub, "[RXM-RAWX] trkStat[3]: 1/2 sub"},
    {DT::kNavSatGnssId, "[NAV-SAT] GNSS identifier"},
    {DT::kNavSatClasCorrUsed, "[NAV-SAT] flags:: clasCorrUsed"},
};

// Named ids without a catalogue row, with the name of their data-type tree
// leaf (built with every presence flag raised).
constexpr Named kTreeOnly[] = {
    {DT::kClockOffset, "Clock Offset"},
    {DT::kClockOffsetDot, "Clock Offset Dot"},
    {DT::kClockOffsetGps, "GPS"},
    {DT::systemId(DT::kClockOffsetGps, kSysIrnss), "IRNSS"},
    {DT::kEpochOffset, "Epoch Offset"},
    {DT::kFcn, "FCN"},
    {DT::kSvClockComputed, "Clock"},
    {DT::kSvClockDriftComputed, "Clock dx/dt"},
    {DT::kSatStatus, "Status"},
    {DT::kSnrMinusSnr20, "SNR - SNR20"},
    {DT::kCodeMinusPhase, "Code-Phase"},
    {DT::kPhaseMinusPhase, "Phase-Phase"},
    {DT::kStatGeneral, "General"},
    {DT::kStatPositionsAccuracy, "Positions & Accuracy"},
    {DT::kStatMessages, "Messages"},
    {DT::kMeasCounterSnr, "Meas Counter (SNR)"},
    {DT::kMeasCounterCode, "Meas Counter (Code)"},
    {DT::kMeasCounterPhase, "Meas Counter (Phase)"},
    {DT::kMaxSnr, "Max SNR"},
    {DT::kMeanSnr, "Mean SNR"},
};

// Message marks, with the bracketed message name that starts the catalogue
// label of the message's first field (mark + 1).
constexpr Named kMessageMarks[] = {
    {DT::kRtcm1005, "[1005]"},
    {DT::kRtcm1006, "[1006]"},
    {DT::kRtcm1007, "[1007]"},
    {DT::kRtcm1008, "[1008]"},
    {DT::kRtcm1032, "[1032]"},
    {DT::kRtcm1033, "[1033]"},
    {DT::kUbxNavPvt, "[NAV-PVT]"},
    {DT::kUbxNavClock, "[NAV-CLOCK]"},
    {DT::kUbxRxmRawx, "[RXM-RAWX]"},
    {DT::kUbxNavSat, "[NAV-SAT]"},
    {DT::kUbxNavPosEcef, "[NAV-POSECEF]"},
    {DT::kUbxNavPosLlh, "[NAV-POSLLH]"},
    {DT::kUbxNavHpPosLlh, "[NAV-HPPOSLLH]"},
    {DT::kUbxNavSvin, "[NAV-SVIN]"},
    {DT::kNmeaGga, "[GGA]"},
    {DT::kNmeaGsa, "[GSA]"},
    {DT::kNmeaZda, "[ZDA]"},
    {DT::kNmeaVtg, "[VTG]"},
    {DT::kNmeaHdt, "[HDT]"},
    {DT::kNmeaGst, "[GST]"},
    {DT::kNmeaRmc, "[RMC]"},
};

// Leaf id -> leaf names of the tree below node.
void collectLeaves(const DataTypeNode& node, std::multimap<i32, std::string>& out) {
    if (!node.group()) out.emplace(node.id(), std::string(node.name()));
    for (std::size_t i = 0; i < node.childCount(); ++i) collectLeaves(*node.child(i), out);
}

}  // namespace

TEST(DataTypeIds, EveryCataloguedNameHasItsRowAndLabel) {
    for (const Named& n : kCatalogued) {
        const DataTypeCatalogRow* row = findCatalogRow(n.id);
        ASSERT_NE(row, nullptr) << n.label;
        EXPECT_EQ(row->longLabel, n.label) << n.id;
    }
}

TEST(DataTypeIds, PerSystemFamiliesFollowTheSatelliteSystemIds) {
    // The last member of each family is the IRNSS one, the fifth the Galileo one.
    const Named cases[] = {
        {DT::systemId(DT::kNumGpsTracked, kSysGlonass), "Num of GLO Tracked"},
        {DT::systemId(DT::kNumGpsTracked, kSysIrnss), "Num of IRNSS Tracked"},
        {DT::systemId(DT::kNumGpsUsed, kSysGalileo), "Num of GAL Used"},
        {DT::systemId(DT::kNumGpsUsed, kSysIrnss), "Num of IRNSS Used"},
        {DT::systemId(DT::kNumGpsUsedInRtk, kSysQzss), "Num of QZSS Used in RTK"},
        {DT::systemId(DT::kNumGpsUsedInPpp, kSysBeidou), "Num of BDS Used in PPP"},
        {DT::systemId(DT::kNumGpsUsedInPppFix, kSysSbas), "Num of SBAS Used in PPP_FIX"},
        {DT::kGpsUsedInRtkSngFreq + 4 * kSysIrnss + 3, "IRNSS used in RTK, DUAL+TRIPPLE freq"},
    };
    for (const Named& n : cases) {
        const DataTypeCatalogRow* row = findCatalogRow(n.id);
        ASSERT_NE(row, nullptr) << n.label;
        EXPECT_EQ(row->longLabel, n.label) << n.id;
    }
}

TEST(DataTypeIds, NamesWithoutARowAreTreeLeavesOrMarks) {
    std::array<u8, kDataTypeCount> all{};
    all.fill(1);
    DataTypeNode root;
    const DataTypeTreeRequest request{&root, all};
    ASSERT_EQ(buildDataTypeTree(&request), 1);
    std::multimap<i32, std::string> leaves;
    collectLeaves(root, leaves);

    for (const Named& n : kTreeOnly) {
        EXPECT_EQ(findCatalogRow(n.id), nullptr) << n.label;
        bool found = false;
        for (auto [it, end] = leaves.equal_range(n.id); it != end; ++it) found = found || it->second == n.label;
        EXPECT_TRUE(found) << n.id << " " << n.label;
    }
    for (i32 id :
         {DT::kStatGeneral, DT::kStatPositionsAccuracy, DT::kStatMessages, DT::kMeasCounterSnr, DT::kMeanSnr}) {
        EXPECT_GE(id, DT::kFirstStatisticPage);
        EXPECT_LE(id, DT::kLastStatisticPage);
    }

    // SNR20 gates a tree leaf and has a properties row of its own.
    EXPECT_EQ(findCatalogRow(DT::kSnr20), nullptr);
    EXPECT_NE(findDataTypeProperties(DT::kSnr20), nullptr);

    // Marks carry no values: no catalogue row, no properties row.
    for (i32 id : {DT::kOrbitsReckoned, DT::kRtcm3Messages, DT::kUbxMessages, DT::kNmeaMessages}) {
        EXPECT_EQ(findCatalogRow(id), nullptr) << id;
        EXPECT_EQ(findDataTypeProperties(id), nullptr) << id;
    }
    for (const Named& n : kMessageMarks) {
        EXPECT_EQ(findCatalogRow(n.id), nullptr) << n.label;
        const DataTypeCatalogRow* first = findCatalogRow(n.id + 1);
        ASSERT_NE(first, nullptr) << n.label;
        EXPECT_TRUE(first->longLabel.starts_with(n.label)) << first->longLabel;
    }
}
