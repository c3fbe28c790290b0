// Orbit reckoning on real observation and navigation files, checked against
// an independent broadcast-orbit computation (IS-GPS-200, Galileo OS SIS ICD,
// BeiDou ICD) written here from the interface documents.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "decoders/input_loader.h"
#include "model/signal_catalog.h"
#include "model/workspace.h"
#include "orbits/orbit_reckoning.h"
#include "orbits/rinex_eph_loader.h"
#include "platform/vector_state.h"
#include "rinex/nav_reader.h"
#include "support/test_data.h"

using namespace model;
namespace fs = std::filesystem;

namespace {

constexpr double kPi = 3.141592653589793;

// Days from 1980-01-06 (civil calendar arithmetic).
long daysSinceGpsEpoch(int y, int m, int d) {
    auto days = [](long yy, long mm, long dd) {
        yy -= mm <= 2;
        const long era = (yy >= 0 ? yy : yy - 399) / 400;
        const long yoe = yy - era * 400;
        const long doy = (153 * (mm + (mm > 2 ? -3 : 9)) + 2) / 5 + dd - 1;
        const long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
        return era * 146097 + doe;
    };
    return days(y, m, d) - days(1980, 1, 6);
}

struct Kepler {
    char system;
    int prn;
    double week, toe, sqrtA, e, i0, omega0, omega, m0, dn, omegaDot, idot;
    double cuc, cus, crc, crs, cic, cis;
    double af0, af1, af2;
    double toc;  // record epoch, s from 1980-01-06 on the system's own scale
    int iod;     // GPS IODE; Galileo and BeiDou (toe / 720) modulo 240
    bool inav;   // a Galileo I/NAV record, or a record of another system
};

// Collects the Keplerian records of a navigation file.
class KeplerCollector : public rinex::EphLoader {
public:
    std::map<std::pair<char, int>, std::vector<Kepler>> records;
    void onHeader(const rinex::NavHeader&) override {}
    void onRecord(const rinex::NavData& r) override {
        if (r.system != 'G' && r.system != 'E' && r.system != 'C') return;
        Kepler k{};
        k.system = r.system;
        k.prn = r.prn;
        k.crs = r.orbitValue(1, 2);
        k.dn = r.orbitValue(1, 3);
        k.m0 = r.orbitValue(1, 4);
        k.cuc = r.orbitValue(2, 1);
        k.e = r.orbitValue(2, 2);
        k.cus = r.orbitValue(2, 3);
        k.sqrtA = r.orbitValue(2, 4);
        k.toe = r.orbitValue(3, 1);
        k.cic = r.orbitValue(3, 2);
        k.omega0 = r.orbitValue(3, 3);
        k.cis = r.orbitValue(3, 4);
        k.i0 = r.orbitValue(4, 1);
        k.crc = r.orbitValue(4, 2);
        k.omega = r.orbitValue(4, 3);
        k.omegaDot = r.orbitValue(4, 4);
        k.idot = r.orbitValue(5, 1);
        k.week = r.orbitValue(5, 3);
        k.af0 = r.clock[0];
        k.af1 = r.clock[1];
        k.af2 = r.clock[2];
        k.toc = daysSinceGpsEpoch(r.year, r.month, r.day) * 86400.0 + r.hour * 3600 + r.minute * 60 + r.second;
        k.iod = r.system == 'G' ? static_cast<int>(r.orbitValue(1, 1)) : static_cast<int>(k.toe) / 720 % 240;
        k.inav = r.system != 'E' || (static_cast<int>(r.orbitValue(5, 2)) & 1) != 0;
        records[{r.system, r.prn}].push_back(k);
    }
};

// Position of a (non-geostationary) satellite `tk` seconds after toe.
void keplerPosition(const Kepler& k, double tk, double xyz[3]) {
    const double mu = k.system == 'G' ? 3.986005e14 : 3.986004418e14;
    const double omegaE = k.system == 'C' ? 7.292115e-5 : 7.2921151467e-5;
    const double a = k.sqrtA * k.sqrtA;
    const double n = std::sqrt(mu / (a * a * a)) + k.dn;
    const double m = k.m0 + n * tk;
    double ea = m;
    for (int i = 0; i < 30; ++i) ea = m + k.e * std::sin(ea);
    const double v = std::atan2(std::sqrt(1 - k.e * k.e) * std::sin(ea), std::cos(ea) - k.e);
    const double phi = v + k.omega;
    const double u = phi + k.cus * std::sin(2 * phi) + k.cuc * std::cos(2 * phi);
    const double r = a * (1 - k.e * std::cos(ea)) + k.crs * std::sin(2 * phi) + k.crc * std::cos(2 * phi);
    const double inc = k.i0 + k.idot * tk + k.cis * std::sin(2 * phi) + k.cic * std::cos(2 * phi);
    const double xp = r * std::cos(u), yp = r * std::sin(u);
    const double om = k.omega0 + (k.omegaDot - omegaE) * tk - omegaE * k.toe;
    xyz[0] = xp * std::cos(om) - yp * std::cos(inc) * std::sin(om);
    xyz[1] = xp * std::sin(om) + yp * std::cos(inc) * std::cos(om);
    xyz[2] = yp * std::sin(inc);
}

// Satellite ECEF position at continuous GPS seconds `t` from the record
// nearest in time.
bool satPosition(const std::vector<Kepler>& list, double tGps, double xyz[3]) {
    const Kepler* best = nullptr;
    double bestDt = 1e30;
    for (const Kepler& k : list) {
        // Galileo weeks count as GPS weeks in RINEX; BeiDou weeks start 1356 weeks later, 14 s behind.
        const double weekOffset = k.system == 'C' ? 1356.0 : 0.0;
        const double t = k.system == 'C' ? tGps - 14.0 : tGps;
        const double dt = t - ((k.week + weekOffset) * 604800.0 + k.toe);
        if (std::fabs(dt) < std::fabs(bestDt)) {
            bestDt = dt;
            best = &k;
        }
    }
    if (!best || std::fabs(bestDt) > 4 * 3600.0) return false;
    keplerPosition(*best, bestDt, xyz);
    return true;
}

// Seconds from 1980-01-06 to a record's toe on its system's scale (Galileo
// weeks count as GPS weeks in RINEX; BeiDou weeks start 1356 weeks later).
double toeSeconds(const Kepler& k) { return (k.week + (k.system == 'C' ? 1356.0 : 0.0)) * 604800.0 + k.toe; }

// A record evaluated `travel` seconds before `reception` (whole seconds on
// its system's scale) less the satellite clock bias at that time. The whole
// seconds are taken apart first, so that the travel time keeps its precision.
void positionAtTransmission(const Kepler& k, double reception, double travel, double xyz[3]) {
    const double sinceToc = (reception - k.toc) - travel;
    const double bias = k.af0 + k.af1 * sinceToc + k.af2 * sinceToc * sinceToc;
    keplerPosition(k, (reception - toeSeconds(k)) - travel - bias, xyz);
}

double distance(const double a[3], const double b[3]) {
    return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) + (a[2] - b[2]) * (a[2] - b[2]));
}

// Distance from `position` to where reckoning must put a satellite whose
// orbit has issue of data `iod`: that record evaluated at the epoch time on
// the system's scale less the signal travel time and the satellite clock
// bias. `epoch` is whole GPS seconds from 1980-01-06. Records that share an
// issue of data (Galileo's ten-minute records, whose toe / 720 repeats; a
// GPS upload cut over under the same IODE) lie decimetres or more apart: the
// nearest is the one used. Negative when no record has that issue.
double transmissionError(const std::vector<Kepler>& list, int iod, double epoch, double travel,
                         const double position[3]) {
    const double reception = epoch - (list.empty() || list.front().system != 'C' ? 0.0 : 14.0);
    double best = -1;
    for (const Kepler& k : list) {
        if (k.iod != iod || !k.inav || std::fabs(reception - toeSeconds(k)) > 4 * 3600.0) continue;
        double xyz[3];
        positionAtTransmission(k, reception, travel, xyz);
        const double d = distance(xyz, position);
        if (best < 0 || d < best) best = d;
    }
    return best;
}

// Elevation and azimuth (degrees) of a satellite from a receiver (ECEF).
void elevAzim(const double rx[3], const double sat[3], double& el, double& az) {
    const double a = 6378137.0, f = 1 / 298.257223563, e2 = f * (2 - f);
    const double p = std::hypot(rx[0], rx[1]);
    const double lon = std::atan2(rx[1], rx[0]);
    double lat = std::atan2(rx[2], p * (1 - e2));
    for (int i = 0; i < 10; ++i) {
        const double nn = a / std::sqrt(1 - e2 * std::sin(lat) * std::sin(lat));
        const double h = p / std::cos(lat) - nn;
        lat = std::atan2(rx[2], p * (1 - e2 * nn / (nn + h)));
    }
    const double d[3] = {sat[0] - rx[0], sat[1] - rx[1], sat[2] - rx[2]};
    const double east = -std::sin(lon) * d[0] + std::cos(lon) * d[1];
    const double north =
        -std::sin(lat) * std::cos(lon) * d[0] - std::sin(lat) * std::sin(lon) * d[1] + std::cos(lat) * d[2];
    const double up =
        std::cos(lat) * std::cos(lon) * d[0] + std::cos(lat) * std::sin(lon) * d[1] + std::sin(lat) * d[2];
    el = std::atan2(up, std::hypot(east, north)) * 180 / kPi;
    az = std::atan2(east, north) * 180 / kPi;
    if (az < 0) az += 360;
}

bool isBeidouGeo(int prn) { return prn <= 5 || prn >= 59; }

// RINEX letter of the systems with Keplerian records here; 0 for the others.
char keplerLetter(SatSystemId system) {
    return system == kSysGps ? 'G' : system == kSysGalileo ? 'E' : system == kSysBeidou ? 'C' : 0;
}

struct Check {
    int withOrbit = 0;
    int compared = 0;
    int missing = 0;  // satellites with an ephemeris but no orbit
    double maxElevation = 0;
    double maxAzimuth = 0;
};

// Compares every reckoned satellite of every `step`-th epoch of the channel
// with the independent computation.
Check compare(const ChannelRecord& ch, const KeplerCollector& nav, int step) {
    Check c;
    const double rx[3] = {ch.approxPosition[0], ch.approxPosition[1], ch.approxPosition[2]};
    for (std::size_t i = 0; i < ch.epochs.size(); i += static_cast<std::size_t>(step)) {
        const EpochRecord& e = ch.epochs[i];
        if (e.positionType == PositionType::kGap) continue;
        const double t = daysSinceGpsEpoch(e.time.year, e.time.month, e.time.day) * 86400.0 + e.time.msOfDay / 1000.0;
        for (const SatEntry& s : e.satellites()) {
            const char letter = keplerLetter(s.system);
            const bool hasOrbit = (s.flags & SatFlags::kOrbit) && s.orbit;
            c.withOrbit += hasOrbit;
            if (!letter) continue;
            const auto it = nav.records.find({letter, s.prn});
            if (it == nav.records.end()) continue;
            double xyz[3];
            if (!satPosition(it->second, t, xyz)) continue;
            if (!hasOrbit) {
                ++c.missing;
                continue;
            }
            if (letter == 'C' && isBeidouGeo(s.prn)) continue;
            double el = 0, az = 0;
            elevAzim(rx, xyz, el, az);
            ++c.compared;
            c.maxElevation = std::max(c.maxElevation, std::fabs(el - s.orbit->elevation));
            if (el < 85) {
                double daz = std::fabs(az - s.orbit->azimuth);
                if (daz > 180) daz = 360 - daz;
                c.maxAzimuth = std::max(c.maxAzimuth, daz);
            }
        }
    }
    return c;
}

std::unique_ptr<Workspace> loadObs(const fs::path& path, bool byTime = true) {
    auto ws = std::make_unique<Workspace>();
    ws->job.inputCount = 1;
    setFixedTextTruncated(ws->job.inputs[0].path, path.string());
    EXPECT_EQ(decoders::loadInputFile(*ws, 0, SourceType::kRinex), 0);
    EXPECT_TRUE(ws->epochIndex.attachChannels(ws->channels, 1));
    EXPECT_EQ(byTime ? ws->epochIndex.buildEpochIndexByTime() : ws->epochIndex.buildEpochIndexByPosition(), 0);
    return ws;
}

void readNav(const std::vector<fs::path>& files, orbits::SvEphManager& manager, KeplerCollector& kepler) {
    manager.setLenient(true);
    orbits::RtkRinexEphLoader loader(&manager);
    for (const fs::path& f : files) {
        EXPECT_TRUE(rinex::readNavFile(f, loader)) << f;
        EXPECT_TRUE(rinex::readNavFile(f, kepler)) << f;
    }
    manager.clearGlnChannelMap();
}

}  // namespace

TEST(RinexReckoning, GpsDayOf2005AgreesWithIndependentOrbits) {
    SKARVELIN_DATA_FILE(obs, "rinex-obs/07590920.05o");
    SKARVELIN_DATA_FILE(nav, "rinex-nav/07590920.05n");
    // Its later epochs are stamped 5 ms off the 30 s grid: index by position.
    auto ws = loadObs(obs, false);
    orbits::SvEphManager manager(0);
    KeplerCollector kepler;
    readNav({nav}, manager, kepler);
    const std::uint64_t threadsBefore = platform::startedThreads();
    ASSERT_EQ(orbits::reckonOrbitsWithStore(&ws->epochIndex, &manager), 1);
    // A small project (a thousand satellite-epochs) is one pass on the calling thread.
    EXPECT_EQ(platform::startedThreads(), threadsBefore);
    const ChannelRecord& ch = ws->channels[0];
    EXPECT_EQ(ch.orbitsComputed, 1);
    const Check c = compare(ch, kepler, 1);
    EXPECT_EQ(c.missing, 0);
    EXPECT_EQ(c.compared, 948);
    EXPECT_LT(c.maxElevation, 0.01);
    EXPECT_LT(c.maxAzimuth, 0.05);
}

// The NYA1 multi-GNSS day (GPS, Galileo, BeiDou navigation files, none for
// GLONASS), its orbits reckoned on the time grid.
struct Nya1Reckoned : ::testing::Test {
    void SetUp() override {
        SKARVELIN_DATA_FILE(obs, "rinex-obs/NYA100NOR_S_20241240000_01D_30S_MO.crx");
        SKARVELIN_DATA_FILE(gn, "rinex-nav/NYA100NOR_S_20241240000_01D_GN.rnx");
        SKARVELIN_DATA_FILE(en, "rinex-nav/NYA100NOR_S_20241240000_01D_EN.rnx");
        SKARVELIN_DATA_FILE(cn, "rinex-nav/NYA100NOR_S_20241240000_01D_CN.rnx");
        ws = loadObs(obs);
        readNav({gn, en, cn}, manager, kepler);
        const std::uint64_t threadsBefore = platform::startedThreads();
        ASSERT_EQ(orbits::reckonOrbitsWithStore(&ws->epochIndex, &manager), 1);
        reckoningThreads = platform::startedThreads() - threadsBefore;
    }
    std::unique_ptr<Workspace> ws;
    orbits::SvEphManager manager{0};
    KeplerCollector kepler;
    std::uint64_t reckoningThreads = 0;  // threads started by the reckoning
};

TEST_F(Nya1Reckoned, MultiGnssDayAt79NorthAgreesWithIndependentOrbits) {
    // A day of some 35 satellites every 30 s is worth the threads.
    if (std::thread::hardware_concurrency() > 2) {
        EXPECT_GT(reckoningThreads, 0u);
    }
    const ChannelRecord& ch = ws->channels[0];
    const Check c = compare(ch, kepler, 7);
    EXPECT_EQ(c.missing, 0);
    EXPECT_GT(c.compared, 10000);
    EXPECT_LT(c.maxElevation, 0.01);
    EXPECT_LT(c.maxAzimuth, 0.05);
    // No GLONASS navigation file: GLONASS satellites get no orbit.
    for (const EpochRecord& e : ch.epochs)
        for (const SatEntry& s : e.satellites())
            if (s.system == kSysGlonass) {
                ASSERT_EQ(s.orbit, nullptr);
            }
}

namespace {

// The code of the satellite's first signal above 0.5 m, or null.
const SignalEntry* firstCode(const SatEntry& s) {
    for (const SignalEntry& g : s.signalSpan())
        if (g.code > 0.5) return &g;
    return nullptr;
}

struct Spread {
    int n = 0;
    double max = 0;
    void add(double v) {
        ++n;
        max = std::max(max, v);
    }
};

}  // namespace

// NYA1 records GPS L1 C/A, but Galileo E1 only as 1X and BeiDou from B1I
// (2X) on: neither has a code in slot 1. Every satellite still sits where
// it was when its signal left it.
TEST_F(Nya1Reckoned, SatellitesAreTakenAtTheTransmissionTimeWhateverTheirFirstSignal) {
    constexpr double kLight = 299792458.0;
    std::map<char, Spread> error;
    const ChannelRecord& ch = ws->channels[0];
    for (std::size_t i = 0; i < ch.epochs.size(); i += 20) {
        const EpochRecord& e = ch.epochs[i];
        if (e.positionType == PositionType::kGap) continue;
        ASSERT_EQ(e.time.msOfDay % 1000, 0);
        const double epoch = daysSinceGpsEpoch(e.time.year, e.time.month, e.time.day) * 86400.0 + e.time.msOfDay / 1000;
        for (const SatEntry& s : e.satellites()) {
            const char letter = keplerLetter(s.system);
            if (!letter || !s.orbit || (letter == 'C' && isBeidouGeo(s.prn))) continue;
            const SignalEntry* code = firstCode(s);
            ASSERT_NE(code, nullptr);
            // GPS from L1 C/A (C1C), Galileo from E1 (C1X), BeiDou from B1I (C2X).
            const std::string_view first = letter == 'G' ? "1C" : letter == 'E' ? "1X" : "2X";
            EXPECT_EQ(signalCode(code->slot), first) << letter << int{s.prn};
            const double d = transmissionError(kepler.records.at({letter, s.prn}), s.orbit->iode, epoch,
                                               code->code / kLight, s.orbit->position);
            // The lenient store also reckons from records hours away (C16
            // has none before 14:00); this looks at the usual case only.
            if (d >= 0) error[letter].add(d);
        }
    }
    for (const char letter : {'G', 'E', 'C'}) {
        std::printf("%c: %d positions, at most %.3f mm from the transmission-time position\n", letter, error[letter].n,
                    error[letter].max * 1e3);
        EXPECT_GT(error[letter].n, 700) << letter;
        EXPECT_LT(error[letter].max, 0.005) << letter;
    }
}

// Without any code (a satellite tracked on a signal whose code the receiver
// does not give), the travel time comes from the range between the receiver
// position and the satellite, within a metre of the code-based position.
TEST_F(Nya1Reckoned, SatellitesWithoutCodeGetTheGeometricTravelTime) {
    ChannelRecord& ch = ws->channels[0];
    std::vector<std::array<double, 3>> fromCode;
    for (const EpochRecord& e : ch.epochs)
        for (const SatEntry& s : e.satellites())
            if (s.orbit) fromCode.push_back({s.orbit->position[0], s.orbit->position[1], s.orbit->position[2]});
    ASSERT_GT(fromCode.size(), 50000u);

    // Every code gone; 0.4 m is no range either.
    for (EpochRecord& e : ch.epochs)
        for (SatEntry& s : e.satellites())
            for (SignalEntry& g : s.signalSpan()) g.code = &g == s.signals ? 0.4 : 0.0;
    ASSERT_EQ(orbits::reckonOrbitsWithStore(&ws->epochIndex, &manager), 1);
    std::map<SatSystemId, Spread> apart;
    std::size_t k = 0;
    for (const EpochRecord& e : ch.epochs)
        for (const SatEntry& s : e.satellites()) {
            if (!s.orbit) continue;
            ASSERT_LT(k, fromCode.size());
            apart[s.system].add(distance(fromCode[k++].data(), s.orbit->position));
        }
    EXPECT_EQ(k, fromCode.size());
    for (const auto& [system, spread] : apart) {
        std::printf("%s: %d positions, geometric and code travel time at most %.1f mm apart\n",
                    std::string(systemShortName(system)).c_str(), spread.n, spread.max * 1e3);
        EXPECT_LT(spread.max, 1.0) << int{system};
    }
    EXPECT_EQ(apart.size(), 3u);
}

TEST(RinexReckoning, GalileoDayOf2018WithTheChannelsOwnManager) {
    SKARVELIN_DATA_FILE(obs, "rinex-obs/CEDA00USA_R_20182100000_23H_15S_MO.rnx");
    SKARVELIN_DATA_FILE(nav, "rinex-nav/ceda2100.18e");
    // The navigation file sits beside the observation file as its companion.
    testsupport::TempDir dir;
    const fs::path copy = dir.write("CEDA00USA.rnx", testsupport::readAll(obs));
    dir.write("CEDA00USA.nav", testsupport::readAll(nav));
    auto ws = loadObs(copy);
    ASSERT_EQ(orbits::reckonOrbits(&ws->epochIndex), 1);
    KeplerCollector kepler;
    orbits::SvEphManager unused(0);
    readNav({nav}, unused, kepler);
    const Check c = compare(ws->channels[0], kepler, 3);
    EXPECT_EQ(c.missing, 0);
    EXPECT_GT(c.compared, 1000);
    EXPECT_LT(c.maxElevation, 0.01);
    EXPECT_LT(c.maxAzimuth, 0.05);
}

namespace {

// A project of the given observation files, indexed by time.
std::unique_ptr<Workspace> loadProject(const std::vector<fs::path>& files) {
    auto ws = std::make_unique<Workspace>();
    ws->job.inputCount = static_cast<int>(files.size());
    for (std::size_t i = 0; i < files.size(); ++i) {
        setFixedTextTruncated(ws->job.inputs[i].path, files[i].string());
        EXPECT_EQ(decoders::loadInputFile(*ws, static_cast<int>(i), SourceType::kRinex), 0) << files[i];
    }
    EXPECT_TRUE(ws->epochIndex.attachChannels(ws->channels, static_cast<int>(files.size())));
    EXPECT_EQ(ws->epochIndex.buildEpochIndexByTime(), 0);
    return ws;
}

template <class T>
bool sameBits(const T& a, const T& b) {
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}

// Orbit records, flags and the managers' selections and GLONASS map of two
// reckonings; counts the orbits compared.
void expectSameOrbits(const Workspace& a, const Workspace& b, const orbits::SvEphManager& ma,
                      const orbits::SvEphManager& mb, int channels, std::size_t& orbitsSeen) {
    orbitsSeen = 0;
    for (int c = 0; c < channels; ++c) {
        const ChannelRecord& ca = a.channels[c];
        const ChannelRecord& cb = b.channels[c];
        EXPECT_EQ(ca.orbitsComputed, cb.orbitsComputed);
        for (std::size_t e = 0; e < ca.epochs.size(); ++e) {
            const auto sa = ca.epochs[e].satellites();
            const auto sb = cb.epochs[e].satellites();
            ASSERT_EQ(bool(ca.epochs[e].orbitStore), bool(cb.epochs[e].orbitStore)) << c << " " << e;
            for (std::size_t s = 0; s < sa.size(); ++s) {
                ASSERT_EQ(sa[s].flags, sb[s].flags) << c << " " << e << " " << s;
                ASSERT_EQ(sa[s].orbit == nullptr, sb[s].orbit == nullptr) << c << " " << e << " " << s;
                if (!sa[s].orbit) continue;
                const SatOrbitRecord& x = *sa[s].orbit;
                const SatOrbitRecord& y = *sb[s].orbit;
                ASSERT_TRUE(x.iode == y.iode && sameBits(x.elevation, y.elevation) && sameBits(x.azimuth, y.azimuth) &&
                            sameBits(x.clock, y.clock) && sameBits(x.clockDrift, y.clockDrift) &&
                            sameBits(x.position, y.position))
                    << "channel " << c << " epoch " << e << " satellite " << s;
                ++orbitsSeen;
            }
        }
    }
    for (int system = 0; system < orbits::kEphSystemCount; ++system)
        for (const auto& [number, sv] : ma.satellites(static_cast<orbits::EphSystem>(system))) {
            const orbits::SvEph* other = mb.findSv(static_cast<orbits::EphSystem>(system), number);
            ASSERT_TRUE(other);
            int a1 = 0, a2 = 0, b1 = 0, b2 = 0;
            sv->currentIods(a1, a2);
            other->currentIods(b1, b2);
            EXPECT_EQ(std::pair(a1, a2), std::pair(b1, b2)) << system << " " << number;
            int fa = -99, fb = -99;
            EXPECT_EQ(ma.glnChannelOfSlot(number, fa), mb.glnChannelOfSlot(number, fb));
            EXPECT_EQ(fa, fb);
        }
}

}  // namespace

// The satellites are reckoned on several threads; every record, flag and
// what the manager keeps equal those of one pass on one thread, bit for bit.
// A project of a real multi-GNSS day (twice, the second copy with the code
// of every epoch's first satellite gone, whose orbit then sets its system's
// selection) and a generated GPS, GLONASS, Galileo and BeiDou day of 2023.
TEST(RinexReckoning, ParallelReckoningEqualsOnePassBitForBit) {
    SKARVELIN_DATA_FILE(obs, "rinex-obs/NYA100NOR_S_20241240000_01D_30S_MO.crx");
    SKARVELIN_DATA_FILE(gn, "rinex-nav/NYA100NOR_S_20241240000_01D_GN.rnx");
    SKARVELIN_DATA_FILE(en, "rinex-nav/NYA100NOR_S_20241240000_01D_EN.rnx");
    SKARVELIN_DATA_FILE(cn, "rinex-nav/NYA100NOR_S_20241240000_01D_CN.rnx");
    SKARVELIN_DATA_FILE(brd4, "rinex-nav/BRD400DLR_S_20230710000_01D_MN.rnx");
    const auto tool = testsupport::dataDir()->parent_path() / "tools" / "make-rinex3-obs";
    if (!fs::exists(tool)) GTEST_SKIP() << "make-rinex3-obs not found";
    testsupport::TempDir dir;
    const fs::path generated = dir.path() / "day.rnx";
    const std::string command =
        "python3 '" + tool.string() + "' '" + generated.string() + "' --hours 6 --rate 0.05 >/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;

    const std::vector<fs::path> files = {obs, obs, generated};
    std::array<std::unique_ptr<Workspace>, 2> ws = {loadProject(files), loadProject(files)};
    std::array<orbits::SvEphManager, 2> managers = {orbits::SvEphManager(0), orbits::SvEphManager(0)};
    for (std::size_t k = 0; k < 2; ++k) {
        KeplerCollector unused;
        readNav({gn, en, cn, brd4}, managers[k], unused);
        for (std::size_t e = 0; e < ws[k]->channels[1].epochs.size(); ++e)
            if (EpochRecord& epoch = ws[k]->channels[1].epochs[e]; epoch.satCount > 0)
                for (SignalEntry& g : epoch.sats[0].signalSpan()) g.code = 0;
    }
    // A second run starts from what the first left in the managers.
    for (const unsigned threads : {8u, 3u}) {
        SCOPED_TRACE(threads);
        ASSERT_EQ(orbits::reckonOrbitsWithStore(&ws[0]->epochIndex, &managers[0], nullptr, 1), 1);
        ASSERT_EQ(orbits::reckonOrbitsWithStore(&ws[1]->epochIndex, &managers[1], nullptr, threads), 1);
        std::size_t compared = 0;
        expectSameOrbits(*ws[0], *ws[1], managers[0], managers[1], 3, compared);
        EXPECT_GT(compared, 100000u);
    }
    std::array<bool, kSystemRows> reckoned{};
    for (const EpochRecord& e : ws[0]->channels[2].epochs)
        for (const SatEntry& s : e.satellites()) reckoned[s.system] = reckoned[s.system] || s.orbit;
    EXPECT_TRUE(reckoned[kSysGlonass] && reckoned[kSysGps] && reckoned[kSysGalileo] && reckoned[kSysBeidou]);
}

// Two receivers' hours one after the other: a GLONASS satellite's last state
// of the first hour carries into the second in one pass (it is integrated on
// from it), so the channels cannot be reckoned apart on copies of the store.
TEST(RinexReckoning, ChannelsThatFollowOnEachOtherReckonAsOnePass) {
    SKARVELIN_DATA_FILE(brd4, "rinex-nav/BRD400DLR_S_20230710000_01D_MN.rnx");
    const auto tool = testsupport::dataDir()->parent_path() / "tools" / "make-rinex3-obs";
    if (!fs::exists(tool)) GTEST_SKIP() << "make-rinex3-obs not found";
    testsupport::TempDir dir;
    std::vector<fs::path> files;
    for (const char* start : {"2023-03-12T10:00:00", "2023-03-12T10:20:00"}) {
        files.push_back(dir.path() / (std::string("h") + start + ".rnx"));
        const std::string command = "python3 '" + tool.string() + "' '" + files.back().string() +
                                    "' --hours 0.3333333 --rate 1 --start " + start + " >/dev/null";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
    }
    files.push_back(files[0]);
    std::array<std::unique_ptr<Workspace>, 2> ws = {loadProject(files), loadProject(files)};
    std::array<orbits::SvEphManager, 2> managers = {orbits::SvEphManager(0), orbits::SvEphManager(0)};
    for (std::size_t k = 0; k < 2; ++k) {
        KeplerCollector unused;
        readNav({brd4}, managers[k], unused);
    }
    ASSERT_EQ(orbits::reckonOrbitsWithStore(&ws[0]->epochIndex, &managers[0], nullptr, 1), 1);
    ASSERT_EQ(orbits::reckonOrbitsWithStore(&ws[1]->epochIndex, &managers[1], nullptr, 6), 1);
    std::size_t compared = 0;
    expectSameOrbits(*ws[0], *ws[1], managers[0], managers[1], 3, compared);
    EXPECT_GT(compared, 50000u);
}
