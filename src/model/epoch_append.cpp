#include <array>
#include <cstdint>

#include "model/channel.h"
#include "model/geodesy.h"
#include "model/units.h"

namespace model {

namespace {

constexpr i32 kMidday = kMsPerDay / 2;
constexpr i64 kMaxGapEpochs = 10'800;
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

void insertGapEpochs(ChannelRecord& channel, const EpochTime& time) {
    if (channel.noGapFilling || channel.intervalMs <= 0) return;
    EpochTime& last = channel.lastAppendedTime;
    if (!time.valid || !last.valid) return;
    // No filling across midnight.
    if (static_cast<u8>(time.dayCounter) != static_cast<u8>(last.dayCounter)) return;
    const i64 d = static_cast<i64>(time.msOfDay) - last.msOfDay;
    if (d < 1) {
        ++channel.jumpBackEpochs;
        return;
    }
    const i64 step = channel.intervalMs;
    if (d <= step) return;
    i64 n = (2 * d + step) / (2 * step);  // round(d / step)
    if (n > 1) --n;
    if (n > kMaxGapEpochs) return;
    channel.missedEpochs += static_cast<i32>(n);
    for (i64 k = 0; k < n; ++k) {
        EpochRecord gap;
        gap.positionType = PositionType::kGap;
        gap.time = EpochTime{};
        gap.time.msOfDay = last.msOfDay + channel.intervalMs;
        gap.time.year = time.year;
        gap.time.month = time.month;
        gap.time.day = time.day;
        gap.time.dayCounter = time.dayCounter;
        const i32 ms = gap.time.msOfDay;
        if (!channel.epochs.push_back(std::move(gap))) return;
        last.msOfDay = ms;
    }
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

void estimateDataInterval(ChannelRecord& channel, const EpochTime& time) {
    if (channel.intervalMs != 0) return;
    const EpochTime& last = channel.lastAppendedTime;
    if (!last.valid || !time.valid || last.hour != time.hour) return;
    const i64 step = static_cast<i64>(time.msOfDay) - last.msOfDay;
    auto& probe = channel.intervalProbe;
    if (step < 1 || step > kMsPerDay) {  // a step back (or a time out of the day) restarts learning
        probe = {};
        return;
    }
    const i32 d = static_cast<i32>(step);
    std::size_t place = 0;
    while (place < probe.size() && probe[place] != 0) ++place;
    if (place == probe.size()) {  // cannot happen: a full probe is always settled
        probe = {};
        place = 0;
    }
    probe[place] = d;
    if (place == probe.size() - 1) {
        if (probe[0] == probe[1] && probe[1] == probe[2]) {
            channel.intervalMs = d;
            channel.rateHz = 1000.0f / static_cast<f32>(d);
        } else {
            probe = {};  // learning starts again
        }
    }
}

bool appendEpoch(ChannelRecord& channel, EpochRecord&& epoch) {
    countDayRollover(channel, epoch.time);
    insertGapEpochs(channel, epoch.time);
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
