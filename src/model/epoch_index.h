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

// Why a timed epoch of a channel has no row on the time grid.
enum class LeftOutReason : u8 {
    kSteppedBack,   // earlier than the epoch before it in the file
    kRepeatedTime,  // a later epoch of the same time holds the row
    kStrayAhead,    // later than the epoch after it in the file
    kStrayAtEnd,    // after the file's last epoch in order, dated before it
};
inline constexpr std::size_t kLeftOutReasons = 4;

struct LeftOutEpoch {
    i32 epoch = 0;      // index into the channel's epochs
    i64 fileEpoch = 0;  // the file's own epoch number, from 1 (gap epochs apart)
    EpochTime time;
    LeftOutReason reason = LeftOutReason::kSteppedBack;
};

// A channel's left-out epochs: how many of each kind, and the first few in
// file order.
struct LeftOutTally {
    static constexpr std::size_t kNamed = 3;
    std::array<i64, kLeftOutReasons> byReason{};
    std::vector<LeftOutEpoch> first;
    i64 total() const {
        i64 n = 0;
        for (i64 k : byReason) n += k;
        return n;
    }
    void add(const LeftOutEpoch& e);
};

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
    // msOfDay is that of the last channel holding epoch k (msOfDay(row, c)
    // gives each channel's own). Returns a
    // ProcessingStatus: 0, 9 (no channels), 10 (no epochs), 11 (no memory).
    int buildEpochIndexByPosition();

    // Every timed epoch (a valid time, or a gap epoch) gets the row of its
    // date and time. A channel's epochs take part in time order: those that
    // keep time order in the file, and of the others those that stand in
    // line with them in time order (placeEpochs); the rest stay out
    // (LeftOutReason), a stray costing only itself. A channel whose epochs
    // as a whole run back (its chain no more than half of them, its last
    // epoch before its first) gives status 12. Epochs within a clock step
    // share a row, one per channel, a real epoch before a gap epoch and of
    // epochs of one time the later. Between two rows, empty rows stand for
    // the epochs that a channel misses at its own data step (dataStepMs)
    // inside its own span; a stretch that no channel's span covers is one
    // break row when it is longer than one and a half steps. Empty stretches
    // keep their rows up to kMaxEmptyRows; a longer one (or the longest
    // ones, when all empty rows together pass the per-epoch bound) is one
    // break row. Returns a ProcessingStatus: 0; 9 no channels; 10 no epochs;
    // 11 no timed epoch, or no memory; 12 a channel's epochs run back
    // (timeReversal() says which).
    int buildEpochIndexByTime();

    // What status 12 found: the channel whose epochs run back, its last
    // epoch's time, and (the same channel) its first epoch's time.
    struct TimeReversal {
        int lastChannel = -1;
        EpochTime last;
        int firstChannel = -1;
        EpochTime first;
    };
    const TimeReversal& timeReversal() const { return reversal_; }

    // Timed real epochs of the attached channels (or of one) that the last
    // build gave no row.
    i64 leftOutEpochs() const;
    i64 leftOutEpochs(std::size_t channel) const { return channel < leftOut_.size() ? leftOut_[channel].total() : 0; }
    const LeftOutTally& leftOut(std::size_t channel) const { return leftOut_.at(channel); }

    const std::vector<EpochIndexRow>& rows() const { return rows_; }
    // Whether the last build lined the epochs up by position.
    bool byPosition() const { return byPosition_; }
    // Time of day (ms) of a channel's epoch in a row: the row's on the time
    // grid; by position, where rows carry no common time, the epoch's own
    // (the row's when the channel has no epoch there).
    i32 msOfDay(std::size_t row, std::size_t channel) const;
    // Rows of a time-grid build that stand for a folded empty stretch (no
    // channel has an epoch there), ascending; none in a build by position.
    const std::vector<i32>& breakRows() const { return breakRows_; }
    // The time rows first..end-1 of a time-grid build cover, one step past
    // the last (rows n x step on a steady grid); 0 for an empty range or a
    // build by position. The step is that of the channel with the most
    // epochs on the grid.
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
    std::array<LeftOutTally, kChannelCount> leftOut_{};
    i32 intervalMs_ = 0;
    bool byPosition_ = false;
};

}  // namespace model
