/*
 * Supplies the constants, clock polynomial and record checks that the Keplerian base leaves open;
 * the orbit itself is computed there.
 */
#pragma once
// GPS and QZSS ephemeris object.

#include "orbits/keplerian_orbit.h"

namespace orbits {

// Fit interval in hours of a GPS/QZSS record (from its fit flag and IODC).
i32 gpsFitIntervalHours(const GpsEphData& rec);

class SvEphGps : public SvEphGpsBase<GpsEphData> {
public:
    explicit SvEphGps(i32 capacity) : SvEphGpsBase(capacity) {}
    std::unique_ptr<SvEph> clone() const override { return std::make_unique<SvEphGps>(*this); }

    double gravitationalParameter() const override { return 3.986005e14; }
    double earthRotationRate() const override { return 7.2921151467e-5; }
    double relativisticConstant() const override { return -4.442807633e-10; }
    i32 weekModulus() const override { return 1024; }

    util::GpsWeekSecond toSystemTime(const util::DateTime& time) const override;
    // Only bit 0x20 decides: 0x1F still counts as healthy, 0x20 and 0x3F do not.
    bool isHealthy(const GpsEphData& rec) const override { return (rec.health & 0x20) == 0; }
    double clockBias(const GpsEphData& rec, double dt) const override {
        return rec.af0 + rec.af1 * dt + rec.af2 * dt * dt;
    }
    // Derivative of clockBias with respect to dt, hence the factor 2 on af2.
    double clockDrift(const GpsEphData& rec, double dt) const override { return rec.af1 + 2.0 * rec.af2 * dt; }
    i32 ephemerisIod(const GpsEphData& rec) const override { return rec.IODE; }
    double maxClockAge(const GpsEphData& rec) const override;
    // Orbit and clock share one limit, in keeping with isAcceptable, which demands equal toc and
    // toe.
    double maxOrbitAge(const GpsEphData& rec) const override { return maxClockAge(rec); }
    f32 accuracy(const GpsEphData& rec) const override { return uraNominalMetres(rec.URA); }
    double groupDelay(const GpsEphData& rec) const override { return rec.TGD; }
    bool isAcceptable(const GpsEphData& rec) const override {
        // Clock and orbit must belong to one data set: IODC 0x155 pairs with IODE 0x55, its low
        // eight bits.
        return rec.toc == rec.toe && (rec.IODC & 0xFF) == rec.IODE;
    }
};

}  // namespace orbits
