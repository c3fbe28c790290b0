#pragma once
// A plain RINEX 3/4 observation file read in pieces on several threads. The
// body is cut at epoch lines ("> " and a valid time: a record line never
// starts with ">"), each piece is read into epoch records by a thread of its
// own, and the pieces are appended in file order, so the channel is the one
// the one-pass reading gives. A piece that meets anything whose reading
// depends on what came before (an error, whose report carries a line number,
// an event epoch with header lines, an epoch cut by the piece's or the file's
// end, a read error) hands the rest of the file back to the one-pass reader
// from that piece's first line.

#include "decoders/rinex/rinex_convert.h"
#include "model/channel.h"
#include "rinex/obs_reader.h"
#include "rinex/obs_type_map.h"
#include "rinex/text_file.h"

namespace decoders {

enum class PiecesRead {
    kAll,     // every epoch appended
    kRest,    // `file` is set at the first byte not taken (line count included)
    kFailed,  // the file could not be set there; nothing more can be read
};

// Threads that RinexPieceOptions ask for.
int rinexPieceThreads(const RinexPieceOptions& options);

// Reads the epochs from `file`'s position (just after the header) to its end.
// Keeps to channel.keepGoing (a skip leaves kRest).
PiecesRead readObsPieces(model::ChannelRecord& channel, rinex::TextFile& file, const rinex::ObsHeader& header,
                         const rinex::RinexObsTypeMap& map, const RinexPieceOptions& options);

}  // namespace decoders
