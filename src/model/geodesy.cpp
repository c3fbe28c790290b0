#include "model/geodesy.h"

#include <cmath>

#include "model/units.h"

namespace model {

namespace {

// Longitude in degrees brought into [-180, 180). fmod is exact, so even a
// huge longitude names one meridian, the same for the zone and the easting.
f64 normaliseLongitudeDeg(f64 lon) {
    f64 l = std::fmod(lon, 360.0);  // (-360, 360)
    if (l >= 180.0)
        l -= 360.0;
    else if (l < -180.0)
        l += 360.0;
    return l >= 180.0 ? -180.0 : l;  // -180 - tiny can round up to 180
}

bool inUtmBand(f64 latDeg, f64 lonDeg) {
    return std::isfinite(latDeg) && std::isfinite(lonDeg) && latDeg >= kUtmMinLatitudeDeg &&
           latDeg <= kUtmMaxLatitudeDeg;
}

// Zone of a normalised longitude.
int zoneOf(f64 latDeg, f64 lon) {
    int zone = static_cast<int>(std::floor((lon + 180.0) / 6.0)) + 1;
    if (zone > 60) zone = 60;
    if (zone < 1) zone = 1;
    if (latDeg >= 56.0 && latDeg < 64.0 && lon >= 3.0 && lon < 12.0) zone = 32;  // south-west Norway
    if (latDeg >= 72.0 && latDeg < 84.0) {                                      // Svalbard
        if (lon >= 0.0 && lon < 9.0)
            zone = 31;
        else if (lon >= 9.0 && lon < 21.0)
            zone = 33;
        else if (lon >= 21.0 && lon < 33.0)
            zone = 35;
        else if (lon >= 33.0 && lon < 42.0)
            zone = 37;
    }
    return zone;
}

}  // namespace

void geodeticToEcef(const GeoVector& geodetic, GeoVector& ecef) {
    const f64 sinLat = std::sin(geodetic.x);
    const f64 cosLat = std::cos(geodetic.x);
    const f64 n = wgs84::kA / std::sqrt(1.0 - wgs84::kE2 * sinLat * sinLat);
    const f64 h = geodetic.z;
    ecef.set((n + h) * cosLat * std::cos(geodetic.y), (n + h) * cosLat * std::sin(geodetic.y),
             (wgs84::kOneMinusE2Forward * n + h) * sinLat);
}

bool ecefToGeodetic(const GeoVector& ecef, GeoVector& geodetic) {
    const f64 X = ecef.x;
    const f64 Y = ecef.y;
    const f64 Z = ecef.z;
    geodetic.set(0, 0, 0);
    if (!std::isfinite(X) || !std::isfinite(Y) || !std::isfinite(Z)) return false;
    if (X == 0 && Y == 0 && Z == 0) return false;  // the Earth's centre has no latitude

    const f64 lon = std::atan2(Y, X);
    const f64 p = std::sqrt(X * X + Y * Y);
    const bool equatorial = p >= std::fabs(Z);
    f64 t0, E, C, D;
    if (equatorial) {  // iterate on tan(latitude)
        t0 = Z / p;
        E = wgs84::kOnePlusEp2;
        C = wgs84::kA * std::sqrt(E);
        D = C * wgs84::kE2 / p;
    } else {  // near the poles: on cot(latitude)
        t0 = p / Z;
        E = wgs84::kOneMinusE2Inverse;
        C = 0;
        D = -wgs84::kAE2 / std::fabs(Z);
    }
    f64 t = t0;
    f64 f = t0;
    bool converged = false;
    for (int i = 0; i < 20; ++i) {
        f = t0 + D * t / std::sqrt(E + t * t);
        if (std::fabs(f - t) < 1e-12) {
            converged = true;
            break;
        }
        t = f;
    }
    if (!converged) return false;

    if (equatorial) {
        geodetic.set(std::atan(f), lon, (p - C / std::sqrt(E + f * f)) * std::sqrt(1.0 + f * f));
    } else {
        const f64 pole = Z >= 0 ? kPi / 2 : -kPi / 2;
        geodetic.set(pole - std::atan(f), lon,
                     (std::fabs(Z) - wgs84::kA * E / std::sqrt(E + f * f)) * std::sqrt(1.0 + f * f));
    }
    return true;
}

void localFrameRows(const GeoVector& geodetic, LocalFrame& rows) {
    const f64 sp = std::sin(geodetic.x);
    const f64 cp = std::cos(geodetic.x);
    const f64 sl = std::sin(geodetic.y);
    const f64 cl = std::cos(geodetic.y);
    rows[0].set(-sp * cl, -sl, cp * cl);
    rows[1].set(-sp * sl, cl, cp * sl);
    rows[2].set(cp, 0.0, sp);
}

void enuToElevAzim(const GeoVector& difference, const LocalFrame& rows, GeoVector& result) {
    GeoVector local;
    difference.toLocal(rows, local);
    const f64 d = std::sqrt(local.x * local.x + local.y * local.y);
    f64 azimuth = std::atan2(local.y, local.x);
    if (azimuth < 0) azimuth += 2 * kPi;
    if (azimuth >= 2 * kPi) azimuth = 0;  // -0 rounding up to 2 pi
    result.set(d, std::atan2(local.z, d), azimuth);
}

int utmZone(f64 latitudeDeg, f64 longitudeDeg) {
    if (!inUtmBand(latitudeDeg, longitudeDeg)) return 0;
    return zoneOf(latitudeDeg, normaliseLongitudeDeg(longitudeDeg));
}

bool latLonToUtm(f64 latitudeDeg, f64 longitudeDeg, f64& northing, f64& easting) {
    northing = 0;
    easting = 0;
    if (!inUtmBand(latitudeDeg, longitudeDeg)) return false;
    const f64 lonDeg = normaliseLongitudeDeg(longitudeDeg);
    const int zone = zoneOf(latitudeDeg, lonDeg);

    const f64 lat = latitudeDeg * kRadPerDeg;
    const f64 lon = lonDeg * kRadPerDeg;
    const f64 lon0 = (6.0 * zone - 183.0) * kRadPerDeg;

    constexpr f64 a = wgs84::kA;
    constexpr f64 e2 = wgs84::kUtmE2;
    constexpr f64 ep2 = wgs84::kUtmEp2;
    constexpr f64 k0 = wgs84::kUtmK0;
    const f64 sinLat = std::sin(lat);
    const f64 cosLat = std::cos(lat);
    const f64 tanLat = std::tan(lat);
    const f64 N = a / std::sqrt(1.0 - e2 * sinLat * sinLat);
    const f64 T = tanLat * tanLat;
    const f64 C = ep2 * cosLat * cosLat;
    const f64 A = cosLat * (lon - lon0);

    // Meridian arc; the series coefficients for e^2 = 0.006694379983166804.
    const f64 M = a * (0.9983242984545433 * lat - 0.0025146070578944673 * std::sin(2 * lat) +
                       2.6390465888249263e-6 * std::sin(4 * lat) - 3.418046075912556e-9 * std::sin(6 * lat));

    const f64 A2 = A * A;
    const f64 A3 = A2 * A;
    const f64 A4 = A2 * A2;
    const f64 A5 = A4 * A;
    const f64 A6 = A4 * A2;
    easting = k0 * N * (A + (1 - T + C) * A3 / 6 + (5 - 18 * T + T * T + 72 * C - 58 * ep2) * A5 / 120) +
              wgs84::kUtmFalseEasting;
    northing = k0 * (M + N * tanLat *
                             (A2 / 2 + (5 - T + 9 * C + 4 * C * C) * A4 / 24 +
                              (61 - 58 * T + T * T + 600 * C - 330 * ep2) * A6 / 720));
    if (latitudeDeg < 0) northing += wgs84::kUtmFalseNorthing;
    return true;
}

}  // namespace model
