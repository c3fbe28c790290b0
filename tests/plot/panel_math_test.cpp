#include "plot/panel_math.h"

#include <algorithm>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "decoders/input_loader.h"
#include "model/workspace.h"
#include "plot/plot_engine.h"
#include "plot_test_util.h"
#include "support/test_data.h"

using namespace plot;

namespace {

struct Series {
    std::vector<i32> rows;
    std::vector<f64> values;
};

// Mode 1: channel c holds series[c]; statistics computed as a drawer does.
PanelStats perChannel(const std::vector<Series>& series) {
    PanelStats s;
    EXPECT_TRUE(preparePanelSingleStats(s, static_cast<int>(series.size())));
    for (std::size_t c = 0; c < series.size(); ++c)
        for (std::size_t i = 0; i < series[c].rows.size(); ++i)
            EXPECT_TRUE(addPanelSingleSample(s, static_cast<int>(c), series[c].rows[i], series[c].values[i]));
    computePanelStatistics(s, static_cast<int>(series.size()));
    return s;
}

PanelMathContext contextOf(int channels) {
    PanelMathContext ctx;
    ctx.channelCount = channels;
    ctx.channelFlags.fill(ChannelShow::kShown);
    return ctx;
}

Series samplesOf(const PanelStatRecord& r) {
    Series out;
    for (const PanelSample& s : r.samples) {
        out.rows.push_back(s.row);
        out.values.push_back(s.value);
    }
    return out;
}

std::vector<f64> iota(int n) {
    std::vector<f64> v;
    for (int i = 0; i < n; ++i) v.push_back(i);
    return v;
}

std::vector<i32> rowsTo(int n) {
    std::vector<i32> v;
    for (int i = 0; i < n; ++i) v.push_back(i);
    return v;
}

}  // namespace

TEST(PanelMath, StepsOnOneSeries) {
    struct Case {
        const char* what;
        PanelMathOptions maths;
        i32 intervalMs;
        u32 fullDerivatives;
        Series in;
        Series out;
        std::optional<ValueExtremes> extremes;
    };
    PanelMathOptions first;
    first.firstDerivative = 1;
    PanelMathOptions second;
    second.nthDerivative = 1;
    PanelMathOptions secondOrder2 = second;
    secondOrder2.derivativeOrder = 2;
    PanelMathOptions third = second;
    third.derivativeOrder = 3;
    PanelMathOptions smooth2;
    smooth2.smoothing = 1;
    smooth2.smoothingWindow = 2;
    PanelMathOptions smooth0 = smooth2;
    smooth0.smoothingWindow = 0;
    PanelMathOptions mean;
    mean.subtractMean = 1;
    PanelMathOptions firstValue;
    firstValue.subtractFirst = 1;
    PanelMathOptions meanAndSmooth = mean;
    meanAndSmooth.smoothing = 1;
    meanAndSmooth.smoothingWindow = 1;
    PanelMathOptions outliers;
    outliers.outlierRemoval = 1;

    const Series derivativeIn{{10, 11, 12, 14, 15}, {1, 3, 6, 7, 9}};
    const Series squares{{1, 2, 3, 4}, {1, 4, 9, 16}};
    const Case cases[] = {
        {"no switch", {}, 1000, 1, derivativeIn, derivativeIn, std::nullopt},
        {"first derivative", first, 1000, 0, derivativeIn, {{11, 12, 15}, {2, 3, 2}}, ValueExtremes{3, 2}},
        {"per second at 1 s", first, 1000, 1, derivativeIn, {{11, 12, 15}, {2, 3, 2}}, ValueExtremes{3, 2}},
        {"per second at 200 ms", first, 200, 1, derivativeIn, {{11, 12, 15}, {10, 15, 10}}, ValueExtremes{15, 10}},
        {"interval not yet known", first, 0, 1, derivativeIn, {{11, 12, 15}, {2, 3, 2}}, ValueExtremes{3, 2}},
        {"one sample has no derivative", first, 1000, 0, {{3}, {1}}, {{}, {}}, std::nullopt},
        {"second derivative, order 0", second, 200, 1, squares, {{3, 4}, {2, 2}}, ValueExtremes{2, 2}},
        {"second derivative, order 2", secondOrder2, 200, 1, squares, {{3, 4}, {2, 2}}, ValueExtremes{2, 2}},
        // Only the last pass is tracked.
        {"third derivative", third, 1000, 0, squares, {{4}, {0}}, ValueExtremes{0, 0}},
        {"smoothing, window 2", smooth2, 1000, 0, {rowsTo(5), {1, 2, 3, 4, 5}}, {rowsTo(5), {1, 1.5, 2, 3, 4}},
         ValueExtremes{4, 1}},
        {"smoothing, window 0", smooth0, 1000, 0, {rowsTo(3), {5, 1, 3}}, {rowsTo(3), {5, 1, 3}}, ValueExtremes{5, 1}},
        {"mean removed", mean, 1000, 0, {rowsTo(3), {1, 2, 6}}, {rowsTo(3), {-2, -1, 3}}, ValueExtremes{3, -2}},
        {"first value removed", firstValue, 1000, 0, {rowsTo(3), {3, 5, 4}}, {rowsTo(3), {0, 2, 1}},
         ValueExtremes{2, 0}},
        // -5, 5 after the mean, then -5, 0: the extremes keep the 5.
        {"mean and smoothing", meanAndSmooth, 1000, 0, {rowsTo(2), {0, 10}}, {rowsTo(2), {-5, 0}}, ValueExtremes{5, -5}},
        // Mean 20, median deviation 20: 80 is not beyond 120.
        {"no outlier", outliers, 1000, 0, {rowsTo(5), {0, 0, 0, 0, 100}}, {rowsTo(5), {0, 0, 0, 0, 100}},
         std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PanelStats s = perChannel({c.in});
        const PanelStatResult before = s.records(0)[0].result;
        PanelMathContext ctx = contextOf(1);
        ctx.intervalMs[0] = c.intervalMs;
        ctx.fullDerivatives = c.fullDerivatives;
        const std::optional<ValueExtremes> e = applyPanelMath(s, c.maths, ctx);
        const Series got = samplesOf(s.records(0)[0]);
        EXPECT_EQ(got.rows, c.out.rows);
        ASSERT_EQ(got.values.size(), c.out.values.size());
        for (std::size_t i = 0; i < got.values.size(); ++i) EXPECT_DOUBLE_EQ(got.values[i], c.out.values[i]) << i;
        ASSERT_EQ(e.has_value(), c.extremes.has_value());
        if (e) {
            EXPECT_DOUBLE_EQ(e->maximum, c.extremes->maximum);
            EXPECT_DOUBLE_EQ(e->minimum, c.extremes->minimum);
        }
        // Statistics follow the new samples (untouched without a switch).
        const PanelStatResult after = s.records(0)[0].result;
        if (c.out.values.empty()) {
            EXPECT_EQ(after.valid, 0);  // no stale statistics of the raw series
        } else {
            EXPECT_EQ(after.count, c.out.values.size());
            EXPECT_DOUBLE_EQ(after.maximum, *std::max_element(c.out.values.begin(), c.out.values.end()));
        }
        if (!panelHasMath(c.maths)) {
            EXPECT_EQ(after.mean, before.mean);
        }
    }
}

TEST(PanelMath, OutlierIsMarkedButStillCounted) {
    // Nineteen zeros and 1000: mean 50, median deviation 50, 950 > 300.
    std::vector<f64> values(19, 0.0);
    values.push_back(1000);
    PanelStats s = perChannel({{rowsTo(20), values}});
    PanelMathOptions maths;
    maths.outlierRemoval = 1;
    EXPECT_FALSE(applyPanelMath(s, maths, contextOf(1)));  // marking produces no value
    const PanelStatRecord& r = s.records(0)[0];
    EXPECT_EQ(r.samples[19].row, kRemovedRow);
    EXPECT_EQ(r.samples[19].value, 1000);
    for (int i = 0; i < 19; ++i) EXPECT_EQ(r.samples[i].row, i);
    EXPECT_EQ(r.result.count, 20u);
    EXPECT_EQ(r.result.maximum, 1000);
    EXPECT_EQ(r.result.mean, 50);
}

TEST(PanelMath, DeltaMarksSamplesWithoutReference) {
    // Channel 1 lacks row 7.
    PanelStats s = perChannel({{{5, 6, 7, 8}, {10, 20, 30, 40}}, {{5, 6, 8}, {1, 2, 4}}});
    PanelMathOptions maths;
    maths.deltaPlot = 1;
    maths.deltaRefChannel = 1;
    const std::optional<ValueExtremes> e = applyPanelMath(s, maths, contextOf(2));
    ASSERT_TRUE(e);
    EXPECT_EQ(e->maximum, 36);
    EXPECT_EQ(e->minimum, 9);
    const Series got = samplesOf(s.records(0)[0]);
    EXPECT_EQ(got.rows, (std::vector<i32>{5, 6, kRemovedRow, 8}));
    EXPECT_EQ(got.values, (std::vector<f64>{9, 18, 30, 36}));
    // The unmatched raw 30 is out of the difference's statistics.
    const PanelStatResult r = s.records(0)[0].result;
    EXPECT_EQ(r.count, 3u);
    EXPECT_EQ(r.maximum, 36);
    EXPECT_EQ(r.mean, 21);
    // The reference stays raw.
    EXPECT_EQ(samplesOf(s.records(1)[0]).values, (std::vector<f64>{1, 2, 4}));
}

TEST(PanelMath, DeltaPairsRecordsByKey) {
    // Channel 0 met G01 first, channel 1 met G02 first.
    PanelStats s;
    s.mode = StatsMode::kPerSignal;
    const PanelSatKey g01{0, 1, 0}, g02{0, 2, 0};
    for (int row = 0; row < 3; ++row) {
        ASSERT_TRUE(addPanelSample(s, 0, g01, 1, row, 100 + row));
        ASSERT_TRUE(addPanelSample(s, 0, g02, 1, row, 200 + row));
        ASSERT_TRUE(addPanelSample(s, 1, g02, 1, row, 190));
        ASSERT_TRUE(addPanelSample(s, 1, g01, 1, row, 99));
    }
    // A signal that only channel 0 tracks has no reference at all.
    ASSERT_TRUE(addPanelSample(s, 0, g01, 2, 0, 2e7));
    computePanelStatistics(s, 2);
    PanelMathOptions maths;
    maths.deltaPlot = 1;
    maths.deltaRefChannel = 1;
    ASSERT_TRUE(applyPanelMath(s, maths, contextOf(2)));
    EXPECT_EQ(samplesOf(s.records(0)[0]).values, (std::vector<f64>{1, 2, 3}));
    EXPECT_EQ(samplesOf(s.records(0)[1]).values, (std::vector<f64>{10, 11, 12}));
    const PanelStatRecord& alone = s.records(0)[2];
    EXPECT_EQ(alone.samples[0].row, kRemovedRow);
    EXPECT_EQ(alone.result.valid, 0);
}

TEST(PanelMath, DeltaOfUnorderedRowsPairsTheFirstReferenceSample) {
    PanelStats s = perChannel({{{3, 1, 2}, {30, 10, 20}}, {{2, 1, 3, 1}, {2, 1, 3, 7}}});
    PanelMathOptions maths;
    maths.deltaPlot = 1;
    maths.deltaRefChannel = 1;
    ASSERT_TRUE(applyPanelMath(s, maths, contextOf(2)));
    EXPECT_EQ(samplesOf(s.records(0)[0]).values, (std::vector<f64>{27, 9, 18}));
}

TEST(PanelMath, ChannelsTakingPart) {
    PanelMathOptions firstValue;
    firstValue.subtractFirst = 1;
    const Series in{rowsTo(2), {5, 6}};
    {
        // A hidden channel keeps its samples.
        PanelStats s = perChannel({in, in});
        PanelMathContext ctx = contextOf(2);
        ctx.channelFlags[1] = ChannelShow::kHidden;
        ASSERT_TRUE(applyPanelMath(s, firstValue, ctx));
        EXPECT_EQ(samplesOf(s.records(0)[0]).values, (std::vector<f64>{0, 1}));
        EXPECT_EQ(samplesOf(s.records(1)[0]).values, (std::vector<f64>{5, 6}));
    }
    {
        // A hidden reference still serves the delta.
        PanelStats s = perChannel({in, {rowsTo(2), {1, 1}}});
        PanelMathContext ctx = contextOf(2);
        ctx.channelFlags[1] = ChannelShow::kHidden;
        PanelMathOptions delta;
        delta.deltaPlot = 1;
        delta.deltaRefChannel = 1;
        ASSERT_TRUE(applyPanelMath(s, delta, ctx));
        EXPECT_EQ(samplesOf(s.records(0)[0]).values, (std::vector<f64>{4, 5}));
        // A reference beyond the inputs leaves the series as they are.
        PanelStats t = perChannel({in, in});
        delta.deltaRefChannel = 2;
        EXPECT_FALSE(applyPanelMath(t, delta, contextOf(2)));
        EXPECT_EQ(samplesOf(t.records(0)[0]).values, (std::vector<f64>{5, 6}));
    }
}

TEST(PanelMath, SmoothingOverLongWindowsStaysExact) {
    // Values n: the mean of the last w + 1 is n - w / 2 once the window is full.
    constexpr int n = 20000;
    for (const int window : {50, 3600}) {
        SCOPED_TRACE(window);
        PanelStats s = perChannel({{rowsTo(n), iota(n)}});
        PanelMathOptions maths;
        maths.smoothing = 1;
        maths.smoothingWindow = window;
        ASSERT_TRUE(applyPanelMath(s, maths, contextOf(1)));
        const auto& samples = s.records(0)[0].samples;
        EXPECT_DOUBLE_EQ(samples[3].value, 1.5);
        for (int i = window; i < n; i += 997) EXPECT_NEAR(samples[i].value, i - window / 2.0, 1e-9) << i;
        EXPECT_NEAR(samples[n - 1].value, n - 1 - window / 2.0, 1e-9);
    }
}

TEST(PanelMath, AreaTakesTheProjectsIntervalAndSetting) {
    plottest::EngineFixture f;
    PlotEngine& e = *f.engine;
    f.ws->job.inputCount = 1;
    f.ws->channels[0].intervalMs = 200;
    f.ws->settings.MATH_FULL_DERIVATIVES = 1;
    e.channelFlags[0] = ChannelShow::kShown;
    PlotPanel& area = e.areas[2];
    area.stats = perChannel({{{10, 11, 12, 14, 15}, {1, 3, 6, 7, 9}}});
    MinMax extremes{-7, 7};
    applyPanelMath(f.context(2), area.stats, extremes);  // no switch on
    EXPECT_EQ(extremes.maximum, -7);
    EXPECT_EQ(area.stats.records(0)[0].samples.size(), 5u);

    area.maths.firstDerivative = 1;
    applyPanelMath(f.context(2), area.stats, extremes);
    EXPECT_EQ(samplesOf(area.stats.records(0)[0]).values, (std::vector<f64>{10, 15, 10}));
    EXPECT_EQ(extremes.maximum, 15);
    EXPECT_EQ(extremes.minimum, 10);

    // Nothing produced: the outputs stay.
    area.stats = perChannel({{{3}, {1}}});
    extremes = {-7, 7};
    applyPanelMath(f.context(2), area.stats, extremes);
    EXPECT_TRUE(area.stats.records(0)[0].samples.empty());
    EXPECT_EQ(extremes.maximum, -7);
    EXPECT_EQ(extremes.minimum, 7);
    // Areas that do not exist have no context to apply the maths with.
    for (const int bad : {-1, 4}) EXPECT_FALSE(areaContext(e, bad)) << bad;
}

TEST(PanelMath, DataTypePredicates) {
    struct Case {
        i32 id;
        bool acceptsMath;
        bool orbit;
    };
    const Case cases[] = {
        {1, false, false},    // Horizontal View
        {2, false, false},    // UTM View
        {85, false, false},   // position type band
        {5, true, false},     // Altitude
        {999, true, false},   // no properties
        {180, true, false},  {181, true, true},  {184, true, true}, {185, true, false}, {186, true, true},
        {196, true, true},   {197, true, false}, {240, true, false}, {241, true, true}, {244, true, true},
        {245, true, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(dataTypeAcceptsMath(c.id), c.acceptsMath) << c.id;
        EXPECT_EQ(isOrbitDataType(c.id), c.orbit) << c.id;
    }
}

TEST(PanelMath, DeltaOfACompactRinexTwinIsZero) {
    SKARVELIN_DATA_FILE(obs, "rinex-obs/york0440.15o");
    SKARVELIN_DATA_FILE(crx, "rinex-obs/york0440.15d");
    auto ws = std::make_unique<model::Workspace>();
    model::setFixedTextTruncated(ws->job.inputs[0].path, obs.string());
    model::setFixedTextTruncated(ws->job.inputs[1].path, crx.string());
    ws->job.inputCount = 2;
    ASSERT_EQ(decoders::loadInputFile(*ws, 0, model::SourceType::kRinex), 0);
    ASSERT_EQ(decoders::loadInputFile(*ws, 1, model::SourceType::kRinex), 0);
    ASSERT_TRUE(ws->epochIndex.attachChannels(ws->channels, 2));
    ASSERT_EQ(ws->epochIndex.buildEpochIndexByTime(), 0);

    // SNR of every GPS satellite on 1C, as the satellite series drawer collects it.
    constexpr u8 kSlot1C = 1;
    PanelStats s;
    s.mode = StatsMode::kPerSignal;
    std::size_t samples = 0;
    const auto& rows = ws->epochIndex.rows();
    for (std::size_t row = 0; row < rows.size(); ++row) {
        for (int c = 0; c < 2; ++c) {
            const i32 e = rows[row].epoch[static_cast<std::size_t>(c)];
            if (e < 0) continue;
            for (const model::SatEntry& sat : ws->channels[c].epochs[static_cast<std::size_t>(e)].satellites()) {
                if (sat.system != model::kSysGps) continue;
                for (const model::SignalEntry& sig : sat.signalSpan()) {
                    if (sig.slot != kSlot1C || !(sig.flags & model::SignalFlags::kSnr)) continue;
                    ASSERT_TRUE(addPanelSample(s, c, {sat.system, sat.prn, 0}, sig.slot, static_cast<i32>(row), sig.snr));
                    samples += c == 0;
                }
            }
        }
    }
    computePanelStatistics(s, 2);
    ASSERT_GT(samples, 1000u);
    ASSERT_GT(panelStatCount(s, 0), 20u);
    ASSERT_EQ(panelStatCount(s, 0), panelStatCount(s, 1));

    PanelMathOptions maths;
    maths.deltaPlot = 1;
    maths.deltaRefChannel = 1;
    PanelMathContext ctx = contextOf(2);
    const std::optional<ValueExtremes> e = applyPanelMath(s, maths, ctx);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->maximum, 0);
    EXPECT_EQ(e->minimum, 0);
    std::size_t seen = 0;
    for (const PanelStatRecord& r : s.records(0)) {
        for (const PanelSample& p : r.samples) {
            EXPECT_GE(p.row, 0);
            EXPECT_EQ(p.value, 0);
        }
        seen += r.samples.size();
        EXPECT_EQ(r.result.valid, 1);
        EXPECT_EQ(r.result.count, r.samples.size());
        EXPECT_EQ(r.result.maximum, 0);
        EXPECT_EQ(r.result.minimum, 0);
        EXPECT_EQ(r.result.mean, 0);
        EXPECT_EQ(r.result.rms, 0);
        EXPECT_EQ(r.result.stdev, 0);
        EXPECT_EQ(r.result.percentiles[Percentile::k999], 0);
    }
    EXPECT_EQ(seen, samples);
}
