// Broadcast orbits and clocks from real navigation files: GPS against IGS
// precise orbits, and continuity at the hand-over between successive records
// of every system.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "orbit_test_util.h"
#include "orbits/eph_manager.h"
#include "orbits/gal_bds_irnss_orbit.h"
#include "orbits/glonass_orbit.h"
#include "orbits/gps_orbit.h"
#include "orbits/rinex_eph_loader.h"
#include "orbits/sbas_orbit.h"
#include "rinex/nav_reader.h"
#include "support/test_data.h"

using namespace orbits;
namespace st = orbits::EphStatus;

namespace {

constexpr double kLight = 299792458.0;

// One satellite at one epoch of an SP3-c file: ECEF (m) and clock (s; NaN
// when the file marks it unknown).
struct Sp3Entry {
    util::DateTime time;
    int prn = 0;
    GeoVector position;
    double clock = 0;
};

// Reads the GPS ("PG") position records of an SP3 file.
std::vector<Sp3Entry> readSp3Gps(const std::filesystem::path& path) {
    std::vector<Sp3Entry> out;
    std::ifstream in(path);
    std::string line;
    util::DateTime epoch;
    while (std::getline(in, line)) {
        if (line.rfind("* ", 0) == 0) {
            int y, mo, d, h, mi;
            double s;
            if (std::sscanf(line.c_str() + 1, "%d %d %d %d %d %lf", &y, &mo, &d, &h, &mi, &s) == 6)
                epoch = orbittest::dateTime(y, mo, d, h, mi, s);
        } else if (line.rfind("PG", 0) == 0) {
            Sp3Entry e;
            double x, yk, z, clk;
            if (std::sscanf(line.c_str() + 2, "%d %lf %lf %lf %lf", &e.prn, &x, &yk, &z, &clk) != 5) continue;
            e.time = epoch;
            e.position = {x * 1000, yk * 1000, z * 1000};
            e.clock = clk > 999999 ? std::nan("") : clk * 1e-6;
            out.push_back(e);
        }
    }
    return out;
}

double dist(const GeoVector& a, const GeoVector& b) {
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
}
double dot(const GeoVector& a, const GeoVector& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

struct Stats {
    int n = 0;
    double sum2 = 0, max = 0;
    std::vector<double> values;
    void add(double v) {
        ++n;
        sum2 += v * v;
        max = std::max(max, std::abs(v));
        values.push_back(std::abs(v));
    }
    double rms() const { return n ? std::sqrt(sum2 / n) : 0; }
    double median() {
        if (values.empty()) return 0;
        std::nth_element(values.begin(), values.begin() + static_cast<long>(values.size() / 2), values.end());
        return values[values.size() / 2];
    }
};

}  // namespace

TEST(BroadcastRealData, GpsAgainstIgsPreciseOrbits) {
    SKARVELIN_DATA_FILE(nav, "rinex-nav/brdc1820.10n");
    SKARVELIN_DATA_FILE(sp3, "sp3/igs15904.sp3");
    SvEphManager manager(0);
    RtkRinexEphLoader loader(&manager);
    ASSERT_TRUE(rinex::readNavFile(nav, loader));
    const std::vector<Sp3Entry> precise = readSp3Gps(sp3);
    ASSERT_GT(precise.size(), 2500u);

    Stats position, clock, relativity;
    std::vector<double> clockDiffs;
    util::DateTime selected;
    for (const Sp3Entry& e : precise) {
        if (!(e.time == selected)) {
            manager.selectAllInSystem(e.time, EphSystem::kGps);
            selected = e.time;
        }
        // G01 (SVN49, not in service) has no precise clock, and the broadcast
        // file carries a stray healthy record of another satellite under its number.
        if (!std::isfinite(e.clock)) continue;
        SvClockData c;
        SvPosData p;
        // The age limits keep every record within its fit interval.
        if (manager.satClock(EphSystem::kGps, e.prn, e.time, c, -1) != st::kOk) continue;
        ASSERT_EQ(manager.satPosition(EphSystem::kGps, e.prn, e.time, p, -1), st::kOk);
        const double d = dist(p.position, e.position);
        position.add(d);
        EXPECT_LT(d, 15.0) << "G" << e.prn << " at " << e.time.time().hour() << ":" << e.time.time().minute();
        // The relativistic term of a Keplerian orbit is -2 r.v / c^2.
        relativity.add(c.relativistic + 2 * dot(p.position, p.velocity) / (kLight * kLight));
        clockDiffs.push_back(c.bias - e.clock);
    }
    // IGS time and GPS time differ by a few ns: take the mean off.
    double mean = 0;
    for (double v : clockDiffs) mean += v;
    mean /= static_cast<double>(clockDiffs.size());
    for (double v : clockDiffs) clock.add(v - mean);

    EXPECT_GT(position.n, 2500);
    // Centre of mass (SP3) against antenna phase centre (broadcast): up to ~2.6 m.
    EXPECT_LT(position.rms(), 4.0);
    EXPECT_LT(clock.rms(), 20e-9);
    EXPECT_LT(std::abs(mean), 20e-9);
    EXPECT_LT(relativity.max, 0.1e-9);
    std::printf("GPS vs IGS: %d positions, 3D RMS %.2f m, max %.2f m; clock RMS %.2f ns (mean %.2f ns)\n",
                position.n, position.rms(), position.max, clock.rms() * 1e9, mean * 1e9);
}

namespace {

struct HandoverResult {
    Stats position, clock;
};

// Steps through the day every 30 s; where the selection moves on to the next
// record, compares positions and clocks of the new and the previous record.
// `shift` takes GPS time to the system's query scale.
void handovers(SvEphManager& manager, EphSystem system, const util::DateTime& day, double shift, bool geoOnly,
               HandoverResult& result) {
    for (const auto& [number, sv] : manager.satellites(system)) {
        if (geoOnly && !isBdsGeo(number)) continue;
        const int slot[] = {number};
        int previous = -1;
        for (int k = 0; k <= 2880; ++k) {
            const util::DateTime t = day.plusSeconds(k * 30.0 + shift).value();
            if (system == EphSystem::kGlonass) manager.mapGlnChannels(slot);
            const int index = sv->selectEphemeris(t);
            const bool handover = previous >= 0 && index == previous + 1;
            previous = index;
            if (!handover) continue;
            int iodNew = 0, iodOld = 0;
            sv->currentIods(iodNew, iodOld);
            if (iodNew == iodOld) continue;
            SvClockData cNew, cOld;
            SvPosData pNew, pOld;
            if (manager.satClock(system, number, t, cNew, -1) != st::kOk) continue;
            if (manager.satClock(system, number, t, cOld, iodOld) != st::kOk) continue;
            if (manager.satPosition(system, number, t, pNew, -1) != st::kOk) continue;
            if (manager.satPosition(system, number, t, pOld, iodOld) != st::kOk) continue;
            result.position.add(dist(pNew.position, pOld.position));
            result.clock.add((cNew.bias + cNew.relativistic) - (cOld.bias + cOld.relativistic));
        }
    }
}

}  // namespace

TEST(BroadcastRealData, ContinuityAtRecordHandoverForEverySystem) {
    SKARVELIN_DATA_FILE(nav, "rinex-nav/BRD400DLR_S_20230710000_01D_MN.rnx");
    SvEphManager manager(0);
    RtkRinexEphLoader loader(&manager);
    ASSERT_TRUE(rinex::readNavFile(nav, loader));
    manager.clearGlnChannelMap();
    const util::DateTime day = orbittest::dateTime(2023, 3, 12, 0, 0, 0);

    // A wrong sign, constant or rotation shows as kilometres at every
    // hand-over; the median catches it. The bounds on the largest jump allow
    // for the broadcast data themselves: GLONASS and SBAS states are coarser,
    // and on this day NavIC I02, I06 and I09 send records that disagree with
    // their predecessors by up to about 60 m (the other NavIC satellites hand
    // over within metres).
    struct SystemCase {
        EphSystem system;
        const char* name;
        double shift;           // s from GPS time to the query scale
        double positionMedian;  // m
        double positionMax;     // m
        double clockRms;        // s
        int minPairs;
        bool geoOnly = false;
    };
    const SystemCase cases[] = {
        {EphSystem::kGps, "GPS", 0, 2, 10, 2e-9, 300},
        {EphSystem::kGlonass, "GLONASS", 10800 - 18, 3, 50, 3e-9, 1000},
        {EphSystem::kGalileo, "Galileo", 0, 1, 5, 1e-9, 1000},
        {EphSystem::kQzss, "QZSS", 0, 1, 5, 2e-9, 80},
        {EphSystem::kSbas, "SBAS", 0, 3, 50, 1e-9, 2000},
        {EphSystem::kBeidou, "BeiDou", -14, 1, 10, 3e-9, 900},
        {EphSystem::kBeidou, "BDS GEO", -14, 1, 10, 3e-9, 150, true},
        {EphSystem::kIrnss, "NavIC", 0, 8, 100, 6e-9, 250},
    };
    for (const SystemCase& c : cases) {
        HandoverResult r;
        handovers(manager, c.system, day, c.shift, c.geoOnly, r);
        const double median = r.position.median();
        std::printf("%-8s %4d hand-overs: position median %5.2f m RMS %6.2f m max %6.2f m; clock RMS %5.2f ns\n",
                    c.name, r.position.n, median, r.position.rms(), r.position.max, r.clock.rms() * 1e9);
        EXPECT_GE(r.position.n, c.minPairs) << c.name;
        EXPECT_LT(median, c.positionMedian) << c.name;
        EXPECT_LT(r.position.max, c.positionMax) << c.name;
        EXPECT_LT(r.clock.rms(), c.clockRms) << c.name;
    }
}

TEST(BroadcastRealData, GeostationaryOrbitsAgreeWithTheSbasMessageOfTheSameSatellite) {
    // BDSBAS PRN 130 and 144 are sent by BeiDou-3 GEO C59 and C60, QZSS SBAS
    // PRN 137 by QZS-3 (J07): two independent broadcasts of one orbit. A
    // wrong geostationary rotation or week shows as hundreds of kilometres.
    SKARVELIN_DATA_FILE(nav, "rinex-nav/BRD400DLR_S_20230710000_01D_MN.rnx");
    SvEphManager manager(0);
    manager.setLenient(true);
    RtkRinexEphLoader loader(&manager);
    ASSERT_TRUE(rinex::readNavFile(nav, loader));
    const util::DateTime day = orbittest::dateTime(2023, 3, 12, 0, 0, 0);
    struct Pair {
        EphSystem system;
        int number;
        double shift;  // s from GPS time to the system's query scale
        int sbas;
    };
    for (const Pair& c : {Pair{EphSystem::kBeidou, 59, -14, 130}, Pair{EphSystem::kBeidou, 60, -14, 144},
                          Pair{EphSystem::kQzss, 199, 0, 137}}) {
        Stats d;
        for (int k = 0; k < 2880; ++k) {
            const util::DateTime t = day.plusSeconds(k * 30.0).value();
            const util::DateTime own = t.plusSeconds(c.shift).value();
            manager.selectAllInSystem(own, c.system);
            manager.selectAllInSystem(t, EphSystem::kSbas);
            SvPosData p, s;
            if (manager.satPosition(c.system, c.number, own, p, -1) != st::kOk) continue;
            if (manager.satPosition(EphSystem::kSbas, c.sbas, t, s, -1) != st::kOk) continue;
            d.add(dist(p.position, s.position));
        }
        std::printf("%d/%d against S%d: %d epochs, RMS %.1f m, max %.1f m\n", static_cast<int>(c.system), c.number,
                    c.sbas - 100, d.n, d.rms(), d.max);
        EXPECT_GT(d.n, 2500) << c.number;
        // SBAS states are coarse: tens of metres.
        EXPECT_LT(d.rms(), 100.0) << c.number;
        EXPECT_LT(d.max, 1000.0) << c.number;
    }
}

// Galileo records are filed by transmission time but selected by toc, which
// does not rise with it. Selection must give the newest-filed record whose
// toc is not after the query (the first record when none), whatever the order
// of the queries and also while records keep arriving.
TEST(BroadcastRealData, GalileoSelectsTheNewestFiledRecordWhoseTocIsNotAfterTheQuery) {
    SKARVELIN_DATA_FILE(nav, "rinex-nav/BRD400DLR_S_20230710000_01D_MN.rnx");
    SvEphManager manager(0);
    RtkRinexEphLoader loader(&manager);
    ASSERT_TRUE(rinex::readNavFile(nav, loader));
    const util::DateTime day = orbittest::dateTime(2023, 3, 12, 0, 0, 0);
    const auto expected = [](const SvEphGal& sv, const util::DateTime& time) {
        const util::GpsWeekSecond t = sv.toSystemTime(time);
        int n = sv.ephemerisCount() - 1;
        while (n > 0 && sv.sinceToc(sv.records()[static_cast<std::size_t>(n)], t) < 0) --n;
        return n;
    };

    std::mt19937 random(20230312);
    int satellites = 0, outOfOrder = 0;
    for (const auto& [number, base] : manager.satellites(EphSystem::kGalileo)) {
        SvEphGal& sv = static_cast<SvEphGal&>(*base);
        const auto& records = sv.records();
        if (records.size() < 2) continue;
        ++satellites;

        // Every 7 minutes from an hour before the day to an hour after it,
        // and on every toc, half a second and a second and a half either side.
        std::vector<double> offsets;  // s from the start of the day
        for (double s = -3600; s <= 90000; s += 420) offsets.push_back(s);
        const util::GpsWeekSecond dayStart = sv.toSystemTime(day);
        for (const GalEphData& r : records)
            for (const double d : {-1.5, -0.5, 0.0, 0.5, 1.5})
                offsets.push_back(util::GpsWeekSecond::diff(sv.referenceTime(r, r.toc), dayStart) + d);
        std::sort(offsets.begin(), offsets.end());
        std::vector<double> shuffled = offsets;
        std::shuffle(shuffled.begin(), shuffled.end(), random);
        std::vector<double> backward(offsets.rbegin(), offsets.rend());
        std::vector<util::DateTime> times;
        for (const auto* order : {&offsets, &backward, &shuffled}) {
            for (const double s : *order) {
                const util::DateTime t = day.plusSeconds(s).value();
                ASSERT_EQ(sv.selectEphemeris(t), expected(sv, t)) << number << " at " << s;
                if (order == &offsets) times.push_back(t);
            }
        }

        // The same records arriving one by one into a store that keeps 16,
        // queried after each arrival, with their transmission times dealt out
        // afresh so that filing order and toc order part.
        std::vector<i32> ttx;
        for (const GalEphData& r : records) ttx.push_back(r.ttx);
        std::shuffle(ttx.begin(), ttx.end(), random);
        SvEphGal growing(16);
        for (std::size_t i = 0; i < records.size(); ++i) {
            GalEphData r = records[i];
            r.ttx = ttx[i];
            growing.addEphemeris(r);
            for (const util::DateTime& t : times) ASSERT_EQ(growing.selectEphemeris(t), expected(growing, t)) << number;
        }
        const auto& filed = growing.records();
        for (std::size_t i = 1; i < filed.size(); ++i) outOfOrder += filed[i].toc < filed[i - 1].toc;
    }
    EXPECT_GE(satellites, 20);
    EXPECT_GT(outOfOrder, 100);
}

// A copy of the store (one per channel when channels are reckoned apart)
// answers every satellite of every system as the original does, bit for
// bit, and is a store of its own.
TEST(BroadcastRealData, CopiedStoreAnswersAsTheOriginal) {
    SKARVELIN_DATA_FILE(nav, "rinex-nav/BRD400DLR_S_20230710000_01D_MN.rnx");
    SvEphManager manager(0);
    manager.setLenient(true);
    RtkRinexEphLoader loader(&manager);
    ASSERT_TRUE(rinex::readNavFile(nav, loader));
    const std::unique_ptr<SvEphManager> copy = manager.clone();
    const util::DateTime noon = orbittest::dateTime(2023, 3, 12, 12, 0, 0);
    int compared = 0;
    for (int s = 0; s < kEphSystemCount; ++s) {
        const auto system = static_cast<EphSystem>(s);
        const double shift = system == EphSystem::kGlonass ? 10800 - 18 : system == EphSystem::kBeidou ? -14 : 0;
        const util::DateTime t = *noon.plusSeconds(shift);
        manager.selectAllInSystem(t, system);
        copy->selectAllInSystem(t, system);
        for (const auto& [number, sv] : manager.satellites(system)) {
            SvClockData c1, c2;
            SvPosData p1, p2;
            const int clockStatus = sv->satClock(t, c1, -1);
            const int positionStatus = sv->satPosition(t, p1, -1);
            SvEph* other = copy->findSv(system, number);
            ASSERT_NE(other, nullptr);
            EXPECT_EQ(other->satClock(t, c2, -1), clockStatus);
            EXPECT_EQ(other->satPosition(t, p2, -1), positionStatus);
            if (clockStatus != st::kOk || positionStatus != st::kOk) continue;
            EXPECT_EQ(std::memcmp(&c1, &c2, sizeof c1), 0) << s << " " << number;
            EXPECT_EQ(std::memcmp(&p1.position, &p2.position, sizeof p1.position), 0) << s << " " << number;
            ++compared;
        }
    }
    EXPECT_GT(compared, 120);
    ASSERT_NE(copy->getOrCreateSv(EphSystem::kGps, 99), nullptr);
    EXPECT_EQ(manager.findSv(EphSystem::kGps, 99), nullptr);
}
