#include "decoders/rtcm3/rtcm3_week_dating.h"

#include <cstdio>
#include <filesystem>

#include "model/time_scales.h"
#include "model/units.h"

namespace decoders {

using model::ChannelRecord;
using model::i32;
using model::i64;

namespace {

constexpr i64 kWeekMs = 604'800'000;
constexpr i64 kBackStepMs = 60'000;  // a step back in time of week up to this is one

// The day that puts an epoch at `msOfDay` nearest the last appended epoch
// (within half a day either way); 0 for the first.
i32 nearestDayCounter(const ChannelRecord& channel, i32 msOfDay) {
    const model::EpochTime& last = channel.lastAppendedTime;
    if (!last.valid) return 0;
    const i64 lastMs = i64{last.dayCounter} * model::kMsPerDay + last.msOfDay;
    return static_cast<i32>(util::floorDiv(lastMs - msOfDay + model::kMsPerDay / 2, model::kMsPerDay));
}

i64 dayCountMs(const model::EpochTime& t) { return i64{t.dayCounter} * model::kMsPerDay + t.msOfDay; }

// Moves the epochs from `first` on, and the last appended time, by whole weeks.
void addWeeks(ChannelRecord& channel, std::size_t first, i64 weeks) {
    const auto days = static_cast<i32>(weeks * 7);
    for (std::size_t i = first; i < channel.epochs.size(); ++i) channel.epochs[i].time.dayCounter += days;
    channel.lastAppendedTime.dayCounter += days;
}

std::string epochText(const model::EpochTime& t) {
    char text[48];
    const i32 s = t.msOfDay / 1000;
    if (t.year != 0)
        std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day, s / 3600, s / 60 % 60,
                      s % 60);
    else std::snprintf(text, sizeof text, "day %d %02d:%02d:%02d", t.day, s / 3600, s / 60 % 60, s % 60);
    return text;
}

}  // namespace

i64 rtcmWeekStep(i64 toMs, i64 fromMs) {
    const i64 step = util::euclidMod(toMs - fromMs, kWeekMs);
    return step >= kWeekMs - kBackStepMs ? step - kWeekMs : step;
}

i32 RtcmWeekDating::dayCounter(const ChannelRecord& channel, i32 msOfDay) const {
    if (epochWeekMs < 0 || lastWeekMs_ < 0) return nearestDayCounter(channel, msOfDay);
    const i64 at = lastDayCountMs_ + rtcmWeekStep(epochWeekMs, lastWeekMs_);
    return static_cast<i32>(util::floorDiv(at, model::kMsPerDay));
}

void RtcmWeekDating::appended(ChannelRecord& channel) {
    const bool beforeAnchor = anchorAfterNext_;
    anchorAfterNext_ = false;
    if (epochWeekMs < 0 || channel.epochs.empty()) return;
    const std::size_t at = channel.epochs.size() - 1;
    const i64 step = lastWeekMs_ >= 0 ? rtcmWeekStep(epochWeekMs, lastWeekMs_) : 0;
    countStep(step, at);
    // An anchor is weighed at the first epoch whose messages follow it (by
    // time of week alone the epoch before a pause of nearly whole weeks and
    // the one after look alike). It vouches for the steps before it only:
    // the step into this epoch may still hide weeks (an anchor sent before
    // the pause counts none) unless the weeks it found went there.
    if (pendingAnchor_ && !beforeAnchor) {
        const bool here = weigh(channel, *pendingAnchor_, epochWeekMs, dayCountMs(channel.epochs[at].time)) == at;
        pendingAnchor_.reset();
        if (!here) countStep(step, at);
    }
    lastWeekMs_ = epochWeekMs;
    lastDayCountMs_ = dayCountMs(channel.epochs[at].time);
    // Later weeks found move later epochs only: the first keeps its place.
    if (!weekOffsetMs_) weekOffsetMs_ = lastDayCountMs_ - epochWeekMs;
}

void RtcmWeekDating::countStep(i64 step, std::size_t at) {
    if (step <= longestStepMs_) return;
    longestStepMs_ = step;
    longestStepAt_ = at;
}

void RtcmWeekDating::finish(ChannelRecord& channel) {
    if (pendingAnchor_ && lastWeekMs_ >= 0) weigh(channel, *pendingAnchor_, lastWeekMs_, lastDayCountMs_);
    pendingAnchor_.reset();
}

// The anchor's whole weeks from the epoch's time of week, against the weeks
// that the epochs' day counters hold since the first anchor: weeks more lie
// in the longest step since the anchor before. An anchor old by days (a
// stale ephemeris) counts the same or fewer and is passed over. Returns the
// first epoch moved on, or the epoch count when none was.
std::size_t RtcmWeekDating::weigh(ChannelRecord& channel, i64 gpsMs, i64 towMs, i64 dayCount) {
    const i64 weeks = util::floorDiv(gpsMs - towMs + kWeekMs / 2, kWeekMs);
    if (!anchored_) {
        anchored_ = true;
        anchorWeeks_ = weeks;
        anchorOffsetMs_ = dayCount - towMs;
    }
    const i64 missing = weeks - anchorWeeks_ - util::floorDiv(dayCount - towMs - anchorOffsetMs_, kWeekMs);
    std::size_t movedFrom = channel.epochs.size();
    if (missing > 0 && longestStepMs_ > 0) {
        movedFrom = longestStepAt_;
        addWeeks(channel, movedFrom, missing);
        weekPauses_.push_back(movedFrom);
        if (!channel.epochs.empty()) lastDayCountMs_ = dayCountMs(channel.epochs.back().time);
    }
    longestStepMs_ = 0;
    return movedFrom;
}

std::string rtcmWeekPauseNote(const ChannelRecord& channel, const std::vector<std::size_t>& pauses,
                              const std::string& path) {
    std::string note;
    for (const std::size_t at : pauses) {
        if (at == 0 || at >= channel.epochs.size()) continue;
        note += note.empty() ? std::filesystem::path(path).filename().string() + ": a pause of a week or more from "
                             : "; from ";
        note += epochText(channel.epochs[at - 1].time) + " to " + epochText(channel.epochs[at].time);
    }
    if (!note.empty()) note += " (GPS time), longer than the time of week tells; dated by its 1013 and ephemerides";
    return note;
}

}  // namespace decoders
