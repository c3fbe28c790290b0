#include "plot/panel_math.h"

#include <algorithm>
#include <cmath>
#include <span>
#include <vector>

#include "model/data_type_catalog.h"
#include "model/data_type_ids.h"
#include "plot/area_context.h"

namespace plot {

namespace {

// Plot kind of the satellite bands, which the catalogue's properties do not use.
constexpr u8 kSatelliteBandKind = 4;

// Running extremes of the values the steps produce. Only finite values reach
// the axis: an overflow in the maths never widens it to infinity.
struct Extremes {
    bool any = false;
    f64 maximum = 0;
    f64 minimum = 0;

    void track(f64 v) {
        if (!std::isfinite(v)) return;
        if (!any) {
            any = true;
            maximum = minimum = v;
            return;
        }
        maximum = std::max(maximum, v);
        minimum = std::min(minimum, v);
    }
};

// Scratch space shared by the records of one run.
struct Scratch {
    std::vector<f64> values;
    std::vector<std::pair<i32, u32>> rows;  // reference rows and positions
};

// Calls `step` on the samples of every record with samples of every channel
// below the count that is not hidden.
template <class Step>
void forEachSeries(PanelStats& stats, const PanelMathContext& ctx, Step&& step) {
    const int count = std::clamp(ctx.channelCount, 0, kChannelCount);
    for (int c = 0; c < count; ++c) {
        if (ctx.channelFlags[static_cast<std::size_t>(c)] == ChannelShow::kHidden) continue;
        for (PanelStatRecord& r : stats.records(c))
            if (!r.samples.empty()) step(c, r);
    }
}

// Differences of samples in consecutive rows, at the later row; samples after
// a gap in the rows give nothing. In place: the list shrinks.
void differencePass(std::vector<PanelSample>& samples, f64 divisor, Extremes* extremes) {
    std::size_t out = 0;
    PanelSample prev = samples.front();
    for (std::size_t i = 1; i < samples.size(); ++i) {
        const PanelSample cur = samples[i];
        if (prev.row >= 0 && i64{cur.row} == i64{prev.row} + 1) {
            f64 v = cur.value - prev.value;
            if (divisor != 0) v /= divisor;
            samples[out++] = {cur.row, cur.mark, v};
            if (extremes) extremes->track(v);
        }
        prev = cur;
    }
    samples.resize(out);
}

// Each value becomes the mean of itself and up to `window` values before it.
// A running sum, summed afresh once per window so that rounding does not
// build up over a day.
void smooth(std::vector<PanelSample>& samples, i64 window, Scratch& scratch, Extremes& extremes) {
    std::vector<f64>& original = scratch.values;
    original.clear();
    for (const PanelSample& s : samples) original.push_back(s.value);
    const i64 n = static_cast<i64>(original.size());
    const auto at = [&](i64 i) { return original[static_cast<std::size_t>(i)]; };
    f64 sum = 0;
    for (i64 i = 0; i < n; ++i) {
        sum += at(i);
        if (i > window) sum -= at(i - window - 1);
        const f64 v = sum / static_cast<f64>(std::min(i, window) + 1);
        samples[static_cast<std::size_t>(i)].value = v;
        extremes.track(v);
        if (i >= window && (i + 1) % (window + 1) == 0) {
            sum = 0;
            for (i64 k = i - window; k <= i; ++k) sum += at(k);
        }
    }
}

// Samples farther than six times the median absolute deviation from the
// record's mean are marked removed; they keep their values.
void removeOutliers(std::vector<PanelSample>& samples, Scratch& scratch) {
    f64 sum = 0;
    for (const PanelSample& s : samples) sum += s.value;
    const f64 mean = sum / static_cast<f64>(samples.size());
    std::vector<f64>& deviations = scratch.values;
    deviations.clear();
    for (const PanelSample& s : samples) {
        const f64 d = std::fabs(s.value - mean);
        if (!std::isnan(d)) deviations.push_back(d);  // NaN has no order
    }
    if (deviations.empty()) return;
    const auto mid = deviations.begin() + static_cast<std::ptrdiff_t>(u64{deviations.size()} * 5 / 10);
    std::nth_element(deviations.begin(), mid, deviations.end());
    const f64 limit = 6 * *mid;
    for (PanelSample& s : samples) {
        if (std::fabs(s.value - mean) > limit) {
            s.row = kRemovedRow;
            if (s.mark == SampleMark::kKept) s.mark = SampleMark::kOutlier;
        }
    }
}

bool rowsAscending(std::span<const PanelSample> samples) {
    i32 last = 0;
    for (const PanelSample& s : samples) {
        if (s.row < 0) continue;
        if (s.row < last) return false;
        last = s.row;
    }
    return true;
}

// Subtracts from each sample the reference's first sample of the same row;
// a sample without one is marked removed and left out of the statistics.
// Samples already removed stay as they are. Both lists are in row order as
// the drawers collect them, so one merge pass pairs them; any other order is
// paired through a sorted copy of the reference rows.
void subtractReference(std::vector<PanelSample>& samples, std::span<const PanelSample> reference, Scratch& scratch,
                       Extremes& extremes) {
    const auto unmatched = [](PanelSample& s) {
        s.row = kRemovedRow;
        s.mark = SampleMark::kNoReference;
    };
    const auto matched = [&](PanelSample& s, f64 ref) {
        s.value -= ref;
        extremes.track(s.value);
    };
    if (rowsAscending(samples) && rowsAscending(reference)) {
        std::size_t j = 0;
        for (PanelSample& s : samples) {
            if (s.row < 0) continue;
            while (j < reference.size() && reference[j].row < s.row) ++j;
            if (j < reference.size() && reference[j].row == s.row)
                matched(s, reference[j].value);
            else
                unmatched(s);
        }
        return;
    }
    auto& rows = scratch.rows;
    rows.clear();
    for (std::size_t j = 0; j < reference.size(); ++j)
        if (reference[j].row >= 0) rows.emplace_back(reference[j].row, static_cast<u32>(j));
    std::sort(rows.begin(), rows.end());  // the first sample of a row first
    for (PanelSample& s : samples) {
        if (s.row < 0) continue;
        const auto it = std::lower_bound(rows.begin(), rows.end(), std::pair<i32, u32>{s.row, 0});
        if (it != rows.end() && it->first == s.row)
            matched(s, reference[it->second].value);
        else
            unmatched(s);
    }
}

// The steps on each series' own values, in their order: subtract the mean,
// subtract the first value, first derivative, smoothing, outlier removal,
// n-th derivative.
void applySeriesSteps(PanelStats& stats, const PanelMathOptions& maths, const PanelMathContext& ctx, Extremes& extremes,
                      Scratch& scratch) {
    if (maths.subtractMean) {
        forEachSeries(stats, ctx, [&](int, PanelStatRecord& r) {
            for (PanelSample& s : r.samples) {
                s.value -= r.result.mean;
                extremes.track(s.value);
            }
        });
    }
    if (maths.subtractFirst) {
        forEachSeries(stats, ctx, [&](int, PanelStatRecord& r) {
            const f64 first = r.samples.front().value;
            for (PanelSample& s : r.samples) {
                s.value -= first;
                extremes.track(s.value);
            }
        });
    }
    if (maths.firstDerivative) {
        forEachSeries(stats, ctx, [&](int c, PanelStatRecord& r) {
            // Per second when asked, once the channel's interval is known.
            const i32 intervalMs = ctx.intervalMs[static_cast<std::size_t>(c)];
            const f64 divisor = ctx.fullDerivatives != 0 && intervalMs > 0 ? intervalMs / 1000.0 : 0.0;
            differencePass(r.samples, divisor, &extremes);
        });
    }
    if (maths.smoothing) {
        const i64 window = std::max<i64>(maths.smoothingWindow, 0);
        forEachSeries(stats, ctx, [&](int, PanelStatRecord& r) { smooth(r.samples, window, scratch, extremes); });
    }
    if (maths.outlierRemoval) {
        forEachSeries(stats, ctx, [&](int, PanelStatRecord& r) { removeOutliers(r.samples, scratch); });
    }
    if (maths.nthDerivative) {
        const int order = maths.derivativeOrder == 0 ? 2 : maths.derivativeOrder;
        forEachSeries(stats, ctx, [&](int, PanelStatRecord& r) {
            for (int pass = 1; pass <= order && !r.samples.empty(); ++pass)
                differencePass(r.samples, 0.0, pass == order ? &extremes : nullptr);
        });
    }
}

// Delta plot: each series less the reference channel's series of its key.
void applyDelta(PanelStats& stats, const PanelMathOptions& maths, const PanelMathContext& ctx, Extremes& extremes,
                Scratch& scratch) {
    const int ref = maths.deltaRefChannel;
    if (maths.deltaPlot && ref < std::clamp(ctx.channelCount, 0, kChannelCount)) {
        // Records pair by their keys, whatever order the channels met their
        // satellites in.
        forEachSeries(stats, ctx, [&](int c, PanelStatRecord& r) {
            if (c == ref) return;
            const std::optional<std::size_t> pos = stats.position(ref, panelStatKeyOf(r));
            const std::span<const PanelSample> reference =
                pos ? std::span<const PanelSample>(stats.records(ref)[*pos].samples) : std::span<const PanelSample>();
            subtractReference(r.samples, reference, scratch, extremes);
        });
    }
}

}  // namespace

std::optional<ValueExtremes> applyPanelMath(PanelStats& stats, const PanelMathOptions& maths,
                                            const PanelMathContext& ctx) {
    if (!panelHasMath(maths)) return std::nullopt;
    Extremes extremes;
    Scratch scratch;
    applySeriesSteps(stats, maths, ctx, extremes, scratch);
    applyDelta(stats, maths, ctx, extremes, scratch);
    computePanelStatistics(stats, ctx.channelCount);
    if (!extremes.any) return std::nullopt;
    return ValueExtremes{extremes.maximum, extremes.minimum};
}

void applyPanelMath(const AreaContext& ctx, PanelStats& stats, MinMax& extremes) {
    const model::Workspace& ws = ctx.ws;
    PanelMathContext math;
    math.channelCount = ws.job.inputCount;
    math.channelFlags = ctx.channelFlags;
    for (std::size_t c = 0; c < kChannelCount; ++c) math.intervalMs[c] = ws.channels[c].intervalMs;
    math.fullDerivatives = ws.settings.MATH_FULL_DERIVATIVES;
    if (const std::optional<ValueExtremes> e = applyPanelMath(stats, ctx.settings.maths, math)) {
        extremes.maximum = e->maximum;
        extremes.minimum = e->minimum;
    }
}

bool dataTypeAcceptsMath(i32 id) {
    const model::DataTypePropertiesRow* row = model::findDataTypeProperties(id);
    if (!row) return true;
    const u8 kind = row->plotKind;
    return kind != model::PlotKind::kPositionType && kind != kSatelliteBandKind &&
           kind != model::PlotKind::kHorizontalScatter && kind != model::PlotKind::kUtmScatter;
}

bool dataTypeIsKind(i32 id, int kind) {
    const model::DataTypePropertiesRow* row = model::findDataTypeProperties(id);
    return row && row->plotKind == kind;
}

bool isOrbitDataType(i32 id) {
    namespace T = model::DataType;
    constexpr i32 kFirstOrbitId = 181;  // no catalogue row of its own
    return (id >= kFirstOrbitId && id <= T::kAzimuth) || (id >= T::kElevationComputed && id <= T::kSatStatus) ||
           (id >= T::kSp3X && id <= T::kSp3Clock);
}

}  // namespace plot
