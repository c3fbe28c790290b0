#pragma once
// The common epoch index: rows that line the channels' epochs up, either by
// epoch position or on a common time grid.

#include <algorithm>
#include <array>
#include <span>
#include <vector>

#include "model/channel.h"
#include "model/gnss_ids.h"

namespace model {

inline constexpr i32 kNoEpoch = -1;

struct EpochIndexRow {
    u16 year = 0;  // 0 in a build by position (and for undated channels)
    u8 month = 0;
    u8 day = 0;
    i32 msOfDay = 0;
    std::array<i32, kChannelCount> epoch;  // per channel: index into its epochs, or kNoEpoch

    EpochIndexRow() { epoch.fill(kNoEpoch); }
};

// Days since 1980-01-06 of the time's date; for an undated time (year 0) its
// day field, which then counts days.
i32 gpsDayNumber(const EpochTime& time);

class EpochIndex {
public:
    // Rows a time-grid build may have; more is refused with
    // ProcessingStatus::kFatal (folding keeps real data far below it).
    static constexpr i64 kMaxRows = i64{1} << 25;
    // An empty stretch of more grid steps than this folds to one break row
    // (the longest gap that gap filling fills).
    static constexpr i64 kMaxEmptyRows = 10'800;
    // Empty rows a grid may hold in all, per epoch on it, and at least; past
    // that its longest empty stretches fold too.
    static constexpr i64 kEmptyRowsPerEpoch = 64;
    static constexpr i64 kEmptyRowsFloor = i64{1} << 20;
    // Frees the rows; no channels attached; interval 0.
    void reset();

    // Attaches the first `count` channels (1..kChannelCount, at most
    // channels.size()); otherwise leaves the index unchanged and returns
    // false. The channels must outlive the index's use of them. Builds only
    // read them; readers of the index (orbit reckoning) may write epochs.
    bool attachChannels(std::span<ChannelRecord> channels, int count);

    // Row k holds epoch k of every channel that has one. Rows carry no date;
    // msOfDay is that of the last channel holding epoch k. Returns a
    // ProcessingStatus: 0, 9 (no channels), 10 (no epochs), 11 (no memory).
    int buildEpochIndexByPosition();

    // Every timed epoch (a valid time, or a gap epoch) gets the row of its
    // date and time. A channel's step is the smallest one it takes three
    // times running and for a tenth of its steps, else its most frequent;
    // the grid takes the finest channel step whose empty rows stay within
    // the bound below, else the coarsest. Rows follow the epochs: one within
    // a receiver clock step (clockStepTolerance) of the next grid row takes
    // that row at its own time, one off the grid starts it anew there. Empty
    // stretches keep their rows at the step up to kMaxEmptyRows; a longer
    // one (or the longest ones, when all empty rows together pass the
    // per-epoch bound) is one break row. Within a channel an epoch that
    // steps back in time, lies past the channel's last epoch, or alone jumps
    // ahead of the next stays out, and of epochs of one time the later holds
    // the row. Returns a ProcessingStatus: 0; 9 no channels; 10 no epochs;
    // 11 no timed epoch, or no memory; 12 the latest last epoch lies before
    // the earliest first (timeReversal() says which).
    int buildEpochIndexByTime();

    // What status 12 found: the channel whose last epoch ends the span, that
    // time, and the channel and time of the earliest first epoch.
    struct TimeReversal {
        int lastChannel = -1;
        EpochTime last;
        int firstChannel = -1;
        EpochTime first;
    };
    const TimeReversal& timeReversal() const { return reversal_; }

    // Timed epochs of the attached channels (or of one) that the last build
    // gave no row: steps back in time, the earlier of epochs on one row.
    i64 leftOutEpochs() const;
    i64 leftOutEpochs(std::size_t channel) const { return channel < leftOut_.size() ? leftOut_[channel] : 0; }

    const std::vector<EpochIndexRow>& rows() const { return rows_; }
    // Rows of a time-grid build that stand for a folded empty stretch (no
    // channel has an epoch there), ascending; none in a build by position.
    const std::vector<i32>& breakRows() const { return breakRows_; }
    // The time rows first..end-1 of a time-grid build cover, one step past
    // the last (rows n x step on a steady grid); 0 for an empty range or a
    // build by position.
    i64 spanMs(i64 first, i64 end) const;
    i32 intervalMs() const { return intervalMs_; }
    int channelCount() const { return static_cast<int>(channels_.size()); }
    std::span<ChannelRecord> channels() { return channels_; }
    std::span<const ChannelRecord> channels() const { return channels_; }

private:
    // A build replaces what an earlier build left.
    void clearRows();

    std::span<ChannelRecord> channels_;
    std::vector<EpochIndexRow> rows_;
    std::vector<i32> breakRows_;
    TimeReversal reversal_;
    std::array<i64, kChannelCount> leftOut_{};
    i32 intervalMs_ = 0;
};

}  // namespace model
