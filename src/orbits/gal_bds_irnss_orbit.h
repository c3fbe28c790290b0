#pragma once
// Galileo, BeiDou and NavIC ephemeris objects: Keplerian orbits with their own
// time scales, constants, health, age and acceptance rules, and the rotation
// of BeiDou geostationary orbits into the Earth-fixed frame.

#include "orbits/keplerian_orbit.h"

namespace orbits {

// Galileo signal-in-space accuracy index (0-255) to metres.
f32 galSisaMetres(i32 index);
// Age in seconds of a BeiDou AODC/AODE byte.
i32 bdsAgeOfData(i32 n);
// True for BeiDou geostationary satellite numbers (1-5, 59-63).
bool isBdsGeo(i32 number);


// Turns a Keplerian state of a geostationary satellite, computed with an
// inertially fixed node, into the Earth-fixed frame: x axis by -5 degrees, then
// z axis by we * tk.
void rotateBdsGeo(double tk, double we, SvPosCache<util::GpsWeekSecond>& s);

class SvEphGal : public SvEphGpsBase<GalEphData> {
public:
    explicit SvEphGal(i32 capacity) : SvEphGpsBase(capacity) {}
    std::unique_ptr<SvEph> clone() const override { return std::make_unique<SvEphGal>(*this); }

    double gravitationalParameter() const override { return 3.986004418e14; }
    double earthRotationRate() const override { return 7.2921151467e-5; }
    double relativisticConstant() const override { return -4.442807309e-10; }
    i32 weekModulus() const override { return 4096; }

    // Galileo selects by clock reference time.
    double sinceTransmission(const GalEphData& rec, const util::GpsWeekSecond& t) const override {
        return sinceToc(rec, t);
    }
    util::GpsWeekSecond toSystemTime(const util::DateTime& time) const override;
    // Records are ordered by ttx but selected by toc.
    bool selectsInStoreOrder() const override { return false; }
    bool linearSelectionTime(const GalEphData& rec, double& s) const override {
        return linearWeekSeconds(referenceTime(rec, rec.toc), s);
    }
    bool linearQueryTime(const util::GpsWeekSecond& t, double& s) const override { return linearWeekSeconds(t, s); }
    double linearScaleReach() const override { return kLinearWeekReach; }
    bool isHealthy(const GalEphData& rec) const override {
        return (rec.dataSources & 1) != 0 && (rec.SHS & 0x3) == 0 && (rec.DVS & 0x1) == 0;
    }
    double clockBias(const GalEphData& rec, double dt) const override {
        return rec.af0 + rec.af1 * dt + rec.af2 * dt * dt;
    }
    double clockDrift(const GalEphData& rec, double dt) const override {
        return static_cast<double>(rec.af1) + 2.0 * rec.af2 * dt;
    }
    i32 ephemerisIod(const GalEphData& rec) const override { return (rec.toe / 720) % 240; }
    double maxClockAge(const GalEphData&) const override { return 9300; }
    double maxOrbitAge(const GalEphData&) const override { return 9300; }
    // The record keeps no SISA index: "no accuracy prediction available".
    f32 accuracy(const GalEphData&) const override { return galSisaMetres(255); }
    double groupDelay(const GalEphData& rec) const override { return rec.BGDa; }
    // Only I/NAV (E1-B) records enter the store.
    bool isAcceptable(const GalEphData& rec) const override { return (rec.dataSources & 1) != 0; }
};

class SvEphBds : public SvEphGpsBase<BdsEphData> {
public:
    SvEphBds(i32 number, i32 capacity) : SvEphGpsBase(capacity), isGeo(isBdsGeo(number)) {}
    std::unique_ptr<SvEph> clone() const override { return std::make_unique<SvEphBds>(*this); }

    double gravitationalParameter() const override { return 3.986004418e14; }
    double earthRotationRate() const override { return 7.292115e-5; }
    double relativisticConstant() const override { return -4.442807309e-10; }
    i32 weekModulus() const override { return 8192; }
    double nodeRate(const BdsEphData& rec) const override {
        return isGeo ? rec.OmegaDot : rec.OmegaDot - earthRotationRate();
    }

    bool computeOrbit(const BdsEphData& rec, const util::GpsWeekSecond& t,
                      SvPosCache<util::GpsWeekSecond>& s) const override;
    util::GpsWeekSecond toSystemTime(const util::DateTime& time) const override;
    bool isHealthy(const BdsEphData& rec) const override { return rec.SatH1 == 0; }
    double clockBias(const BdsEphData& rec, double dt) const override {
        return static_cast<double>(rec.a0) + rec.a1 * dt + rec.a2 * dt * dt;
    }
    double clockDrift(const BdsEphData& rec, double dt) const override {
        return static_cast<double>(rec.a1) + 2.0 * rec.a2 * dt;
    }
    i32 ephemerisIod(const BdsEphData& rec) const override { return (rec.toe / 720) % 240; }
    double maxClockAge(const BdsEphData& rec) const override { return bdsAgeOfData(rec.AODC) + 300; }
    double maxOrbitAge(const BdsEphData& rec) const override { return bdsAgeOfData(rec.AODE) + 300; }
    f32 accuracy(const BdsEphData& rec) const override { return uraBoundMetres(rec.URA); }
    double groupDelay(const BdsEphData& rec) const override { return rec.TGD1; }

    const bool isGeo;
};

class SvEphIrnss : public SvEphGpsBase<IrnssEphData> {
public:
    explicit SvEphIrnss(i32 capacity) : SvEphGpsBase(capacity) {}
    std::unique_ptr<SvEph> clone() const override { return std::make_unique<SvEphIrnss>(*this); }

    double gravitationalParameter() const override { return 3.986005e14; }
    double earthRotationRate() const override { return 7.2921151467e-5; }
    double relativisticConstant() const override { return -4.442807633e-10; }
    i32 weekModulus() const override { return 1024; }

    util::GpsWeekSecond toSystemTime(const util::DateTime& time) const override;
    bool isHealthy(const IrnssEphData& rec) const override { return (rec.healthFlags & 0x4) == 0; }
    double clockBias(const IrnssEphData& rec, double dt) const override {
        return rec.af0 + rec.af1 * dt + rec.af2 * dt * dt;
    }
    double clockDrift(const IrnssEphData& rec, double dt) const override { return rec.af1 + 2.0 * rec.af2 * dt; }
    i32 ephemerisIod(const IrnssEphData& rec) const override { return rec.IODEC; }
    double maxClockAge(const IrnssEphData& rec) const override;
    double maxOrbitAge(const IrnssEphData& rec) const override { return maxClockAge(rec); }
    f32 accuracy(const IrnssEphData& rec) const override { return uraBoundMetres(rec.URA); }
    double groupDelay(const IrnssEphData& rec) const override { return rec.TGD; }
};

}  // namespace orbits
