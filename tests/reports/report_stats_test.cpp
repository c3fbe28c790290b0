// Report statistic calculators: real files against their own text, and the
// edge cases on small hand-built projects.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "decoders/input_loader.h"
#include "decoders/nmea/nmea_conversion.h"
#include "decoders/rtcm3/rtcm3_conversion.h"
#include "model/data_type_ids.h"
#include "model/geodesy.h"
#include "model/message_blob.h"
#include "model/signal_catalog.h"
#include "model/units.h"
#include "model/workspace.h"
#include "plot/prepare_after_load.h"
#include "reports/report_stats.h"
#include "support/test_data.h"

using namespace model;
using reports::ChanSigStat;
using reports::Rtcm1033Record;
namespace fs = std::filesystem;

namespace {

constexpr i32 kAll = -1;

// A project built by hand or loaded from files, indexed by position.
struct Project {
    std::unique_ptr<Workspace> ws = std::make_unique<Workspace>();

    ChannelRecord& addChannel(SourceTypeCode type = SourceType::kRinex) {
        ChannelRecord& channel = ws->channels[ws->job.inputCount++];
        channel.sourceType = type;
        return channel;
    }
    void load(const fs::path& path, SourceTypeCode type) {
        const int i = ws->job.inputCount++;
        setFixedTextTruncated(ws->job.inputs[static_cast<std::size_t>(i)].path, path.string());
        ASSERT_EQ(decoders::loadInputFile(*ws, i, type), 0) << path;
    }
    EpochIndex* index() {
        EXPECT_TRUE(ws->epochIndex.attachChannels(ws->channels, ws->job.inputCount));
        EXPECT_EQ(ws->epochIndex.buildEpochIndexByPosition(), 0);
        return &ws->epochIndex;
    }
};

struct Sig {
    SignalSlot slot = 1;
    u8 flags = SignalFlags::kSnr;
    f32 snr = 0;
    f64 code = 0;
    f64 phase = 0;
};
struct Sat {
    SatSystemId system = kSysGps;
    u8 prn = 1;
    std::vector<Sig> signals;
};

EpochRecord& addEpoch(ChannelRecord& channel, u8 type = PositionType::kSingle) {
    EXPECT_TRUE(channel.epochs.push_back(EpochRecord{}));
    EpochRecord& epoch = channel.epochs.back();
    epoch.positionType = type;
    return epoch;
}

void setSats(EpochRecord& epoch, const std::vector<Sat>& sats) {
    std::vector<SatEntry> list;
    std::vector<SignalEntry> signals;
    for (const Sat& s : sats) {
        SatEntry& entry = list.emplace_back();
        entry.system = s.system;
        entry.prn = s.prn;
        entry.signalCount = static_cast<u8>(s.signals.size());
        for (const Sig& g : s.signals) {
            SignalEntry& signal = signals.emplace_back();
            signal.slot = g.slot;
            signal.flags = g.flags;
            signal.snr = g.snr;
            signal.code = g.code;
            signal.phase = g.phase;
        }
    }
    ASSERT_TRUE(epoch.assignSatellites(list, signals));
}

// A fix at the place with its offsets against the reference.
void setFix(EpochRecord& epoch, double latDeg, double lonDeg, double north, double east, f32 up) {
    epoch.flags |= EpochFlags::kPosition;
    epoch.latitude = degToRad(latDeg);
    epoch.longitude = degToRad(lonDeg);
    GeoVector ecef;
    geodeticToEcef(GeoVector(epoch.latitude, epoch.longitude, 0), ecef);
    epoch.ecef[0] = ecef.x;
    epoch.ecef[1] = ecef.y;
    epoch.ecef[2] = ecef.z;
    epoch.offsetNorth = north;
    epoch.offsetEast = east;
    epoch.offsetUp = up;
}

void setBlob(EpochRecord& epoch, const std::vector<u8>& bytes) {
    epoch.blob = std::make_unique<u8[]>(bytes.size());
    std::memcpy(epoch.blob.get(), bytes.data(), bytes.size());
    epoch.blobLength = static_cast<u16>(bytes.size());
}

// A blob item: kind byte, then `size` bytes of `fill`.
void appendItem(std::vector<u8>& blob, u8 kind, std::size_t size, u8 fill) {
    blob.push_back(kind);
    blob.insert(blob.end(), size, fill);
}

u16 u16At(Rtcm1033Record record, std::size_t at) { return static_cast<u16>(record[at] | (record[at + 1] << 8)); }

int slotOfCode(std::string_view code) {
    for (int slot = 1; slot <= kSlotLast; ++slot)
        if (signalCode(slot) == code) return slot;
    return 0;
}

const ChanSigStat* findStat(const reports::SignalStatTable& table, SatSystemId system, u8 prn, int slot, u8 channel) {
    for (const reports::SatStatNode& sat : table.satellites) {
        if (sat.system != system || sat.prn != prn) continue;
        for (const reports::SigStatNode& signal : sat.signals) {
            if (signal.slot != slot) continue;
            for (const ChanSigStat& stat : signal.channels)
                if (stat.channel == channel) return &stat;
        }
    }
    return nullptr;
}

}  // namespace

// ---- Real files -------------------------------------------------------------

TEST(ReportStatsRealData, RinexAndItsCompactTwinGiveEqualSignalStatistics) {
    SKARVELIN_DATA_FILE(obs, "rinex-obs/york0440.15o");
    SKARVELIN_DATA_FILE(crx, "rinex-obs/york0440.15d");
    Project p;
    p.load(obs, SourceType::kRinex);
    p.load(crx, SourceType::kRinex);
    const EpochIndex* index = p.index();
    const int l1 = slotOfCode("1C");
    ASSERT_NE(l1, 0);
    for (i32 type : {DataType::kSnr, DataType::kCode, DataType::kPhase}) {
        SCOPED_TRACE(type);
        reports::SignalStatTable table;
        ASSERT_EQ(reports::_vidi_STAT_meas(index, kAll, kAll, nullptr, nullptr, type, &table, nullptr), 1);
        ASSERT_FALSE(table.satellites.empty());
        EXPECT_TRUE(std::is_sorted(table.satellites.begin(), table.satellites.end(), reports::satStatNodeLess));
        for (const reports::SatStatNode& sat : table.satellites) {
            for (const reports::SigStatNode& signal : sat.signals) {
                ASSERT_EQ(signal.channels.size(), 2u) << int(sat.prn) << " slot " << int(signal.slot);
                const ChanSigStat& a = signal.channels[0];
                const ChanSigStat& b = signal.channels[1];
                EXPECT_EQ(a.channel, 0);
                EXPECT_EQ(b.channel, 1);
                EXPECT_EQ(a.count, b.count);
                EXPECT_DOUBLE_EQ(a.minimum, b.minimum);
                EXPECT_DOUBLE_EQ(a.maximum, b.maximum);
                EXPECT_DOUBLE_EQ(a.mean, b.mean);
            }
        }
        // G01 as its records in the file read: 964 L1 phases, 459 of them
        // negative; 965 S1 values, largest 53.000, mean 44.1419689.
        for (u8 c : {0, 1}) {
            const ChanSigStat* g01 = findStat(table, kSysGps, 1, l1, c);
            ASSERT_NE(g01, nullptr);
            if (type == DataType::kPhase) {
                EXPECT_EQ(g01->count, 964u);
            } else if (type == DataType::kSnr) {
                EXPECT_EQ(g01->count, 965u);
                EXPECT_DOUBLE_EQ(g01->maximum, 53.0);
                EXPECT_NEAR(g01->mean, 44.1419689, 5e-8);
            }
        }
    }
}

TEST(ReportStatsRealData, RepeatedReceiverDescriptorGivesOneEntryAlsoBesideNmea) {
    SKARVELIN_DATA_FILE(rtcm, "rtcm3/rtcm3.2.log");
    SKARVELIN_DATA_FILE(nmea, "nmea/mt3339.log");
    // The log's three 1033 frames all read: station 633, payload 29 bytes,
    // no antenna descriptor or serial, setup 0, receiver type "JAVAD
    // TRE_G3TH DELTA" (20 characters), no firmware or receiver serial.
    const auto expectTheStationRecord = [](const reports::Rtcm1033List& list) {
        ASSERT_EQ(list.entries.size(), 1u);
        const Rtcm1033Record r = list.entries[0];
        EXPECT_EQ(u16At(r, 0), 29);
        EXPECT_EQ(u16At(r, 2), 633);
        const std::array<u8, 6> lengths = {r[4], r[5], r[6], r[7], r[8], r[9]};
        EXPECT_EQ(lengths, (std::array<u8, 6>{0, 0, 0, 20, 0, 0}));
    };
    {
        Project p;
        p.load(rtcm, SourceType::kRtcm3);
        int carriers = 0;
        for (const EpochRecord& e : p.ws->channels[0].epochs)
            carriers += findBlobItem(e.blobBytes(), 7, decoders::rtcmBlobRecordSize).has_value();
        EXPECT_EQ(carriers, 3);
        reports::Rtcm1033List list;
        ASSERT_EQ(reports::collectRtcm1033Entries(p.index(), kAll, kAll, nullptr, nullptr, &list), 1);
        expectTheStationRecord(list);
    }
    for (bool nmeaFirst : {false, true}) {
        SCOPED_TRACE(nmeaFirst ? "NMEA first" : "RTCM first");
        Project p;
        p.load(nmeaFirst ? nmea : rtcm, nmeaFirst ? SourceType::kNmea : SourceType::kRtcm3);
        p.load(nmeaFirst ? rtcm : nmea, nmeaFirst ? SourceType::kRtcm3 : SourceType::kNmea);
        reports::Rtcm1033List list;
        ASSERT_EQ(reports::collectRtcm1033Entries(p.index(), kAll, kAll, nullptr, nullptr, &list), 1);
        expectTheStationRecord(list);
    }
}

namespace {

constexpr double kA = 6378137.0;          // WGS-84 semi-major axis
constexpr double kF = 1 / 298.257223563;  // WGS-84 flattening
constexpr double kE2 = kF * (2 - kF);

std::array<double, 3> toEcef(double lat, double lon, double h) {
    const double n = kA / std::sqrt(1 - kE2 * std::sin(lat) * std::sin(lat));
    return {(n + h) * std::cos(lat) * std::cos(lon), (n + h) * std::cos(lat) * std::sin(lon),
            (n * (1 - kE2) + h) * std::sin(lat)};
}

// Position and fix quality of a GGA sentence, from its text.
struct GgaFix {
    int quality = 0;
    double lat = 0;  // rad
    double lon = 0;
    double height = 0;  // ellipsoidal: altitude plus geoid separation, m
};

double nmeaAngle(const std::string& value, const std::string& hemisphere, int degreeDigits) {
    const double degrees = std::stod(value.substr(0, static_cast<std::size_t>(degreeDigits)));
    const double minutes = std::stod(value.substr(static_cast<std::size_t>(degreeDigits)));
    const double angle = (degrees + minutes / 60) * kPi / 180;
    return hemisphere == "S" || hemisphere == "W" ? -angle : angle;
}

std::vector<GgaFix> ggaFixes(const fs::path& path) {
    std::istringstream text(testsupport::readAll(path));
    std::vector<GgaFix> fixes;
    for (std::string line; std::getline(text, line);) {
        if (line.size() < 7 || line[0] != '$' || line.compare(3, 4, "GGA,") != 0) continue;
        std::vector<std::string> f;
        std::istringstream fields(line);
        for (std::string field; std::getline(fields, field, ',');) f.push_back(field);
        fixes.push_back(
            {std::stoi(f[6]), nmeaAngle(f[2], f[3], 2), nmeaAngle(f[4], f[5], 3), std::stod(f[9]) + std::stod(f[11])});
    }
    return fixes;
}

// RMS and the 50 .. 99.9 % values of a list of errors.
struct ErrorSummary {
    double rms = 0;
    std::array<double, 6> percentiles{};
};

ErrorSummary summarise(std::vector<double> errors) {
    std::sort(errors.begin(), errors.end());
    ErrorSummary s;
    double squares = 0;
    for (double e : errors) squares += e * e;
    const std::size_t n = errors.size();
    s.rms = std::sqrt(squares / static_cast<double>(n));
    const double levels[] = {50, 68, 90, 95, 99, 99.9};
    for (std::size_t k = 0; k < 6; ++k)
        s.percentiles[k] =
            errors[static_cast<std::size_t>(std::floor(static_cast<double>(n) * levels[k] / 100 + 1e-9))];
    return s;
}

// What the accuracy statistic should read for GGA fixes against a reference
// point (latitude, longitude in rad, height in m): errors in the fix's own
// local frame, their summaries, and the plain means.
struct ExpectedAccuracy {
    ErrorSummary horizontal, vertical;
    double lat = 0, lon = 0, height = 0;
    std::array<double, 3> meanEcef{};
};

ExpectedAccuracy expectedAccuracy(const std::vector<GgaFix>& fixes, const std::array<double, 3>& refPoint) {
    std::vector<double> horizontal, vertical;
    ExpectedAccuracy x;
    const std::array<double, 3> ref = toEcef(refPoint[0], refPoint[1], refPoint[2]);
    for (const GgaFix& f : fixes) {
        const std::array<double, 3> e = toEcef(f.lat, f.lon, f.height);
        const double dx = e[0] - ref[0], dy = e[1] - ref[1], dz = e[2] - ref[2];
        const double north =
            -std::sin(f.lat) * std::cos(f.lon) * dx - std::sin(f.lat) * std::sin(f.lon) * dy + std::cos(f.lat) * dz;
        const double east = -std::sin(f.lon) * dx + std::cos(f.lon) * dy;
        horizontal.push_back(std::hypot(north, east));
        vertical.push_back(std::abs(f.height - refPoint[2]));
        x.lat += f.lat / static_cast<double>(fixes.size());
        x.lon += f.lon / static_cast<double>(fixes.size());
        x.height += f.height / static_cast<double>(fixes.size());
    }
    x.horizontal = summarise(horizontal);
    x.vertical = summarise(vertical);
    x.meanEcef = toEcef(x.lat, x.lon, x.height);
    return x;
}

void expectAccuracy(const reports::PosAccuracyStats::Channel& a, const ExpectedAccuracy& x) {
    EXPECT_NEAR(a.horizontalRms, x.horizontal.rms, 1e-4);
    EXPECT_NEAR(a.verticalRms, x.vertical.rms, 1e-3);  // heights are kept in f32
    for (std::size_t k = 0; k < 6; ++k) {
        EXPECT_NEAR(a.horizontal[k], x.horizontal.percentiles[k], 1e-4) << k;
        EXPECT_NEAR(a.vertical[k], x.vertical.percentiles[k], 1e-3) << k;
    }
    EXPECT_NEAR(a.meanLatitude, x.lat, 1e-12);
    EXPECT_NEAR(a.meanLongitude, x.lon, 1e-12);
    EXPECT_NEAR(a.meanHeight, x.height, 1e-3);
    EXPECT_NEAR(a.meanX, x.meanEcef[0], 1e-3);
    EXPECT_NEAR(a.meanY, x.meanEcef[1], 1e-3);
    EXPECT_NEAR(a.meanZ, x.meanEcef[2], 1e-3);
}

constexpr const char* kNmeaLogs[] = {"nmea/mt3339.log", "nmea/sirfstarv-nmea.log"};

}  // namespace

TEST(ReportStatsRealData, NmeaPositionTypesFromTheGgaQualities) {
    // GGA quality 1 is a single fix, 2 a differential one.
    const std::map<int, int> typeOfQuality = {{1, PositionType::kSingle}, {2, PositionType::kDifferential}};
    for (const char* file : kNmeaLogs) {
        SCOPED_TRACE(file);
        SKARVELIN_DATA_FILE(path, file);
        const std::vector<GgaFix> fixes = ggaFixes(path);
        ASSERT_FALSE(fixes.empty());
        std::array<u32, reports::kPosTypeRows> expected{};
        for (const GgaFix& f : fixes) ++expected[static_cast<std::size_t>(typeOfQuality.at(f.quality))];
        Project p;
        p.load(path, SourceType::kNmea);
        reports::PosTypeStats types;
        ASSERT_EQ(reports::computePosTypeStats(p.index(), kAll, kAll, nullptr, nullptr, &types), 1);
        EXPECT_EQ(types.channels[0].count, expected);
        EXPECT_EQ(types.channels[0].total, fixes.size());
    }
}

TEST(ReportStatsRealData, NmeaAccuracyFromTheSentences) {
    // Offsets against a point of our choosing near both receivers.
    const std::array<double, 3> ref = {degToRad(44.0688), degToRad(-121.3142), 1100};
    for (const char* file : kNmeaLogs) {
        SCOPED_TRACE(file);
        SKARVELIN_DATA_FILE(path, file);
        const std::vector<GgaFix> fixes = ggaFixes(path);
        Project p;
        p.load(path, SourceType::kNmea);
        EpochIndex* index = p.index();
        ChannelRecord& channel = p.ws->channels[0];
        channel.referencePosition = ref;
        channel.referenceValid = 1;
        channel.offsetsStale = 1;
        ASSERT_EQ(plot::computeEnuOffsets(index, kAll, kAll, nullptr, nullptr), 1);
        reports::PosAccuracyStats accuracy;
        ASSERT_EQ(reports::computePosAccuracy(index, kAll, kAll, nullptr, nullptr, &accuracy), 1);
        EXPECT_EQ(accuracy.channels[0].epochCount, fixes.size());
        expectAccuracy(accuracy.channels[0], expectedAccuracy(fixes, ref));
    }
}

// ---- Edge cases on small projects -------------------------------------------

namespace {

using plot::ChannelShow;

struct EdgeCase {
    const char* what;
    std::function<void(Project&)> build;
    std::function<void(const EpochIndex*)> check;
};

const Sat kG05Snr = {kSysGps, 5, {{1, SignalFlags::kSnr, 40.0f}}};

// One epoch of every calculator's interest: a fix, a satellite and a 1033 record.
void addRichEpoch(ChannelRecord& channel, u8 type, u8 recordFill = 1) {
    EpochRecord& e = addEpoch(channel, type);
    setFix(e, 10, 20, 3, 4, -2);
    setSats(e, {kG05Snr});
    std::vector<u8> blob;
    appendItem(blob, 7, 10, recordFill);
    setBlob(e, blob);
}

reports::PosTypeStats posTypes(const EpochIndex* index, const plot::ChannelFlagSet* flags = nullptr,
                               const plot::PlotFilterSettings* filter = nullptr, i32 first = kAll, i32 last = kAll) {
    reports::PosTypeStats s;
    EXPECT_EQ(reports::computePosTypeStats(index, first, last, flags, filter, &s), 1);
    return s;
}
reports::PosAccuracyStats accuracy(const EpochIndex* index, const plot::ChannelFlagSet* flags = nullptr) {
    reports::PosAccuracyStats s;
    EXPECT_EQ(reports::computePosAccuracy(index, kAll, kAll, flags, nullptr, &s), 1);
    return s;
}
reports::SignalStatTable signalStats(const EpochIndex* index, i32 type, const plot::ChannelFlagSet* flags = nullptr,
                                     int expectedResult = 1) {
    reports::SignalStatTable s;
    EXPECT_EQ(reports::_vidi_STAT_meas(index, kAll, kAll, flags, nullptr, type, &s, nullptr), expectedResult);
    return s;
}
reports::Rtcm1033List records(const EpochIndex* index, const plot::ChannelFlagSet* flags = nullptr) {
    reports::Rtcm1033List list;
    EXPECT_EQ(reports::collectRtcm1033Entries(index, kAll, kAll, flags, nullptr, &list), 1);
    return list;
}

const plot::ChannelFlagSet kSecondHidden = {ChannelShow::kShown, ChannelShow::kHidden};

const EdgeCase kEdgeCases[] = {
    {"gap and excluded epochs only",
     [](Project& p) {
         ChannelRecord& c = p.addChannel(SourceType::kRtcm3);
         addRichEpoch(c, PositionType::kGap);
         addRichEpoch(c, PositionType::kExcluded);
     },
     [](const EpochIndex* index) {
         const reports::PosTypeStats t = posTypes(index);
         EXPECT_EQ(t.channels[0].total, 0u);
         EXPECT_EQ(t.channels[0].percent, (std::array<f64, reports::kPosTypeRows>{}));
         const reports::PosAccuracyStats a = accuracy(index);
         EXPECT_EQ(a.channels[0].epochCount, 0u);
         EXPECT_DOUBLE_EQ(a.channels[0].meanX, kA);
         EXPECT_TRUE(signalStats(index, DataType::kSnr).satellites.empty());
         EXPECT_TRUE(records(index).entries.empty());
     }},
    {"type 255 in the total only; the epoch filter and the range",
     [](Project& p) {
         ChannelRecord& c = p.addChannel();
         for (u8 type : {PositionType::kSingle, PositionType::kOther, PositionType::kRtkFixed, PositionType::kRtkFixed})
             addEpoch(c, type);
     },
     [](const EpochIndex* index) {
         const reports::PosTypeStats all = posTypes(index);
         EXPECT_EQ(all.channels[0].total, 4u);
         EXPECT_EQ(all.channels[0].count[1], 1u);
         EXPECT_EQ(all.channels[0].count[4], 2u);
         EXPECT_DOUBLE_EQ(all.channels[0].percent[1], 25.0);
         EXPECT_DOUBLE_EQ(all.channels[0].percent[4], 50.0);
         EXPECT_EQ(posTypes(index, nullptr, nullptr, 1, kAll).channels[0].total, 4u);
         EXPECT_EQ(posTypes(index, nullptr, nullptr, 1, 3).channels[0].total, 2u);
         EXPECT_EQ(posTypes(index, nullptr, nullptr, 2, 100).channels[0].count[4], 2u);
         EXPECT_EQ(posTypes(index, nullptr, nullptr, 3, 1).channels[0].total, 0u);
         plot::PlotFilterSettings onlyFixed;
         onlyFixed.epochFilterOn = onlyFixed.positionTypeFilterOn = 1;
         onlyFixed.setPositionTypeAllowed(PositionType::kRtkFixed, true);
         const reports::PosTypeStats filtered = posTypes(index, nullptr, &onlyFixed);
         EXPECT_EQ(filtered.channels[0].total, 2u);
         EXPECT_DOUBLE_EQ(filtered.channels[0].percent[4], 100.0);
     }},
    {"one accepted epoch, then three",
     [](Project& p) {
         setFix(addEpoch(p.addChannel()), 10, 20, 3, 4, -2);
         ChannelRecord& c = p.addChannel();
         for (double east : {5.0, 1.0, 3.0}) setFix(addEpoch(c), 10, 20, 0, east, 0);
         addEpoch(c, PositionType::kNoFix);                          // no fix
         setFix(addEpoch(c, PositionType::kNone), 10, 20, 0, 9, 0);  // no information
         addEpoch(c).ecef[0] = 1e6;                                  // no position bit
         EpochRecord& centre = addEpoch(c);
         setFix(centre, 10, 20, 0, 9, 0);
         centre.ecef[0] = centre.ecef[1] = centre.ecef[2] = 0.005;  // at the Earth's centre
     },
     [](const EpochIndex* index) {
         const reports::PosAccuracyStats a = accuracy(index);
         EXPECT_EQ(a.channels[0].epochCount, 1u);
         EXPECT_DOUBLE_EQ(a.channels[0].horizontalRms, 5.0);
         EXPECT_DOUBLE_EQ(a.channels[0].verticalRms, 2.0);
         EXPECT_EQ(a.channels[0].horizontal, (std::array<f64, 6>{}));
         EXPECT_EQ(a.channels[0].vertical, (std::array<f64, 6>{}));
         EXPECT_NEAR(a.channels[0].meanLatitude, degToRad(10), 1e-15);
         EXPECT_EQ(a.channels[1].epochCount, 3u);
         EXPECT_DOUBLE_EQ(a.channels[1].horizontalRms, std::sqrt((25.0 + 1 + 9) / 3));
         EXPECT_EQ(a.channels[1].horizontal, (std::array<f64, 6>{3, 5, 5, 5, 5, 5}));
     }},
    {"hidden channel shows only in the presence",
     [](Project& p) {
         addRichEpoch(p.addChannel(SourceType::kRtcm3), PositionType::kSingle, 1);
         ChannelRecord& hidden = p.addChannel(SourceType::kRtcm3);
         addRichEpoch(hidden, PositionType::kSingle, 2);
         hidden.setSignalPresent(kSysGalileo, 4);
     },
     [](const EpochIndex* index) {
         EXPECT_EQ(posTypes(index, &kSecondHidden).channels[1].total, 0u);
         reports::PosAccuracyStats a;
         a.channels[1].epochCount = 77;  // not read: kept
         ASSERT_EQ(reports::computePosAccuracy(index, kAll, kAll, &kSecondHidden, nullptr, &a), 1);
         EXPECT_EQ(a.channels[1].epochCount, 77u);
         EXPECT_DOUBLE_EQ(a.channels[1].meanX, kA);
         const reports::SignalStatTable s = signalStats(index, DataType::kSnr, &kSecondHidden);
         ASSERT_EQ(s.satellites.size(), 1u);
         ASSERT_EQ(s.satellites[0].signals.size(), 1u);
         ASSERT_EQ(s.satellites[0].signals[0].channels.size(), 1u);
         EXPECT_EQ(s.satellites[0].signals[0].channels[0].channel, 0);
         EXPECT_TRUE(s.isPresent(kSysGalileo, 4));
         EXPECT_FALSE(s.isPresent(kSysGalileo, 5));
         const reports::Rtcm1033List r = records(index, &kSecondHidden);
         ASSERT_EQ(r.entries.size(), 1u);
         EXPECT_EQ(r.entries[0][0], 1);
     }},
    {"SNR flag with SNR 0; code 0 not counted; negative phase counted",
     [](Project& p) {
         setSats(addEpoch(p.addChannel()),
                 {{kSysGps, 7, {{1, SignalFlags::kSnr | SignalFlags::kCode | SignalFlags::kPhase, 0.0f, 0.0, -5.5}}}});
     },
     [](const EpochIndex* index) {
         const reports::SignalStatTable snrTable = signalStats(index, DataType::kSnr);
         const ChanSigStat* snr = findStat(snrTable, kSysGps, 7, 1, 0);
         ASSERT_NE(snr, nullptr);
         EXPECT_EQ(snr->count, 0u);
         EXPECT_EQ(snr->minimum, 0.0);
         EXPECT_EQ(snr->maximum, 0.0);
         EXPECT_EQ(snr->mean, 0.0);
         const reports::SignalStatTable codeTable = signalStats(index, DataType::kCode);
         const ChanSigStat* code = findStat(codeTable, kSysGps, 7, 1, 0);
         ASSERT_NE(code, nullptr);
         EXPECT_EQ(code->count, 0u);
         const reports::SignalStatTable phaseTable = signalStats(index, DataType::kPhase);
         const ChanSigStat* phase = findStat(phaseTable, kSysGps, 7, 1, 0);
         ASSERT_NE(phase, nullptr);
         EXPECT_EQ(phase->count, 1u);
     }},
    {"SNR extremes and mean, first signal of a slot, order of satellites and signals",
     [](Project& p) {
         ChannelRecord& c = p.addChannel();
         setSats(addEpoch(c),
                 {{kSysGlonass, 1, {{2, SignalFlags::kSnr, 30.0f}}},
                  {kSysGps,
                   9,
                   {{5, SignalFlags::kSnr, 44.0f}, {1, SignalFlags::kSnr, 40.0f}, {1, SignalFlags::kSnr, 99.0f}}},
                  {kSysGps, 0, {{1, SignalFlags::kSnr, 50.0f}}}});  // PRN 0: passed over
         setSats(addEpoch(c), {{kSysGps, 9, {{1, SignalFlags::kSnr, 46.0f}, {2, SignalFlags::kCode, 0, 2e7}}},
                               {kSysGps, 3, {{1, SignalFlags::kSnr, 20.0f}}}});
     },
     [](const EpochIndex* index) {
         const reports::SignalStatTable s = signalStats(index, DataType::kSnr);
         ASSERT_EQ(s.satellites.size(), 3u);
         EXPECT_EQ(s.satellites[0].prn, 3);
         EXPECT_EQ(s.satellites[1].prn, 9);
         EXPECT_EQ(s.satellites[2].system, kSysGlonass);
         const std::vector<reports::SigStatNode>& g09 = s.satellites[1].signals;
         ASSERT_EQ(g09.size(), 2u);
         EXPECT_EQ(g09[0].slot, 1);
         EXPECT_EQ(g09[1].slot, 5);
         const ChanSigStat& l1 = g09[0].channels.at(0);
         EXPECT_EQ(l1.count, 2u);
         EXPECT_DOUBLE_EQ(l1.minimum, 40.0);
         EXPECT_DOUBLE_EQ(l1.maximum, 46.0);
         EXPECT_DOUBLE_EQ(l1.mean, 43.0);
         // Stable sort: equal keys keep their order.
         std::vector<reports::SatStatNode> nodes(3);
         nodes[0].prn = 2;
         nodes[1].prn = 1;
         nodes[1].signals.resize(1);
         nodes[2].prn = 1;
         reports::sortSatStatNodes(nodes);
         EXPECT_EQ(nodes[0].signals.size(), 1u);
         EXPECT_EQ(nodes[1].prn, 1);
         EXPECT_EQ(nodes[2].prn, 2);
     }},
    {"data type 198: 0 with a signal, 1 without",
     [](Project& p) {
         setSats(addEpoch(p.addChannel()), {kG05Snr});
         addEpoch(p.addChannel());
     },
     [](const EpochIndex* index) {
         signalStats(index, DataType::kSnr20, nullptr, 0);
         const plot::ChannelFlagSet onlySecond = {ChannelShow::kHidden, ChannelShow::kShown};
         EXPECT_TRUE(signalStats(index, DataType::kSnr20, &onlySecond, 1).satellites.empty());
     }},
    {"1033 records: duplicates, other kinds, other formats, cut blobs",
     [](Project& p) {
         ChannelRecord& rtcm = p.addChannel(SourceType::kRtcm3);
         std::vector<u8> blob;
         appendItem(blob, 4, 10, 0xAA);  // a 1007 record first
         appendItem(blob, 7, 10, 1);
         setBlob(addEpoch(rtcm), blob);
         setBlob(addEpoch(rtcm), blob);  // the same record again
         blob.clear();
         appendItem(blob, 0, 48, 2);  // station messages only
         setBlob(addEpoch(rtcm), blob);
         blob = {7, 3, 3, 3, 3, 3};  // ends inside the record
         setBlob(addEpoch(rtcm), blob);
         blob.clear();
         appendItem(blob, 30, 0, 0);  // a kind without a size
         appendItem(blob, 7, 10, 4);
         setBlob(addEpoch(rtcm), blob);
         // NMEA blobs: kind 7 is an RMC sentence there.
         ChannelRecord& nmea = p.addChannel(SourceType::kNmea);
         blob.clear();
         appendItem(blob, 7, static_cast<std::size_t>(decoders::NmeaBlobSizes[7].size), 5);
         setBlob(addEpoch(nmea), blob);
     },
     [](const EpochIndex* index) {
         reports::Rtcm1033List list;
         ASSERT_EQ(reports::collectRtcm1033Entries(index, kAll, kAll, nullptr, nullptr, &list), 1);
         ASSERT_EQ(list.entries.size(), 1u);
         EXPECT_EQ(list.entries[0][0], 1);
         EXPECT_EQ(list.entries[0].data(), index->channels()[0].epochs[0].blob.get() + 12);
         // A second call appends only what the list lacks.
         ASSERT_EQ(reports::collectRtcm1033Entries(index, kAll, kAll, nullptr, nullptr, &list), 1);
         EXPECT_EQ(list.entries.size(), 1u);
     }},
    {"longitudes straddling 180 degrees",
     [](Project& p) {
         ChannelRecord& c = p.addChannel();
         setFix(addEpoch(c), 0, 179.9998, 0, 0, 0);
         setFix(addEpoch(c), 0, -179.9999, 0, 0, 0);
         ChannelRecord& d = p.addChannel();
         setFix(addEpoch(d), 0, -179.9999, 0, 0, 0);
         setFix(addEpoch(d), 0, 179.9997, 0, 0, 0);
     },
     [](const EpochIndex* index) {
         const reports::PosAccuracyStats a = accuracy(index);
         EXPECT_NEAR(a.channels[0].meanLongitude, degToRad(179.99995), 1e-12);
         EXPECT_NEAR(a.channels[0].meanX, -kA, 1e-3);
         EXPECT_NEAR(a.channels[0].meanY, kA * degToRad(0.00005), 1e-3);
         EXPECT_NEAR(a.channels[1].meanLongitude, degToRad(179.9999), 1e-12);  // -180.0001 wrapped
     }},
};

}  // namespace

TEST(ReportStats, EdgeCases) {
    for (const EdgeCase& c : kEdgeCases) {
        SCOPED_TRACE(c.what);
        Project p;
        c.build(p);
        c.check(p.index());
    }
}

TEST(ReportStats, NullIndexOrOutputGivesZero) {
    Project p;
    addEpoch(p.addChannel());
    const EpochIndex* index = p.index();
    reports::PosTypeStats types;
    reports::PosAccuracyStats accuracy;
    reports::SignalStatTable signals;
    reports::Rtcm1033List list;
    EXPECT_EQ(reports::computePosTypeStats(nullptr, kAll, kAll, nullptr, nullptr, &types), 0);
    EXPECT_EQ(reports::computePosTypeStats(index, kAll, kAll, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(reports::computePosAccuracy(nullptr, kAll, kAll, nullptr, nullptr, &accuracy), 0);
    EXPECT_EQ(reports::computePosAccuracy(index, kAll, kAll, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(reports::_vidi_STAT_meas(nullptr, kAll, kAll, nullptr, nullptr, DataType::kSnr, &signals, nullptr), 0);
    EXPECT_EQ(reports::_vidi_STAT_meas(index, kAll, kAll, nullptr, nullptr, DataType::kSnr, nullptr, nullptr), 0);
    EXPECT_EQ(reports::collectRtcm1033Entries(nullptr, kAll, kAll, nullptr, nullptr, &list), 0);
    EXPECT_EQ(reports::collectRtcm1033Entries(index, kAll, kAll, nullptr, nullptr, nullptr), 0);
}

TEST(ReportStats, PercentileIndexesHoldPastFourMillionEpochs) {
    // Five million epochs (a day at 50 Hz is 4.32 million): n x 999 needs 33 bits.
    constexpr u64 n = 5'000'000;
    const u64 expected[] = {2'500'000, 3'400'000, 4'500'000, 4'750'000, 4'950'000, 4'995'000};
    for (int k = 0; k < 6; ++k) EXPECT_EQ(reports::accuracyPercentileIndex(n, k), expected[k]) << k;
    EXPECT_EQ(reports::accuracyPercentileIndex(3, 0), 1u);
    EXPECT_EQ(reports::accuracyPercentileIndex(3, 5), 2u);
}
