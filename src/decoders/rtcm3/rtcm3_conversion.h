#pragma once
// RTCM 3 message files into the epochs of a channel: every frame is counted
// per message number; legacy (1001-1004, 1009-1012) and MSM3-MSM7
// observations of one time become one epoch; reference-station messages
// (1005, 1006, 1007, 1008, 1032, 1033) fill the channel's StationInfo and
// the message blob of the next epoch. Epochs carry the GPS time of day and
// a day counter from their time of week (rtcm3_week_dating.h); the loader
// dates them afterwards.

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "decoders/rtcm3/rtcm3_records.h"
#include "decoders/rtcm3/rtcm3_week_dating.h"
#include "model/channel.h"
#include "model/time_scales.h"

namespace decoders {

// Kind byte of an item of an RTCM 3 channel's message blob; the item is the
// kind byte followed by the record (little-endian, no padding).
enum class RtcmBlobKind : u8 {
    Station1005 = 0,
    Station1006 = 1,
    Reserved2 = 2,  // never written
    Reserved3 = 3,  // never written
    Antenna1007 = 4,
    Antenna1008 = 5,
    PhysicalStation1032 = 6,
    ReceiverAntenna1033 = 7,
    // 8 to 14: never written
};

struct RtcmBlobSize {
    u16 kind;
    u16 size;
};

// clang-format off
inline constexpr std::array<RtcmBlobSize, 15> RtcmBlobSizes = {{
    {0, 48}, {1, 48}, {2, 40}, {3, 8}, {4, 10}, {5, 10}, {6, 40}, {7, 10},
    {8, 20}, {9, 20}, {10, 20}, {11, 20}, {12, 20}, {13, 20}, {14, 20},
}};
// clang-format on

// Record size after an RTCM 3 kind byte, for walking blobs (model/message_blob.h).
std::optional<std::size_t> rtcmBlobRecordSize(u8 kind, std::span<const u8> record);

// The blob of an epoch holding all six station records.
inline constexpr std::size_t kRtcmLargestBlob = 6 + 48 + 48 + 10 + 10 + 40 + 10;
static_assert(kRtcmLargestBlob == 172);

// One satellite of a legacy observation message, whatever its type; fields
// the message does not carry stay 0.
struct LegacyObsRow {
    u8 satId = 0;
    u8 l1Lock = 0;
    u8 satObsFlags = 0;
    f64 l1Pseudorange = 0;   // m, modulo the ambiguity
    f64 l1PhaseMinusPr = 0;  // m
    f64 l2PrDiff = 0;        // m (1003, 1004, 1011, 1012)
    f64 l2PhaseMinusPr = 0;  // m (1003, 1004, 1011, 1012)
    u8 l1Ambiguity = 0;      // 1002, 1004, 1010, 1012
    u8 l2Lock = 0;
    u8 l1Cnr = 0;        // 0.25 dB-Hz steps (1002, 1004, 1010, 1012)
    u8 l2Cnr = 0;        // 1004, 1012
    i8 freqChannel = 0;  // 1009-1012
};

// One legacy message: its header and the first header.satCount rows.
struct LegacyObsGroup {
    RtcmObsHeader header;
    std::array<LegacyObsRow, kRtcmMaxSats> rows{};
};

// The legacy messages collected for the epoch being built.
using LegacyGroups = std::vector<LegacyObsGroup>;

// What an MSM message holds, copied compactly: its header, its satellites
// and only the cells that carry a signal (an MSM record is ~40 KB, a message
// holds a few hundred bytes).
struct MsmCellCopy {
    f64 pseudorange = 0;  // m, or the raw invalid mark
    f64 phaseRange = 0;   // m, or the raw invalid mark
    f64 phaseRate = 0;    // m/s, or the raw invalid mark
    f32 cnr = 0;          // dB-Hz
    u8 signalId = 0;      // 1-based signal-mask position
};
struct MsmSatCopy {
    u8 satId = 0;
    i8 freqChannel = 0;
    u8 freqChannelValid = 0;
    u8 cellCount = 0;
    u32 firstCell = 0;  // index into MsmGroups::cells
};
struct MsmMessageCopy {
    i32 msgNumber = 0;
    u32 epochMs = 0;
    u8 satCount = 0;
    u8 msmFlags = 0;
    u32 firstSat = 0;  // index into MsmGroups::sats
};

// The MSM messages collected for the epoch being built, plus the working
// arrays of the epoch builder (kept for reuse from epoch to epoch).
struct MsmGroups {
    std::vector<MsmMessageCopy> messages;
    std::vector<MsmSatCopy> sats;
    std::vector<MsmCellCopy> cells;
    // The last observation message said that more of its epoch follow (MSM
    // multiple-message bit, legacy synchronous GNSS flag).
    bool chainOpen = false;
    // The epoch's time came from a GLONASS message (its conversion depends
    // on the leap seconds); a GPS-timed message of the epoch replaces it.
    bool timeFromGlonass = false;
    // A message of the file has announced more of its epoch: the stream
    // marks its epochs' ends (kept from epoch to epoch).
    bool chainsUsed = false;
    // Days by time of week (kept from epoch to epoch).
    RtcmWeekDating week;

    void add(const RtcmMsmMsg& msg);
    void clear() {
        messages.clear();
        sats.clear();
        cells.clear();
        chainOpen = false;
        timeFromGlonass = false;
        week.epochWeekMs = -1;
    }
    bool empty() const { return messages.empty(); }

    // Builder scratch.
    std::vector<model::SatEntry> entrySats;
    std::vector<std::array<u64, 2>> entrySlots;                    // slots an entry holds (bits 0..76)
    std::vector<std::pair<u16, model::SignalEntry>> entrySignals;  // owning entry, signal
    std::vector<model::SignalEntry> signalList;
    std::vector<u32> signalStart;                            // first signal of each entry in signalList
    std::array<u16, model::kSystemRows * 256> entryIndex{};  // entry + 1 by system and number
};

// The last record of each station kind (indexed by RtcmBlobKind, 0..7) and
// whether one was kept.
struct RtcmStationRecords {
    static constexpr std::size_t kKinds = 8;
    static constexpr std::size_t kMaxRecord = 48;
    std::array<std::array<u8, kMaxRecord>, kKinds> records{};
    std::array<u8, kKinds> kept{};
};

// The channel's collections, made on first use (a channel reset empties
// them).
MsmGroups& channelMsmGroups(model::ChannelRecord& channel);
LegacyGroups& channelLegacyGroups(model::ChannelRecord& channel);
RtcmStationRecords& channelStationRecords(model::ChannelRecord& channel);

// Loads an RTCM 3 file into the channel: large blocks through the channel's
// decoder hub, the last time's messages flushed, progress written, epochs
// dated (finishTimeOnlyLoad). An undated channel (dateSeed of year 0) is
// dated from the file first (rtcm3_dating.h), so that GLONASS times of day
// meet the leap seconds of their date; dated by its modification time
// alone, the file's last epoch is taken as the last time of its time of
// week (legacy GLONASS alone: of day) before that time. False
// when the path is empty, the file cannot be opened or a read fails; the
// epochs made so far are kept.
bool loadRtcmFile(model::ChannelRecord& channel, const std::string& path);

// The date of day counter 0 of a loaded RTCM 3 channel beside a dated input
// whose first epoch is `reference` (GPS time): the channel's first epoch
// keeps the day of week its messages carry (time of week, GLONASS MSM day
// of week), in the week that puts it nearest the reference (within half a
// week either way). nullopt when no epoch carried a week time (legacy
// GLONASS messages alone) or the reference has no valid date.
std::optional<util::Date> rtcmDayZeroByWeek(const model::ChannelRecord& channel, const model::EpochTime& reference);

// Feeds one byte through the channel's hub (opened at the first byte) and
// takes every message it completes, as loadRtcmFile does. Observation
// messages make one epoch while they carry its time, follow a message that
// announced more of its epoch, or carry an earlier time than it (a time
// once closed never opens again); each later time closes the epoch. 1 when a frame
// with a good CRC was completed, else 0.
i32 onRtcmByte(model::ChannelRecord& channel, u8 byte);

// Feeds a block, with the same results as onRtcmByte on each of its bytes.
// Returns the number of good frames completed.
i32 onRtcmBlock(model::ChannelRecord& channel, std::span<const u8> bytes);

// Ends a stream fed through onRtcmByte or onRtcmBlock as loadRtcmFile ends a
// file: the frames behind a frame start whose announced length runs past the
// end are taken (that start gets no verdict), the messages of the last time
// become an epoch, and a 1013 or ephemeris behind the last epoch is weighed
// (rtcm3_week_dating.h). The epochs are then what loadRtcmFile makes of the
// same bytes, before dating.
void finishRtcmStream(model::ChannelRecord& channel);

// Builds and appends the one epoch of the collected MSM and legacy messages
// (MSM first, then legacy; one entry per satellite) and empties both
// collections. False when nothing was collected.
bool flushRtcmEpoch(model::ChannelRecord& channel);

// Attaches the waiting station records to the epoch (kinds in ascending
// order) and clears the waiting mask.
void packRtcmStationBlob(model::ChannelRecord& channel, model::EpochRecord& epoch);

// GPS time of day in ms of an observation message's epoch field: GLONASS
// (legacy 1009-1012, MSM 108x) is Moscow time of day, brought back by 3 h
// less the leap seconds.
i32 rtcmGpsTimeOfDay(int msgNumber, u32 epochMs, i32 leapSeconds);

}  // namespace decoders
