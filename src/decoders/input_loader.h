#pragma once
// The per-file loader: checks an input, records its size and options in its
// channel, hands it to the converter of its format and then fills the gaps
// in time of its epochs; the RINEX version line. The steps the converters share are in stream/channel_steps.h.

#include <array>
#include <cstdio>
#include <optional>
#include <span>
#include <vector>

#include "model/channel.h"
#include "model/processing_status.h"
#include "model/project.h"
#include "model/source_type.h"
#include "model/workspace.h"

namespace platform {
class TaskPool;
}

namespace decoders {

// Loads input `index` of the job into channels[index] as `type`, returning a
// ProcessingStatus code: 0 success; 2 the file cannot be opened or read (also
// an index without an input or channel); 3 shorter than 50 bytes; 6 the
// RINEX observation file could not be converted (header refused, read
// error); 7 a format without a converter; 8 the format is not enabled in the
// job; 15 the file was converted but gave no epoch (16: a u-blox log whose
// raw data are RXM-RAW frames, which are not decoded). The problems of a
// RINEX 3/4 file are logged in the job's issueFolder (none when empty).
//
// NMEA and RTCM 3 inputs whose channel asks for a date seed take the first
// input's first epoch: `firstInputDate` when given (a cleared time loads
// them undated, to be dated by dateTimeOnlyInputs once every input is in),
// else channels[0]'s. A RINEX 3/4 file large enough is read in pieces on
// `pool` (null: the program's pool).
struct InputLoadOptions {
    std::optional<model::EpochTime> firstInputDate;
    platform::TaskPool* pool = nullptr;
};
int loadInputFile(const model::ProcessingJob& job, std::span<model::ChannelRecord> channels, int index,
                  model::SourceTypeCode type, const InputLoadOptions& options = {});
inline int loadInputFile(model::Workspace& workspace, int index, model::SourceTypeCode type,
                         const InputLoadOptions& options = {}) {
    return loadInputFile(workspace.job, workspace.channelSpan(), index, type, options);
}

// How the time-only inputs of a project were dated.
struct TimeOnlyDating {
    int source = -1;           // the input whose first epoch dated them; -1 none
    std::vector<int> undated;  // loaded inputs left without a date, in input order
};

// Dates the time-only inputs among the first `count` channels once all are
// loaded, wherever they are named. The source is the earliest-named input
// dated by its own data (RINEX, BINEX, UBX, an NMEA log with a ZDA date),
// else the earliest-named RTCM 3 input that dated itself (from its content or
// its file time). An NMEA log without a date and every RTCM 3 input other
// than the source take its date: the first epoch of an NMEA log goes on the
// source's first date, the day before or the day after, whichever puts it
// nearest (within half a day) the source's first epoch, and its later days
// follow its day changes. An RTCM 3 input keeps the day of week its messages
// carry and takes only the week that puts its first epoch nearest the
// source's (within half a week); one whose messages carry a time of day
// alone (legacy GLONASS) takes the nearest day. Channels whose dateSeedValid
// is 0 are left alone. Without a source, NMEA logs keep their days counted
// from their first epoch (year 0).
TimeOnlyDating dateTimeOnlyInputs(std::span<model::ChannelRecord> channels, int count);

// The first epoch time of a loaded channel dated by its own data (a source
// for dateTimeOnlyInputs), else nullopt.
std::optional<model::EpochTime> ownDate(const model::ChannelRecord& channel);

// Reads the Compact RINEX flag, the major and the minor version from the
// first ten lines of a RINEX file ({flag, major, minor}; 3.04 gives minor 4).
// The rest of lines longer than 1022 characters is passed over, at most a
// megabyte of it in all: a file without line ends is not read through. The
// file is rewound before and after. False for a missing file or a major
// version other than 2, 3 or 4 (major and minor then 0).
bool readRinexVersion(std::FILE* file, std::array<model::u8, 3>& version);

// Inputs shorter than this are refused.
inline constexpr model::i64 kMinInputFileSize = 50;

}  // namespace decoders
