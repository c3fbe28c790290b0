#pragma once
// Code multipath combinations MP1 and MP2 of one satellite tracked on two
// carriers, less their running arc means. An arc ends at a gap in time, at a
// jump in the rate of the geometry-free phase (ionospheric rate) and at a jump
// in the Melbourne-Wübbena combination.

#include <optional>

#include "model/gnss_ids.h"

namespace plot {

// Bits of MpcombResult::flags: the tests that started a new arc.
namespace MpcombFlags {
inline constexpr model::i32 kGap = 1;
inline constexpr model::i32 kIonoRate = 2;
inline constexpr model::i32 kMelbourneWubbena = 4;
}  // namespace MpcombFlags

// One epoch's deviations from the arc means, metres.
struct MpcombResult {
    model::f64 mp1 = 0;
    model::f64 mp2 = 0;
    model::i32 flags = 0;
};

// Two carriers the dual-frequency combinations can use: finite, positive
// frequencies at least 1 Hz apart. Two signals on one carrier (GPS L2 P(Y)
// and L2C, GLONASS L1 C/A and P) are no pair.
inline constexpr model::f64 kMinCarrierSeparationHz = 1.0;
bool isCarrierPair(model::f64 faHz, model::f64 fbHz);

// The averaging window in epochs for an averaging time in seconds (the
// settings value MP_MOVAVER) and a data interval in ms, in 64 bits; none
// while the interval is not known (0) or not positive.
std::optional<model::u64> mpcombWindowEpochs(model::u32 averagingSeconds, model::i32 intervalMs);

class Mpcomb {
public:
    static constexpr model::u64 kMinWindow = 10;
    static constexpr model::u64 kMaxWindow = 10000;
    static constexpr model::i64 kMaxGapLimitMs = 86'400'000;
    static constexpr model::f64 kMaxIonoSetting = 10.0;  // TEC units per second

    Mpcomb();
    virtual ~Mpcomb() = default;

    // Recomputes the coefficients and the rate limit, restarts the averages.
    void reset();
    // Clamped to 10..10000 epochs; resets.
    void setWindow(model::u64 epochs);
    // Carrier frequencies, Hz; each resets.
    void setF1(model::f64 hz);
    void setF2(model::f64 hz);
    // Ionospheric rate in TEC units per second, clamped to 0..10 (a value that
    // is not a number is ignored); no reset.
    void setIonoThreshold(model::f64 tecuPerSecond);
    // Largest step in time that keeps an arc, clamped to 0..86400000 ms; no reset.
    void setGapLimit(model::i64 ms);

    // One epoch at `timeMs`: codes P1, P2 and phases L1, L2 of the two
    // carriers, all in metres. None, and the state untouched, while the
    // frequencies are no carrier pair or when a combination is not a finite
    // number.
    std::optional<MpcombResult> addEpoch(model::i64 timeMs, model::f64 p1, model::f64 l1, model::f64 p2, model::f64 l2);

    model::f64 weight() const { return weight_; }
    model::f64 meanMp1() const { return meanMp1_; }
    model::f64 meanMp2() const { return meanMp2_; }
    model::f64 meanMw() const { return meanMw_; }
    model::f64 meanMwDev() const { return meanMwDev_; }
    model::f64 f1() const { return f1_; }
    model::f64 f2() const { return f2_; }
    model::f64 k1() const { return k1_; }
    model::f64 k2() const { return k2_; }
    model::f64 prevGeomFree() const { return prevGeomFree_; }
    model::f64 ionoSetting() const { return ionoSetting_; }
    model::f64 ionoThreshold() const { return ionoThreshold_; }  // m/s
    model::f64 mwFactor() const { return mwFactor_; }
    model::i64 gapLimit() const { return gapLimit_; }
    model::i64 lastTime() const { return lastTime_; }
    model::u64 count() const { return count_; }
    model::u64 window() const { return window_; }

private:
    void computeThreshold();

    model::f64 weight_ = 1.0;  // of the newest epoch in the averages
    model::f64 meanMp1_ = 0;
    model::f64 meanMp2_ = 0;
    model::f64 meanMw_ = 0;
    model::f64 meanMwDev_ = 0;   // mean |MW - meanMw|
    model::f64 f1_ = 1.57542e9;  // GPS L1
    model::f64 f2_ = 1.2276e9;   // GPS L2
    model::f64 k1_ = 0;
    model::f64 k2_ = 0;
    model::f64 prevGeomFree_ = 0;  // L1 - L2 of the previous epoch, m
    model::f64 ionoSetting_ = 0.05;
    model::f64 ionoThreshold_ = 0;
    model::f64 mwFactor_ = 5.0;
    model::i64 gapLimit_ = 60'000;
    model::i64 lastTime_ = 0;
    model::u64 count_ = 0;  // epochs averaged in the arc, at most window
    model::u64 window_ = 100;
};

}  // namespace plot
