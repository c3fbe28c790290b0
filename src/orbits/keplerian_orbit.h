#pragma once
// Keplerian broadcast orbits (GPS, QZSS, Galileo, BeiDou, NavIC): Kepler
// solver, position/velocity/acceleration, relativistic clock term and the
// short step from a cached state.

#include <cmath>

#include "model/units.h"
#include "orbits/sv_eph.h"

namespace orbits {

// Newton iteration of Kepler's equation E - e sin E = M.
struct KeplerSolver {
    i32 maxIterations = 5;
    double tolerance = 1e-12;  // rad

    // Writes E; returns true when the iteration did not converge.
    bool solve(double e, double M, double& E) const {
        double x = M;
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
    double sinceToc(const Data& rec, const Time& t) const override { return Time::diff(t, referenceTime(rec, rec.toc)); }
    double sinceToe(const Data& rec, const Time& t) const override { return Time::diff(t, referenceTime(rec, rec.toe)); }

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
        const double mu = gravitationalParameter();
        const double we = earthRotationRate();
        const double tk = sinceToe(rec, t);
        s.time = t;

        const double sqrtA = rec.sqrtA;
        const double A = sqrtA * sqrtA;
        const double e = rec.e;
        const double n = std::sqrt(mu) / (A * sqrtA) + rec.deltaN;
        const double M = rec.M0 + n * tk;
        double E = 0;
        if (keplerSolver.solve(e, M, E)) return false;

        const double sinE = std::sin(E);
        const double cosE = std::cos(E);
        const double oneMinusECosE = 1.0 - e * cosE;
        const double Ed = n / oneMinusECosE;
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

        const double u = phi + du;
        const double ud = nud * (1.0 + 2.0 * duRate);
        const double udd = nudd * (1.0 + 2.0 * duRate) - 4.0 * nud2 * du;

        const double r = A * oneMinusECosE + dr;
        const double rd = A * e * sinE * Ed + 2.0 * nud * drRate;
        const double rdd = A * e * (sinE * Edd + cosE * Ed * Ed) + 2.0 * nudd * drRate - 4.0 * nud2 * dr;

        const double inc = rec.i0 + rec.IDOT * tk + di;
        const double incd = rec.IDOT + 2.0 * nud * diRate;
        const double incdd = 2.0 * nudd * diRate - 4.0 * nud2 * di;

        const double sinU = std::sin(u);
        const double cosU = std::cos(u);
        const double xp = r * cosU;
        const double yp = r * sinU;
        const double xpd = rd * cosU - r * ud * sinU;
        const double ypd = rd * sinU + r * ud * cosU;
        const double xpdd = rdd * cosU - 2.0 * rd * ud * sinU - r * (ud * ud * cosU + udd * sinU);
        const double ypdd = rdd * sinU + 2.0 * rd * ud * cosU + r * (udd * cosU - ud * ud * sinU);

        const double Od = nodeRate(rec);
        const double Om = rec.Omega0 - we * rec.toe + Od * tk;
        const double sinO = std::sin(Om);
        const double cosO = std::cos(Om);
        const double sinI = std::sin(inc);
        const double cosI = std::cos(inc);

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
        return true;
    }

    // F e sqrt(A) sin E, with the mean anomaly at the query time counted from
    // toe (M0 refers to toe).
    double relativisticCorrection(const Data& rec, const Time& t, double /*sinceToc*/,
                                  double& rate) const override {
        rate = 0;
        const double sqrtA = rec.sqrtA;
        const double A = sqrtA * sqrtA;
        const double n = std::sqrt(gravitationalParameter()) / (A * sqrtA) + rec.deltaN;
        const double M = rec.M0 + n * sinceToe(rec, t);
        double E = 0;
        if (keplerSolver.solve(rec.e, M, E)) return 0;
        const double k = relativisticConstant() * rec.e * sqrtA;
        const double cosE = std::cos(E);
        rate = k * cosE * n / (1.0 - rec.e * cosE);
        return k * std::sin(E);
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
};

}  // namespace orbits
