#pragma once
// The per-file loader: checks an input, records its size and options in its
// channel, hands it to the converter of its format and then fills the gaps
// in time of its epochs; the RINEX version line. The steps the converters share are in stream/channel_steps.h.

#include <array>
#include <cstdio>
#include <optional>
#include <span>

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
// input's first epoch: `firstInputDate` when given (inputs loaded side by
// side), else channels[0]'s. A RINEX 3/4 file large enough is read in
// pieces on `pool` (null: the program's pool).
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
