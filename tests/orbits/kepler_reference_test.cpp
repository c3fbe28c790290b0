// Keplerian positions and relativistic clock terms of every GPS, QZSS,
// Galileo, BeiDou and NavIC satellite of real navigation days against a plain
// reference written from the interface documents (IS-GPS-200 table 20-IV, the
// Galileo OS SIS ICD, the BeiDou SIS ICD with its geostationary rotation, the
// NavIC SPS ICD): Kepler's equation solved by Newton from the mean anomaly at
// every query, no state kept. The objects are asked the way reckoning asks
// them, the clock at a time and the position at that time less the clock
// bias, a second apart over an hour and at odd steps over the rest of the day.

#include <cmath>
#include <cstdio>
#include <numbers>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "orbits/eph_manager.h"
#include "orbits/gal_bds_irnss_orbit.h"
#include "orbits/gps_orbit.h"
#include "orbits/rinex_eph_loader.h"
#include "rinex/nav_reader.h"
#include "support/test_data.h"

using namespace orbits;

namespace {

// Constants of a system's interface document.
struct IcdConstants {
    double mu;  // m^3/s^2
    double we;  // rad/s
    double F;   // s/m^(1/2)
};
constexpr IcdConstants kGpsIcd{3.986005e14, 7.2921151467e-5, -4.442807633e-10};
constexpr IcdConstants kGalIcd{3.986004418e14, 7.2921151467e-5, -4.442807309e-10};
constexpr IcdConstants kBdsIcd{3.986004418e14, 7.292115e-5, -4.442807309e-10};

struct Reference {
    GeoVector position;
    double relativistic = 0;
};

// The eccentric anomaly by Newton from M, to the last bit that moves.
double plainEccentricAnomaly(double e, double M) {
    double E = M;
    for (int i = 0; i < 50; ++i) {
        const double next = E - (E - e * std::sin(E) - M) / (1.0 - e * std::cos(E));
        const bool done = std::abs(next - E) < 1e-15;
        E = next;
        if (done) break;
    }
    return E;
}

// Position tk seconds from toe and the relativistic term tkClock seconds
// from toe; `geo` turns a BeiDou geostationary orbit into the Earth-fixed
// frame (x axis by -5 degrees, then z axis by we tk).
template <class Rec>
Reference reference(const Rec& r, const IcdConstants& c, double tk, double tkClock, bool geo) {
    const double A = r.sqrtA * r.sqrtA;
    const double n = std::sqrt(c.mu / (A * A * A)) + r.deltaN;
    const double E = plainEccentricAnomaly(r.e, r.M0 + n * tk);
    const double nu = std::atan2(std::sqrt(1 - r.e * r.e) * std::sin(E), std::cos(E) - r.e);
    const double phi = nu + r.omega;
    const double u = phi + r.Cus * std::sin(2 * phi) + r.Cuc * std::cos(2 * phi);
    const double radius = A * (1 - r.e * std::cos(E)) + r.Crs * std::sin(2 * phi) + r.Crc * std::cos(2 * phi);
    const double inc = r.i0 + r.IDOT * tk + r.Cis * std::sin(2 * phi) + r.Cic * std::cos(2 * phi);
    const double xp = radius * std::cos(u);
    const double yp = radius * std::sin(u);
    const double node =
        geo ? r.Omega0 + r.OmegaDot * tk - c.we * r.toe : r.Omega0 + (r.OmegaDot - c.we) * tk - c.we * r.toe;
    GeoVector p(xp * std::cos(node) - yp * std::cos(inc) * std::sin(node),
                xp * std::sin(node) + yp * std::cos(inc) * std::cos(node), yp * std::sin(inc));
    if (geo) {
        const double f = -5.0 * std::numbers::pi / 180.0;
        const double y = p.y * std::cos(f) + p.z * std::sin(f);
        const double z = -p.y * std::sin(f) + p.z * std::cos(f);
        const double z0 = c.we * tk;
        p = GeoVector(p.x * std::cos(z0) + y * std::sin(z0), -p.x * std::sin(z0) + y * std::cos(z0), z);
    }
    const double Mc = r.M0 + n * tkClock;
    const double relativistic = c.F * r.e * r.sqrtA * std::sin(plainEccentricAnomaly(r.e, Mc));
    return {p, relativistic};
}

bool isGeoNumber(int number) { return (number >= 1 && number <= 5) || (number >= 59 && number <= 63); }

struct Worst {
    double position = 0;  // m
    double clock = 0;     // s
    long compared = 0;
};

void PrintTo(const Worst& w, std::ostream* os) {
    *os << w.compared << " compared, " << w.position << " m, " << w.clock << " s";
}

// One satellite asked at every time of `times` (seconds of the day).
template <class Sv>
void compareSatellite(Sv& sv, const IcdConstants& c, bool geo, const util::DateTime& day,
                      const std::vector<double>& times, Worst& worst, const std::string& name) {
    for (const double s : times) {
        const util::DateTime t = day.plusSeconds(s).value();
        sv.selectEphemeris(t);
        SvClockData clock;
        if (sv.satClock(t, clock, -1) != EphStatus::kOk) continue;
        const util::DateTime tx = t.plusSeconds(-clock.bias).value();
        SvPosData pos;
        if (sv.satPosition(tx, pos, -1) != EphStatus::kOk) continue;
        const auto& rec = sv.records()[static_cast<std::size_t>(sv.current())];
        const auto ts = sv.toSystemTime(t);
        const Reference ref = reference(rec, c, pos.sinceToe, sv.sinceToe(rec, ts), geo);
        GeoVector d;
        pos.position.subtract(d, ref.position);
        const double off = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
        const double clockOff = std::abs(clock.relativistic - ref.relativistic);
        EXPECT_LE(off, 1e-6) << name << " at " << s << " s";
        EXPECT_LE(clockOff, 1e-15) << name << " at " << s << " s";
        if (off > 1e-6 || clockOff > 1e-15) return;  // one report per satellite
        worst.position = std::max(worst.position, off);
        worst.clock = std::max(worst.clock, clockOff);
        ++worst.compared;
    }
}

struct DayCase {
    const char* nav;
    int year, month, day;
};

}  // namespace

TEST(KeplerReference, EverySatelliteOfRealDaysWithinAMicrometreAndAFemtosecond) {
    const DayCase cases[] = {
        {"rinex-nav/NYA100NOR_S_20241240000_01D_GN.rnx", 2024, 5, 3},
        {"rinex-nav/NYA100NOR_S_20241240000_01D_EN.rnx", 2024, 5, 3},
        {"rinex-nav/NYA100NOR_S_20241240000_01D_CN.rnx", 2024, 5, 3},
        {"rinex-nav/BRD400DLR_S_20230710000_01D_MN.rnx", 2023, 3, 12},
        {"rinex-nav/CBW100NLD_R_20210010000_01D_MN.rnx", 2021, 1, 1},
    };
    // A second apart over the first hour (reckoning at 1 Hz), then odd steps
    // that fall anywhere between two solved anchors.
    std::vector<double> times;
    for (double s = 0; s < 3600; s += 1.0) times.push_back(s);
    for (double s = 3600; s < 86400; s += 47.3) times.push_back(s);

    for (const DayCase& dc : cases) {
        SCOPED_TRACE(dc.nav);
        const auto path = testsupport::dataFile(dc.nav);
        if (!path) GTEST_SKIP() << "missing " << dc.nav;
        SvEphManager manager(0);
        manager.setLenient(true);
        RtkRinexEphLoader loader(&manager);
        ASSERT_TRUE(rinex::readNavFile(*path, loader));
        const util::DateTime day =
            util::DateTime::fromDateAndTime(util::Date(dc.year, dc.month, dc.day), util::TimeOfDay(0, 0, 0));
        Worst worst;
        const auto each = [&](EphSystem system, auto typed, const IcdConstants& c, double shift) {
            for (const auto& [number, sv] : manager.satellites(system)) {
                auto* object = dynamic_cast<decltype(typed)>(sv.get());
                ASSERT_NE(object, nullptr);
                const bool geo = system == EphSystem::kBeidou && isGeoNumber(number);
                std::vector<double> shifted = times;
                for (double& s : shifted) s += shift;
                compareSatellite(*object, c, geo, day, shifted, worst, std::to_string(number));
            }
        };
        each(EphSystem::kGps, static_cast<SvEphGps*>(nullptr), kGpsIcd, 0);
        each(EphSystem::kQzss, static_cast<SvEphGps*>(nullptr), kGpsIcd, 0);
        each(EphSystem::kGalileo, static_cast<SvEphGal*>(nullptr), kGalIcd, 0);
        each(EphSystem::kBeidou, static_cast<SvEphBds*>(nullptr), kBdsIcd, -14);
        each(EphSystem::kIrnss, static_cast<SvEphIrnss*>(nullptr), kGpsIcd, 0);
        EXPECT_GT(worst.compared, 10000) << ::testing::PrintToString(worst);  // the day's satellites were reached
        std::printf("%s: %ld compared, worst %.3g m, %.3g s\n", dc.nav, worst.compared, worst.position, worst.clock);
    }
}
