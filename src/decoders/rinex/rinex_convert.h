#pragma once
// RINEX 2, 3 and 4 observation files (plain or Compact RINEX) into channel
// epochs; a RINEX 3/4 file also brings its companion navigation file into
// the channel's ephemeris manager and logs its problems to
// "rinex_issues.txt".

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "decoders/rinex/rinex_epoch_steps.h"
#include "decoders/rinex/rinex_issue_log.h"
#include "model/channel.h"
#include "model/epoch.h"
#include "rinex/obs_reader.h"
#include "rinex/obs_type_map.h"

namespace platform {
class TaskPool;
}

namespace decoders {

// Converts a RINEX 2 observation file into the channel. False when the file
// cannot be opened, its header is refused or cut off, its version is not 2,
// or it cannot be read to its end (the epochs read before stay). A last
// epoch that the file ends inside is named in issueText and loadNote.
bool loadRinex2Obs(model::ChannelRecord& channel, const std::string& path);

// How a large plain RINEX 3/4 observation file is read: cut at epoch lines
// into pieces that several threads read, the epochs appended in file order.
// The channel is the same as the one-pass reading gives.
struct RinexPieceOptions {
    std::uint64_t minFileSize = std::uint64_t{32} << 20;  // smaller files are read in one pass
    std::uint64_t pieceSize = std::uint64_t{2} << 20;     // bytes, up to the next epoch line
    int threads = 0;                                      // 0: as many as the pool's workers; 1: one pass
    platform::TaskPool* pool = nullptr;                   // null: the program's shared pool
};

// Converts a RINEX 3 or 4 observation file into the channel, after reading
// its companion navigation file (if any) into the channel's ephemeris
// manager. Header and epoch problems go to the channel's issueText and to
// "rinex_issues.txt" in `issueFolder` (none when it is empty), the epochs'
// problems past the first kListedRinexIssues as a count; a last epoch that
// the file ends inside is also named in loadNote. False when the
// file cannot be opened, its header is refused or cut off, its version is
// below 3, its observation codes cannot be mapped, or it cannot be read to
// its end (the epochs read before stay).
bool loadRinex3Obs(model::ChannelRecord& channel, const std::string& path, const std::string& issueFolder = {});
bool loadRinex3Obs(model::ChannelRecord& channel, const std::string& path, const RinexPieceOptions& options,
                   const std::string& issueFolder = {});

// Receiver, antenna, approximate position and antenna delta of the header.
void copyRinexHeader(model::ChannelRecord& channel, const rinex::ObsHeader& header);

// Working state of the epoch conversion of one file: the header's GLONASS
// frequency numbers, the geodetic form of the header position, and buffers
// reused from epoch to epoch.
struct RinexEpochContext {
    // Fills the GLONASS frequency numbers from the header (GLONASS SLOT /
    // FRQ #, else the fixed table).
    void takeHeader(const rinex::ObsHeader& header);
    model::i8 glonassFrequency(int slot) const;

    std::array<model::i8, 33> gloFreq{};
    std::array<double, 3> positionEcef{};  // header position of the cached geodetic form
    model::GeoVector positionGeodetic;
    bool positionValid = false;
    std::vector<model::SatEntry> sats;
    std::vector<model::SignalEntry> signals;
    std::vector<Rinex2Code> r2Codes;  // frequency group of each RINEX 2 code
};

// One epoch record into one appended epoch. False when nothing was appended
// (an invalid epoch time, or no memory).
bool convertRinex2Epoch(model::ChannelRecord& channel, const rinex::ObsData& data, const rinex::RinexObsTypeMap& map,
                        RinexEpochContext& context);
bool convertRinex3Epoch(model::ChannelRecord& channel, const rinex::ObsData& data, const rinex::RinexObsTypeMap& map,
                        RinexEpochContext& context);
// convertRinex3Epoch without the append: the epoch is filled into `epoch`;
// `channel` takes only the presence flags.
bool buildRinex3Epoch(model::ChannelRecord& channel, const rinex::ObsData& data, const rinex::RinexObsTypeMap& map,
                      RinexEpochContext& context, model::EpochRecord& epoch);

// An epoch record that goes into the channel: a read one with a date and
// flag 0 or 1 (power failure before the epoch; its observations are valid).
inline bool isAppendedRinex3Epoch(const rinex::ObsData& data) {
    return data.year != 0 && (data.epochFlag == 0 || data.epochFlag == 1);
}

}  // namespace decoders
