#include "decoders/ubx/ubx_maps.h"

#include <cmath>
#include <optional>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "model/message_blob.h"
#include "model/signal_catalog.h"
#include "model/units.h"
#include "support/test_data.h"
#include "support/ubx_payloads.h"

using namespace decoders;
using model::SatSystemId;
using model::u8;

namespace {

TEST(UbxMaps, GnssIdToSystem) {
    struct Case {
        u8 gnssId;
        SatSystemId system;
    };
    const Case cases[] = {
        {0, model::kSysGps},  {1, model::kSysSbas},   {2, model::kSysGalileo}, {3, model::kSysBeidou},
        {4, model::kSysNone}, {5, model::kSysQzss},   {6, model::kSysGlonass}, {7, model::kSysIrnss},
        {8, model::kSysNone}, {255, model::kSysNone},
    };
    for (const Case& c : cases) EXPECT_EQ(ubxGnssSystem(c.gnssId), c.system) << int(c.gnssId);
}

TEST(UbxMaps, SvIdToSatelliteNumber) {
    struct Case {
        SatSystemId system;
        u8 svId;
        u8 number;  // 0: refused
    };
    const Case cases[] = {
        {model::kSysGps, 0, 0},
        {model::kSysGps, 1, 1},
        {model::kSysGps, 32, 32},
        {model::kSysGps, 33, 0},
        {model::kSysGlonass, 1, 1},
        {model::kSysGlonass, 32, 32},
        {model::kSysGlonass, 33, 0},
        {model::kSysGlonass, 255, 0},  // slot not yet identified
        {model::kSysSbas, 119, 0},
        {model::kSysSbas, 120, 120},
        {model::kSysSbas, 158, 158},
        {model::kSysSbas, 159, 0},
        {model::kSysQzss, 0, 0},
        {model::kSysQzss, 1, 193},
        {model::kSysQzss, 3, 195},
        {model::kSysQzss, 10, 202},
        {model::kSysQzss, 11, 0},
        {model::kSysGalileo, 36, 36},
        {model::kSysGalileo, 37, 0},
        {model::kSysBeidou, 63, 63},
        {model::kSysBeidou, 64, 0},
        {model::kSysIrnss, 7, 7},
        {model::kSysIrnss, 8, 0},
        {model::kSysNone, 1, 0},
        {200, 1, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ubxSatNumber(c.system, c.svId), c.number) << int(c.system) << " " << int(c.svId);
}

// The signal identifiers of the u-blox interface description with the RINEX 3
// attribute of the signal and its carrier frequency from the systems'
// interface documents.
struct SignalCase {
    SatSystemId system;
    u8 sigId;
    std::string_view rinex;
    double carrierMHz;
};
constexpr SignalCase kSignals[] = {
    {model::kSysGps, 0, "1C", 1575.42},      // L1 C/A
    {model::kSysGps, 3, "2L", 1227.60},      // L2 CL
    {model::kSysGps, 4, "2S", 1227.60},      // L2 CM
    {model::kSysGps, 6, "5I", 1176.45},      // L5 I
    {model::kSysGps, 7, "5Q", 1176.45},      // L5 Q
    {model::kSysGlonass, 0, "1C", 1602.00},  // L1 OF, frequency number 0
    {model::kSysGlonass, 2, "2C", 1246.00},  // L2 OF, frequency number 0
    {model::kSysSbas, 0, "1C", 1575.42},     // L1 C/A
    {model::kSysQzss, 0, "1C", 1575.42},     // L1 C/A
    {model::kSysQzss, 1, "1Z", 1575.42},     // L1S
    {model::kSysQzss, 4, "2S", 1227.60},     // L2 CM
    {model::kSysQzss, 5, "2L", 1227.60},     // L2 CL
    {model::kSysQzss, 8, "5I", 1176.45},     // L5 I
    {model::kSysQzss, 9, "5Q", 1176.45},     // L5 Q
    {model::kSysGalileo, 0, "1C", 1575.42},  // E1 C
    {model::kSysGalileo, 1, "1B", 1575.42},  // E1 B
    {model::kSysGalileo, 3, "5I", 1176.45},  // E5a I
    {model::kSysGalileo, 4, "5Q", 1176.45},  // E5a Q
    {model::kSysGalileo, 5, "7I", 1207.14},  // E5b I
    {model::kSysGalileo, 6, "7Q", 1207.14},  // E5b Q
    {model::kSysBeidou, 0, "2I", 1561.098},  // B1I D1
    {model::kSysBeidou, 1, "2I", 1561.098},  // B1I D2
    {model::kSysBeidou, 2, "7I", 1207.14},   // B2I D1
    {model::kSysBeidou, 3, "7I", 1207.14},   // B2I D2
    {model::kSysBeidou, 5, "1P", 1575.42},   // B1C pilot
    {model::kSysBeidou, 7, "5P", 1176.45},   // B2a pilot
    {model::kSysIrnss, 0, "5A", 1176.45},    // L5 A
};

TEST(UbxMaps, SigIdToSignalSlotAndCarrier) {
    for (const SignalCase& c : kSignals) {
        SCOPED_TRACE(testing::Message() << int(c.system) << " sigId " << int(c.sigId));
        const model::SignalSlot slot = ubxSignalSlot(c.system, c.sigId);
        EXPECT_EQ(model::signalCode(slot), c.rinex);
        const model::SatKey sat{c.system, 1, 0};
        EXPECT_NEAR(model::kSpeedOfLight / model::carrierWavelength(sat, slot) / 1e6, c.carrierMHz, 1e-6);
    }
    // Every other pair has no slot.
    for (int system = 0; system <= model::kSysNone; ++system) {
        for (int sigId = 0; sigId < 256; ++sigId) {
            bool listed = false;
            for (const SignalCase& c : kSignals) listed = listed || (c.system == system && c.sigId == sigId);
            if (listed) continue;
            EXPECT_EQ(ubxSignalSlot(static_cast<SatSystemId>(system), static_cast<u8>(sigId)), 0)
                << system << " sigId " << sigId;
        }
    }
    EXPECT_EQ(ubxSignalSlot(200, 0), 0);
}

TEST(UbxMaps, ItemSizesByKind) {
    // A record of 64 bytes with a count of 3 at bytes 5 and 11.
    std::vector<u8> record(64, 0);
    record[5] = 3;
    record[11] = 3;
    const std::vector<u8> shortRecords[] = {std::vector<u8>(5, 9), std::vector<u8>(11, 9)};
    struct Case {
        u8 kind;
        std::span<const u8> record;
        std::optional<std::size_t> size;
    };
    const Case cases[] = {
        {0, record, 88},            // NAV-PVT as kept
        {1, record, 8 + 12 * 3},    // NAV-SAT: numSvs at byte 5
        {2, record, 16 + 32 * 3},   // RXM-RAWX: numMeas at byte 11
        {3, record, 341},           // MON-VER record
        {4, record, 20},            // NAV-CLOCK
        {5, record, 40},            // NAV-SVIN
        {6, record, 20},            // NAV-POSECEF
        {7, record, 28},            // NAV-POSLLH
        {8, record, 36},            // NAV-HPPOSLLH
        {9, record, std::nullopt},  // no such kind
        {255, record, std::nullopt},
        {1, shortRecords[0], 8},  // no count byte: the head, longer than the record
        {2, shortRecords[1], 16},
    };
    for (const Case& c : cases) EXPECT_EQ(ubxBlobRecordSize(c.kind, c.record), c.size) << int(c.kind);

    std::vector<u8> full(16 + 32 * 255, 0);
    full[11] = 255;
    EXPECT_EQ(ubxBlobRecordSize(2, full), 16u + 32u * 255u);
}

TEST(UbxMaps, BlobWalkStopsAtARecordCutShort) {
    std::vector<u8> clock(20, 1);
    std::vector<u8> rawx(16 + 32 * 2, 0);
    rawx[11] = 2;
    model::BlobWriter w;
    ASSERT_TRUE(w.add(4, clock));
    ASSERT_TRUE(w.add(2, rawx));
    std::vector<u8> blob(w.bytes().begin(), w.bytes().end());

    model::BlobCursor whole(blob, &ubxBlobRecordSize);
    ASSERT_TRUE(whole.next());
    const auto item = whole.next();
    ASSERT_TRUE(item);
    EXPECT_EQ(item->record.size(), rawx.size());
    EXPECT_FALSE(whole.next());
    EXPECT_EQ(whole.status(), model::BlobCursor::Status::kEnd);

    blob.pop_back();  // the second measurement block one byte short
    model::BlobCursor cut(blob, &ubxBlobRecordSize);
    ASSERT_TRUE(cut.next());
    EXPECT_FALSE(cut.next());
    EXPECT_EQ(cut.status(), model::BlobCursor::Status::kTruncated);
}

// The counted sizes agree with the length field of every real frame.
TEST(UbxMaps, CountedSizesMatchRealFrames) {
    struct File {
        const char* path;
        u8 classId;
        u8 messageId;
        UbxBlobKind kind;
    };
    const File files[] = {
        {"ubx/ublox-zed-f9p_hpg1.11.log", 0x02, 0x15, UbxBlobKind::RxmRawx},
        {"ubx/ublox-neo-m8t.log", 0x02, 0x15, UbxBlobKind::RxmRawx},
        {"ubx/ublox-neo-m8t.log", 0x01, 0x35, UbxBlobKind::NavSat},
        {"ubx/pygpsdata-MIXED.log", 0x01, 0x35, UbxBlobKind::NavSat},
    };
    for (const File& f : files) {
        SKARVELIN_DATA_FILE(path, f.path);
        const auto payloads = testsupport::ubxPayloads(testsupport::readAll(path), f.classId, f.messageId);
        ASSERT_FALSE(payloads.empty()) << f.path;
        for (const auto& p : payloads)
            EXPECT_EQ(ubxBlobRecordSize(static_cast<u8>(f.kind), p.bytes), p.bytes.size()) << f.path;
    }
}

// The ZED-F9P log tracks Galileo E5b: its sigId 6 measurements are E5b Q,
// on 1207.14 MHz, not E6.
TEST(UbxMaps, RealF9pMeasurementsAllMap) {
    SKARVELIN_DATA_FILE(path, "ubx/ublox-zed-f9p_hpg1.11.log");
    const auto payloads = testsupport::ubxPayloads(testsupport::readAll(path), 0x02, 0x15);
    std::size_t measurements = 0, galileoE5bQ = 0;
    for (const auto& p : payloads) {
        for (std::size_t k = 0; k < p.bytes[11]; ++k) {
            const u8* m = p.bytes.data() + 16 + 32 * k;
            const SatSystemId system = ubxGnssSystem(m[20]);
            EXPECT_NE(ubxSatNumber(system, m[21]), 0) << int(m[20]) << " " << int(m[21]);
            const model::SignalSlot slot = ubxSignalSlot(system, m[22]);
            EXPECT_NE(slot, 0) << int(m[20]) << " sigId " << int(m[22]);
            if (system == model::kSysGalileo && model::signalCode(slot) == "7Q") ++galileoE5bQ;
            ++measurements;
        }
    }
    EXPECT_EQ(payloads.size(), 654u);
    EXPECT_EQ(galileoE5bQ, 2324u);
    EXPECT_EQ(measurements, 17'052u);
}

}  // namespace
