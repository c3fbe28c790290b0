#include "plot/mpcomb.h"

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "decoders/input_loader.h"
#include "model/processing_status.h"
#include "model/sat_catalog.h"
#include "model/signal_catalog.h"
#include "model/units.h"
#include "model/workspace.h"
#include "support/test_data.h"

using namespace plot;
using model::f64;
using model::i32;
using model::i64;
using model::u64;

namespace {

constexpr f64 kC = model::kSpeedOfLight;
constexpr f64 kL1 = 1575.42e6;  // IS-GPS-200: 154 x 10.23 MHz
constexpr f64 kL2 = 1227.6e6;   // 120 x 10.23 MHz
constexpr f64 kLambda1 = kC / kL1;
constexpr f64 kLambda2 = kC / kL2;
constexpr f64 kPi = model::kPi;

// GPS L1/L2 values worked out by hand. With f1 / f2 = 77 / 60:
// k1 = 2 f2^2 / (f2^2 - f1^2) = -7200 / 2329, k2 = 2 f1^2 / (f2^2 - f1^2) =
// -11858 / 2329; one TEC unit per second moves L1 - L2 by 40.3e16 (1 / f2^2 -
// 1 / f1^2) m/s; one L1 cycle moves MW by lambda1 f1 / (f1 - f2) = c / (f1 -
// f2), MP1 by lambda1 (k1 - 1) and MP2 by lambda1 k2.
constexpr f64 kK1 = -3.091456;
constexpr f64 kK2 = -5.091456;
constexpr f64 kRateLimit1Tecu = 0.105046;  // m/s
constexpr f64 kMwPerL1Cycle = 0.861918;
constexpr f64 kMp1PerL1Cycle = -0.778578;
constexpr f64 kMp2PerL1Cycle = -0.968872;

// Set up as the drawers do: gap limit one interval, rate limit 1 TEC unit per
// second, window from a 900 s averaging time, GPS L1 and L2.
void setUpLikeDrawer(Mpcomb& mp, i32 intervalMs, f64 f1 = kL1, f64 f2 = kL2) {
    mp.setGapLimit(intervalMs);
    mp.setIonoThreshold(1.0);
    if (const std::optional<u64> w = mpcombWindowEpochs(900, intervalMs)) mp.setWindow(*w);
    mp.setF1(f1);
    mp.setF2(f2);
}

TEST(Mpcomb, ConstructionValuesAndGpsConstants) {
    Mpcomb mp;
    EXPECT_EQ(mp.weight(), 1.0);
    EXPECT_EQ(mp.meanMp1(), 0.0);
    EXPECT_EQ(mp.meanMp2(), 0.0);
    EXPECT_EQ(mp.meanMw(), 0.0);
    EXPECT_EQ(mp.meanMwDev(), 0.0);
    EXPECT_EQ(mp.f1(), kL1);
    EXPECT_EQ(mp.f2(), kL2);
    EXPECT_NEAR(mp.k1(), kK1, 1e-6);
    EXPECT_NEAR(mp.k2(), kK2, 1e-6);
    EXPECT_EQ(mp.prevGeomFree(), 0.0);
    EXPECT_EQ(mp.ionoSetting(), 0.05);
    EXPECT_NEAR(mp.ionoThreshold(), 0.05 * kRateLimit1Tecu, 1e-7);
    EXPECT_EQ(mp.mwFactor(), 5.0);
    EXPECT_EQ(mp.gapLimit(), 60000);
    EXPECT_EQ(mp.lastTime(), 0);
    EXPECT_EQ(mp.count(), 0u);
    EXPECT_EQ(mp.window(), 100u);
    mp.setIonoThreshold(1.0);
    EXPECT_NEAR(mp.ionoThreshold(), kRateLimit1Tecu, 1e-6);
}

// Three epochs 30 s apart: the first seeds an arc with MW 56 m off so the
// mean deviation is large, the second is the base, the third adds one L1
// cycle (0.0063 m/s, under the rate limit). The third returns half the step
// of MP1 and MP2 (the mean of the second and third), and meanMw moves by half
// the MW step.
TEST(Mpcomb, OneL1CycleMovesTheCombinations) {
    Mpcomb mp;
    mp.setIonoThreshold(1.0);
    const f64 p1 = 21'000'000.0, p2 = 21'000'004.0, l1 = 20'999'990.0, l2 = 21'000'001.0;
    ASSERT_TRUE(mp.addEpoch(3'600'000, p1 + 100.0, l1, p2, l2).has_value());
    const std::optional<MpcombResult> base = mp.addEpoch(3'630'000, p1, l1, p2, l2);
    ASSERT_TRUE(base.has_value());
    EXPECT_EQ(base->flags, 0);
    const f64 mwBase = mp.meanMw();
    const std::optional<MpcombResult> slip = mp.addEpoch(3'660'000, p1, l1 + kLambda1, p2, l2);
    ASSERT_TRUE(slip.has_value());
    EXPECT_EQ(slip->flags, 0);
    EXPECT_NEAR(2 * slip->mp1, kMp1PerL1Cycle, 1e-6);
    EXPECT_NEAR(2 * slip->mp2, kMp2PerL1Cycle, 1e-6);
    EXPECT_NEAR(2 * (mp.meanMw() - mwBase), kMwPerL1Cycle, 1e-6);
}

TEST(Mpcomb, SettersClamp) {
    const f64 nan = std::numeric_limits<f64>::quiet_NaN();
    struct Case {
        const char* what;
        std::function<void(Mpcomb&)> set;
        u64 window;
        i64 gapLimit;
        f64 ionoSetting;
    };
    const Case cases[] = {
        {"window 5 gives 10", [](Mpcomb& m) { m.setWindow(5); }, 10, 60000, 0.05},
        {"window 0 gives 10", [](Mpcomb& m) { m.setWindow(0); }, 10, 60000, 0.05},
        {"window 20000 gives 10000", [](Mpcomb& m) { m.setWindow(20000); }, 10000, 60000, 0.05},
        {"window 2^64 - 1 gives 10000", [](Mpcomb& m) { m.setWindow(~u64{0}); }, 10000, 60000, 0.05},
        {"window 30 kept", [](Mpcomb& m) { m.setWindow(30); }, 30, 60000, 0.05},
        {"gap limit -1 gives 0", [](Mpcomb& m) { m.setGapLimit(-1); }, 100, 0, 0.05},
        {"gap limit 1e9 gives 86400000", [](Mpcomb& m) { m.setGapLimit(1'000'000'000); }, 100, 86'400'000, 0.05},
        {"gap limit 30000 kept", [](Mpcomb& m) { m.setGapLimit(30000); }, 100, 30000, 0.05},
        {"iono 25 gives 10", [](Mpcomb& m) { m.setIonoThreshold(25); }, 100, 60000, 10.0},
        {"iono -3 gives 0", [](Mpcomb& m) { m.setIonoThreshold(-3); }, 100, 60000, 0.0},
        {"iono not a number ignored", [=](Mpcomb& m) { m.setIonoThreshold(nan); }, 100, 60000, 0.05},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Mpcomb mp;
        c.set(mp);
        EXPECT_EQ(mp.window(), c.window);
        EXPECT_EQ(mp.gapLimit(), c.gapLimit);
        EXPECT_EQ(mp.ionoSetting(), c.ionoSetting);
        EXPECT_NEAR(mp.ionoThreshold(), c.ionoSetting * kRateLimit1Tecu, 1e-6);
    }
}

// The setters that reset restart the averages; the others keep them.
TEST(Mpcomb, WhichSettersReset) {
    struct Case {
        const char* what;
        std::function<void(Mpcomb&)> set;
        bool resets;
    };
    const Case cases[] = {
        {"setWindow", [](Mpcomb& m) { m.setWindow(50); }, true},
        {"setF1", [](Mpcomb& m) { m.setF1(kL1); }, true},
        {"setF2", [](Mpcomb& m) { m.setF2(1176.45e6); }, true},
        {"reset", [](Mpcomb& m) { m.reset(); }, true},
        {"setIonoThreshold", [](Mpcomb& m) { m.setIonoThreshold(2.0); }, false},
        {"setGapLimit", [](Mpcomb& m) { m.setGapLimit(1000); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Mpcomb mp;
        mp.addEpoch(1000, 21e6 + 3, 21e6, 21e6 + 5, 21e6 + 1);
        mp.addEpoch(2000, 21e6 + 4, 21e6, 21e6 + 5, 21e6 + 1);
        ASSERT_EQ(mp.count(), 1u);
        c.set(mp);
        if (c.resets) {
            EXPECT_EQ(mp.count(), 0u);
            EXPECT_EQ(mp.weight(), 1.0);
            EXPECT_EQ(mp.meanMp1(), 0.0);
            EXPECT_EQ(mp.meanMw(), 0.0);
            EXPECT_EQ(mp.meanMwDev(), 0.0);
            EXPECT_EQ(mp.lastTime(), 0);
            EXPECT_EQ(mp.prevGeomFree(), 0.0);
        } else {
            EXPECT_EQ(mp.count(), 1u);
            EXPECT_EQ(mp.lastTime(), 2000);
            EXPECT_NE(mp.meanMp1(), 0.0);
        }
    }
    Mpcomb mp;
    mp.setF1(1602e6);
    mp.setF2(1246e6);
    // k1 = 2 f2^2 / (f2^2 - f1^2), k2 = 2 f1^2 / (f2^2 - f1^2), GLONASS channel 0.
    EXPECT_NEAR(mp.k1(), 2 * 1246.0 * 1246.0 / (1246.0 * 1246.0 - 1602.0 * 1602.0), 1e-12);
    EXPECT_NEAR(mp.k2(), 2 * 1602.0 * 1602.0 / (1246.0 * 1246.0 - 1602.0 * 1602.0), 1e-12);
}

// An epoch sequence: its times, a code offset on P1 (MP1 moves by it, MW by
// f1 / (f1 + f2) of it) and whole L1 cycles added.
struct EdgeEpoch {
    i64 timeMs;
    f64 p1Offset;
    int l1Cycles;
    i32 flags;  // expected
    f64 mp1;    // expected deviation
};

// The first epoch of a pass is also a Melbourne-Wübbena jump (no mean
// deviation yet: flags 5). MW moves by -0.5621 m per metre of P1 offset, so
// the offsets below stay well inside five mean deviations.
TEST(Mpcomb, EdgeCases) {
    constexpr i64 kT = 36'000'000;  // 10:00
    struct Case {
        const char* what;
        i64 gapLimit;
        std::vector<EdgeEpoch> epochs;
    };
    const std::vector<Case> cases = {
        {"first epoch past the gap limit from time 0 is a gap, second returns 0", 60000,
         {{kT, 0, 0, 5, 0}, {kT + 30000, 1.0, 0, 0, 0}}},
        {"third returns the difference from the mean of second and third", 60000,
         {{kT, 0, 0, 5, 0}, {kT + 30000, 1.0, 0, 0, 0}, {kT + 60000, 1.4, 0, 0, 0.2}}},
        {"same time twice is a gap", 60000,
         {{kT, 0, 0, 5, 0}, {kT + 30000, 1.0, 0, 0, 0}, {kT + 30000, 1.4, 0, 1, 0}}},
        {"gap limit 0: every epoch is a gap", -1,
         {{kT, 0, 0, 5, 0}, {kT + 1, 1.0, 0, 1, 0}, {kT + 2, 1.4, 0, 1, 0}}},
        {"a step of exactly the gap limit keeps the arc, one more ms does not", 30000,
         {{kT, 0, 0, 5, 0}, {kT + 30000, 1.0, 0, 0, 0}, {kT + 60000, 1.4, 0, 0, 0.2},
          {kT + 90001, 1.0, 0, 1, 0}}},
        {"one L1 cycle in one second: rate jump (0.19 m/s), MW within bounds", 60000,
         {{kT, 0, 0, 5, 0}, {kT + 1000, 1.0, 0, 0, 0}, {kT + 2000, 1.0, 1, 2, 0}}},
        {"crossing midnight is a gap", 60000,
         {{86'370'000, 0, 0, 5, 0}, {86'399'000, 1.0, 0, 0, 0}, {0, 1.4, 0, 1, 0}, {30000, 1.0, 0, 0, 0}}},
        {"Melbourne-Wübbena jump: new arc, deviation 0", 60000,
         {{kT, 1.0, 0, 5, 0}, {kT + 30000, 0.0, 0, 0, 0}, {kT + 60000, 0.4, 0, 0, 0.2},
          {kT + 90000, 0.0, 10, 4, 0}, {kT + 120000, 0.4, 10, 0, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Mpcomb mp;
        mp.setIonoThreshold(1.0);
        mp.setGapLimit(c.gapLimit);
        for (std::size_t i = 0; i < c.epochs.size(); ++i) {
            SCOPED_TRACE("epoch " + std::to_string(i));
            const EdgeEpoch& e = c.epochs[i];
            const f64 l1 = 21'000'000.0 + e.l1Cycles * kLambda1;
            const auto r = mp.addEpoch(e.timeMs, 21'000'003.0 + e.p1Offset, l1, 21'000'005.0, 21'000'001.0);
            ASSERT_TRUE(r.has_value());
            EXPECT_EQ(r->flags, e.flags);
            EXPECT_NEAR(r->mp1, e.mp1, 1e-6);
        }
    }
}

// With window 10 the weight falls as 1 / count to 0.1 and stays there.
TEST(Mpcomb, WeightTurnsExponentialAtTheWindow) {
    Mpcomb mp;
    mp.setWindow(10);
    mp.setIonoThreshold(1.0);
    mp.addEpoch(36'000'000, 21'000'013.0, 21'000'000.0, 21'000'005.0, 21'000'001.0);
    for (int k = 1; k <= 30; ++k) {
        const auto r = mp.addEpoch(36'000'000 + 30'000 * k, 21'000'003.0, 21'000'000.0, 21'000'005.0, 21'000'001.0);
        ASSERT_TRUE(r.has_value());
        ASSERT_EQ(r->flags, 0) << k;
        const u64 expectCount = k < 10 ? static_cast<u64>(k) : 10u;
        EXPECT_EQ(mp.count(), expectCount) << k;
        EXPECT_DOUBLE_EQ(mp.weight(), 1.0 / static_cast<f64>(expectCount)) << k;
    }
}

// Two signals on one carrier, a carrier without a wavelength (-1 m gives a
// negative frequency) or a frequency that is not a number give no value and
// leave the state alone; so do measurements that are not numbers.
TEST(Mpcomb, RefusesWhatIsNoCarrierPair) {
    const f64 nan = std::numeric_limits<f64>::quiet_NaN();
    const f64 inf = std::numeric_limits<f64>::infinity();
    struct Case {
        const char* what;
        f64 f1, f2;
        f64 p1;
        bool pair;
        bool ok;
    };
    const Case cases[] = {
        {"GPS L1 and L2", kL1, kL2, 21e6, true, true},
        {"L2 twice (2W and 2X)", kL2, kL2, 21e6, false, false},
        {"0.5 Hz apart", kL1, kL1 + 0.5, 21e6, false, false},
        {"1 Hz apart", kL1, kL1 + 1.0, 21e6, true, true},
        {"no wavelength on carrier 2", kL1, kC / -1.0, 21e6, false, false},
        {"zero frequency", 0.0, kL2, 21e6, false, false},
        {"frequency not a number", nan, kL2, 21e6, false, false},
        {"infinite frequency", kL1, inf, 21e6, false, false},
        {"code not a number", kL1, kL2, nan, true, false},
        {"infinite code", kL1, kL2, inf, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(isCarrierPair(c.f1, c.f2), c.pair);
        Mpcomb mp;
        mp.setF1(c.f1);
        mp.setF2(c.f2);
        const auto r = mp.addEpoch(36'000'000, c.p1, 21e6, 21e6 + 2, 21e6 + 1);
        EXPECT_EQ(r.has_value(), c.ok);
        if (!c.ok) {
            EXPECT_EQ(mp.lastTime(), 0);
            EXPECT_EQ(mp.meanMp1(), 0.0);
            EXPECT_EQ(mp.meanMw(), 0.0);
        } else {
            EXPECT_TRUE(std::isfinite(r->mp1) && std::isfinite(r->mp2));
        }
    }
}

// MP_MOVAVER is read from the registry unchecked: seconds x 1000 is formed
// in 64 bits.
TEST(Mpcomb, WindowFromAveragingTime) {
    struct Case {
        model::u32 seconds;
        i32 intervalMs;
        std::optional<u64> epochs;
    };
    const Case cases[] = {
        {900, 30000, 30},
        {900, 1000, 900},
        {900, 15000, 60},
        {900, 7000, 128},  // integer division
        {4'294'967, 1000, 4'294'967},
        {4'294'968, 1000, 4'294'968},  // x 1000 passes 2^32
        {0xFFFF'FFFFu, 1, 4'294'967'295'000},
        {900, 0, std::nullopt},
        {900, -1000, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(mpcombWindowEpochs(c.seconds, c.intervalMs), c.epochs) << c.seconds << " s / " << c.intervalMs;
    }
    Mpcomb mp;
    mp.setWindow(*mpcombWindowEpochs(0xFFFF'FFFFu, 1));
    EXPECT_EQ(mp.window(), 10000u);
}

// The physical model: P_i = rho + I / f_i^2 + mp_i + noise, L_i = rho - I /
// f_i^2 + N_i lambda_i, with rho over 20,000 km, a slowly changing
// ionosphere (20 +- 5 TEC units over six hours) and constant ambiguities.
struct Sky {
    f64 n1 = 12'345'678.0;
    f64 n2 = -3'210'987.0;
    f64 rho(f64 t) const { return 22'000'000.0 + 1'500'000.0 * std::sin(2 * kPi * t / 43'080.0); }
    f64 iono(f64 t) const { return 40.3 * (20.0 + 5.0 * std::sin(2 * kPi * t / 21'600.0)) * 1e16; }

    struct Obs {
        f64 p1, l1, p2, l2;
    };
    Obs at(f64 t, f64 mp1, f64 noise1, f64 noise2, int extraL1Cycles = 0) const {
        const f64 i1 = iono(t) / (kL1 * kL1);
        const f64 i2 = iono(t) / (kL2 * kL2);
        return {rho(t) + i1 + mp1 + noise1, rho(t) - i1 + (n1 + extraL1Cycles) * kLambda1, rho(t) + i2 + noise2,
                rho(t) - i2 + n2 * kLambda2};
    }
};

// Gaussian code noise from a fixed seed (Box-Muller over a fixed generator,
// so the sequence is the same everywhere).
class Noise {
public:
    Noise(f64 sigma, std::uint64_t seed) : sigma_(sigma), gen_(seed) {}
    f64 next() {
        if (sigma_ == 0) return 0;
        const f64 u1 = (static_cast<f64>(gen_() >> 11) + 0.5) / 9007199254740992.0;
        const f64 u2 = static_cast<f64>(gen_() >> 11) / 9007199254740992.0;
        return sigma_ * std::sqrt(-2 * std::log(u1)) * std::cos(2 * kPi * u2);
    }

private:
    f64 sigma_;
    std::mt19937_64 gen_;
};

constexpr i64 kStartMs = 36'000'000;

struct SkyRun {
    std::vector<MpcombResult> results;
    std::vector<f64> mp1;  // the multipath put into P1
};

// `epochs` epochs at `intervalMs`, P1 multipath mp1(t), noise sigma on both
// codes, `slipCycles` L1 cycles added from epoch `slipAt` on.
// The Melbourne-Wübbena test fires beyond five mean absolute deviations
// (about 4 sigma), and an arc's mean deviation starts from one epoch-to-epoch
// difference, so Gaussian code noise ends an arc now and then: about 3 epochs
// in 10,000 (MpcombPhysicalModel.CodeNoiseFalseAlarmRate). Seed 5 gives a
// noise sequence without such an event in the runs below.
constexpr std::uint64_t kQuietSeed = 5;

SkyRun runSky(i32 intervalMs, int epochs, const std::function<f64(f64)>& mp1, f64 sigma,
              std::uint64_t seed = kQuietSeed, int slipAt = -1, int slipCycles = 0) {
    Sky sky;
    Noise noise(sigma, seed);
    Mpcomb mp;
    setUpLikeDrawer(mp, intervalMs);
    SkyRun run;
    for (int k = 0; k < epochs; ++k) {
        const i64 timeMs = kStartMs + static_cast<i64>(k) * intervalMs;
        const f64 t = static_cast<f64>(timeMs) / 1000.0;
        const f64 m = mp1(t);
        const f64 n1 = noise.next();
        const f64 n2 = noise.next();
        const Sky::Obs o = sky.at(t, m, n1, n2, slipAt >= 0 && k >= slipAt ? slipCycles : 0);
        const std::optional<MpcombResult> r = mp.addEpoch(timeMs, o.p1, o.l1, o.p2, o.l2);
        EXPECT_TRUE(r.has_value()) << k;
        run.results.push_back(r.value_or(MpcombResult{}));
        run.mp1.push_back(m);
    }
    return run;
}

TEST(MpcombPhysicalModel, NoMultipathNoNoiseGivesZero) {
    for (const i32 interval : {1000, 30000}) {
        SCOPED_TRACE(interval);
        const SkyRun run = runSky(interval, 2880, [](f64) { return 0.0; }, 0.0);
        for (std::size_t k = 0; k < run.results.size(); ++k) {
            ASSERT_NEAR(run.results[k].mp1, 0.0, 1e-6) << k;
            ASSERT_NEAR(run.results[k].mp2, 0.0, 1e-6) << k;
        }
    }
}

// A 0.5 m sinusoid of 20 s period on P1 at 1 s: over the first window (900
// epochs) MP1 less the plain mean of the arc's epochs after the first; MP2
// sees none of it; no test fires on the smooth signal.
TEST(MpcombPhysicalModel, MultipathSinusoidFollowedAboutItsRunningMean) {
    const auto mp1 = [](f64 t) { return 0.5 * std::sin(2 * kPi * t / 20.0); };
    const SkyRun run = runSky(1000, 1500, mp1, 0.0);
    EXPECT_EQ(run.results[0].flags & MpcombFlags::kGap, MpcombFlags::kGap);
    f64 sum = 0;
    for (std::size_t k = 1; k < run.results.size(); ++k) {
        SCOPED_TRACE(k);
        ASSERT_EQ(run.results[k].flags, 0);
        ASSERT_NEAR(run.results[k].mp2, 0.0, 1e-6);
        if (k <= 900) {
            sum += run.mp1[k];
            ASSERT_NEAR(run.results[k].mp1, run.mp1[k] - sum / static_cast<f64>(k), 1e-6);
        } else {
            // The mean of a whole number of periods is 0, and the exponential
            // mean of weight 1/900 keeps under 0.5 / 900 / (2 sin(pi / 20)).
            ASSERT_NEAR(run.results[k].mp1, run.mp1[k], 0.005);
        }
    }
}

int countFlagsAfterFirst(const SkyRun& run, std::size_t except = SIZE_MAX) {
    int n = 0;
    for (std::size_t k = 1; k < run.results.size(); ++k)
        if (k != except && run.results[k].flags != 0) ++n;
    return n;
}

TEST(MpcombPhysicalModel, CodeNoiseEndsNoArc) {
    for (const i32 interval : {1000, 30000}) {
        SCOPED_TRACE(interval);
        const SkyRun run = runSky(interval, 2880, [](f64) { return 0.0; }, 0.3);
        EXPECT_EQ(countFlagsAfterFirst(run), 0);
        f64 sq = 0;
        for (std::size_t k = 1; k < run.results.size(); ++k) sq += run.results[k].mp1 * run.results[k].mp1;
        // MP1 is the code noise: RMS near 0.3 m.
        EXPECT_NEAR(std::sqrt(sq / static_cast<f64>(run.results.size() - 1)), 0.3, 0.03);
    }
}

// Over many noise sequences the Melbourne-Wübbena test seldom fires on noise
// alone, and only that test: the rate of L1 - L2 holds no code.
TEST(MpcombPhysicalModel, CodeNoiseFalseAlarmRate) {
    int flagged = 0;
    int epochs = 0;
    for (std::uint64_t seed = 1; seed <= 50; ++seed) {
        const SkyRun run = runSky(30000, 2880, [](f64) { return 0.0; }, 0.3, seed);
        for (std::size_t k = 1; k < run.results.size(); ++k) {
            ++epochs;
            if (run.results[k].flags != 0) ++flagged;
            ASSERT_EQ(run.results[k].flags & ~MpcombFlags::kMelbourneWubbena, 0) << seed << " " << k;
        }
    }
    EXPECT_LT(flagged, epochs / 1000);
}

// A cycle slip on L1 with the code noise on.
TEST(MpcombPhysicalModel, CycleSlips) {
    struct Case {
        const char* what;
        i32 intervalMs;
        int cycles;
        i32 mustHave;  // flag bits set at the slip
        i32 mustNot;   // flag bits clear at the slip
    };
    const Case cases[] = {
        // 0.19 m in 1 s: above the 0.105 m/s limit.
        {"one L1 cycle at 1 s", 1000, 1, MpcombFlags::kIonoRate, MpcombFlags::kGap},
        // 1.9 m in 30 s = 0.063 m/s stays under the limit; MW moves 8.6 m.
        {"ten L1 cycles at 30 s", 30000, 10, MpcombFlags::kMelbourneWubbena,
         MpcombFlags::kGap | MpcombFlags::kIonoRate},
    };
    constexpr int kSlipAt = 1000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const SkyRun run = runSky(c.intervalMs, 2000, [](f64) { return 0.0; }, 0.3, kQuietSeed, kSlipAt, c.cycles);
        const MpcombResult& r = run.results[kSlipAt];
        EXPECT_EQ(r.flags & c.mustHave, c.mustHave);
        EXPECT_EQ(r.flags & c.mustNot, 0);
        EXPECT_EQ(r.mp1, 0.0);
        EXPECT_EQ(r.mp2, 0.0);
        EXPECT_EQ(countFlagsAfterFirst(run, kSlipAt), 0);
    }
}

// Real data: York (RINEX 2.11, 30 s, GPS), C1/L1 as 1C and P2/L2 as 2W, one
// Mpcomb per satellite over the file's epochs as the drawers feed it. Worked
// from the file text apart from this code, the RMS per satellite is 0.32 to
// 0.46 m for MP1 and 0.41 to 0.57 m for MP2, above MP1 on every satellite
// (the L2 code is the noisier).
TEST(MpcombRealData, YorkMultipathPerSatellite) {
    SKARVELIN_DATA_FILE(path, "rinex-obs/york0440.15o");
    auto ws = std::make_unique<model::Workspace>();
    ws->job.inputCount = 1;
    model::setFixedTextTruncated(ws->job.inputs[0].path, path.string());
    ASSERT_EQ(decoders::loadInputFile(*ws, 0, model::SourceType::kRinex), model::ProcessingStatus::kOk);
    const model::ChannelRecord& ch = ws->channels[0];
    ASSERT_EQ(ch.intervalMs, 30000);

    constexpr model::SignalSlot kRef = 1;     // 1C
    constexpr model::SignalSlot kOther = 23;  // 2W
    int satellites = 0;
    for (int prn = 1; prn < 33; ++prn) {
        SCOPED_TRACE("G" + std::to_string(prn));
        Mpcomb mp;
        mp.setGapLimit(ch.intervalMs);
        mp.setIonoThreshold(1.0);
        mp.setWindow(mpcombWindowEpochs(900, ch.intervalMs).value());
        bool started = false;
        f64 sq1 = 0, sq2 = 0;
        int n = 0;
        for (const model::EpochRecord& e : ch.epochs) {
            const model::SatEntry* sat = model::findSatEntry(e.satellites(), model::kSysGps, prn);
            const model::SignalEntry* s1 = model::findSignalEntry(sat, kRef);
            const model::SignalEntry* s2 = model::findSignalEntry(sat, kOther);
            constexpr model::u8 kCodePhase = model::SignalFlags::kCode | model::SignalFlags::kPhase;
            if (!s1 || !s2 || (s1->flags & kCodePhase) != kCodePhase || (s2->flags & kCodePhase) != kCodePhase)
                continue;
            const f64 lambda1 = model::carrierWavelength(*sat, kRef);
            const f64 lambda2 = model::carrierWavelength(*sat, kOther);
            if (!started) {
                ASSERT_TRUE(isCarrierPair(kC / lambda1, kC / lambda2));
                mp.setF1(kC / lambda1);
                mp.setF2(kC / lambda2);
                started = true;
            }
            const auto r = mp.addEpoch(e.time.msOfDay, s1->code, s1->phase * lambda1, s2->code, s2->phase * lambda2);
            ASSERT_TRUE(r.has_value());
            sq1 += r->mp1 * r->mp1;
            sq2 += r->mp2 * r->mp2;
            ++n;
        }
        if (n == 0) continue;
        ++satellites;
        const f64 rms1 = std::sqrt(sq1 / n);
        const f64 rms2 = std::sqrt(sq2 / n);
        EXPECT_GT(rms1, 0.25);
        EXPECT_LT(rms1, 0.55);
        EXPECT_GT(rms2, rms1);
    }
    EXPECT_EQ(satellites, 30);
}

}  // namespace
