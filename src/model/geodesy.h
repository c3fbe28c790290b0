#pragma once
// WGS-84 Earth model: 3-vectors, ECEF <-> geodetic conversion, the local
// north/east/up frame, elevation and azimuth, and latitude/longitude to UTM.

#include <array>

#include "model/gnss_ids.h"

namespace model {

// WGS-84 constants with the values this system uses (note the two values
// of 1 - e^2, one per direction of conversion).
namespace wgs84 {
inline constexpr f64 kA = 6378137.0;                      // semi-major axis, m
inline constexpr f64 kE2 = 0.00669437999014;              // first eccentricity squared
inline constexpr f64 kOneMinusE2Forward = 0.99330562000987;  // geodeticToEcef
inline constexpr f64 kOneMinusE2Inverse = 0.99330562000986;  // ecefToGeodetic
inline constexpr f64 kOnePlusEp2 = 1.0067394967422751;    // 1 + e'^2
inline constexpr f64 kAE2 = 42697.672707171565;           // a e^2, m
inline constexpr f64 kUtmE2 = 0.006694379983166804;
inline constexpr f64 kUtmEp2 = 0.006739496735207596;      // e^2 / (1 - e^2)
inline constexpr f64 kUtmK0 = 0.9996;
inline constexpr f64 kUtmFalseEasting = 500000.0;
inline constexpr f64 kUtmFalseNorthing = 10000000.0;     // southern latitudes
}  // namespace wgs84

// Latitudes UTM covers; outside them latLonToUtm fails.
inline constexpr f64 kUtmMinLatitudeDeg = -80.0;
inline constexpr f64 kUtmMaxLatitudeDeg = 84.0;

struct GeoVector;
using LocalFrame = std::array<GeoVector, 3>;

// Three doubles: ECEF x/y/z (m), or latitude/longitude (rad) and height (m),
// or local north/east/up (m).
struct GeoVector {
    f64 x = 0;
    f64 y = 0;
    f64 z = 0;

    constexpr GeoVector() = default;
    constexpr GeoVector(f64 x_, f64 y_, f64 z_) : x(x_), y(y_), z(z_) {}

    constexpr void set(f64 x_, f64 y_, f64 z_) {
        x = x_;
        y = y_;
        z = z_;
    }
    static constexpr void assign(GeoVector& destination, const GeoVector& source) { destination = source; }

    constexpr void add(GeoVector& out, const GeoVector& other) const {
        out.set(x + other.x, y + other.y, z + other.z);
    }
    constexpr void subtract(GeoVector& out, const GeoVector& other) const {
        out.set(x - other.x, y - other.y, z - other.z);
    }
    constexpr void scale(GeoVector& out, const f64& scalar) const {
        out.set(scalar * x, scalar * y, scalar * z);
    }

    // This ECEF difference vector in the local frame: north, east, up.
    constexpr void toLocal(const LocalFrame& rows, GeoVector& local) const;

    constexpr bool operator==(const GeoVector&) const = default;
};

constexpr void GeoVector::toLocal(const LocalFrame& rows, GeoVector& local) const {
    local.set(x * rows[0].x + y * rows[1].x + z * rows[2].x,
              x * rows[0].y + y * rows[1].y + z * rows[2].y,
              x * rows[0].z + y * rows[1].z + z * rows[2].z);
}

// Geodetic (lat, lon rad; h m) to ECEF (m).
void geodeticToEcef(const GeoVector& geodetic, GeoVector& ecef);

// ECEF to geodetic. False, with a zero result, for the zero vector, a
// non-finite input or when the iteration does not converge.
bool ecefToGeodetic(const GeoVector& ecef, GeoVector& geodetic);

// Rows of the local frame of a geodetic point (see GeoVector::toLocal).
void localFrameRows(const GeoVector& geodetic, LocalFrame& rows);

// result.x = horizontal distance (m), result.y = elevation, result.z =
// azimuth in [0, 2 pi) (rad), of an ECEF difference vector.
void enuToElevAzim(const GeoVector& difference, const LocalFrame& rows, GeoVector& result);

// UTM zone (1..60, with the Norway and Svalbard exceptions) of a latitude
// and longitude in degrees; any longitude is brought into [-180, 180).
// 0 outside the UTM latitudes or for non-finite input.
int utmZone(f64 latitudeDeg, f64 longitudeDeg);

// Northing and easting (m) in the point's own zone; southern latitudes
// carry the 10,000 km false northing. False, with both outputs 0, outside
// the UTM latitudes or for non-finite input.
bool latLonToUtm(f64 latitudeDeg, f64 longitudeDeg, f64& northing, f64& easting);

}  // namespace model
