#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <memory>
#include <new>
#include <vector>

#include "model/channel.h"
#include "model/epoch_order.h"
#include "model/geodesy.h"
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

struct GapPlan {
    std::vector<EpochList::InsertRun> runs;  // before which epoch, how many gap epochs
    std::vector<i32> msOfGap;                // the gap epochs' times, runs one after another
    i64 total = 0;
};

// The channel's timed real epochs in file order, with their times.
struct TimedEpochs {
    std::vector<std::size_t> at;
    std::vector<i64> ms;
};

TimedEpochs timedEpochs(const ChannelRecord& channel) {
    TimedEpochs t;
    for (std::size_t i = 0; i < channel.epochs.size(); ++i) {
        const EpochTime& time = channel.epochs[i].time;
        if (!time.valid) continue;
        t.at.push_back(i);
        t.ms.push_back(absoluteMs(time));
    }
    return t;
}

// The gaps between consecutive epochs of the time-order chain of one day:
// whole missing intervals at the interval after the earlier epoch, but none
// at a time that a real epoch of the channel holds (one out of place in the
// file, or a clock step away).
GapPlan planGaps(const ChannelRecord& channel) {
    GapPlan plan;
    const i64 step = channel.intervalMs;
    const i64 tolerance = clockStepTolerance(step);
    const TimedEpochs timed = timedEpochs(channel);
    const std::vector<u8> chain = timeOrderChain(timed.ms);
    std::vector<i64> held = timed.ms;
    std::sort(held.begin(), held.end());
    const auto isHeld = [&held, tolerance](i64 t) {
        const auto it = std::lower_bound(held.begin(), held.end(), t - tolerance);
        return it != held.end() && *it <= t + tolerance;
    };
    const EpochTime* last = nullptr;
    i64 lastMs = 0;
    for (std::size_t k = 0; k < timed.at.size(); ++k) {
        if (!chain[k]) continue;
        const std::size_t i = timed.at[k];
        const EpochTime& t = channel.epochs[i].time;
        // No filling across midnight.
        if (last != nullptr && i >= channel.intervalVotes.firstFillable &&
            static_cast<u8>(t.dayCounter) == static_cast<u8>(last->dayCounter)) {
            const i64 n = missedEpochsAtStep(timed.ms[k] - lastMs, step);
            if (n > 0 && n <= kMaxGapEpochsPerGap) {
                std::size_t count = 0;
                for (i64 j = 1; j <= n; ++j)
                    if (!isHeld(lastMs + j * step)) {
                        plan.msOfGap.push_back(static_cast<i32>(last->msOfDay + j * step));
                        ++count;
                    }
                if (count > 0) {
                    plan.runs.push_back({i, count});
                    plan.total += static_cast<i64>(count);
                }
            }
        }
        last = &t;
        lastMs = timed.ms[k];
    }
    return plan;
}

// The gap epochs of the plan in list order, each run with the date of the
// epoch after it.
std::vector<std::unique_ptr<EpochRecord>> makeGapEpochs(const ChannelRecord& channel, const GapPlan& plan) {
    std::vector<std::unique_ptr<EpochRecord>> gaps;
    gaps.reserve(static_cast<std::size_t>(plan.total));
    std::size_t g = 0;
    for (const EpochList::InsertRun& run : plan.runs) {
        const EpochTime& next = channel.epochs[run.before].time;
        for (std::size_t k = 0; k < run.count; ++k) {
            auto gap = std::make_unique<EpochRecord>();
            gap->positionType = PositionType::kGap;
            gap->time.msOfDay = plan.msOfGap[g++];
            gap->time.year = next.year;
            gap->time.month = next.month;
            gap->time.day = next.day;
            gap->time.dayCounter = next.dayCounter;
            gaps.push_back(std::move(gap));
        }
    }
    return gaps;
}

}  // namespace

void insertGapEpochs(ChannelRecord& channel) {
    if (channel.noGapFilling || channel.intervalMs <= 0) return;
    try {
        const GapPlan plan = planGaps(channel);
        const i64 budget =
            std::max(kMaxGapEpochsPerGap, kMaxGapEpochsPerEpoch * static_cast<i64>(channel.epochs.size()));
        if (plan.total == 0 || plan.total > budget) return;
        if (!channel.epochs.insertRuns(plan.runs, makeGapEpochs(channel, plan))) return;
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
