#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <new>
#include <vector>

#include "model/channel.h"
#include "model/epoch_order.h"
#include "model/geodesy.h"
#include "model/time_scales.h"
#include "model/units.h"

namespace model {

namespace {

constexpr i32 kMidday = kMsPerDay / 2;
constexpr int kMaxSignalsToMerge = 10;

using SlotMap = std::array<std::array<SignalSlot, kSlotRows>, kSystemRows>;

constexpr SlotMap makeCombinedSlots() {
    SlotMap m{};
    auto set = [&m](SatSystemId sys, std::initializer_list<int> from, int to) {
        for (int s : from) m[sys][static_cast<std::size_t>(s)] = static_cast<SignalSlot>(to);
    };
    for (SatSystemId sys : {kSysGps, kSysQzss}) {
        set(sys, {2, 3}, 4);     // 1S, 1L -> 1X
        set(sys, {20, 21}, 27);  // 2S, 2L -> 2X
        set(sys, {37, 38}, 39);  // 5I, 5Q -> 5X
    }
    set(kSysGlonass, {31, 32}, 33);  // 3I, 3Q -> 3X
    set(kSysSbas, {37, 38}, 39);
    set(kSysGalileo, {1, 12}, 4);  // 1C, 1B -> 1X
    set(kSysGalileo, {37, 38}, 39);
    set(kSysGalileo, {52}, 50);      // 6B -> 6X
    set(kSysGalileo, {60, 61}, 62);  // 7I, 7Q -> 7X
    set(kSysGalileo, {67, 68}, 69);  // 8I, 8Q -> 8X
    set(kSysBeidou, {4, 5}, 15);     // 1X, 1P -> 1D
    set(kSysBeidou, {27, 29}, 28);   // 2X, 2Q -> 2I
    set(kSysBeidou, {39, 47}, 46);   // 5X, 5P -> 5D
    set(kSysBeidou, {50, 56}, 55);   // 6X, 6Q -> 6I
    set(kSysBeidou, {61, 62}, 60);   // 7Q, 7X -> 7I
    set(kSysIrnss, {43}, 39);        // 5A -> 5X
    return m;
}

constexpr SlotMap kCombinedSlots = makeCombinedSlots();

}  // namespace

SignalSlot combinedSignalSlot(int system, int slot) {
    if (system < 0 || system >= kSystemRows || slot < 0 || slot >= kSlotRows) return kSlotNone;
    return kCombinedSlots[static_cast<std::size_t>(system)][static_cast<std::size_t>(slot)];
}

void countDayRollover(ChannelRecord& channel, EpochTime& time) {
    // A time that is not set must not look like a step past midnight.
    if (time.valid && channel.lastAppendedTime.valid && channel.lastAppendedTime.msOfDay > kMidday &&
        time.msOfDay < kMidday)
        ++channel.dayRollovers;
    time.dayCounter = channel.dayRollovers;
}

void countJumpBack(ChannelRecord& channel, const EpochTime& time) {
    if (channel.noGapFilling || channel.intervalMs <= 0) return;
    const EpochTime& last = channel.lastAppendedTime;
    if (!time.valid || !last.valid) return;
    if (static_cast<u8>(time.dayCounter) != static_cast<u8>(last.dayCounter)) return;
    if (time.msOfDay <= last.msOfDay) ++channel.jumpBackEpochs;
}

void mergeSignalSlots(ChannelRecord& channel, EpochRecord& epoch) {
    for (SatEntry& sat : epoch.satellites()) {
        if (sat.system >= kSystemRows || sat.signalCount > kMaxSignalsToMerge) continue;
        for (SignalEntry& sig : sat.signalSpan()) {
            const SignalSlot to = combinedSignalSlot(sat.system, sig.slot);
            if (to == kSlotNone) continue;
            channel.setSignalPresent(sat.system, sig.slot, false);
            channel.setSignalPresent(sat.system, to, true);
            sig.slot = to;
        }
    }
}

namespace {

// One more settling of the probe on steps summing to `sum`; the interval is
// the mean step of the steps settled on most often, of equal counts the one
// that got there first. Steps within a clock step of a settled one are it.
void voteForInterval(ChannelRecord& channel, i64 sum, i64 steps) {
    IntervalVotes& votes = channel.intervalVotes;
    if (votes.settled.empty()) votes.firstFillable = channel.epochs.size();
    const i64 step = (2 * sum + steps) / (2 * steps);
    auto it = votes.settled.upper_bound(static_cast<i32>(step));
    if (it != votes.settled.begin() && step - std::prev(it)->first <= 2 * clockStepTolerance(std::prev(it)->first))
        --it;
    else if (it == votes.settled.end() || it->first - step > 2 * clockStepTolerance(step))
        it = votes.settled.emplace(static_cast<i32>(step), IntervalVotes::Step{}).first;
    IntervalVotes::Step& s = it->second;
    ++s.count;
    s.sum += sum;
    s.steps += steps;
    const auto leader = votes.settled.find(votes.leader);
    if (leader == votes.settled.end() || leader == it || s.count > leader->second.count) {
        votes.leader = it->first;
        channel.intervalMs = static_cast<i32>((2 * s.sum + s.steps) / (2 * s.steps));
        channel.rateHz = 1000.0f / static_cast<f32>(channel.intervalMs);
    }
}

}  // namespace

void estimateDataInterval(ChannelRecord& channel, const EpochTime& time) {
    const EpochTime& last = channel.lastAppendedTime;
    if (!last.valid || !time.valid || last.hour != time.hour) return;
    const i64 step = static_cast<i64>(time.msOfDay) - last.msOfDay;
    auto& probe = channel.intervalProbe;
    if (step < 1 || step > kMsPerDay) {  // a step back (or a time out of the day) restarts learning
        probe = {};
        return;
    }
    std::size_t place = 0;
    while (place < probe.size() && probe[place] != 0) ++place;
    if (place == probe.size()) place = 0;  // cannot happen: a full probe is always emptied
    probe[place] = static_cast<i32>(step);
    if (place < probe.size() - 1) return;
    const auto [low, high] = std::minmax({probe[0], probe[1], probe[2]});
    const i64 sum = static_cast<i64>(probe[0]) + probe[1] + probe[2];
    probe = {};  // learning goes on with the next three steps
    // Equal steps, or steps a receiver's time tags jitter within a clock step.
    if (high - low <= 2 * clockStepTolerance(low)) voteForInterval(channel, sum, 3);
}

namespace {

// A run of gap epochs: before which epoch of the list, and their times.
struct GapRun {
    std::size_t before = 0;
    std::size_t from = 0;  // first of its times in GapPlan::times
    std::size_t count = 0;
};

struct GapPlan {
    std::vector<GapRun> runs;  // ascending `before`
    std::vector<i64> times;    // absolute ms of the gap epochs, run by run
    i64 total = 0;
};

// The channel's timed real epochs that take a row (placeEpochs), in time
// order: their place in the list and absolute times.
using KeptEpochs = TimedEpochs;

KeptEpochs keptInTimeOrder(const ChannelRecord& channel) {
    TimedEpochs timed = timedEpochs(channel);
    const std::vector<std::size_t>& at = timed.at;
    const std::vector<i64>& ms = timed.ms;
    // Epochs in time order, none repeating a time, all keep their place.
    if (std::adjacent_find(ms.begin(), ms.end(), std::greater_equal<i64>()) == ms.end()) return timed;
    const EpochPlaces places = placeEpochs(ms);
    std::vector<std::size_t> order;
    for (std::size_t k = 0; k < at.size(); ++k)
        if (places.kept[k]) order.push_back(k);
    std::stable_sort(order.begin(), order.end(), [&ms](std::size_t a, std::size_t b) { return ms[a] < ms[b]; });
    KeptEpochs kept;
    for (const std::size_t k : order) {
        kept.at.push_back(at[k]);
        kept.ms.push_back(ms[k]);
    }
    return kept;
}

bool sameDay(i64 aMs, i64 bMs) { return util::floorDiv(aMs, kMsPerDay) == util::floorDiv(bMs, kMsPerDay); }

// The holes between the epochs that take a row, in time order: whole
// missing intervals at the interval after the earlier epoch. A hole is
// filled only within one day (a gap epoch takes the date of the epoch
// after the hole), after the interval was first known, and up to the
// longest gap.
GapPlan planGaps(const ChannelRecord& channel, const KeptEpochs& kept) {
    GapPlan plan;
    const i64 step = channel.intervalMs;
    for (std::size_t k = 1; k < kept.at.size(); ++k) {
        const i64 last = kept.ms[k - 1];
        if (kept.at[k] < channel.intervalVotes.firstFillable || !sameDay(last, kept.ms[k])) continue;
        const i64 n = missedEpochsAtStep(kept.ms[k] - last, step);
        if (n <= 0 || n > kMaxGapEpochsPerGap) continue;
        plan.runs.push_back({kept.at[k], plan.times.size(), static_cast<std::size_t>(n)});
        for (i64 j = 1; j <= n; ++j) plan.times.push_back(last + j * step);
        plan.total += n;
    }
    std::stable_sort(plan.runs.begin(), plan.runs.end(),
                     [](const GapRun& a, const GapRun& b) { return a.before < b.before; });
    return plan;
}

// The gap epochs of the plan in list order, each dated by its own time from
// the date of the epoch after its hole.
std::vector<std::unique_ptr<EpochRecord>> makeGapEpochs(const ChannelRecord& channel, const GapPlan& plan) {
    std::vector<std::unique_ptr<EpochRecord>> gaps;
    gaps.reserve(static_cast<std::size_t>(plan.total));
    for (const GapRun& run : plan.runs) {
        const EpochTime& next = channel.epochs[run.before].time;
        for (std::size_t k = 0; k < run.count; ++k) {
            auto gap = std::make_unique<EpochRecord>();
            gap->positionType = PositionType::kGap;
            gap->time = epochTimeAt(plan.times[run.from + k], next);
            gap->time.valid = 0;
            gaps.push_back(std::move(gap));
        }
    }
    return gaps;
}

// The interval as the file writes it: the middle step of the probe's rate
// among the epochs in time order (jittered tags, a clock step); a probe that
// never settled in file order (every pair swapped) takes the rate the
// epochs settle on in time order.
void settleInterval(ChannelRecord& channel, const KeptEpochs& kept) {
    const i64 step = channel.intervalMs > 0 ? agreedStepNear(kept.ms, channel.intervalMs) : settledStepMs(kept.ms);
    if (step <= 0 || step > std::numeric_limits<i32>::max()) return;
    channel.intervalMs = static_cast<i32>(step);
    channel.rateHz = 1000.0f / static_cast<f32>(channel.intervalMs);
}

}  // namespace

void insertGapEpochs(ChannelRecord& channel) {
    try {
        const KeptEpochs kept = keptInTimeOrder(channel);
        settleInterval(channel, kept);
        if (channel.noGapFilling || channel.intervalMs <= 0) return;
        const GapPlan plan = planGaps(channel, kept);
        const i64 budget =
            std::max(kMaxGapEpochsPerGap, kMaxGapEpochsPerEpoch * static_cast<i64>(channel.epochs.size()));
        if (plan.total == 0 || plan.total > budget) return;
        std::vector<EpochList::InsertRun> runs;
        runs.reserve(plan.runs.size());
        for (const GapRun& r : plan.runs) runs.push_back({r.before, r.count});
        if (!channel.epochs.insertRuns(runs, makeGapEpochs(channel, plan))) return;
        channel.missedEpochs += static_cast<i32>(std::min<i64>(plan.total, std::numeric_limits<i32>::max()));
    } catch (const std::bad_alloc&) {
        // Out of memory: the gaps stay open.
    }
}

bool appendEpoch(ChannelRecord& channel, EpochRecord&& epoch) {
    countDayRollover(channel, epoch.time);
    countJumpBack(channel, epoch.time);
    if (channel.settings.XSIG_CHECK == 1) mergeSignalSlots(channel, epoch);
    latLonToUtm(radToDeg(epoch.latitude), radToDeg(epoch.longitude), epoch.utmNorth, epoch.utmEast);

    const EpochTime time = epoch.time;
    const u8 positionType = epoch.positionType;
    if (!channel.epochs.push_back(std::move(epoch))) return false;
    ++channel.positionTypeHistogram[positionType];
    estimateDataInterval(channel, time);
    if (time.valid) channel.lastAppendedTime = time;
    return true;
}

}  // namespace model
