#pragma once
// RINEX 2, 3 and 4 observation files (plain or Compact RINEX) into channel
// epochs; a RINEX 3/4 file also brings its companion navigation file into
// the channel's ephemeris manager and logs its problems to
// "rinex_issues.txt".

#include <array>
#include <string>
#include <vector>

#include "decoders/rinex/rinex_epoch_steps.h"
#include "model/channel.h"
#include "model/epoch.h"
#include "rinex/obs_reader.h"
#include "rinex/obs_type_map.h"

namespace decoders {

// Name of the RINEX problem log.
inline constexpr const char* kRinexIssueFileName = "rinex_issues.txt";

// Folder in which "rinex_issues.txt" is appended to; empty (the default) is
// the process's current folder. Taken by each load at its start.
void setRinexIssueFolder(std::string folder);
std::string rinexIssueFolder();

// Converts a RINEX 2 observation file into the channel. False when the file
// cannot be opened, its header is refused or cut off, its version is not 2,
// or it cannot be read to its end (the epochs read before stay).
bool loadRinex2Obs(model::ChannelRecord& channel, const std::string& path);

// Converts a RINEX 3 or 4 observation file into the channel, after reading
// its companion navigation file (if any) into the channel's ephemeris
// manager. Header and epoch problems go to the channel's issueText and to
// "rinex_issues.txt". False when the file cannot be opened, its header is
// refused or cut off, its version is below 3, its observation codes cannot
// be mapped, or it cannot be read to its end (the epochs read before stay).
bool loadRinex3Obs(model::ChannelRecord& channel, const std::string& path);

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

}  // namespace decoders
