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
    // Rows a time-grid build may have (about a year at 1 Hz); a larger span
    // is refused with ProcessingStatus::kFatal.
    static constexpr i64 kMaxRows = i64{1} << 25;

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

    // Rows at the smallest known data interval from the earliest first epoch
    // to the latest last epoch (channels' firstEpochTime / lastEpochTime,
    // which must be valid); each epoch goes to the row of its date and time.
    // Channels whose interval is not known (0) take part but do not set the
    // step. Returns a ProcessingStatus: 0; 9 no channels; 10 no epochs or no
    // channel with a known interval; 11 no valid span, span too large or no
    // memory; 12 span ends before it starts. Linear in rows plus epochs.
    int buildEpochIndexByTime();

    const std::vector<EpochIndexRow>& rows() const { return rows_; }
    // Rows of a time-grid build that stand for a folded empty stretch (no
    // channel has an epoch there), ascending; none in a build by position.
    const std::vector<i32>& breakRows() const { return breakRows_; }
    bool isBreakRow(i32 row) const { return std::binary_search(breakRows_.begin(), breakRows_.end(), row); }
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
    i32 intervalMs_ = 0;
};

}  // namespace model
