// RINEX ephemeris loader: records to their stores, GLONASS time correction per
// file, dropped records.

#include <algorithm>
#include <cstring>

#include <gtest/gtest.h>

#include "orbits/eph_manager.h"
#include "orbits/glonass_orbit.h"
#include "orbits/rinex_eph_loader.h"
#include "rinex/nav_reader.h"
#include "support/test_data.h"

using namespace orbits;

namespace {

rinex::NavHeader headerWith(const char* name, double a0) {
    rinex::NavHeader h;
    rinex::TimeSysCorr c;
    std::strncpy(c.name.data(), name, 4);
    c.a0 = a0;
    h.timeSystemCorrections.push_back(c);
    return h;
}

// A GLONASS record of slot `slot` at 00:15 UTC + `minutes` of 2009-04-01.
rinex::NavData glnRecord(int slot, int minutes) {
    rinex::NavData r;
    r.system = 'R';
    r.prn = slot;
    r.year = 2009;
    r.month = 4;
    r.day = 1;
    r.hour = 0;
    r.minute = 15 + minutes;
    r.second = 0;
    r.clock = {2.0676e-05, -2.7e-12, 900.0 + minutes * 60};
    r.orbit[0] = 9364.7;
    r.orbit[4] = -15908.8;
    r.orbit[7] = 1;  // frequency channel
    r.orbit[8] = -17614.4;
    r.orbitLine = 3;
    return r;
}

const std::vector<GlnEphData>& glnRecords(SvEphManager& m, int slot) {
    return static_cast<SvEphGln*>(m.findSv(EphSystem::kGlonass, slot))->records();
}

}  // namespace

TEST(RinexEphLoader, GlonassTimeCorrectionComesFromEachFileAlone) {
    SvEphManager m(0);
    RtkRinexEphLoader loader(&m);
    loader.onHeader(headerWith("GLUT", 1.5e-8));
    loader.onRecord(glnRecord(2, 0));
    // The next file has no GLUT line: its records get 0, not the earlier file's value.
    loader.onHeader(headerWith("GPUT", 3e-9));
    loader.onRecord(glnRecord(2, 30));
    loader.onHeader(headerWith("GLGP", 4e-9));
    EXPECT_DOUBLE_EQ(loader.glgpA0(), 4e-9);
    EXPECT_DOUBLE_EQ(loader.glutA0(), 0);

    const auto& recs = glnRecords(m, 2);
    ASSERT_EQ(recs.size(), 2u);
    EXPECT_DOUBLE_EQ(recs[0].tauC, 1.5e-8);
    EXPECT_DOUBLE_EQ(recs[1].tauC, 0);
}

TEST(RinexEphLoader, DropsUnknownAndRefusedRecordsAndNeedsAManager) {
    SvEphManager m(0);
    RtkRinexEphLoader loader(&m);
    loader.onHeader(rinex::NavHeader{});
    rinex::NavData unknown = glnRecord(3, 0);
    unknown.system = 'X';
    loader.onRecord(unknown);
    rinex::NavData refused = glnRecord(3, 0);
    refused.clock[2] = -1;  // negative frame time
    loader.onRecord(refused);
    rinex::NavData badSlot = glnRecord(0, 0);
    loader.onRecord(badSlot);
    for (int s = 0; s < kEphSystemCount; ++s) EXPECT_TRUE(m.satellites(static_cast<EphSystem>(s)).empty()) << s;

    RtkRinexEphLoader detached(nullptr);
    detached.onHeader(rinex::NavHeader{});
    detached.onRecord(glnRecord(3, 0));
    EXPECT_TRUE(m.satellites(EphSystem::kGlonass).empty());
}

TEST(RinexEphLoader, ReadsRealFilesOneAfterTheOther) {
    SKARVELIN_DATA_FILE(glonass, "rinex-nav/brdc0910.09g");
    SKARVELIN_DATA_FILE(path, "rinex-nav/BRD400DLR_S_20230710000_01D_MN.rnx");
    SvEphManager m(0);
    RtkRinexEphLoader loader(&m);
    ASSERT_TRUE(rinex::readNavFile(glonass, loader));
    EXPECT_DOUBLE_EQ(glnRecords(m, 2).front().tauC, 0.158790498972E-06);  // CORR TO SYSTEM TIME
    const std::size_t first = glnRecords(m, 2).size();
    // RINEX 4 keeps its corrections in STO records, not in the header: the
    // second file's GLONASS records get 0, not the first file's value.
    ASSERT_TRUE(rinex::readNavFile(path, loader));
    EXPECT_EQ(loader.glutA0(), 0.0);
    const auto& slot2 = glnRecords(m, 2);
    EXPECT_GT(slot2.size(), first);
    EXPECT_EQ(static_cast<std::size_t>(std::count_if(slot2.begin(), slot2.end(),
                                                     [](const GlnEphData& r) { return r.tauC != 0; })),
              first);
    for (int s = 0; s < kEphSystemCount; ++s) EXPECT_FALSE(m.satellites(static_cast<EphSystem>(s)).empty()) << s;
    EXPECT_GE(m.satellites(EphSystem::kGps).size(), 30u);
    EXPECT_GE(m.satellites(EphSystem::kGalileo).size(), 20u);
    EXPECT_GT(m.satellites(EphSystem::kQzss).begin()->first, 192);  // J numbers raised by 192
    EXPECT_NE(m.findSv(EphSystem::kSbas, 123), nullptr);
    // Galileo F/NAV records stay out: I/NAV ones only.
    for (const auto& [number, sv] : m.satellites(EphSystem::kGalileo)) EXPECT_GT(sv->ephemerisCount(), 0);

    // A loader with no manager reads the whole file and keeps nothing.
    RtkRinexEphLoader detached(nullptr);
    EXPECT_TRUE(rinex::readNavFile(path, detached));
}
