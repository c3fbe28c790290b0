#pragma once
// The converters' file-read loop: reads an input file in large blocks while
// the channel's keep-going flag holds, hands each block to the converter and
// keeps the channel's progress value.

#include <cstddef>
#include <functional>
#include <span>
#include <string>

#include "model/channel.h"

namespace decoders {

struct FileStreamOptions {
    std::size_t blockBytes = std::size_t{1} << 20;
    // A look at the file's start before any block is converted: the first
    // blocks go to lookAhead, and are kept, until it answers true, the file
    // ends or lookAheadBytes are read; then they reach the block handler in
    // order and the reading goes on, so no byte is read twice.
    std::function<bool(std::span<const model::u8>)> lookAhead = nullptr;
    std::size_t lookAheadBytes = 0;
};

struct FileStreamResult {
    bool opened = false;     // the path was not empty and the file opened
    bool readError = false;  // a read failed before the end of the file
    bool ended = false;      // reading reached the end of the file (or a read error)
};

// What a converter does with one block; false stops the reading. The last
// block of a file is short and may be empty.
using FileBlockHandler = std::function<bool(std::span<const model::u8>)>;

// Reads `path` block by block into onBlock while channel.keepGoing holds,
// setting channel.progressPercent after each block to the share of
// channel.fileSize read so far (at most 100; left alone when the size is not
// positive). One buffer (not cleared: only what is read is handed on)
// serves the whole file, besides the blocks kept for a look-ahead; a file
// smaller than blockBytes is read in one block of its own size. The buffer
// is kept for the thread's next file.
FileStreamResult streamFile(model::ChannelRecord& channel, const std::string& path, const FileBlockHandler& onBlock,
                            const FileStreamOptions& options = {});

}  // namespace decoders
