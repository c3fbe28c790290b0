#include "decoders/stream/file_stream.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace decoders {

namespace {

struct FileCloser {
    void operator()(std::FILE* f) const noexcept { std::fclose(f); }
};

}  // namespace

FileStreamResult streamFile(model::ChannelRecord& channel, const std::string& path, const FileBlockHandler& onBlock,
                            const FileStreamOptions& options) {
    FileStreamResult result;
    if (path.empty()) return result;
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
    if (!file) return result;
    result.opened = true;
    std::vector<model::u8> block(std::max<std::size_t>(options.blockBytes, 1));
    const double size = static_cast<double>(channel.fileSize);
    double done = 0;
    while (channel.keepGoing.load(std::memory_order_relaxed)) {
        const std::size_t n = std::fread(block.data(), 1, block.size(), file.get());
        const bool more = onBlock(std::span<const model::u8>(block.data(), n));
        done += static_cast<double>(n);
        if (size > 0)
            channel.progressPercent.store(static_cast<model::f32>(std::min(done / size * 100.0, 100.0)),
                                          std::memory_order_relaxed);
        if (n < block.size()) {
            result.readError = std::ferror(file.get()) != 0;
            result.ended = true;
            break;
        }
        if (!more) break;
    }
    return result;
}

}  // namespace decoders
