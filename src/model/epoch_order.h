#pragma once
// A channel's epochs in time: the longest run of them that keeps time order
// in the file (a stray, swapped or stepped-back epoch falls outside it), and
// the data step read from steps that agree within a receiver clock step.

#include <span>
#include <vector>

#include "model/gnss_ids.h"

namespace model {

struct EpochTime;

// Milliseconds since the GPS day count's start (gpsDayNumber); an undated
// time counts from its day field.
i64 absoluteMs(const EpochTime& time);

// For times in file order, which of them form the longest run that never
// steps back (equal times keep order); 1 in the result marks one. Linear in
// memory, n log n in time.
std::vector<u8> timeOrderChain(std::span<const i64> times);

// The data step of times in ascending order: steps that agree within a clock
// step (jittered time tags) are one step, the mean of its members. The
// smallest one taken three times running and for at least a tenth of the
// steps (a rate change has two; a burst of odd epochs none), else the most
// frequent (of equal counts the smaller); 0 with fewer than two times.
i64 dataStepMs(std::span<const i64> times);

// Missed epochs of a step of `d` ms at a data step of `step` ms: whole
// missing intervals, round(d / step) - 1; none for a step under one and a
// half intervals (a late or jittered epoch misses none).
constexpr i64 missedEpochsAtStep(i64 d, i64 step) {
    if (step <= 0 || 2 * d < 3 * step) return 0;
    return (2 * d + step) / (2 * step) - 1;
}

}  // namespace model
