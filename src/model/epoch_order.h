#pragma once
// A channel's epochs in time: the longest run of them that keeps time order
// in the file (a stray, swapped or stepped-back epoch falls outside it), and
// the data step read from steps that agree within a receiver clock step.

#include <span>
#include <vector>

#include "model/gnss_ids.h"

namespace model {

struct EpochTime;
struct ChannelRecord;

// Milliseconds since the GPS day count's start (gpsDayNumber); an undated
// time counts from its day field.
i64 absoluteMs(const EpochTime& time);

// The date and time of day (msOfDay; no hour, minute or second) of an
// absolute time, dated from the date of `near` and its day counter moved by
// as many days; not valid.
EpochTime epochTimeAt(i64 ms, const EpochTime& near);

// The channel's epochs that carry a time, in file order: their places in
// the list and their absolute times.
struct TimedEpochs {
    std::vector<std::size_t> at;
    std::vector<i64> ms;
};
TimedEpochs timedEpochs(const ChannelRecord& channel);

// For times in file order, which of them form the longest run that never
// steps back (equal times keep order); 1 in the result marks one. Linear in
// memory, n log n in time.
std::vector<u8> timeOrderChain(std::span<const i64> times);

// The data step of times in ascending order: steps one ms apart or within
// two clock steps of each other are jitter of one rate. The smallest rate
// taken three times running and for at least a tenth of the steps (a rate
// change has two; a burst of odd epochs none), else the most frequent; of
// that rate its middle step, a step the times take (jittered tags centre on
// it, a clock step moves one step only). 0 with fewer than two times.
i64 dataStepMs(std::span<const i64> times);

// dataStepMs when a rate was taken three times running, else 0.
i64 settledStepMs(std::span<const i64> times);

// Of the rate of the times in ascending order that holds `near` (a step
// learnt some other way), the middle step; `near` itself when no rate holds
// it.
i64 agreedStepNear(std::span<const i64> times, i64 near);

// What becomes of an input's timed epochs, their times in file order: those
// in the longest run that keeps time order in the file are in place; of the
// others, those that stand in line in time order take a row too (out of
// place in the file only: a swapped pair, a rotation): at least half an
// interval from the epochs either side in a hole that misses a whole
// interval, or within one and a half intervals past the first or last. The
// rest are strays or repeat a time. The step is read from all the epochs in
// time order.
struct EpochPlaces {
    std::vector<u8> chain;  // 1: in the run that keeps time order
    std::vector<u8> kept;   // 1: takes a row (in the run, or in line)
    i64 step = 0;           // dataStepMs of the epochs in time order
};
EpochPlaces placeEpochs(std::span<const i64> times);

// Missed epochs of a step of `d` ms at a data step of `step` ms: whole
// missing intervals, round(d / step) - 1; none for a step under one and a
// half intervals (a late or jittered epoch misses none).
constexpr i64 missedEpochsAtStep(i64 d, i64 step) {
    if (step <= 0 || 2 * d < 3 * step) return 0;
    return (2 * d + step) / (2 * step) - 1;
}

}  // namespace model
