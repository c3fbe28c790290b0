// Receiver-level values on hand-built epochs: the validity rules, the
// computed ids, the blob walk and its faults, the channel format, and the
// measurement counts over a selection; then the counts of a RINEX file
// against its own observation lines.

#include "plot/receiver_values.h"

#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "model/message_blob.h"
#include "plot/plot_test_util.h"
#include "support/test_data.h"

using namespace plot;
using model::EpochRecord;
using model::SatEntry;
using model::SignalEntry;
using model::SourceTypeCode;
namespace Src = model::SourceType;
namespace EF = model::EpochFlags;
namespace SF = model::SignalFlags;

namespace {

constexpr std::optional<f64> kNone;

template <class T>
void put(std::vector<u8>& record, std::size_t at, T value) {
    std::memcpy(record.data() + at, &value, sizeof value);
}

// GGA record (80 bytes): mask, 12:34:56.5, latitude and longitude.
std::vector<u8> gga(u32 mask, f64 latitude, f64 longitude = 170.5) {
    std::vector<u8> r(80);
    put(r, 0, mask);
    r[4] = 12, r[5] = 34;
    put(r, 8, 56.5f);
    put(r, 16, latitude);
    put(r, 24, longitude);
    return r;
}

// RMC record (40 bytes) at 12:34:56.
std::vector<u8> rmc() {
    std::vector<u8> r(40);
    put(r, 0, u32{0x01});
    r[4] = 12, r[5] = 34, r[6] = 56;
    return r;
}

// NAV-PVT record (88 bytes) with its flags (byte 21), flags3 (byte 78) and lat.
std::vector<u8> navPvt(u8 flags, u8 flags3, i32 lat = 0) {
    std::vector<u8> r(88);
    r[21] = flags;
    r[78] = flags3;
    put(r, 28, lat);
    return r;
}

EpochRecord fix(u8 type, u32 flags = EF::kPosition) {
    EpochRecord e;
    e.positionType = type;
    e.flags = flags;
    e.utmNorth = 5'000'000.25;
    e.ecef[0] = 1114104.5;
    e.offsetHorizontal = 0.75;
    e.offsetUp = -0.5f;
    e.offsetEast = 0.25;
    return e;
}

using Items = std::vector<std::pair<u8, std::vector<u8>>>;

// An epoch whose blob holds the (kind, record) items, cut to `length` bytes
// when given.
EpochRecord withBlob(const Items& items, std::size_t length = 0) {
    std::vector<u8> bytes;
    for (const auto& [kind, record] : items) {
        bytes.push_back(kind);
        bytes.insert(bytes.end(), record.begin(), record.end());
    }
    if (length > 0) bytes.resize(length);
    EpochRecord e;
    e.blob = std::make_unique<u8[]>(bytes.size());
    std::memcpy(e.blob.get(), bytes.data(), bytes.size());
    e.blobLength = static_cast<u16>(bytes.size());
    return e;
}

struct Case {
    const char* what;
    std::function<EpochRecord()> epoch;
    i32 id;
    std::optional<f64> expected;
    SourceTypeCode source = Src::kRinex;
    f64 tolerance = 0;
    u32 clocksInMetres = 0;
};

std::vector<Case> epochCases() {
    const auto dops = [](u32 flags) {
        EpochRecord e;
        e.flags = flags;
        e.hdop = 0.6f, e.vdop = 0.8f;
        return e;
    };
    const auto clock = [](u32 flags) {
        EpochRecord e;
        e.flags = flags;
        e.clockOffsetMs = 0.5f;
        return e;
    };
    const auto used = [](u8 gps, u8 glo, u8 total) {
        EpochRecord e;
        e.satsUsed[model::kSysGps] = gps, e.satsUsed[model::kSysGlonass] = glo;
        e.satsUsedTotal = total;
        return e;
    };
    const auto blob = [](const Items& items, std::size_t length = 0) {
        return [items, length] { return withBlob(items, length); };
    };
    return {
        {"type 0 refuses a position", [] { return fix(0); }, 3, kNone},
        {"type 20 refuses a position", [] { return fix(20); }, 163, kNone},
        {"type 20 refuses ECEF", [] { return fix(20); }, 8, kNone},
        {"type 19 passes", [] { return fix(19); }, 177, 0.25},
        {"type 19 passes (vertical offset as 164)", [] { return fix(19); }, 164, -0.5},
        {"type 19 passes (vertical offset as 179)", [] { return fix(19); }, 179, -0.5},
        {"flags bit 0 clear", [] { return fix(1, EF::kVelocity); }, 10, kNone},
        {"type 1, flags bit 0", [] { return fix(1); }, 8, 1114104.5},
        {"RMS needs only the type", [] { return fix(4, 0); }, 17, 0.0},
        {"86: per-system counts 0, total 9", [=] { return used(0, 0, 9); }, 86, 9.0},
        {"86: per-system counts 5 and 4", [=] { return used(5, 4, 3); }, 86, 9.0},
        {"165 in ms", [=] { return clock(EF::kClockOffset); }, 165, 0.5},
        {"165 in m", [=] { return clock(EF::kClockOffset); }, 165, 0.5e-3 * 299792458.0, Src::kRinex, 1e-6, 1},
        {"165 without flags bit 2", [=] { return clock(0); }, 165, kNone},
        {"83 in single precision", [=] { return dops(EF::kPdop); }, 83, 1.0, Src::kRinex, 1.5e-7},
        {"83 without flags bit 7", [=] { return dops(EF::kHdop | EF::kVdop); }, 83, kNone},
        {"80 with flags bit 4", [=] { return dops(EF::kHdop); }, 80, f64{0.6f}},
        {"307 without a blob", [] { return EpochRecord{}; }, 307, 0.0},
        {"486 counts the blob's bytes", blob({{0, navPvt(0, 0)}}), 486, 89.0, Src::kUblox},
        {"527 of flags3 0x1F", blob({{0, navPvt(0, 0x1F)}}), 527, 15.0, Src::kUblox},
        {"505 of flags 0x1C", blob({{0, navPvt(0x1C, 0)}}), 505, 7.0, Src::kUblox},
        {"633: cm plus 0.1 mm",
         [] {
             std::vector<u8> svin(40);
             put(svin, 12, i32{123456});
             put(svin, 24, i8{-5});
             return withBlob({{5, svin}});
         },
         633, 123456 * 0.01 + (-5) * 0.0001, Src::kUblox, 1e-9},
        {"783: RMC whole seconds", blob({{7, rmc()}}), 783, 45296.0, Src::kNmea},
        {"738: GGA seconds", blob({{0, gga(0x01, 0)}}), 738, 45296.5, Src::kNmea},
        {"two GGA items: the first counts", blob({{0, gga(0x02, -45.5)}, {0, gga(0x02, 10)}}), 739, -45.5, Src::kNmea},
        {"GGA without mask bit 0x02", blob({{0, gga(0x04, -45.5)}}), 739, kNone, Src::kNmea},
        {"GGA longitude has its bit", blob({{0, gga(0x04, -45.5)}}), 740, 170.5, Src::kNmea},
        // Faults: the walk never reads past the blob or over an unknown kind.
        {"a GGA cut short", blob({{0, gga(0x02, 1)}}, 60), 739, kNone, Src::kNmea},
        {"a kind above 8 before the GGA", blob({{9, std::vector<u8>(48)}, {0, gga(0x02, 1)}}), 739, kNone, Src::kNmea},
        {"an RTCM 3 kind above 14", blob({{15, std::vector<u8>(20)}, {0, std::vector<u8>(48)}}), 311, kNone,
         Src::kRtcm3},
        {"NAV-SAT count byte past the end", blob({{1, std::vector<u8>(4)}}), 567, kNone, Src::kUblox},
        {"RXM-RAWX count byte past the end", blob({{2, std::vector<u8>(10)}}), 540, kNone, Src::kUblox},
        {"NAV-SAT blocks past the end",
         [] {
             std::vector<u8> sat(8 + 12);
             sat[5] = 2;
             return withBlob({{1, sat}});
         },
         567, kNone, Src::kUblox},
        {"NaN GSA field",
         [] {
             std::vector<u8> gsa(16);
             put(gsa, 0, u32{0x01});
             put(gsa, 4, std::nanf(""));
             return withBlob({{3, gsa}});
         },
         750, kNone, Src::kNmea},
        {"NaN HDOP",
         [] {
             EpochRecord e;
             e.flags = EF::kHdop;
             e.hdop = std::nanf("");
             return e;
         },
         80, kNone},
        // The kinds mean other records in each format.
        {"GGA latitude on the NMEA channel", blob({{0, gga(0x02, -45.5)}}), 739, -45.5, Src::kNmea},
        {"a NAV-PVT is no GGA", blob({{0, navPvt(0, 0, -455000000)}}), 739, kNone, Src::kUblox},
        {"NAV-PVT lat on the UBX channel", blob({{0, navPvt(0, 0, -455000000)}}), 513, -45.5, Src::kUblox, 1e-12},
        {"a GGA is no NAV-PVT", blob({{0, gga(0x02, -45.5)}}), 513, kNone, Src::kNmea},
        {"a 1005 on a UBX channel", blob({{0, std::vector<u8>(48, 1)}}), 311, kNone, Src::kUblox},
        // Ids without a source.
        {"id 18", [] { return fix(1); }, 18, kNone},
        {"id 70", [] { return fix(1); }, 70, kNone},
        {"heading without a record", [] { return fix(1); }, 62, kNone},
    };
}

TEST(ReceiverValues, HandBuiltEpochs) {
    for (const Case& c : epochCases()) {
        model::GeneralSettings settings;
        settings.CLOKS_METER_CHECK = c.clocksInMetres;
        const EpochRecord e = c.epoch();
        const std::optional<f64> got = epochBlobValue(&e, c.id, c.source, settings);
        ASSERT_EQ(got.has_value(), c.expected.has_value()) << c.what;
        if (c.expected) {
            EXPECT_NEAR(*got, *c.expected, c.tolerance) << c.what;
        }
    }
    EXPECT_FALSE(epochBlobValue(nullptr, 85, Src::kRinex, model::GeneralSettings{}));
}

TEST(ReceiverValues, HeadingNeedsTheAvailableFlag) {
    EpochRecord e;
    e.heading = std::make_unique<model::HeadingRecord>();
    e.heading->headingTimeMs = 1500;
    e.heading->heading[1] = 2.5f;
    e.heading->headingSatsUsed[model::kSysGalileo] = 4;
    e.heading->headingSatsUsed[model::kSysQzss] = 3;
    const model::GeneralSettings s;
    EXPECT_EQ(epochBlobValue(&e, 62, Src::kRinex, s), 0.0);
    EXPECT_EQ(epochBlobValue(&e, 63, Src::kRinex, s), 1500.0);
    EXPECT_FALSE(epochBlobValue(&e, 65, Src::kRinex, s));
    e.heading->headingAvailable = 1;
    EXPECT_EQ(epochBlobValue(&e, 65, Src::kRinex, s), 2.5);
    EXPECT_EQ(epochBlobValue(&e, 74, Src::kRinex, s), 4.0);  // Galileo
    EXPECT_EQ(epochBlobValue(&e, 76, Src::kRinex, s), 7.0);  // QZSS only in the sum
}

// A step moves over one record and counts it with its kind byte; an unknown
// kind or a record past the end moves nothing.
TEST(ReceiverValues, BlobSteps) {
    std::vector<u8> bytes(8 + 2 * 12 + 5);
    bytes[5] = 2;  // a NAV-SAT of two satellites, then 5 bytes
    std::span<const u8> rest(bytes);
    std::size_t consumed = 10;
    EXPECT_TRUE(nextUbxBlobRecord(1, rest, consumed));
    EXPECT_EQ(rest.size(), 5u);
    EXPECT_EQ(consumed, 10u + 33u);
    EXPECT_FALSE(nextUbxBlobRecord(1, rest, consumed));  // its count byte would lie past the end
    EXPECT_FALSE(nextUbxBlobRecord(9, rest, consumed));
    EXPECT_EQ(rest.size(), 5u);
    EXPECT_EQ(consumed, 43u);

    std::vector<u8> nmea(16 + 3);
    rest = nmea;
    consumed = 0;
    EXPECT_TRUE(nextNmeaBlobRecord(3, rest, consumed));  // GSA, 16 bytes
    EXPECT_EQ(consumed, 17u);
    EXPECT_FALSE(nextNmeaBlobRecord(0, rest, consumed));  // GGA, 80 bytes
    EXPECT_FALSE(nextNmeaBlobRecord(9, rest, consumed));
    EXPECT_EQ(rest.size(), 3u);
}

SatEntry sat(model::SatSystemId system, u8 prn, u8 status = 0) {
    SatEntry s;
    s.system = system;
    s.prn = prn;
    s.navStatus = status;
    return s;
}

// Navigation-status codes of the receiver: 46 single-frequency RTK, 41 dual,
// 44 triple, 33 PPP with fixed ambiguities.
TEST(ReceiverValues, SatelliteClasses) {
    EpochRecord e;
    const std::vector<SatEntry> sats = {sat(model::kSysGps, 1, 46), sat(model::kSysGps, 2, 41),
                                        sat(model::kSysGlonass, 3, 44), sat(model::kSysGalileo, 4, 33),
                                        sat(model::kSysNone, 5, 41)};
    ASSERT_TRUE(e.assignSatellites(sats, {}));
    const std::map<i32, f64> expected = {
        {96, 3},  {97, 2},  {98, 1},  {104, 1}, {109, 1}, {112, 1}, {113, 0}, {120, 1}, {121, 1},
        {122, 1}, {123, 2}, {124, 1}, {125, 1}, {127, 1}, {129, 0}, {130, 1}, {131, 1}, {151, 0},
    };
    for (const auto& [id, count] : expected)
        EXPECT_EQ(epochBlobValue(&e, id, Src::kRinex, model::GeneralSettings{}), count) << id;
}

SignalEntry signal(u8 slot, u8 flags, f32 snr) {
    SignalEntry s;
    s.slot = slot;
    s.flags = flags;
    s.snr = snr;
    return s;
}

// Every satellite and signal the selection can hold, picked.
void selectAll(SatSigSelection& selection) {
    for (int system = 0; system < kSystemRows; ++system) {
        for (int prn = 0; prn < kSatNumberRows; ++prn) selection.setSat(system, prn);
        for (int slot = 0; slot < kSlotRows; ++slot) selection.setSignal(system, slot);
    }
}

// GPS 5 at 45 degrees (two signals of slot 1: only the first counts, and
// slot 2), GPS 6 at 5 degrees, GPS 255, and a satellite of system 8.
TEST(ReceiverValues, MeasurementCounts) {
    std::vector<SatEntry> sats = {sat(model::kSysGps, 5), sat(model::kSysGps, 6), sat(model::kSysGps, 255), sat(8, 3)};
    const std::vector<SignalEntry> signals = {signal(1, SF::kCode | SF::kSnr, 40),
                                              signal(1, SF::kCode | SF::kPhase, 10),
                                              signal(2, SF::kPhase, 0),
                                              signal(1, SF::kCode | SF::kSnr, 30),
                                              signal(1, SF::kCode | SF::kSnr, 20),
                                              signal(1, SF::kCode | SF::kSnr, 20)};
    const u8 signalCounts[] = {3, 1, 1, 1};
    const i8 elevations[] = {45, 5, 45, 45};
    for (std::size_t i = 0; i < sats.size(); ++i) {
        sats[i].signalCount = signalCounts[i];
        sats[i].flags = model::SatFlags::kElevation;
        sats[i].elevation = elevations[i];
    }
    EpochRecord e;
    ASSERT_TRUE(e.assignSatellites(sats, signals));
    plottest::EngineFixture f;
    PlotEngine& engine = *f.engine;
    selectAll(engine.globalSelection);
    const auto value = [&](i32 id) { return receiverSeriesValue(f.context(0), &e, id, Src::kRinex); };
    EXPECT_EQ(value(212), 35.0);  // GPS 255 and system 8 are never selected
    EXPECT_EQ(value(214), 2.0);
    EXPECT_EQ(value(215), 1.0);
    EXPECT_EQ(value(216), 0.0);
    EXPECT_EQ(value(217), 2.0);
    EXPECT_FALSE(value(213));

    engine.filters.elevationBandOn = 1;
    engine.filters.minElevation = 10;
    engine.filters.maxElevation = 90;
    EXPECT_EQ(value(214), 1.0);  // GPS 6 below the band
    engine.globalSelection.setSignal(model::kSysGps, 1, false);
    EXPECT_FALSE(value(212));  // no SNR above 0 left
    EXPECT_EQ(value(214), 0.0);
    EXPECT_FALSE(measCountValue(f.context(0), nullptr, 214));
}

// ---- Counts against the observation lines of a RINEX 3 file ---------------

// Per epoch and GPS satellite: the non-blank fields by observation code.
using GpsFields = std::vector<std::map<int, std::map<std::string, std::string>>>;

GpsFields gpsFieldsOf(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::vector<std::string> types;
    GpsFields epochs;
    bool body = false;
    for (std::string line; std::getline(in, line);) {
        if (!body) {
            if (line.rfind("G ", 0) == 0 && line.find("SYS / # / OBS TYPES") != std::string::npos)
                for (std::size_t at = 7; at + 3 <= 58 && line[at] != ' '; at += 4) types.push_back(line.substr(at, 3));
            body = line.find("END OF HEADER") != std::string::npos;
        } else if (line.rfind(">", 0) == 0) {
            epochs.emplace_back();
        } else if (line.rfind("G", 0) == 0) {
            auto& sat = epochs.back()[std::stoi(line.substr(1, 2))];
            for (std::size_t k = 0; k < types.size() && 3 + 16 * k < line.size(); ++k) {
                const std::string text = line.substr(3 + 16 * k, 14);
                if (text.find_first_not_of(' ') != std::string::npos) sat[types[k]] = text;
            }
        }
    }
    return epochs;
}

// Fields whose code starts with `letter`, of every satellite or of one.
int countFields(const std::map<int, std::map<std::string, std::string>>& sats, char letter, int onlyPrn = 0) {
    int n = 0;
    for (const auto& [prn, fields] : sats)
        for (const auto& [code, text] : fields) n += (onlyPrn == 0 || prn == onlyPrn) && code[0] == letter;
    return n;
}

// All GPS signals selected (area 1: GPS 8 alone): 214 and 217 count the C
// and S fields; with S1C alone, 212 is the mean of the S1C fields.
TEST(ReceiverValuesFiles, RinexCountsFollowTheObservationLines) {
    SKARVELIN_DATA_FILE(path, "rinex-obs/ACOR00ESP_R_20213550000_01D_30S_MO.rnx");
    const GpsFields fields = gpsFieldsOf(path);
    plottest::EngineFixture f;
    f.loadRinex({path});
    const model::ChannelRecord& ch = f.ws->channels[0];
    ASSERT_EQ(ch.epochs.size(), fields.size());
    PlotEngine& engine = *f.engine;
    for (int prn = 0; prn < kSatNumberRows; ++prn) engine.globalSelection.setSat(model::kSysGps, prn);
    engine.areas[1].selection.setSat(model::kSysGps, 8);
    for (int slot = 0; slot < kSlotRows; ++slot) {
        engine.globalSelection.setSignal(model::kSysGps, slot);
        engine.areas[1].selection.setSignal(model::kSysGps, slot);
    }
    SatSigSelection s1c = engine.globalSelection;
    s1c.signalFlags[model::kSysGps].fill(0);
    s1c.setSignal(model::kSysGps, 1);
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const EpochRecord* e = &ch.epochs[i];
        engine.selectionScope = SelectionScope::kGlobal;
        EXPECT_EQ(measCountValue(f.context(1), e, 214), countFields(fields[i], 'C')) << i;
        EXPECT_EQ(measCountValue(f.context(1), e, 217), countFields(fields[i], 'S')) << i;
        engine.selectionScope = SelectionScope::kPerArea;
        EXPECT_EQ(measCountValue(f.context(1), e, 214), countFields(fields[i], 'C', 8)) << i;
        engine.areas[2].selection = s1c;
        f64 sum = 0;
        int n = 0;
        for (const auto& [prn, sat] : fields[i])
            if (sat.contains("S1C")) sum += std::stod(sat.at("S1C")), ++n;
        const std::optional<f64> mean = measCountValue(f.context(2), e, 212);
        ASSERT_EQ(mean.has_value(), n > 0) << i;
        if (n > 0) {
            EXPECT_NEAR(*mean, sum / n, 1e-3) << i;
        }
    }
}

}  // namespace
