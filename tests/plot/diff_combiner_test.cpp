#include "plot/diff_combiner.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "decoders/input_loader.h"
#include "model/processing_status.h"
#include "model/sat_catalog.h"
#include "model/signal_catalog.h"
#include "model/units.h"
#include "model/workspace.h"
#include "plot/mpcomb.h"
#include "support/test_data.h"

using namespace plot;
using model::f64;

namespace {

constexpr f64 kC = model::kSpeedOfLight;
constexpr f64 kL1 = 1575.42e6;  // IS-GPS-200
constexpr f64 kL2 = 1227.6e6;
constexpr f64 kLambda1 = kC / kL1;
constexpr f64 kLambda2 = kC / kL2;
constexpr f64 kNan = std::numeric_limits<f64>::quiet_NaN();
constexpr model::u8 kCodePhaseDoppler =
    model::SignalFlags::kCode | model::SignalFlags::kPhase | model::SignalFlags::kDoppler;
constexpr model::u8 kCodePhase = model::SignalFlags::kCode | model::SignalFlags::kPhase;

TEST(DiffCombiner, FlagsAndSetters) {
    DiffFlags out{7, 7};
    EXPECT_EQ(makeDiffFlags(out), (DiffFlags{1, 1}));
    EXPECT_EQ(out, (DiffFlags{1, 1}));

    DiffCombiner dc;
    dc.init(DiffFlags{0, 1}, kL1, kL2);
    EXPECT_EQ(dc.keepWholeCycles(), 0);
    EXPECT_EQ(dc.rangeBiasTerm(), 1);
    EXPECT_EQ(dc.freqM(), kL1);
    EXPECT_EQ(dc.freqL(), kL2);
    dc.init(out, kL2, kL1);
    EXPECT_EQ(dc.keepWholeCycles(), 1);
    EXPECT_EQ(dc.rangeBiasTerm(), 1);
    dc.setKeepWholeCycles(0);
    dc.setRangeBiasTerm(0);
    dc.setFrequencies(1602e6, 1602.5625e6);
    EXPECT_EQ(dc.keepWholeCycles(), 0);
    EXPECT_EQ(dc.rangeBiasTerm(), 0);
    EXPECT_EQ(dc.freqM(), 1602e6);
    EXPECT_EQ(dc.freqL(), 1602.5625e6);
}

// A phase double difference of `cycles` on one carrier: only B's phase time
// of m is set, on a frequency of 2^30 Hz, where cycles / f x f is exact.
std::optional<f64> phaseDdOf(f64 cycles, model::u8 keepWhole, model::u8 rangeBias) {
    constexpr f64 f = 1073741824.0;
    DiffCombiner dc;
    dc.init(DiffFlags{keepWhole, rangeBias}, f, f);
    DiffInput a{0, 0, 20e6, kC / f, 0, 0, 21e6, kC / f, 0};
    DiffInput b = a;
    b.phaseTimeM = cycles / f;
    return dc.phaseDiff(a, b);
}

TEST(DiffCombiner, FractionalCycleReduction) {
    struct Case {
        f64 cycles;
        f64 reduced;
        f64 tolerance;
    };
    const Case cases[] = {
        {2.3, 0.3, 1e-12},
        {-2.3, -0.3, 1e-12},
        {2.5, -0.5, 0},
        {-2.5, 0.5, 0},
        {0.0, 0.0, 0},
        {0.4, 0.4, 1e-15},
        {-0.4, -0.4, 1e-15},
        {0.5, -0.5, 0},
        {-0.5, 0.5, 0},
        // Far receivers: beyond 2^31 and 2^32 cycles the fraction stays.
        {3e9 + 0.3, 0.3, 1e-6},
        {-3e9 - 0.3, -0.3, 1e-6},
        {5e12 + 0.25, 0.25, 1e-3},
    };
    for (const Case& c : cases) {
        for (const model::u8 rangeBias : {0, 1}) {
            SCOPED_TRACE(std::to_string(c.cycles) + " range bias " + std::to_string(rangeBias));
            const std::optional<f64> reduced = phaseDdOf(c.cycles, 0, rangeBias);
            ASSERT_TRUE(reduced.has_value());
            EXPECT_NEAR(*reduced, c.reduced, c.tolerance);
            const std::optional<f64> whole = phaseDdOf(c.cycles, 1, rangeBias);
            ASSERT_TRUE(whole.has_value());
            EXPECT_EQ(*whole, c.cycles);
        }
    }
}

// With both receiver clocks 0 nothing goes through the Doppler; the code
// double difference is that of the raw codes; GPS satellites (one frequency)
// give the same phase double difference with or without the range term.
TEST(DiffCombiner, ZeroClocks) {
    const DiffInput a{0.0701, 1200.0, 21'015'000.25, kLambda1, 0.0732, -800.0, 21'950'000.5, kLambda1, 0};
    const DiffInput b{0.0704, 1300.0, 21'105'000.75, kLambda1, 0.0729, -700.0, 21'860'000.0, kLambda1, 0};
    const f64 expectCycles = ((0.0704 - 0.0701) - (0.0729 - 0.0732)) * kL1;
    const f64 expectCode = (21'105'000.75 - 21'860'000.0) - (21'015'000.25 - 21'950'000.5);
    for (const model::u8 rangeBias : {0, 1}) {
        DiffCombiner dc;
        dc.init(DiffFlags{1, rangeBias}, kL1, kL1);
        const auto phase = dc.phaseDiff(a, b);
        ASSERT_TRUE(phase.has_value());
        EXPECT_NEAR(*phase, expectCycles, 1e-6);
        EXPECT_EQ(dc.dopplerTerm(), 0.0);
        EXPECT_EQ(dc.biasTerm(), 0.0);
        EXPECT_EQ(dc.result(), *phase);
        const auto code = dc.codeDiff(a, b);
        ASSERT_TRUE(code.has_value());
        EXPECT_NEAR(*code, expectCode, 1e-8);
        EXPECT_EQ(dc.result(), *code);
    }
}

// The working copies keep the phase times as used (less the clocks when the
// clocks go that way) and the Dopplers.
TEST(DiffCombiner, WorkingCopies) {
    const DiffInput a{0.07, 100.0, 21e6, kLambda1, 0.08, 200.0, 22e6, kLambda1, 1e-4};
    const DiffInput b{0.09, 300.0, 23e6, kLambda1, 0.06, 400.0, 20e6, kLambda1, -2e-4};
    DiffCombiner dc;
    dc.init(DiffFlags{1, 0}, kL1, kL1);
    ASSERT_TRUE(dc.phaseDiff(a, b).has_value());
    const DiffWorkingCopies& w = dc.working();
    EXPECT_EQ(w.bPhaseTimeM, 0.09 + 2e-4);
    EXPECT_EQ(w.bPhaseTimeL, 0.06 + 2e-4);
    EXPECT_EQ(w.aPhaseTimeM, 0.07 - 1e-4);
    EXPECT_EQ(w.aPhaseTimeL, 0.08 - 1e-4);
    EXPECT_EQ(w.bDopplerM, 300.0);
    EXPECT_EQ(w.bDopplerL, 400.0);
    EXPECT_EQ(w.aDopplerM, 100.0);
    EXPECT_EQ(w.aDopplerL, 200.0);
    // (300 x -2e-4 - 100 x 1e-4) - (400 x -2e-4 - 200 x 1e-4) cycles.
    EXPECT_NEAR(dc.dopplerTerm(), 0.03, 1e-15);
    ASSERT_TRUE(dc.codeDiff(a, b).has_value());
    EXPECT_EQ(dc.working().bPhaseTimeM, 0.09);
    EXPECT_EQ(dc.working().aPhaseTimeL, 0.08);
}

TEST(DiffCombiner, RefusesWhatIsNoMeasurement) {
    const DiffInput good{0.07, 100.0, 21e6, kLambda1, 0.08, 200.0, 22e6, kLambda1, 0};
    struct Case {
        const char* what;
        f64 freqM;
        f64 wavelengthL;
        f64 codeM;
        bool phaseOk;
        bool codeOk;
    };
    const Case cases[] = {
        {"all given", kL1, kLambda1, 21e6, true, true},
        {"carrier of l without wavelength", kL1, -1.0, 21e6, false, false},
        {"frequency of m 0", 0.0, kLambda1, 21e6, false, true},
        {"frequency of m negative", -kL1, kLambda1, 21e6, false, true},
        {"frequency of m not a number", kNan, kLambda1, 21e6, false, true},
        {"code of m not a number", kL1, kLambda1, kNan, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DiffCombiner dc;
        dc.init(DiffFlags{1, 1}, c.freqM, kL1);
        DiffInput b = good;
        b.wavelengthL = c.wavelengthL;
        b.codeM = c.codeM;
        EXPECT_EQ(dc.phaseDiff(good, b).has_value(), c.phaseOk);
        if (!c.phaseOk) {
            EXPECT_EQ(dc.result(), 0.0);
        }
        EXPECT_EQ(dc.codeDiff(good, b).has_value(), c.codeOk);
    }
}

TEST(FrequencyPair, SettersAndWavelengths) {
    FrequencyPair p;
    setFrequencyPair(p, kL1, kL2);
    EXPECT_EQ(p.fa, kL1);
    EXPECT_EQ(p.fb, kL2);
    EXPECT_TRUE(setFrequencyPairFromWavelengths(p, kLambda2, kLambda1));
    EXPECT_NEAR(p.fa, kL2, 1e-6);
    EXPECT_NEAR(p.fb, kL1, 1e-6);
    EXPECT_FALSE(setFrequencyPairFromWavelengths(p, kLambda1, -1.0));
    EXPECT_EQ(p.fa, 0.0);
    EXPECT_EQ(p.fb, 0.0);
    EXPECT_FALSE(melbourneWubbena(p, 21e6, 21e6, 21e6, 21e6).has_value());
    EXPECT_FALSE(setFrequencyPairFromWavelengths(p, 0.0, kLambda1));
    EXPECT_FALSE(setFrequencyPairFromWavelengths(p, kNan, kLambda1));
}

// With P_i = rho + I_i and L_i = rho - I_i + N_i lambda_i the geometry and
// the ionosphere cancel: MW = c (N1 - N2) / (f1 - f2), 0.861918 m per cycle
// of the wide lane.
TEST(MelbourneWubbena, WideLaneOfThePhysicalModel) {
    FrequencyPair p;
    setFrequencyPair(p, kL1, kL2);
    struct Case {
        f64 rho;
        f64 i1;  // m on L1
        f64 n1, n2;
    };
    const Case cases[] = {{21e6, 5.0, 0, 0}, {21e6, 5.0, 1, 0}, {23.5e6, 12.0, 1000, 1003}, {20.2e6, 2.0, -5, 7}};
    for (const Case& c : cases) {
        const f64 i2 = c.i1 * (kL1 / kL2) * (kL1 / kL2);
        const auto mw =
            melbourneWubbena(p, c.rho + c.i1, c.rho + i2, c.rho - c.i1 + c.n1 * kLambda1, c.rho - i2 + c.n2 * kLambda2);
        ASSERT_TRUE(mw.has_value());
        EXPECT_NEAR(*mw, (c.n1 - c.n2) * 0.861918, 1e-5) << c.n1 << " " << c.n2;
    }
    struct Refused {
        const char* what;
        f64 fa, fb;
    };
    const Refused refused[] = {
        {"one carrier", kL2, kL2},
        {"0.25 Hz apart", kL1, kL1 - 0.25},
        {"no wavelength", kL1, kC / -1.0},
        {"not a number", kNan, kL2},
    };
    for (const Refused& r : refused) {
        setFrequencyPair(p, r.fa, r.fb);
        EXPECT_FALSE(melbourneWubbena(p, 21e6, 21e6 + 1, 21e6 + 2, 21e6 + 3).has_value()) << r.what;
    }
}

std::unique_ptr<model::Workspace> loadRinex(const std::vector<std::filesystem::path>& paths) {
    auto ws = std::make_unique<model::Workspace>();
    ws->job.inputCount = static_cast<model::u8>(paths.size());
    for (std::size_t i = 0; i < paths.size(); ++i) {
        model::setFixedTextTruncated(ws->job.inputs[i].path, paths[i].string());
        EXPECT_EQ(decoders::loadInputFile(*ws, static_cast<int>(i), model::SourceType::kRinex),
                  model::ProcessingStatus::kOk)
            << paths[i];
    }
    return ws;
}

bool hasAll(const model::SignalEntry* s, model::u8 bits) { return s && (s->flags & bits) == bits; }

// NYA1 (Trimble NetR9) tracks GPS L2 as 2W and 2X, GLONASS L1 as 1C and 1P:
// two signals on one carrier make no Melbourne-Wübbena value.
TEST(MelbourneWubbenaRealData, OneCarrierGivesNoValue) {
    SKARVELIN_DATA_FILE(path, "rinex-obs/NYA100NOR_S_20241240000_01D_30S_MO.crx");
    const auto ws = loadRinex({path});
    const model::ChannelRecord& ch = ws->channels[0];
    ASSERT_FALSE(ch.epochs.empty());
    struct Pair {
        model::SatSystemId system;
        model::SignalSlot a, b;
        bool value;
    };
    const Pair pairs[] = {
        {model::kSysGps, 23, 27, false},    // 2W, 2X
        {model::kSysGlonass, 1, 5, false},  // 1C, 1P
        {model::kSysGps, 1, 23, true},      // 1C, 2W
        {model::kSysGlonass, 1, 22, true},  // 1C, 2P
    };
    for (const Pair& pr : pairs) {
        SCOPED_TRACE(std::string(model::signalCode(pr.a)) + " with " + std::string(model::signalCode(pr.b)));
        int seen = 0;
        for (std::size_t e = 0; e < ch.epochs.size(); e += 40) {
            for (const model::SatEntry& sat : ch.epochs[e].satellites()) {
                if (sat.system != pr.system) continue;
                const model::SignalEntry* a = model::findSignalEntry(&sat, pr.a);
                const model::SignalEntry* b = model::findSignalEntry(&sat, pr.b);
                if (!hasAll(a, kCodePhase) || !hasAll(b, kCodePhase)) continue;
                const f64 wa = model::carrierWavelength(sat, pr.a);
                const f64 wb = model::carrierWavelength(sat, pr.b);
                FrequencyPair fp;
                if (!setFrequencyPairFromWavelengths(fp, wa, wb)) continue;
                const auto mw = melbourneWubbena(fp, a->code, b->code, a->phase * wa, b->phase * wb);
                ++seen;
                EXPECT_EQ(mw.has_value(), pr.value);
                if (mw) {
                    EXPECT_TRUE(std::isfinite(*mw));
                }
            }
        }
        EXPECT_GT(seen, 100);
    }
}

// One receiver's view of satellites m and l on slot 1C.
DiffInput inputOf(const model::SatEntry& m, const model::SatEntry& l, f64 clock) {
    const model::SignalEntry* sm = model::findSignalEntry(&m, 1);
    const model::SignalEntry* sl = model::findSignalEntry(&l, 1);
    const f64 wm = model::carrierWavelength(m, 1);
    const f64 wl = model::carrierWavelength(l, 1);
    return {sm->phase * wm / kC, sm->doppler, sm->code, wm, sl->phase * wl / kC, sl->doppler, sl->code, wl, clock};
}

// Receiver B is receiver A with its clock 0.4 ms ahead: it measured at true
// time T - delta, so each code reads c delta + lambda D delta more and each
// phase f delta + D delta cycles more (D positive approaching). The double
// differences must not see it.
TEST(DiffCombinerRealData, ReceiverClockOffsetCancels) {
    SKARVELIN_DATA_FILE(path, "rinex-obs/NYA100NOR_S_20241240000_01D_30S_MO.crx");
    const auto ws = loadRinex({path});
    const model::ChannelRecord& ch = ws->channels[0];
    ASSERT_FALSE(ch.epochs.empty());
    const model::EpochRecord& epochA = ch.epochs[0];
    constexpr f64 delta = 0.4e-3;

    // Epoch B: the same satellites with the clock applied.
    std::vector<model::SatEntry> satsB;
    std::vector<model::SignalEntry> sigsB;
    for (const model::SatEntry& s : epochA.satellites()) {
        satsB.push_back(s);
        for (const model::SignalEntry& g : s.signalSpan()) {
            model::SignalEntry moved = g;
            const f64 lambda = model::carrierWavelength(s, g.slot);
            if (lambda > 0) {
                moved.code += kC * delta + lambda * g.doppler * delta;
                moved.phase += kC / lambda * delta + g.doppler * delta;
            }
            sigsB.push_back(moved);
        }
    }
    model::EpochRecord epochB;
    ASSERT_TRUE(epochB.assignSatellites(satsB, sigsB));

    std::vector<std::size_t> usable;
    const auto satsA = epochA.satellites();
    for (std::size_t i = 0; i < satsA.size(); ++i) {
        const model::SatEntry& s = satsA[i];
        if ((s.system == model::kSysGps || s.system == model::kSysGlonass) &&
            hasAll(model::findSignalEntry(&s, 1), kCodePhaseDoppler) && model::carrierWavelength(s, 1) > 0)
            usable.push_back(i);
    }

    int gloPairs = 0, gpsPairs = 0;
    f64 largestDopplerTerm = 0;
    for (std::size_t x = 0; x < usable.size(); ++x) {
        for (std::size_t y = x + 1; y < usable.size(); ++y) {
            const model::SatEntry& m = satsA[usable[x]];
            const model::SatEntry& l = satsA[usable[y]];
            if (m.system != l.system) continue;
            const bool glonass = m.system == model::kSysGlonass;
            if (glonass && m.gloFreq == l.gloFreq) continue;
            SCOPED_TRACE(std::to_string(m.system) + ":" + std::to_string(m.prn) + " - " + std::to_string(l.prn));
            const DiffInput a = inputOf(m, l, 0.0);
            const DiffInput b = inputOf(epochB.satellites()[usable[x]], epochB.satellites()[usable[y]], delta);
            const f64 fm = kC / a.wavelengthM;
            const f64 fl = kC / a.wavelengthL;

            DiffCombiner dc;
            DiffFlags flags;
            dc.init(makeDiffFlags(flags), fm, fl);
            const auto code = dc.codeDiff(a, b);
            ASSERT_TRUE(code.has_value());
            EXPECT_NEAR(*code, 0.0, 1e-6);

            dc.setRangeBiasTerm(0);
            const auto clocksOff = dc.phaseDiff(a, b);
            ASSERT_TRUE(clocksOff.has_value());
            EXPECT_NEAR(*clocksOff, 0.0, 1e-6);
            largestDopplerTerm = std::max(largestDopplerTerm, std::fabs(dc.dopplerTerm()));

            // Through the code of l: a rest of (fm - fl) lambda_l D_l delta / c cycles.
            dc.setRangeBiasTerm(1);
            const auto rangeTerm = dc.phaseDiff(a, b);
            ASSERT_TRUE(rangeTerm.has_value());
            EXPECT_NEAR(*rangeTerm, 0.0, glonass ? 0.01 : 1e-6);
            if (glonass) {
                EXPECT_NE(dc.biasTerm(), 0.0);
                ++gloPairs;
            } else {
                EXPECT_NEAR(*rangeTerm, *clocksOff, 1e-6);
                ++gpsPairs;
            }
        }
    }
    EXPECT_GT(gloPairs, 5);
    EXPECT_GT(gpsPairs, 5);
    // The clock term is large: a wrong sign would leave twice it.
    EXPECT_GT(largestDopplerTerm, 0.5);
}

// PDEL (A) and FLRS (B), EUREF stations on the Azores some 500 km apart, on
// 2021-01-01 over their common 33 minutes, GPS 1C: phase minus code double
// difference is ambiguities and twice the ionosphere, which move little.
TEST(DiffCombinerRealData, TwoReceiversPhaseAgainstCode) {
    SKARVELIN_DATA_FILE(pathA, "rinex-obs/pdel0010.21o");
    SKARVELIN_DATA_FILE(pathB, "rinex-obs/flrs0010.12o");
    const auto ws = loadRinex({pathA, pathB});
    const model::ChannelRecord& chA = ws->channels[0];
    const model::ChannelRecord& chB = ws->channels[1];
    ASSERT_FALSE(chA.epochs.empty());
    ASSERT_FALSE(chB.epochs.empty());

    std::map<std::pair<int, int>, std::vector<f64>> series;
    f64 largestDd = 0;
    int commonEpochs = 0;
    std::size_t j = 0;
    for (const model::EpochRecord& ea : chA.epochs) {
        while (j < chB.epochs.size() && chB.epochs[j].time.msOfDay < ea.time.msOfDay) ++j;
        if (j == chB.epochs.size()) break;
        const model::EpochRecord& eb = chB.epochs[j];
        if (eb.time.msOfDay != ea.time.msOfDay) continue;
        ++commonEpochs;
        std::vector<int> prns;
        for (const model::SatEntry& s : ea.satellites()) {
            if (s.system != model::kSysGps || !hasAll(model::findSignalEntry(&s, 1), kCodePhase)) continue;
            const model::SatEntry* o = model::findSatEntry(eb.satellites(), model::kSysGps, s.prn);
            if (o && hasAll(model::findSignalEntry(o, 1), kCodePhase)) prns.push_back(s.prn);
        }
        for (std::size_t x = 0; x < prns.size(); ++x) {
            for (std::size_t y = x + 1; y < prns.size(); ++y) {
                const auto am = model::findSatEntry(ea.satellites(), model::kSysGps, prns[x]);
                const auto al = model::findSatEntry(ea.satellites(), model::kSysGps, prns[y]);
                const auto bm = model::findSatEntry(eb.satellites(), model::kSysGps, prns[x]);
                const auto bl = model::findSatEntry(eb.satellites(), model::kSysGps, prns[y]);
                const DiffInput a = inputOf(*am, *al, 0.0);
                const DiffInput b = inputOf(*bm, *bl, 0.0);
                DiffCombiner dc;
                DiffFlags flags;
                dc.init(makeDiffFlags(flags), kL1, kL1);
                const auto phase = dc.phaseDiff(a, b);
                const auto code = dc.codeDiff(a, b);
                ASSERT_TRUE(phase && code);
                largestDd = std::max(largestDd, std::fabs(*phase));
                series[{prns[x], prns[y]}].push_back(*phase * kLambda1 - *code);

                dc.setKeepWholeCycles(0);
                const auto fraction = dc.phaseDiff(a, b);
                ASSERT_TRUE(fraction.has_value());
                EXPECT_LE(std::fabs(*fraction), 0.5);
                EXPECT_NEAR(std::remainder(*fraction - *phase, 1.0), 0.0, 1e-6);
            }
        }
    }
    std::size_t wholeSpan = 0;
    for (const auto& [pair, values] : series) {
        if (values.size() == static_cast<std::size_t>(commonEpochs)) ++wholeSpan;
        f64 mean = 0;
        for (const f64 v : values) mean += v;
        mean /= static_cast<f64>(values.size());
        f64 spread = 0;
        for (const f64 v : values) spread = std::max(spread, std::fabs(v - mean));
        EXPECT_LE(spread, 3.0) << "G" << pair.first << " - G" << pair.second;
    }
    EXPECT_EQ(commonEpochs, 67);
    EXPECT_EQ(wholeSpan, 55u);  // eleven satellites seen by both over the whole span
    EXPECT_GT(largestDd, 1e6);
}

}  // namespace
