#pragma once
// Statistics of a plot area: while a drawer draws it collects every value it
// draws into records, one per channel or one per satellite and signal, and
// computes count, extremes, mean, RMS, standard deviation and percentiles.
// The records feed the series maths, the cursor read-out, the statistics box
// and the plot statistic page.

#include <array>
#include <cmath>
#include <cstddef>
#include <optional>
#include <span>
#include <vector>

#include "plot/plot_records.h"

namespace plot {

// Statistics mode of an area.
enum class StatsMode : u8 {
    kNone = 0,
    kPerChannel = 1,   // one record per channel
    kPerSignal = 2,    // records keyed by satellite and signal
    kByElevation = 3,  // elevation drawers, no records
};

// Row of a sample removed by the series maths: not drawn.
inline constexpr i32 kRemovedRow = -1;

// Why a sample's row is kRemovedRow.
namespace SampleMark {
inline constexpr u8 kKept = 0;
inline constexpr u8 kOutlier = 1;      // removed as an outlier; still counted
inline constexpr u8 kNoReference = 2;  // delta plot without a reference sample; left out of the statistics
}  // namespace SampleMark

struct PanelSample {
    i32 row = 0;  // epoch row, kRemovedRow once removed
    u8 mark = SampleMark::kKept;
    f64 value = 0;
};

// Whether a sample enters the statistics: delta samples without a reference
// and values that are not finite (only an overflow in the maths makes one)
// do not; removed outliers do.
inline bool panelSampleCounts(const PanelSample& sample) {
    return sample.mark != SampleMark::kNoReference && std::isfinite(sample.value);
}

// {SatSystemId, PRN, a third byte of the drawer's}; the third byte is kept
// but never compared.
using PanelSatKey = std::array<u8, 3>;

// Percentiles of a result, in this order.
inline constexpr int kPercentileCount = 6;
namespace Percentile {
inline constexpr int k50 = 0;
inline constexpr int k68 = 1;
inline constexpr int k90 = 2;
inline constexpr int k95 = 3;
inline constexpr int k99 = 4;
inline constexpr int k999 = 5;
}  // namespace Percentile

// Population statistics (divided by n).
struct PanelStatResult {
    u8 valid = 0;
    u32 count = 0;
    f64 maximum = 0;
    f64 minimum = 0;
    f64 mean = 0;
    f64 rms = 0;
    f64 stdev = 0;
    std::array<f64, kPercentileCount> percentiles{};  // 50, 68, 90, 95, 99, 99.9 %
};

struct PanelStatRecord {
    PanelSatKey satKey{};        // zero in mode 1
    PanelSatKey secondSatKey{};  // second satellite of a double difference, else zero
    u8 slot = 0;                 // SignalSlot; zero in mode 1
    u8 secondSlot = 0;           // second SignalSlot of a two-signal value, else zero
    PanelStatResult result{};
    std::vector<PanelSample> samples;  // in the order added
};

// The keys a record is created with.
struct PanelRecordKeys {
    PanelSatKey satKey{};
    PanelSatKey secondSatKey{};
    u8 slot = 0;
    u8 secondSlot = 0;
};

// What a record is found by: system and PRN of each satellite, and the slots.
struct PanelStatKey {
    u8 system = 0;
    u8 prn = 0;
    u8 slot = 0;
    u8 secondSlot = 0;
    u8 secondSystem = 0;
    u8 secondPrn = 0;
    bool operator==(const PanelStatKey&) const = default;
};
PanelStatKey panelStatKeyOf(const PanelStatRecord& record);
PanelStatKey panelStatKeyOf(const PanelRecordKeys& keys);

// The statistics of one area: its mode and six lists of records, one per
// channel, in the order they were created. Records are found through a key
// index, so a day of every satellite and signal adds in constant time.
class PanelStats {
public:
    StatsMode mode = StatsMode::kNone;

    // The channel's records; empty for a channel outside 0..5. Samples and
    // results may be changed in place, keys not.
    std::span<PanelStatRecord> records(int channel);
    std::span<const PanelStatRecord> records(int channel) const;

    // Position of the first record of the key in the channel's list.
    std::optional<std::size_t> position(int channel, const PanelStatKey& key) const;

    // Appends {row, value} to the channel's record of the keys, creating the
    // record (no samples, zero result) at the end of the list when there is
    // none. Refused: a channel outside 0..5, a value that is not finite;
    // false also when memory runs out.
    bool add(int channel, const PanelRecordKeys& keys, i32 row, f64 value);
    // Appends an empty record even when one of the same key exists (found
    // keeps answering the first). False when refused or out of memory.
    bool appendRecord(int channel, const PanelRecordKeys& keys);

    // Deletes every record; the mode is left to the caller. The sample
    // buffers are kept for the records of the next draw (which mostly come
    // in the same order with as many samples), those it leaves unused are
    // freed at the clear after.
    void clearRecords();

private:
    // Open addressing on a packed key; slot value = position in the list.
    struct IndexEntry {
        u64 key = 0;  // 0 free
        u32 position = 0;
    };
    static u64 packKey(int channel, const PanelStatKey& key);
    const IndexEntry* findEntry(u64 packed) const;
    bool reserveIndex(std::size_t entries);
    void insertEntry(u64 packed, u32 position);

    std::array<std::vector<PanelStatRecord>, kChannelCount> lists_;
    std::vector<IndexEntry> index_;
    std::size_t indexUsed_ = 0;
    // Emptied sample buffers of the last draw's records, per channel in
    // creation order, and the next one to hand out.
    std::array<std::vector<std::vector<PanelSample>>, kChannelCount> spare_;
    std::array<std::size_t, kChannelCount> spareNext_{};
};

// ---- Collecting -----------------------------------------------------------

// Mode 0 and no records.
void clearPanelStats(PanelStats& panel);
// Mode 1 and one empty record for each channel 0 .. count - 1 (appended:
// callers clear first). False when memory runs out.
bool preparePanelSingleStats(PanelStats& panel, int channelCount);
// In mode 1, appends {row, value} to the channel's record. Refused (false):
// another mode, a channel outside 0..5 or without its record, a value that is
// not finite.
bool addPanelSingleSample(PanelStats& panel, int channel, i32 row, f64 value);
// Keyed adds: the record of system, PRN and slot (and the second slot or the
// second satellite), created at the end of the channel's list when missing.
// They leave the mode alone. False when refused or out of memory.
bool addPanelSample(PanelStats& panel, int channel, const PanelSatKey& sat, u8 slot, i32 row, f64 value);
bool addPanelSampleSignalPair(PanelStats& panel, int channel, const PanelSatKey& sat, u8 slot, u8 secondSlot,
                              i32 row, f64 value);
bool addPanelSampleSatPair(PanelStats& panel, int channel, const PanelSatKey& sat, const PanelSatKey& secondSat,
                           u8 slot, i32 row, f64 value);

// ---- Computing ------------------------------------------------------------

// The result of every record of channels 0 .. channelCount - 1; a record
// without samples (a new one, or one the maths emptied) is not valid.
// Removed outliers count; delta samples without a reference and values that
// are not finite do not (a record left without samples becomes not valid). Percentiles are the ascending
// values at floor(n x p).
void computePanelStatistics(PanelStats& panel, int channelCount);

// ---- Reading --------------------------------------------------------------

// The result of the channel's only record; none when it has another number of
// records, and none for the delta plot's reference channel while it is on.
std::optional<PanelStatResult> channelPanelStat(const PanelStats& panel, const PanelMathOptions& maths, int channel);
// In mode 1, the value of the first sample of the channel's record at `row`.
std::optional<f64> findPanelSingleSample(const PanelStats& panel, int channel, i32 row);
// The first sample at `row` of a record whose kept rows ascend, as the
// drawers collect them (removed samples may sit anywhere): found by halving,
// so a day of samples costs some twenty steps. Null when there is none.
const PanelSample* findSampleAtRow(std::span<const PanelSample> samples, i32 row);
// By system, PRN and slot; none for the delta reference channel while the
// delta plot is on.
std::optional<PanelStatResult> findPanelStat(const PanelStats& panel, const PanelMathOptions& maths, int channel,
                                             const PanelSatKey& sat, u8 slot);
// By the pair keys (the delta reference channel answers too).
std::optional<PanelStatResult> findPanelStatSatPair(const PanelStats& panel, int channel, const PanelSatKey& sat,
                                                    const PanelSatKey& secondSat, u8 slot);
std::optional<PanelStatResult> findPanelStatSignalPair(const PanelStats& panel, int channel, const PanelSatKey& sat,
                                                       u8 slot, u8 secondSlot);
// Positions in the channel's list; none when absent.
std::optional<std::size_t> panelStatIndex(const PanelStats& panel, int channel, const PanelSatKey& sat, u8 slot);
std::optional<std::size_t> panelStatIndexSatPair(const PanelStats& panel, int channel, const PanelSatKey& sat,
                                                 const PanelSatKey& secondSat, u8 slot);
// The record whose slots are (a, b) or (b, a), the earlier one when both are.
std::optional<std::size_t> panelStatIndexSignalPair(const PanelStats& panel, int channel, const PanelSatKey& sat,
                                                    u8 slotA, u8 slotB);
// Records of the channel (0 outside 0..5).
std::size_t panelStatCount(const PanelStats& panel, int channel);

}  // namespace plot
