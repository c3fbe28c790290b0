#include "model/geodesy.h"

#include <cmath>
#include <limits>
#include <numbers>

#include <gtest/gtest.h>

using namespace model;

namespace {

constexpr f64 kPi = std::numbers::pi;
constexpr f64 kDeg = kPi / 180.0;

GeoVector geodeticDeg(f64 latDeg, f64 lonDeg, f64 h) { return {latDeg * kDeg, lonDeg * kDeg, h}; }

}  // namespace

TEST(GeoVector, Arithmetic) {
    const GeoVector a(1, 2, 3);
    const GeoVector b(10, 20, 30);
    GeoVector out;
    a.add(out, b);
    EXPECT_EQ(out, GeoVector(11, 22, 33));
    b.subtract(out, a);
    EXPECT_EQ(out, GeoVector(9, 18, 27));
    a.scale(out, -2.0);
    EXPECT_EQ(out, GeoVector(-2, -4, -6));
    GeoVector::assign(out, b);
    EXPECT_EQ(out, b);
}

TEST(Geodesy, EcefOfEquatorAndPoleMatchTheEllipsoidAxes) {
    GeoVector e;
    geodeticToEcef(geodeticDeg(0, 0, 0), e);
    EXPECT_NEAR(e.x, 6378137.0, 1e-6);
    EXPECT_NEAR(e.y, 0, 1e-6);
    EXPECT_NEAR(e.z, 0, 1e-6);
    geodeticToEcef(geodeticDeg(0, 90, 100), e);
    EXPECT_NEAR(e.y, 6378237.0, 1e-6);
    geodeticToEcef(geodeticDeg(-90, 0, 0), e);
    EXPECT_NEAR(e.z, -6356752.314245, 1e-3);  // WGS-84 semi-minor axis
    EXPECT_NEAR(std::hypot(e.x, e.y), 0, 1e-6);
}

TEST(Geodesy, GeodeticRoundTripOnBothBranches) {
    const f64 latitudes[] = {0, 30, -30, 45.5, -45.5, 60, -60, 80, -80, 89.9, -89.9, 90, -90};
    const f64 heights[] = {0, -100, 1500, 400e3, 20200e3};
    const f64 longitudes[] = {0, 13.4, -120, 179.99};
    for (f64 lat : latitudes) {
        for (f64 h : heights) {
            for (f64 lon : longitudes) {
                SCOPED_TRACE(testing::Message() << "lat " << lat << " lon " << lon << " h " << h);
                GeoVector ecef, back;
                geodeticToEcef(geodeticDeg(lat, lon, h), ecef);
                ASSERT_TRUE(ecefToGeodetic(ecef, back));
                EXPECT_NEAR(back.x / kDeg, lat, 1e-12);
                EXPECT_NEAR(back.z, h, 1e-6);
                if (std::fabs(lat) < 90) {
                    EXPECT_NEAR(back.y / kDeg, lon, 1e-9);
                }
            }
        }
    }
}

TEST(Geodesy, EcefToGeodeticRefusesTheCentreAndNonFiniteInput) {
    GeoVector out(1, 2, 3);
    EXPECT_FALSE(ecefToGeodetic(GeoVector(0, 0, 0), out));
    EXPECT_EQ(out, GeoVector(0, 0, 0));
    out.set(1, 2, 3);
    EXPECT_FALSE(ecefToGeodetic(GeoVector(std::numeric_limits<f64>::quiet_NaN(), 0, 6e6), out));
    EXPECT_EQ(out, GeoVector(0, 0, 0));
    EXPECT_FALSE(ecefToGeodetic(GeoVector(std::numeric_limits<f64>::infinity(), 0, 0), out));
}

TEST(Geodesy, ElevationAndAzimuthInTheLocalFrame) {
    const GeoVector station = geodeticDeg(52.5, 13.4, 80);
    LocalFrame rows;
    localFrameRows(station, rows);
    const f64 sp = std::sin(station.x), cp = std::cos(station.x);
    const f64 sl = std::sin(station.y), cl = std::cos(station.y);
    const GeoVector up(cp * cl, cp * sl, sp), east(-sl, cl, 0), north(-sp * cl, -sp * sl, cp);

    struct Case {
        GeoVector dir;
        f64 elevation, azimuth;
    };
    const Case cases[] = {
        {north, 0, 0},
        {east, 0, kPi / 2},
        {GeoVector(-east.x, -east.y, -east.z), 0, 3 * kPi / 2},  // due west
        {GeoVector(-north.x, -north.y, -north.z), 0, kPi},
    };
    for (const Case& c : cases) {
        GeoVector d, r;
        c.dir.scale(d, 1000.0);
        enuToElevAzim(d, rows, r);
        EXPECT_NEAR(r.x, 1000.0, 1e-9);
        EXPECT_NEAR(r.y, c.elevation, 1e-12);
        EXPECT_NEAR(r.z, c.azimuth, 1e-12);
        GeoVector local;
        d.toLocal(rows, local);
        EXPECT_NEAR(std::hypot(local.x, local.y), 1000.0, 1e-9);
    }

    // A satellite at GPS orbit height straight above.
    GeoVector here, sat, diff, r;
    geodeticToEcef(station, here);
    geodeticToEcef(geodeticDeg(52.5, 13.4, 20200e3), sat);
    sat.subtract(diff, here);
    enuToElevAzim(diff, rows, r);
    EXPECT_NEAR(r.y, kPi / 2, 1e-9);
    EXPECT_NEAR(r.x, 0, 1e-3);
    GeoVector local;
    diff.toLocal(rows, local);
    EXPECT_NEAR(local.z, 20200e3 - 80, 1e-3);

    // 45 degrees up towards the north-east.
    GeoVector ne;
    ne.set(north.x + east.x + std::sqrt(2.0) * up.x, north.y + east.y + std::sqrt(2.0) * up.y,
           north.z + east.z + std::sqrt(2.0) * up.z);
    enuToElevAzim(ne, rows, r);
    EXPECT_NEAR(r.y, kPi / 4, 1e-12);
    EXPECT_NEAR(r.z, kPi / 4, 1e-12);
}

TEST(Utm, MatchesPublishedConversions) {
    struct Case {
        const char* what;
        f64 lat, lon;
        int zone;
        f64 easting, northing, tolerance;
    };
    const Case cases[] = {
        // GeographicLib GeoConvert manual: "33.3 44.4" is "38n 444140.54 3684706.36".
        {"GeoConvert manual", 33.3, 44.4, 38, 444140.54, 3684706.36, 0.01},
        // CN Tower, Toronto: 17T 630084 4833438 (whole metres).
        {"CN Tower", 43.6425667, -79.387139, 17, 630084, 4833438, 1.0},
        // AGI STK Connect manual: 33.5 74.75 is 43S 476779 3706747.
        {"STK manual", 33.5, 74.75, 43, 476779, 3706747, 1.0},
        // The following from GeographicLib GeoConvert -u -s (Krüger series).
        {"Sydney Opera House", -33.8568, 151.2153, 56, 334900.570, 6252288.753, 0.01},
        {"Brazil", -10, -50, 22, 609600.773, 8894421.411, 0.01},
        {"near 80 S", -79.9, 0.1, 31, 443247.872, 1128161.373, 0.01},
        {"Bergen, zone 32 exception", 60.3913, 5.3221, 32, 297353.933, 6700648.345, 0.01},
        {"60 N 5 E, zone 32 exception", 60, 5, 32, 276979.926, 6658157.202, 0.01},
        {"Svalbard 78 N 10 E, zone 33", 78, 10, 33, 384085.475, 8663320.201, 0.01},
        {"Longyearbyen, zone 33", 78.2232, 15.6267, 33, 514278.715, 8683355.469, 0.01},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        f64 n = -1, e = -1;
        ASSERT_TRUE(latLonToUtm(c.lat, c.lon, n, e));
        EXPECT_EQ(utmZone(c.lat, c.lon), c.zone);
        EXPECT_NEAR(e, c.easting, c.tolerance);
        EXPECT_NEAR(n, c.northing, c.tolerance);
    }
}

TEST(Utm, ZonesExceptionsAndLongitudeNormalisation) {
    struct Case {
        f64 lat, lon;
        int zone;
    };
    const Case cases[] = {
        {0, -177, 1},   {0, 180, 1},    {0, -180, 1},  {0, 179.9, 60}, {0, 540, 1},
        {0, -190, 59},  {0, 363, 31},   {60, 5, 32},   {60, 2.9, 31},  {55.9, 5, 31},
        {64, 5, 31},    {60, 12, 33},   {78, 10, 33},  {78, 8.9, 31},  {78, 21, 35},
        {78, 33, 37},   {78, 42, 38},   {71.9, 10, 32}, {-78, 10, 32},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(utmZone(c.lat, c.lon), c.zone) << c.lat << " " << c.lon;
    }
    // Any longitude names the same point as its value in [-180, 180), even
    // one far beyond a few turns (1e17 and 1e16 are exact doubles, and
    // 10^n mod 360 = 280 for n >= 3).
    const f64 same[][2] = {{-190, 170}, {540, -180}, {720.5, 0.5}, {1e17, -80}, {-1e16, 80}};
    for (const auto& p : same) {
        SCOPED_TRACE(testing::Message() << "longitude " << p[0]);
        f64 n1, e1, n2, e2;
        ASSERT_TRUE(latLonToUtm(45, p[0], n1, e1));
        ASSERT_TRUE(latLonToUtm(45, p[1], n2, e2));
        EXPECT_DOUBLE_EQ(n1, n2);
        EXPECT_DOUBLE_EQ(e1, e2);
        EXPECT_EQ(utmZone(45, p[0]), utmZone(45, p[1]));
        // The easting lies in the point's zone (within 3 degrees of its meridian).
        EXPECT_GT(e1, 260000.0);
        EXPECT_LT(e1, 740000.0);
    }
}

TEST(Utm, CentralMeridianAndFalseNorthing) {
    f64 n, e;
    ASSERT_TRUE(latLonToUtm(45, 9, n, e));
    EXPECT_EQ(e, 500000.0);
    ASSERT_TRUE(latLonToUtm(0, 3, n, e));
    EXPECT_NEAR(n, 0, 1e-9);
    f64 nSouth, eSouth;
    ASSERT_TRUE(latLonToUtm(10, 20, n, e));
    ASSERT_TRUE(latLonToUtm(-10, 20, nSouth, eSouth));
    EXPECT_NEAR(nSouth, 10000000.0 - n, 1e-6);
    EXPECT_NEAR(eSouth, e, 1e-6);
    EXPECT_GT(nSouth, 8000000.0);
}

TEST(Utm, FailsOutsideTheBandAndForNonFiniteInput) {
    const f64 nan = std::numeric_limits<f64>::quiet_NaN();
    const f64 inf = std::numeric_limits<f64>::infinity();
    const f64 bad[][2] = {{84.5, 10}, {-80.5, 10}, {90, 0}, {-90, 0}, {nan, 0}, {0, nan}, {0, inf}, {inf, 0}};
    for (const auto& p : bad) {
        f64 n = 1, e = 1;
        EXPECT_FALSE(latLonToUtm(p[0], p[1], n, e)) << p[0] << " " << p[1];
        EXPECT_EQ(n, 0);
        EXPECT_EQ(e, 0);
        EXPECT_EQ(utmZone(p[0], p[1]), 0);
    }
    f64 n, e;
    EXPECT_TRUE(latLonToUtm(84, 10, n, e));
    EXPECT_TRUE(latLonToUtm(-80, 10, n, e));
    EXPECT_TRUE(std::isfinite(n) && std::isfinite(e));
}
