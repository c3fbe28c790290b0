#include "plot/mpcomb.h"

#include <algorithm>
#include <cmath>

namespace plot {

using model::f64;
using model::i32;
using model::i64;
using model::u32;
using model::u64;

namespace {

// First-order ionospheric delay of a carrier: 40.3 x TEC / f^2 metres, TEC
// in electrons per square metre (one TEC unit is 1e16).
constexpr f64 kIonoConstant = 40.3;
constexpr f64 kTecUnit = 1e16;

}  // namespace

bool isCarrierPair(f64 faHz, f64 fbHz) {
    return std::isfinite(faHz) && std::isfinite(fbHz) && faHz > 0 && fbHz > 0 &&
           std::fabs(faHz - fbHz) >= kMinCarrierSeparationHz;
}

std::optional<u64> mpcombWindowEpochs(u32 averagingSeconds, i32 intervalMs) {
    if (intervalMs <= 0) return std::nullopt;
    return static_cast<u64>(averagingSeconds) * 1000u / static_cast<u64>(intervalMs);
}

Mpcomb::Mpcomb() { reset(); }

void Mpcomb::reset() {
    const f64 a = f2_ * f2_;
    const f64 b = f1_ * f1_;
    k1_ = 2 * a / (a - b);
    k2_ = 2 * b / (a - b);
    weight_ = 1.0;
    meanMp1_ = 0;
    meanMp2_ = 0;
    meanMw_ = 0;
    meanMwDev_ = 0;
    count_ = 0;
    prevGeomFree_ = 0;
    lastTime_ = 0;
    computeThreshold();
}

void Mpcomb::setWindow(u64 epochs) {
    window_ = std::clamp(epochs, kMinWindow, kMaxWindow);
    reset();
}

void Mpcomb::setF1(f64 hz) {
    f1_ = hz;
    reset();
}

void Mpcomb::setF2(f64 hz) {
    f2_ = hz;
    reset();
}

void Mpcomb::setIonoThreshold(f64 tecuPerSecond) {
    if (std::isnan(tecuPerSecond)) return;
    ionoSetting_ = std::clamp(tecuPerSecond, 0.0, kMaxIonoSetting);
    computeThreshold();
}

void Mpcomb::setGapLimit(i64 ms) { gapLimit_ = std::clamp<i64>(ms, 0, kMaxGapLimitMs); }

// The difference of the two carriers' ionospheric delays for ionoSetting TEC
// units, which is what L1 - L2 moves by per second at that rate.
void Mpcomb::computeThreshold() {
    ionoThreshold_ =
        std::fabs((f1_ * f1_ - f2_ * f2_) / (f1_ * f1_) / (f2_ * f2_) * kIonoConstant * kTecUnit * ionoSetting_);
}

std::optional<MpcombResult> Mpcomb::addEpoch(i64 timeMs, f64 p1, f64 l1, f64 p2, f64 l2) {
    if (!isCarrierPair(f1_, f2_)) return std::nullopt;

    const f64 geomFree = l1 - l2;
    const f64 mp1 = p1 - l1 + k1_ * geomFree;
    const f64 mp2 = p2 - l2 + k2_ * geomFree;
    const f64 mw = (f1_ * l1 - f2_ * l2) / (f1_ - f2_) - (f1_ * p1 + f2_ * p2) / (f1_ + f2_);
    const f64 dev = std::fabs(mw - meanMw_);
    if (!std::isfinite(mp1) || !std::isfinite(mp2) || !std::isfinite(mw) || !std::isfinite(dev)) return std::nullopt;

    // A step that does not fit in 64 bits is a gap like any other too long.
    i64 dt = 0;
    const bool dtOverflow = __builtin_sub_overflow(timeMs, lastTime_, &dt);
    const bool gap = dtOverflow || dt <= 0 || dt > gapLimit_;

    // |dG / dt| against the limit; 0 / 0 is not a number and does not fire,
    // a change over no time is an infinite rate and does.
    const f64 geomFreeStep = geomFree - prevGeomFree_;
    bool ionoJump = false;
    if (!dtOverflow)
        ionoJump =
            dt == 0 ? geomFreeStep != 0 : std::fabs(geomFreeStep / (static_cast<f64>(dt) * 0.001)) > ionoThreshold_;

    const bool mwJump = dev > meanMwDev_ * mwFactor_;

    const i32 flags = (gap ? MpcombFlags::kGap : 0) | (ionoJump ? MpcombFlags::kIonoRate : 0) |
                      (mwJump ? MpcombFlags::kMelbourneWubbena : 0);

    if (flags != 0) {
        // A new arc: this epoch only seeds the means.
        meanMp1_ = mp1;
        meanMp2_ = mp2;
        meanMw_ = mw;
        meanMwDev_ = dev;
        count_ = 0;
        weight_ = 1.0;
    } else if (count_ != window_) {
        // A plain average of the arc until `window` epochs are in, then an
        // exponential one with weight 1 / window.
        ++count_;
        weight_ = 1.0 / static_cast<f64>(count_);
    }

    meanMp1_ = meanMp1_ * (1 - weight_) + mp1 * weight_;
    meanMp2_ = meanMp2_ * (1 - weight_) + mp2 * weight_;
    meanMw_ = meanMw_ * (1 - weight_) + mw * weight_;
    meanMwDev_ = meanMwDev_ * (1 - weight_) + dev * weight_;

    lastTime_ = timeMs;
    prevGeomFree_ = geomFree;
    return MpcombResult{mp1 - meanMp1_, mp2 - meanMp2_, flags};
}

}  // namespace plot
