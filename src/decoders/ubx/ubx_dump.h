#pragma once
// Text dump of UBX frames: a header line with the message's names and
// identifiers and the checksum result, then, for a good frame, one line per
// field of the message's record. Written while the channel's ubxDumpMode is
// on (nothing in the program turns it on), to its ubxDumpSink or else to
// standard output.

#include <string>

#include "model/channel.h"

namespace decoders {

// Text of one frame (class and id of the frame; the records hold what the
// conversion parsed from it).
std::string ubxMessageText(model::ChannelRecord& channel, bool checksumGood, model::u8 messageClass,
                           model::u8 messageId);

// Writes ubxMessageText when the dump is on.
void dumpUbxMessage(model::ChannelRecord& channel, bool checksumGood, model::u8 messageClass, model::u8 messageId);

}  // namespace decoders
