#include "model/epoch_order.h"

#include <algorithm>
#include <limits>
#include <map>
#include <optional>

#include "model/channel.h"
#include "model/epoch.h"
#include "model/epoch_index.h"
#include "model/time_scales.h"
#include "model/units.h"

namespace model {

i64 absoluteMs(const EpochTime& time) { return static_cast<i64>(gpsDayNumber(time)) * kMsPerDay + time.msOfDay; }

EpochTime epochTimeAt(i64 ms, const EpochTime& near) {
    const i64 day = util::floorDiv(ms, kMsPerDay);
    const i32 shift = static_cast<i32>(day - gpsDayNumber(near));
    EpochTime t;
    t.msOfDay = static_cast<i32>(ms - day * kMsPerDay);
    t.dayCounter = near.dayCounter + shift;
    t.year = near.year;
    t.month = near.month;
    t.day = static_cast<u8>(near.day + shift);
    if (near.year != 0 && shift != 0) {
        const util::Date d = util::Date(near.year, near.month, near.day).plusDays(shift);
        t.year = static_cast<u16>(d.year());
        t.month = static_cast<u8>(d.month());
        t.day = static_cast<u8>(d.day());
    }
    return t;
}

TimedEpochs timedEpochs(const ChannelRecord& channel) {
    TimedEpochs t;
    t.at.reserve(channel.epochs.size());
    t.ms.reserve(channel.epochs.size());
    for (std::size_t i = 0; i < channel.epochs.size(); ++i) {
        const EpochTime& time = channel.epochs[i].time;
        if (!time.valid) continue;
        t.at.push_back(i);
        t.ms.push_back(absoluteMs(time));
    }
    return t;
}

std::vector<u8> timeOrderChain(std::span<const i64> times) {
    const std::size_t n = times.size();
    // A file in time order (the common case) is one run whole.
    if (std::is_sorted(times.begin(), times.end())) return std::vector<u8>(n, 1);
    std::vector<u8> on(n, 0);
    // Patience sorting: tails[k] is the time ending the best run of k + 1,
    // at[k] its place; parent links each member to the one before it.
    std::vector<i64> tails;
    std::vector<std::size_t> at;
    std::vector<std::size_t> parent(n, n);
    for (std::size_t i = 0; i < n; ++i) {
        const auto k = static_cast<std::size_t>(std::upper_bound(tails.begin(), tails.end(), times[i]) - tails.begin());
        if (k > 0) parent[i] = at[k - 1];
        if (k == tails.size()) {
            tails.push_back(times[i]);
            at.push_back(i);
        } else {
            tails[k] = times[i];
            at[k] = i;
        }
    }
    for (std::size_t i = at.back(); i < n; i = parent[i]) on[i] = 1;
    return on;
}

namespace {

// Steps taken by distinct values in ascending order, how often each.
using StepTally = std::map<i64, i64>;

// Steps one ms apart, or within two clock steps, are jitter of one another.
i64 linkWidth(i64 step) { return std::max<i64>(1, 2 * clockStepTolerance(step)); }

// Jittered steps of one rate: distinct values each within linkWidth of the
// one before.
struct StepCluster {
    i64 low = 0;
    i64 high = 0;
    i64 count = 0;
    bool settled = false;
};

// The middle step (the lower of two) of the steps from `low` to `high`: a
// step the file writes, never a mean of jittered ones; jittered tags centre
// on it, a clock step moves one step only.
i64 middleStep(const StepTally& tally, i64 low, i64 high) {
    i64 n = 0;
    for (auto it = tally.lower_bound(low); it != tally.end() && it->first <= high; ++it) n += it->second;
    i64 seen = 0;
    for (auto it = tally.lower_bound(low); it != tally.end() && it->first <= high; ++it)
        if ((seen += it->second) * 2 >= n) return it->first;
    return low;
}

StepTally tallySteps(std::span<const i64> times) {
    StepTally tally;
    for (std::size_t i = 1; i < times.size(); ++i)
        if (const i64 d = times[i] - times[i - 1]; d > 0) ++tally[d];
    return tally;
}

std::vector<StepCluster> clustersOf(const StepTally& tally) {
    std::vector<StepCluster> clusters;
    for (const auto& [d, count] : tally) {
        if (clusters.empty() || d - clusters.back().high > linkWidth(clusters.back().high))
            clusters.push_back({d, d, 0, false});
        clusters.back().high = d;
        clusters.back().count += count;
    }
    return clusters;
}

// Marks the clusters taken three times running.
void markSettled(std::vector<StepCluster>& clusters, std::span<const i64> times) {
    const auto clusterOf = [&clusters](i64 d) {
        auto it = std::upper_bound(clusters.begin(), clusters.end(), d,
                                   [](i64 v, const StepCluster& c) { return v < c.low; });
        return static_cast<std::size_t>(it - clusters.begin()) - 1;
    };
    std::size_t last = clusters.size();
    int run = 0;
    for (std::size_t i = 1; i < times.size(); ++i) {
        const i64 d = times[i] - times[i - 1];
        if (d <= 0) continue;
        const std::size_t c = clusterOf(d);
        run = c == last ? run + 1 : 1;
        last = c;
        if (run >= 3) clusters[c].settled = true;
    }
}

// The rate of the steps: the smallest taken three times running and for at
// least a tenth of the steps, else the most frequent (not settled then).
struct Rate {
    StepCluster cluster;
    bool settled = false;
};

std::optional<Rate> rateOf(const StepTally& tally, std::span<const i64> times) {
    if (tally.empty()) return std::nullopt;
    std::vector<StepCluster> clusters = clustersOf(tally);
    markSettled(clusters, times);
    i64 steps = 0;
    for (const StepCluster& c : clusters) steps += c.count;
    const StepCluster* mode = nullptr;
    for (const StepCluster& c : clusters) {
        if (c.settled && c.count * 10 >= steps) return Rate{c, true};
        if (mode == nullptr || c.count > mode->count) mode = &c;
    }
    return Rate{*mode, false};
}

}  // namespace

i64 dataStepMs(std::span<const i64> times) {
    const StepTally tally = tallySteps(times);
    const std::optional<Rate> rate = rateOf(tally, times);
    return rate ? middleStep(tally, rate->cluster.low, rate->cluster.high) : 0;
}

i64 settledStepMs(std::span<const i64> times) {
    const StepTally tally = tallySteps(times);
    const std::optional<Rate> rate = rateOf(tally, times);
    return rate && rate->settled ? middleStep(tally, rate->cluster.low, rate->cluster.high) : 0;
}

i64 agreedStepNear(std::span<const i64> times, i64 near) {
    const StepTally tally = tallySteps(times);
    for (const StepCluster& c : clustersOf(tally))
        if (near >= c.low - linkWidth(c.low) && near <= c.high + linkWidth(c.high))
            return middleStep(tally, c.low, c.high);
    return near;
}

namespace {

constexpr i64 kNoTime = std::numeric_limits<i64>::min();

// The epochs in place either side of a time; kNoTime past an end.
struct Neighbours {
    i64 before = kNoTime;
    i64 after = kNoTime;
};

// The middle of the steps of a few times in ascending order (a hole among
// them does not count); 0 for fewer than two.
i64 middleStepOf(std::span<const i64> times) {
    std::vector<i64> steps;
    for (std::size_t i = 1; i < times.size(); ++i) steps.push_back(times[i] - times[i - 1]);
    if (steps.empty()) return 0;
    std::nth_element(steps.begin(), steps.begin() + static_cast<std::ptrdiff_t>((steps.size() - 1) / 2), steps.end());
    return steps[(steps.size() - 1) / 2];
}

// Whether an epoch out of place in the file at `t` stands in line with the
// epochs in place around it: at least half an interval from each, in a hole
// that misses a whole interval, or within one and a half steps past the
// first or last (`edgeStep`, the step there: a slower rate's after a rate
// change).
bool standsInLine(i64 t, Neighbours n, i64 step, i64 edgeStep) {
    if (step <= 0 || (n.before == kNoTime && n.after == kNoTime)) return false;
    if (n.before != kNoTime && 2 * (t - n.before) <= step) return false;
    if (n.after != kNoTime && 2 * (n.after - t) <= step) return false;
    if (n.before == kNoTime) return 2 * (n.after - t) < 3 * edgeStep;
    if (n.after == kNoTime) return 2 * (t - n.before) < 3 * edgeStep;
    return missedEpochsAtStep(n.after - n.before, step) > 0;
}

}  // namespace

EpochPlaces placeEpochs(std::span<const i64> times) {
    EpochPlaces p;
    p.chain = timeOrderChain(times);
    p.kept = p.chain;
    std::vector<i64> sorted(times.begin(), times.end());
    if (!std::is_sorted(sorted.begin(), sorted.end())) std::sort(sorted.begin(), sorted.end());
    p.step = dataStepMs(sorted);
    std::vector<i64> chainTimes;
    std::vector<std::size_t> off;
    for (std::size_t i = 0; i < times.size(); ++i) {
        if (p.chain[i]) chainTimes.push_back(times[i]);
        else off.push_back(i);
    }
    if (chainTimes.empty()) return p;
    // In time order, so that one kept is a neighbour of the next.
    std::stable_sort(off.begin(), off.end(), [&times](std::size_t a, std::size_t b) { return times[a] < times[b]; });
    const std::size_t n = chainTimes.size();
    const std::size_t edge = std::min<std::size_t>(n, 6);
    const i64 firstStep = std::max(p.step, middleStepOf(std::span(chainTimes).first(edge)));
    const i64 lastStep = std::max(p.step, middleStepOf(std::span(chainTimes).last(edge)));
    i64 lastKept = kNoTime;
    for (const std::size_t i : off) {
        const i64 t = times[i];
        const auto next = std::upper_bound(chainTimes.begin(), chainTimes.end(), t);
        Neighbours around{next == chainTimes.begin() ? kNoTime : *(next - 1),
                          next == chainTimes.end() ? kNoTime : *next};
        if (lastKept != kNoTime && (around.before == kNoTime || lastKept > around.before)) around.before = lastKept;
        const i64 edgeStep = around.before == kNoTime ? firstStep : lastStep;
        if (!standsInLine(t, around, p.step, edgeStep)) continue;
        p.kept[i] = 1;
        lastKept = t;
    }
    return p;
}

}  // namespace model
