#pragma once
// NMEA 0183 logs into the epochs of a channel: each GGA opens an epoch, the
// GSA, GSV, VTG, GST, ZDA, HDT and RMC sentences after it add to it; GSV rows
// become satellites with their SNR, and the sentence records are kept in the
// epoch's message blob.

#include <array>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "decoders/nmea/nmea_parser.h"
#include "model/channel.h"

namespace decoders {

// One satellite row of the GSV sentences of the epoch under construction.
struct GsvRow {
    u8 system = 0;  // SatSystemId
    u8 number = 0;  // satellite number in the system
    i16 snr = kGsvAbsent;
    i16 elevation = kGsvAbsent;
    i16 azimuth = kGsvAbsent;
    u8 signalId = 0;  // signal id character of the sentence, 0 when absent
    u8 reserved = 0;
};
static_assert(sizeof(GsvRow) == 10);

// The GSV rows of the epoch under construction, with a lookup by satellite.
class GsvList {
public:
    GsvList() { index_.fill(0); }

    // Adds a row unless the satellite is already listed: the same satellite
    // and signal id again starts a new GSV cycle (the list is emptied, then
    // the row added); another signal id of a listed satellite is dropped
    // (its first signal stays).
    void add(const GsvRow& row);
    void clear();
    const std::vector<GsvRow>& rows() const { return rows_; }

private:
    static constexpr std::size_t slot(u8 system, u8 number) {
        return static_cast<std::size_t>(system & 7u) * 256u + number;
    }
    std::vector<GsvRow> rows_;
    std::array<u16, 8 * 256> index_;  // row position + 1, 0 when not listed
};

// Kind byte of an item of an NMEA channel's message blob; the item is the
// kind byte followed by the sentence record, byte for byte.
enum class NmeaBlobKind : u8 {
    GGA = 0,
    GSV = 1,  // never written
    VTG = 2,
    GSA = 3,
    GST = 4,
    ZDA = 5,
    HDT = 6,
    RMC = 7,
    Reserved = 8,  // never written
};

struct NmeaBlobSize {
    i32 kind;
    i32 size;
    i32 variable;
};

inline constexpr std::array<NmeaBlobSize, 9> NmeaBlobSizes = {{
    {0, static_cast<i32>(sizeof(GgaData)), 0},
    {1, static_cast<i32>(sizeof(GsvData)), 0},
    {2, static_cast<i32>(sizeof(VtgData)), 0},
    {3, static_cast<i32>(sizeof(GsaData)), 0},
    {4, static_cast<i32>(sizeof(GstData)), 0},
    {5, static_cast<i32>(sizeof(ZdaData)), 0},
    {6, static_cast<i32>(sizeof(HdtData)), 0},
    {7, static_cast<i32>(sizeof(RmcData)), 0},
    {8, 48, 0},
}};
static_assert(NmeaBlobSizes[1].size == 444 && NmeaBlobSizes[7].size == 40);

// Record size after an NMEA kind byte, for walking blobs (model/message_blob.h).
std::optional<std::size_t> nmeaBlobRecordSize(u8 kind, std::span<const u8> record);

// The channel's NMEA parser and GSV rows, made on first use (a channel reset
// resets them in place).
NmeaParser& channelNmeaParser(model::ChannelRecord& channel);
GsvList& channelGsvList(model::ChannelRecord& channel);

// Loads an NMEA log into the channel. False when the path is empty, the file
// cannot be opened or a read fails; the epochs read so far are kept.
bool loadNmeaFile(model::ChannelRecord& channel, const std::string& path);

// Feeds one byte; `filePosition` is the byte position just after it. Does the
// conversion work of a completed sentence. 0 when a GGA carries no time, else 1.
i32 onNmeaByte(model::ChannelRecord& channel, u8 byte, i64 filePosition);

// Appends the epoch under construction when it has a valid time (the end of a
// log closes its last epoch).
void closePendingNmeaEpoch(model::ChannelRecord& channel);

// GGA fix quality to PositionType.
u8 ggaQualityToPosType(u8 quality);

// Turns the GSV rows into the satellites of the epoch under construction.
void gsvToSatEntries(model::ChannelRecord& channel);

// Packs the records of the epoch's sentence group into its message blob: the
// GGA item that opened the group (kept in the blob since then) and the last
// VTG, GSA, GST, ZDA, HDT and RMC records that the parser collected
// (pendingMask).
void packNmeaBlob(model::ChannelRecord& channel, model::EpochRecord& epoch);

// Re-times dated epochs of a UTC-stamped log that were brought to GPS time
// with today's leap seconds so that each uses the leap seconds of its own
// date; then stores the epoch span again.
void applyDatedLeapSeconds(model::ChannelRecord& channel, i32 provisionalLeapSeconds);

}  // namespace decoders
