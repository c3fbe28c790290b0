#pragma once
// Report statistic calculators: the tables the statistic pages print, taken
// from the epochs of a range of the common epoch index. All share one calling
// shape (index, first row, last row, channel flags, filters, ..., output) and
// one epoch walk: the channels the flags show (every channel without flags),
// the rows first .. last-1 (every row when either is -1; a range past the
// index is cut at its end), gap and user-excluded epochs passed over. They
// change nothing but their output and return 1, or 0 for a null index or
// output. User-interface thread only.

#include <array>
#include <cstddef>
#include <span>
#include <vector>

#include "model/epoch_index.h"
#include "model/gnss_ids.h"
#include "model/project.h"
#include "plot/plot_filters.h"
#include "plot/plot_records.h"

namespace reports {

using model::f64;
using model::i32;
using model::kChannelCount;
using model::kSlotRows;
using model::kSystemRows;
using model::u16;
using model::u32;
using model::u64;
using model::u8;
using plot::ChannelFlagSet;
using plot::PlotFilterSettings;

// Position types with a counter of their own (0..19).
inline constexpr int kPosTypeRows = 20;

// Epochs per position type, per channel.
struct PosTypeStats {
    struct Channel {
        std::array<u32, kPosTypeRows> count{};
        std::array<f64, kPosTypeRows> percent{};  // count x 100 / total; 0 for a count of 0
        u32 total = 0;                            // every epoch counted, types outside 0..19 included
    };
    std::array<Channel, kChannelCount> channels{};
};

// Percentile levels of the accuracy statistic: 50, 68, 90, 95, 99, 99.9 %.
inline constexpr int kAccuracyPercentiles = 6;

// Index of percentile level k (0: 50 %, 1: 68 %, ... 5: 99.9 %) into n
// sorted errors; n x 999 is taken in 64 bits (it passes 32 bits at a day of
// 50 Hz epochs). 0 for a level outside 0..5.
u64 accuracyPercentileIndex(u64 n, int level);

// Position precision against the reference position, and the mean position,
// per channel.
struct PosAccuracyStats {
    struct Channel {
        u32 epochCount = 0;                                  // epochs taken
        f64 horizontalRms = 0;                               // m
        f64 verticalRms = 0;                                 // m
        std::array<f64, kAccuracyPercentiles> horizontal{};  // error not exceeded by the level's share, m
        std::array<f64, kAccuracyPercentiles> vertical{};
        f64 meanLatitude = 0;   // rad
        f64 meanLongitude = 0;  // rad, in (-pi, pi]
        f64 meanHeight = 0;     // m
        f64 meanX = 0;          // the mean position, Earth-centred (WGS-84), m
        f64 meanY = 0;
        f64 meanZ = 0;
    };
    std::array<Channel, kChannelCount> channels{};
};

// SNR, code or phase statistic of one signal of one satellite in one channel.
struct ChanSigStat {
    u8 channel = 0;
    f64 minimum = 0;
    f64 maximum = 0;
    f64 mean = 0;  // the running sum while the calculator walks
    u32 count = 0;
};

struct SigStatNode {
    model::SignalSlot slot = 0;
    std::vector<ChanSigStat> channels;  // in order of first appearance
};

struct SatStatNode {
    model::SatSystemId system = 0;
    u8 prn = 0;
    std::vector<SigStatNode> signals;  // in order of first appearance
};

struct SignalStatTable {
    std::vector<SatStatNode> satellites;  // ascending by system x 256 + PRN
    // 1 where a channel of the index has seen the slot of the system.
    std::array<std::array<i32, kSlotRows>, kSystemRows> present{};

    // Checked reading of `present`: false outside systems 0..7, slots 0..76.
    bool isPresent(int system, int slot) const {
        return system >= 0 && system < kSystemRows && slot >= 0 && slot < kSlotRows &&
               present[static_cast<std::size_t>(system)][static_cast<std::size_t>(slot)] != 0;
    }
};

// The 10-byte RTCM 1033 record of an RTCM 3 channel's message blob.
inline constexpr std::size_t kRtcm1033RecordSize = 10;
using Rtcm1033Record = std::span<const u8, kRtcm1033RecordSize>;

// Distinct 1033 records, viewed in place inside the epochs' blobs: valid only
// while the channels' epochs live.
struct Rtcm1033List {
    std::vector<Rtcm1033Record> entries;
};

// Epochs per position type of every shown channel; epochs the epoch filter
// rejects are left out. Clears the output first.
int computePosTypeStats(const model::EpochIndex* index, i32 firstRow, i32 lastRow, const ChannelFlagSet* channelFlags,
                        const PlotFilterSettings* filter, PosTypeStats* out);

// Horizontal and vertical error (the epochs' offsets against the channel's
// reference, as the offsets step last wrote them): RMS and percentiles of
// every shown channel, from the epochs with a position (type not 0 or 19,
// position bit, a non-zero Earth-centred position) that the filter passes.
// The mean position (longitudes unwrapped against the first taken one) goes
// into every block, also of channels not read; their other fields are kept.
int computePosAccuracy(const model::EpochIndex* index, i32 firstRow, i32 lastRow, const ChannelFlagSet* channelFlags,
                       const PlotFilterSettings* filter, PosAccuracyStats* out);

// Per satellite, signal and shown channel: for data type 197 (SNR) the
// minimum, maximum, mean and count of SNRs above 0; for 201 (code) the count
// of codes above 0; for 202 (phase) the count of phases present, whatever
// their sign. Satellites with PRN 0 or rejected by the satellite filter
// (elevation source from `settings`; defaults when null) are passed over;
// `present` is filled from every channel. Another data type gives 0 at the
// first signal met. Clears the output first.
int _vidi_STAT_meas(const model::EpochIndex* index, i32 firstRow, i32 lastRow, const ChannelFlagSet* channelFlags,
                    const PlotFilterSettings* filter, i32 dataType, SignalStatTable* out,
                    const model::GeneralSettings* settings);

// Appends the distinct 1033 records of the shown RTCM 3 channels' epochs
// (the first 1033 item of each epoch's blob) that the epoch filter passes.
int collectRtcm1033Entries(const model::EpochIndex* index, i32 firstRow, i32 lastRow,
                           const ChannelFlagSet* channelFlags, const PlotFilterSettings* filter, Rtcm1033List* out);

// System x 256 + PRN ascending.
bool satStatNodeLess(const SatStatNode& a, const SatStatNode& b);

// Sorts stably with satStatNodeLess.
void sortSatStatNodes(std::span<SatStatNode> nodes);

// Makes a node or list record empty (its nested lists freed).
template <class Record>
void initKeyedVector(Record& record) {
    record = Record{};
}

}  // namespace reports
