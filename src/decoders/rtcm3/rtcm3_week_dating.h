#pragma once
// Days of RTCM 3 epochs by their time of week. GPS-timed observation
// messages (every system but GLONASS) carry a time of week, GLONASS MSM a
// day of week with its time of day (legacy GLONASS messages a time of day
// alone, which takes the day nearest the epoch before): an epoch lies
// the step of week time after the last epoch that had one, forward across a
// pause of any length inside the week (a step back of up to a minute stays a
// step back). A pause of a week or more looks shorter by whole weeks; the
// file's 1013 and ephemeris messages, each near the time it was sent, count
// those weeks against the first epoch after each, and the epochs after the
// longest step since the anchor before move on by them.

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "model/channel.h"

namespace decoders {

class RtcmWeekDating {
public:
    // The GPS time of week (ms) of the epoch being collected; -1 when it
    // has only a GLONASS time of day.
    model::i64 epochWeekMs = -1;

    // The day counter of the collected epoch (its GPS time of day
    // `msOfDay`): by time of week, else nearest the last appended epoch.
    model::i32 dayCounter(const model::ChannelRecord& channel, model::i32 msOfDay) const;
    // After the collected epoch was appended as the channel's last epoch.
    void appended(model::ChannelRecord& channel);
    // A 1013 or ephemeris of GPS time `gpsMs`, weighed at the epoch after
    // it in the stream (`collecting`: the epoch being collected came before).
    void anchor(model::i64 gpsMs, bool collecting) {
        pendingAnchor_ = gpsMs;
        anchorAfterNext_ = collecting;
    }
    // At the file's end: an anchor behind the last epoch.
    void finish(model::ChannelRecord& channel);
    // The time of week of the last appended epoch that had one.
    std::optional<model::i64> lastWeekMs() const {
        return lastWeekMs_ >= 0 ? std::optional<model::i64>(lastWeekMs_) : std::nullopt;
    }
    // The day-counter time (dayCounter days plus msOfDay) less the time of
    // week of the first appended epoch that had one: where the channel's
    // days stand in the GPS week (a multiple of a day); nullopt when no
    // epoch had a time of week.
    std::optional<model::i64> weekOffsetMs() const { return weekOffsetMs_; }
    // Pauses of a week or more found: the first epoch after each.
    const std::vector<std::size_t>& weekPauses() const { return weekPauses_; }
    void reset() { *this = RtcmWeekDating{}; }

private:
    void countStep(model::i64 step, std::size_t at);
    std::size_t weigh(model::ChannelRecord& channel, model::i64 gpsMs, model::i64 towMs, model::i64 dayCountMs);

    model::i64 lastWeekMs_ = -1;     // the last appended epoch with a time of week
    model::i64 lastDayCountMs_ = 0;  // its time from day counter 0
    std::optional<model::i64> weekOffsetMs_;
    std::optional<model::i64> pendingAnchor_;
    bool anchorAfterNext_ = false;  // the next epoch appended came before the anchor
    bool anchored_ = false;
    model::i64 anchorWeeks_ = 0;     // whole weeks from the counting epoch's time of week to its anchor
    model::i64 anchorOffsetMs_ = 0;  // that epoch's day-counter time less its time of week
    model::i64 longestStepMs_ = 0;   // since the last anchor weighed
    std::size_t longestStepAt_ = 0;
    std::vector<std::size_t> weekPauses_;
};

// The step from one time of week to another (see RtcmWeekDating).
model::i64 rtcmWeekStep(model::i64 toMs, model::i64 fromMs);

// A line for the progress log naming the file and the pauses of a week or
// more found (between the epochs' dated times); empty when none.
std::string rtcmWeekPauseNote(const model::ChannelRecord& channel, const std::vector<std::size_t>& pauses,
                              const std::string& path);

}  // namespace decoders
