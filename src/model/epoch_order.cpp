#include "model/epoch_order.h"

#include <algorithm>
#include <map>

#include "model/epoch.h"
#include "model/epoch_index.h"
#include "model/units.h"

namespace model {

i64 absoluteMs(const EpochTime& time) { return static_cast<i64>(gpsDayNumber(time)) * kMsPerDay + time.msOfDay; }

std::vector<u8> timeOrderChain(std::span<const i64> times) {
    const std::size_t n = times.size();
    std::vector<u8> on(n, 0);
    if (n == 0) return on;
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

// Steps that agree within a clock step, by their smallest member.
struct StepCluster {
    i64 low = 0;
    i64 high = 0;
    i64 sum = 0;
    i64 count = 0;
    bool settled = false;
    i64 mean() const { return count > 0 ? (2 * sum + count) / (2 * count) : 0; }
};

}  // namespace

i64 dataStepMs(std::span<const i64> times) {
    if (times.size() < 2) return 0;
    std::map<i64, i64> tally;
    for (std::size_t i = 1; i < times.size(); ++i)
        if (const i64 d = times[i] - times[i - 1]; d > 0) ++tally[d];
    if (tally.empty()) return 0;
    // Distinct steps join the cluster of the smallest while within two clock
    // steps of it (a tag early by one and late by the next).
    std::vector<StepCluster> clusters;
    for (const auto& [d, count] : tally) {
        if (clusters.empty() || d - clusters.back().low > 2 * clockStepTolerance(clusters.back().low))
            clusters.push_back({d, d, 0, 0, false});
        StepCluster& c = clusters.back();
        c.high = d;
        c.sum += d * count;
        c.count += count;
    }
    const auto clusterOf = [&clusters](i64 d) {
        auto it = std::upper_bound(clusters.begin(), clusters.end(), d,
                                   [](i64 v, const StepCluster& c) { return v < c.low; });
        return static_cast<std::size_t>(it - clusters.begin()) - 1;
    };
    i64 steps = 0;
    std::size_t last = clusters.size();
    int run = 0;
    for (std::size_t i = 1; i < times.size(); ++i) {
        const i64 d = times[i] - times[i - 1];
        if (d <= 0) continue;
        ++steps;
        const std::size_t c = clusterOf(d);
        run = c == last ? run + 1 : 1;
        last = c;
        if (run >= 3) clusters[c].settled = true;
    }
    const StepCluster* rate = nullptr;
    const StepCluster* mode = nullptr;
    for (const StepCluster& c : clusters) {
        if (rate == nullptr && c.settled && c.count * 10 >= steps) rate = &c;
        if (mode == nullptr || c.count > mode->count) mode = &c;
    }
    return (rate != nullptr ? rate : mode)->mean();
}

}  // namespace model
