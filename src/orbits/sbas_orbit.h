#pragma once
// SBAS ephemeris object: the broadcast state expanded as a second-order
// polynomial in time.

#include "orbits/sv_eph.h"

namespace orbits {

util::GpsWeekSecond sbasTransmitTime(const SbasEphData& rec);
// t0 (second of day) placed on the day nearest to the transmission time.
util::GpsWeekSecond sbasReferenceTime(const SbasEphData& rec);

class SvEphSbas : public SvEphStored<SbasEphData, util::GpsWeekSecond> {
public:
    using Time = util::GpsWeekSecond;

    explicit SvEphSbas(i32 capacity) : SvEphStored(capacity) {}
    std::unique_ptr<SvEph> clone() const override { return std::make_unique<SvEphSbas>(*this); }

    double sinceTransmission(const SbasEphData& rec, const Time& t) const override {
        return Time::diff(t, sbasTransmitTime(rec));
    }
    double sinceToc(const SbasEphData& rec, const Time& t) const override {
        return Time::diff(t, sbasReferenceTime(rec));
    }
    double sinceToe(const SbasEphData& rec, const Time& t) const override { return sinceToc(rec, t); }
    // Never answered from the cache: the polynomial is cheap.
    void positionFromCache(const Time&, Cache&, Cache&) override {}
    bool computeOrbit(const SbasEphData& rec, const Time& t, Cache& out) const override;
    Time toSystemTime(const util::DateTime& time) const override;
    bool isHealthy(const SbasEphData& rec) const override { return rec.URA < 15; }
    double clockBias(const SbasEphData& rec, double dt) const override {
        return static_cast<double>(rec.aGf0) + static_cast<double>(rec.aGf1) * dt;
    }
    double clockDrift(const SbasEphData& rec, double) const override { return rec.aGf1; }
    i32 ephemerisIod(const SbasEphData& rec) const override { return rec.t0 % 86400; }
    double maxClockAge(const SbasEphData&) const override { return 1800; }
    double maxOrbitAge(const SbasEphData&) const override { return 1800; }
    f32 accuracy(const SbasEphData& rec) const override;
    bool isTransmittedBefore(const SbasEphData& a, const SbasEphData& b) const override {
        return Time::diff(sbasTransmitTime(a), sbasTransmitTime(b)) < 0;
    }

protected:
    bool ageLimitIsHard() const override { return true; }
};

}  // namespace orbits
