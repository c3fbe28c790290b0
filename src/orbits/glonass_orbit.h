#pragma once
// GLONASS ephemeris object: the broadcast state vector integrated in the
// PZ-90 Earth-fixed frame.

#include <array>

#include "orbits/sv_eph.h"

namespace orbits {

// X, Y, Z (m), Vx, Vy, Vz (m/s), Ax, Ay, Az (m/s^2, luni-solar, held constant).
using GlnState = std::array<double, 9>;

// Time derivative of the six position/velocity elements.
void glnDerivative(const GlnState& y, std::array<double, 6>& dydt);
// One classical fourth-order Runge-Kutta step of length h.
void glnStepRk4(GlnState& y, double h);
// One seven-stage step of length h.
void glnStepRk7(GlnState& y, double h);
// Integrates the state dt seconds (either sign) with the step rule: under
// 60 s one RK4 step; under 600 s one RK7 step; under 900 s two; else twelve.
void propagateGlnState(GlnState& y, double dt);

util::GloDaySecond glnReferenceTime(const GlnEphData& rec);
util::GloDaySecond glnTransmitTime(const GlnEphData& rec);

class SvEphGln : public SvEphStored<GlnEphData, util::GloDaySecond> {
public:
    using Time = util::GloDaySecond;

    explicit SvEphGln(i32 capacity) : SvEphStored(capacity) {}

    i32 glnFrequencyChannel() const override {
        return records_.empty() ? 0 : records_.back().frequencyChannel;
    }

    double sinceTransmission(const GlnEphData& rec, const Time& t) const override {
        return Time::diff(t, glnTransmitTime(rec));
    }
    double sinceToc(const GlnEphData& rec, const Time& t) const override {
        return Time::diff(t, glnReferenceTime(rec));
    }
    double sinceToe(const GlnEphData& rec, const Time& t) const override { return sinceToc(rec, t); }
    void positionFromCache(const Time& t, Cache& cache, Cache& out) override;
    bool computeOrbit(const GlnEphData& rec, const Time& t, Cache& out) const override;
    Time ephemerisTime(const util::DateTime& time, const GlnEphData& rec) const override {
        const Time t = toSystemTime(time);
        return t.plusSeconds(-rec.tauC).value_or(t);
    }
    Time toSystemTime(const util::DateTime& time) const override {
        return util::toGloDaySecond(time).normalised();
    }
    bool isHealthy(const GlnEphData& rec) const override { return rec.health == 0; }
    bool isClockValid(const GlnEphData& rec) const override { return !(rec.tau == 0 && rec.gamma == 0); }
    bool isOrbitPlausible(const GlnEphData& rec) const override;
    double clockBias(const GlnEphData& rec, double dt) const override {
        return -static_cast<double>(rec.tau) + static_cast<double>(rec.gamma) * dt;
    }
    double clockDrift(const GlnEphData& rec, double) const override { return rec.gamma; }
    i32 ephemerisIod(const GlnEphData& rec) const override { return rec.tb; }
    static constexpr double kMaxAge = 2100;  // s
    double maxClockAge(const GlnEphData&) const override { return kMaxAge; }
    double maxOrbitAge(const GlnEphData&) const override { return kMaxAge; }
    // The cached state is taken only when nearer than the record's reference
    // time, which the hard age limit keeps within kMaxAge of the query.
    double cachedStateReach() const override { return kMaxAge; }
    std::unique_ptr<SvEph> clone() const override { return std::make_unique<SvEphGln>(*this); }
    f32 accuracy(const GlnEphData& rec) const override { return 7.5f + 3.0f * rec.E; }
    bool isTransmittedBefore(const GlnEphData& a, const GlnEphData& b) const override {
        return Time::diff(glnTransmitTime(a), glnTransmitTime(b)) < 0;
    }

protected:
    bool ageLimitIsHard() const override { return true; }
};

}  // namespace orbits
