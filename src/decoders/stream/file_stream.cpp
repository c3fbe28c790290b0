#include "decoders/stream/file_stream.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <utility>
#include <vector>

#include "platform/spare_block.h"

namespace decoders {

namespace {

struct FileCloserFn {
    void operator()(std::FILE* f) const noexcept { std::fclose(f); }
};
using Block = std::unique_ptr<model::u8[]>;

// Reads one block; the end of the file (or a read error) when it is short.
std::size_t readBlock(std::FILE* file, const Block& block, std::size_t size, FileStreamResult& result) {
    const std::size_t n = std::fread(block.get(), 1, size, file);
    if (n < size) {
        result.readError = std::ferror(file) != 0;
        result.ended = true;
    }
    return n;
}

// The block size for this file: the one asked for, or one byte more than a
// smaller file, which then reads whole in one short read (a few KB need no
// megabyte of buffer).
std::size_t blockSizeFor(std::FILE* file, const FileStreamOptions& options) {
    const std::size_t asked = std::max<std::size_t>(options.blockBytes, 1);
    struct stat st {};
    if (fstat(fileno(file), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0) return asked;
    return std::min<std::size_t>(asked, static_cast<std::size_t>(st.st_size) + 1);
}

// The look-ahead's blocks, read and kept until it has seen enough.
std::vector<std::pair<Block, std::size_t>> lookAhead(std::FILE* file, model::ChannelRecord& channel,
                                                     const FileStreamOptions& options, std::size_t size,
                                                     FileStreamResult& result) {
    std::vector<std::pair<Block, std::size_t>> kept;
    std::size_t seen = 0;
    while (!result.ended && seen < options.lookAheadBytes && channel.keepGoing.load(std::memory_order_relaxed)) {
        Block block = std::make_unique_for_overwrite<model::u8[]>(size);
        const std::size_t n = readBlock(file, block, size, result);
        const bool enough = options.lookAhead(std::span<const model::u8>(block.get(), n));
        kept.emplace_back(std::move(block), n);
        seen += n;
        if (enough) break;
    }
    return kept;
}

}  // namespace

FileStreamResult streamFile(model::ChannelRecord& channel, const std::string& path, const FileBlockHandler& onBlock,
                            const FileStreamOptions& options) {
    FileStreamResult result;
    if (path.empty()) return result;
    std::unique_ptr<std::FILE, FileCloserFn> file(std::fopen(path.c_str(), "rb"));
    if (!file) return result;
    std::setvbuf(file.get(), nullptr, _IONBF, 0);  // whole blocks are read: no stdio buffer
    result.opened = true;
    const std::size_t size = blockSizeFor(file.get(), options);
    std::vector<std::pair<Block, std::size_t>> kept;
    if (options.lookAhead) kept = lookAhead(file.get(), channel, options, size, result);
    // The block of the thread's last file when it is large enough, left for
    // its next one.
    platform::SpareBlock<model::u8> block = platform::takeSpareBlock<model::u8>(size);
    const double fileSize = static_cast<double>(channel.fileSize);
    double done = 0;
    const bool keptAll = result.ended;  // the look-ahead met the end of the file
    bool lastHandled = false;
    // The kept blocks first, then the rest of the file; a short block ends it.
    for (std::size_t k = 0; !lastHandled && channel.keepGoing.load(std::memory_order_relaxed); ++k) {
        const bool fromKept = k < kept.size();
        if (!fromKept && keptAll) break;
        const model::u8* data = fromKept ? kept[k].first.get() : block.data.get();
        const std::size_t n = fromKept ? kept[k].second : readBlock(file.get(), block.data, size, result);
        const bool more = onBlock(std::span<const model::u8>(data, n));
        if (fromKept) kept[k].first.reset();  // its memory serves what the conversion builds
        done += static_cast<double>(n);
        if (fileSize > 0)
            channel.progressPercent.store(static_cast<model::f32>(std::min(done / fileSize * 100.0, 100.0)),
                                          std::memory_order_relaxed);
        lastHandled = fromKept ? keptAll && k + 1 == kept.size() : result.ended;
        if (!more) break;
    }
    result.ended = lastHandled;
    platform::leaveSpareBlock(std::move(block));
    return result;
}

}  // namespace decoders
