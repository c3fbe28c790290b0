#pragma once
// Keplerian broadcast orbits (GPS, QZSS, Galileo, BeiDou, NavIC): Kepler
// solver, position/velocity/acceleration, relativistic clock term and the
// short step from a cached state.

#include <cmath>
#include <limits>

#include "model/units.h"
#include "orbits/sv_eph.h"

namespace orbits {

// Newton iteration of Kepler's equation E - e sin E = M.
struct KeplerSolver {
    i32 maxIterations = 5;
    double tolerance = 1e-12;  // rad

    // Writes E, iterated from M; returns true when the iteration did not converge.
    bool solve(double e, double M, double& E) const { return solveFrom(e, M, M, E); }

    // The same iterated from `start`.
    bool solveFrom(double e, double M, double start, double& E) const {
        double x = start;
        bool converged = false;
        for (i32 i = 0; i < maxIterations && !converged; ++i) {
            const double next = x - (x - e * std::sin(x) - M) / (1.0 - e * std::cos(x));
            const double step = std::abs(next - x);
            converged = !(step > tolerance);  // a NaN step counts as converged
            x = next;
        }
        E = x;
        return !converged;
    }
};

// A solved point (M, E) of Kepler's equation for one eccentricity, from which
// the solves at nearby mean anomalies start.
struct KeplerAnchor {
    double e = std::numeric_limits<double>::quiet_NaN();  // NaN: none
    double M = std::numeric_limits<double>::quiet_NaN();
    double E = 0;
    double sinE = 0;
    double cosE = 0;

    bool holds(double eccentricity, double meanAnomaly) const { return e == eccentricity && M == meanAnomaly; }

    // E at mean anomaly m from the Taylor series of E(M) about the anchor, to
    // the third order: a minute of GPS orbit away it is off by some 1e-13 rad.
    double startFor(double m) const {
        const double h = m - M;
        const double d1 = 1.0 / (1.0 - e * cosE);
        const double d2 = -e * sinE * d1 * d1 * d1;
        const double d3 = (3.0 * e * e * sinE * sinE * d1 - e * cosE) * d1 * d1 * d1 * d1;
        return E + h * (d1 + h * (d2 / 2.0 + h * d3 / 6.0));
    }
};

// Eccentric anomaly of a record at one time with what the orbit and the
// relativistic clock term take from it.
struct KeplerAnomaly {
    double A = 0;  // semi-major axis, m
    double n = 0;  // corrected mean motion, rad/s
    double E = 0;
    double sinE = 0;
    double cosE = 0;
};

// Argument of latitude u, radius r and inclination i, corrected by the
// second harmonics, with their first and second time derivatives.
struct OrbitPlaneState {
    double u = 0, ud = 0, udd = 0;
    double r = 0, rd = 0, rdd = 0;
    double inc = 0, incd = 0, incdd = 0;
};

// Position in the orbital plane with its first and second time derivatives.
struct PlanePosition {
    double x = 0, y = 0, xd = 0, yd = 0, xdd = 0, ydd = 0;
};

// URA index to metres, nominal values (GPS/QZSS and SBAS).
f32 uraNominalMetres(i32 index);
// URA index to metres, upper bounds of the intervals (BeiDou, NavIC).
f32 uraBoundMetres(i32 index);

template <class Data>
class SvEphGpsBase : public SvEphStored<Data, util::GpsWeekSecond> {
public:
    using Time = util::GpsWeekSecond;
    using Base = SvEphStored<Data, Time>;
    using Cache = typename Base::Cache;

    explicit SvEphGpsBase(i32 capacity) : Base(capacity) {}

    virtual double nodeRate(const Data& rec) const { return rec.OmegaDot - earthRotationRate(); }
    virtual double gravitationalParameter() const = 0;
    virtual double earthRotationRate() const = 0;
    virtual double relativisticConstant() const = 0;
    // Modulus of the system's week numbers.
    virtual i32 weekModulus() const = 0;

    Time transmissionTime(const Data& rec) const { return Time(wrapWeek(rec.week), rec.ttx); }

    // toc or toe placed in the week nearest to the transmission time.
    Time referenceTime(const Data& rec, i32 reference) const {
        const i32 m = weekModulus();
        i32 week = wrapWeek(rec.week);
        const i32 d = reference - rec.ttx;
        if (d > 302400) --week;
        else if (d < -302400) ++week;
        if (week < 0) week += m;
        return Time(week % m, reference);
    }

    double sinceTransmission(const Data& rec, const Time& t) const override {
        return Time::diff(t, transmissionTime(rec));
    }
    double sinceToc(const Data& rec, const Time& t) const override {
        return Time::diff(t, referenceTime(rec, rec.toc));
    }
    double sinceToe(const Data& rec, const Time& t) const override {
        return Time::diff(t, referenceTime(rec, rec.toe));
    }

    bool isTransmittedBefore(const Data& a, const Data& b) const override {
        return Time::diff(transmissionTime(a), transmissionTime(b)) < 0;
    }

    // Second-order step from a state computed less than 0.2 s away.
    static constexpr double kCacheStepReach = 0.2;
    double cachedStateReach() const override { return kCacheStepReach; }
    void positionFromCache(const Time& t, Cache& c, Cache& s) override {
        const double dt = Time::diff(t, c.time);
        if (!(std::abs(dt) < kCacheStepReach)) return;
        s.time = t;
        s.acceleration = c.acceleration;
        s.velocity.set(c.velocity.x + c.acceleration.x * dt, c.velocity.y + c.acceleration.y * dt,
                       c.velocity.z + c.acceleration.z * dt);
        s.position.set(c.position.x + (c.velocity.x + c.acceleration.x * dt / 2) * dt,
                       c.position.y + (c.velocity.y + c.acceleration.y * dt / 2) * dt,
                       c.position.z + (c.velocity.z + c.acceleration.z * dt / 2) * dt);
        s.index = c.index;
    }

    bool computeOrbit(const Data& rec, const Time& t, Cache& s) const override {
        const double tk = sinceToe(rec, t);
        s.time = t;
        KeplerAnomaly k;
        if (!anomalyAt(rec, tk, k)) return false;
        const OrbitPlaneState o = orbitPlane(rec, tk, k);
        toEarthFixed(rec, tk, o, inPlane(o), s);
        return true;
    }

    // F e sqrt(A) sin E, with the mean anomaly at the query time counted from
    // toe (M0 refers to toe).
    double relativisticCorrection(const Data& rec, const Time& t, double /*sinceToc*/, double& rate) const override {
        rate = 0;
        KeplerAnomaly k;
        if (!anomalyAt(rec, sinceToe(rec, t), k)) return 0;
        const double f = relativisticConstant() * rec.e * rec.sqrtA;
        rate = f * k.cosE * k.n / (1.0 - rec.e * k.cosE);
        return f * k.sinE;
    }

    // Spacing in seconds from toe of the anchors the Kepler solves start from.
    static constexpr double kKeplerAnchorSpacing = 60.0;
    static constexpr double kAnchoredEccentricity = 0.2;

protected:
    // Semi-major axis, mean motion and eccentric anomaly of the record tk
    // seconds from toe; false when Kepler's equation does not converge.
    bool anomalyAt(const Data& rec, double tk, KeplerAnomaly& k) const {
        const double sqrtA = rec.sqrtA;
        k.A = sqrtA * sqrtA;
        k.n = std::sqrt(gravitationalParameter()) / (k.A * sqrtA) + rec.deltaN;
        const double M = rec.M0 + k.n * tk;
        if (anchoredStep(rec, k.n, tk, M, k)) return true;
        if (!solveKepler(rec, k.n, tk, M, k.E)) return false;
        k.sinE = std::sin(k.E);
        k.cosE = std::cos(k.E);
        return true;
    }

    // The usual case of solveKepler with its sine and cosine, without calling
    // either: the start lies close to the anchor and one Newton step from it
    // converges. The start's sine and cosine, and those of the converged E,
    // come from the anchor's by angle addition. False when the case is not met.
    bool anchoredStep(const Data& rec, double n, double tk, double M, KeplerAnomaly& k) const {
        const double e = rec.e;
        if (!(e < kAnchoredEccentricity)) return false;
        const KeplerAnchor* anchor = anchorAt(e, rec.M0 + n * anchorTkOf(tk));
        if (!anchor) return false;
        const double x = anchor->startFor(M);
        const double offset = x - anchor->E;
        if (!(std::abs(offset) < kAngleSeriesReach)) return false;
        double sinX = 0, cosX = 0;
        addSmallAngle(anchor->sinE, anchor->cosE, offset, sinX, cosX);
        const double next = x - (x - e * sinX - M) / (1.0 - e * cosX);
        const double step = next - x;
        if (!(std::abs(step) <= keplerSolver.tolerance)) return false;
        k.E = next;
        addSmallAngle(sinX, cosX, step, k.sinE, k.cosE);
        return true;
    }

    // sin and cos of a + d from those of a, for |d| below kAngleSeriesReach:
    // the series of sin d and cos d to d^7 and d^8 leave less than 1e-18.
    static void addSmallAngle(double sinA, double cosA, double d, double& sinOut, double& cosOut) {
        const double d2 = d * d;
        const double sinD = d * (1.0 - d2 / 6.0 * (1.0 - d2 / 20.0 * (1.0 - d2 / 42.0)));
        const double cosD = 1.0 - d2 / 2.0 * (1.0 - d2 / 12.0 * (1.0 - d2 / 30.0 * (1.0 - d2 / 56.0)));
        sinOut = sinA * cosD + cosA * sinD;
        cosOut = cosA * cosD - sinA * sinD;
    }
    static constexpr double kAngleSeriesReach = 0.02;  // rad

    static double anchorTkOf(double tk) { return std::round(tk / kKeplerAnchorSpacing) * kKeplerAnchorSpacing; }

    // E at mean anomaly M (tk seconds from toe). Newton starts from the
    // nearest anchor on the record's grid of tk, itself solved from its mean
    // anomaly and kept, so that the answer depends on the record and tk alone,
    // not on the queries before; from M itself when there is no anchor or the
    // start does not converge. Below e = 0.2 Newton from M converges within
    // its five steps (the error falls as e / (2 (1 - e)) times its square from
    // at most e), so starting elsewhere never turns a failure into an answer.
    bool solveKepler(const Data& rec, double n, double tk, double M, double& E) const {
        if (!(rec.e < kAnchoredEccentricity)) return !keplerSolver.solve(rec.e, M, E);
        const KeplerAnchor* anchor = anchorAt(rec.e, rec.M0 + n * anchorTkOf(tk));
        if (anchor && !keplerSolver.solveFrom(rec.e, M, anchor->startFor(M), E)) return true;
        return !keplerSolver.solve(rec.e, M, E);
    }

    // The anchor at (e, M), solved from M when not the kept one; null when
    // that solve fails or is not finite.
    const KeplerAnchor* anchorAt(double e, double M) const {
        if (anchor_.holds(e, M)) return &anchor_;
        double E = 0;
        if (!std::isfinite(M) || keplerSolver.solve(e, M, E) || !std::isfinite(E)) return nullptr;
        anchor_ = KeplerAnchor{e, M, E, std::sin(E), std::cos(E)};
        return &anchor_;
    }

    // True anomaly plus perigee, corrected by the harmonic terms, with rates.
    static OrbitPlaneState orbitPlane(const Data& rec, double tk, const KeplerAnomaly& k) {
        const double e = rec.e;
        const double sinE = k.sinE;
        const double cosE = k.cosE;
        const double oneMinusECosE = 1.0 - e * cosE;
        const double Ed = k.n / oneMinusECosE;
        const double Edd = -e * sinE * Ed * Ed / oneMinusECosE;

        const double sq1e2 = std::sqrt(1.0 - e * e);
        const double nu = std::atan2(sq1e2 * sinE, cosE - e);
        const double phi = nu + rec.omega;
        const double nud = sq1e2 * Ed / oneMinusECosE;
        const double nudd = 2.0 * sq1e2 * Edd / oneMinusECosE;

        const double s2 = std::sin(2.0 * phi);
        const double c2 = std::cos(2.0 * phi);
        const double Cus = rec.Cus, Cuc = rec.Cuc, Crs = rec.Crs, Crc = rec.Crc, Cis = rec.Cis, Cic = rec.Cic;
        const double du = Cus * s2 + Cuc * c2;
        const double dr = Crs * s2 + Crc * c2;
        const double di = Cis * s2 + Cic * c2;
        const double duRate = Cus * c2 - Cuc * s2;
        const double drRate = Crs * c2 - Crc * s2;
        const double diRate = Cis * c2 - Cic * s2;
        const double nud2 = nud * nud;

        OrbitPlaneState o;
        o.u = phi + du;
        o.ud = nud * (1.0 + 2.0 * duRate);
        o.udd = nudd * (1.0 + 2.0 * duRate) - 4.0 * nud2 * du;
        const double A = k.A;
        o.r = A * oneMinusECosE + dr;
        o.rd = A * e * sinE * Ed + 2.0 * nud * drRate;
        o.rdd = A * e * (sinE * Edd + cosE * Ed * Ed) + 2.0 * nudd * drRate - 4.0 * nud2 * dr;
        o.inc = rec.i0 + rec.IDOT * tk + di;
        o.incd = rec.IDOT + 2.0 * nud * diRate;
        o.incdd = 2.0 * nudd * diRate - 4.0 * nud2 * di;
        return o;
    }

    static PlanePosition inPlane(const OrbitPlaneState& o) {
        const double sinU = std::sin(o.u);
        const double cosU = std::cos(o.u);
        const double r = o.r, rd = o.rd, rdd = o.rdd, ud = o.ud, udd = o.udd;
        PlanePosition p;
        p.x = r * cosU;
        p.y = r * sinU;
        p.xd = rd * cosU - r * ud * sinU;
        p.yd = rd * sinU + r * ud * cosU;
        p.xdd = rdd * cosU - 2.0 * rd * ud * sinU - r * (ud * ud * cosU + udd * sinU);
        p.ydd = rdd * sinU + 2.0 * rd * ud * cosU + r * (udd * cosU - ud * ud * sinU);
        return p;
    }

    // Rotates the in-plane state by the inclination and the node into the
    // Earth-fixed frame.
    void toEarthFixed(const Data& rec, double tk, const OrbitPlaneState& o, const PlanePosition& p, Cache& s) const {
        const double Od = nodeRate(rec);
        const double Om = rec.Omega0 - earthRotationRate() * rec.toe + Od * tk;
        const double sinO = std::sin(Om);
        const double cosO = std::cos(Om);
        const double sinI = std::sin(o.inc);
        const double cosI = std::cos(o.inc);
        const double incd = o.incd, incdd = o.incdd;
        const double xp = p.x, yp = p.y, xpd = p.xd, ypd = p.yd, xpdd = p.xdd, ypdd = p.ydd;

        const double X = xp * cosO - yp * cosI * sinO;
        const double Y = xp * sinO + yp * cosI * cosO;
        const double Z = yp * sinI;

        const double Xd = -Od * Y + xpd * cosO - ypd * cosI * sinO + yp * incd * sinI * sinO;
        const double Yd = Od * X + xpd * sinO + ypd * cosI * cosO - yp * incd * sinI * cosO;
        const double Zd = yp * incd * cosI + ypd * sinI;

        const double bend = incd * incd * cosI + incdd * sinI;
        const double Xdd = Od * (Od * X - 2.0 * Yd) + 2.0 * ypd * incd * sinI * sinO + yp * bend * sinO -
                           ypdd * cosI * sinO + xpdd * cosO;
        const double Ydd = Od * (2.0 * Xd + Od * Y) - 2.0 * ypd * incd * sinI * cosO + xpdd * sinO +
                           ypdd * cosI * cosO - yp * bend * cosO;
        const double Zdd = 2.0 * ypd * incd * cosI + yp * (incdd * cosI - incd * incd * sinI) + ypdd * sinI;

        s.position.set(X, Y, Z);
        s.velocity.set(Xd, Yd, Zd);
        s.acceleration.set(Xdd, Ydd, Zdd);
    }

protected:
    // Week (modulo 1024, as GpsWeekSecond::diff compares them) and second of
    // week as one count of seconds. Closer than 500 weeks, two such counts
    // differ by the week difference diff takes, so their difference is diff's.
    static constexpr double kWeekSeconds = model::kSecondsPerWeek;
    static constexpr double kLinearWeekReach = 500.0 * kWeekSeconds;
    static bool linearWeekSeconds(const Time& t, double& s) {
        if (!(t.seconds() >= 0 && t.seconds() <= kWeekSeconds)) return false;
        const i32 week = ((t.week() % 1024) + 1024) % 1024;
        s = kWeekSeconds * week + t.seconds();
        return true;
    }

    i32 wrapWeek(i32 week) const {
        const i32 m = weekModulus();
        const i32 w = week % m;
        return w < 0 ? w + m : w;
    }

    KeplerSolver keplerSolver;
    // The last anchor solved (one satellite's object is used by one thread at a time).
    mutable KeplerAnchor anchor_;
};

}  // namespace orbits
