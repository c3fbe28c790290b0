#pragma once
// Message statistic calculators: per input format, how many messages of each
// kind every channel's file held and how many failed their checksum, read
// from the counters the decoders keep in the channel records while a file
// loads. They count whole files, so they share the report calculators'
// calling shape (index, first row, last row, channel flags, filters, output)
// but ignore the range, flag and filter arguments. Each returns 1, or 0 for a
// null index or output; each empties its output first. Rows stand in order of
// first appearance: channel 0's counters in their order, then the kinds first
// met in later channels.

#include <array>
#include <string_view>
#include <vector>

#include "model/epoch_index.h"
#include "plot/plot_filters.h"
#include "plot/plot_records.h"

namespace reports {

using model::f64;
using model::i32;
using model::i64;
using model::kChannelCount;
using model::kSlotRows;
using model::kSystemRows;
using model::u16;
using model::u32;
using model::u64;
using model::u8;
using plot::ChannelFlagSet;
using plot::PlotFilterSettings;

// One message kind: RTCM 3 rows are keyed by the message number, UBX rows by
// class and id, BINEX rows by record and subrecord id.
struct MsgStatRow {
    u16 messageNumber = 0;                    // RTCM 3
    u8 firstId = 0;                           // UBX class, BINEX record id
    u8 secondId = 0;                          // UBX message id, BINEX subrecord id
    std::array<i32, kChannelCount> count{};   // per channel: good checksum (BINEX: records read)
    std::array<i32, kChannelCount> errors{};  // per channel: bad checksum (0 for BINEX)
};

struct MsgStatTable {
    std::vector<MsgStatRow> rows;
};

// One NMEA sentence name ("GPGGA", "PTPSR,ATT"; at most 15 characters kept).
struct NmeaStatRow {
    std::array<char, 16> name{};
    std::array<i32, kChannelCount> count{};   // good checksum
    std::array<i32, kChannelCount> errors{};  // bad checksum

    std::string_view nameText() const;
};

struct NmeaStatTable {
    std::vector<NmeaStatRow> rows;
    std::array<i32, kChannelCount> total{};  // per channel: good + bad over all its sentences
};

// RTCM 3 numbers counted whatever their CRC: 1001-1046, 1057-1270, 4067-4095.
bool isCountedRtcmMessage(int number);

// GREIS streams keep no message counters: the table is always empty.
int collectTpsMsgStats(const model::EpochIndex* index, i32 firstRow, i32 lastRow, const ChannelFlagSet* channelFlags,
                       const PlotFilterSettings* filter, MsgStatTable* out);

// The NMEA parser's sentence statistics, and each channel's total.
int collectNmeaMsgStats(const model::EpochIndex* index, i32 firstRow, i32 lastRow, const ChannelFlagSet* channelFlags,
                        const PlotFilterSettings* filter, NmeaStatTable* out);

// BINEX records read, by record and subrecord id.
int collectBinexMsgStats(const model::EpochIndex* index, i32 firstRow, i32 lastRow, const ChannelFlagSet* channelFlags,
                         const PlotFilterSettings* filter, MsgStatTable* out);

// RTCM 3 frames by message number; a number outside the counted ranges is
// taken only when it has good frames (a corrupted number that only ever
// failed its CRC makes no row).
int collectRtcmMsgStats(const model::EpochIndex* index, i32 firstRow, i32 lastRow, const ChannelFlagSet* channelFlags,
                        const PlotFilterSettings* filter, MsgStatTable* out);

// UBX frames by class and id.
int collectUbxMsgStats(const model::EpochIndex* index, i32 firstRow, i32 lastRow, const ChannelFlagSet* channelFlags,
                       const PlotFilterSettings* filter, MsgStatTable* out);

}  // namespace reports
