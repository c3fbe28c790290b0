#pragma once
// A byte buffer whose growth leaves the new bytes unset: read buffers are
// filled by the reads, so clearing them first (a megabyte per file) is waste.
// Its storage is the thread's spare block, left to the next buffer made on
// the same thread when this one goes: a reader per file allocates it once.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>

#include "platform/spare_block.h"

namespace decoders {

class UninitBytes {
public:
    UninitBytes() = default;
    UninitBytes(const UninitBytes&) = delete;
    UninitBytes& operator=(const UninitBytes&) = delete;
    ~UninitBytes() { platform::leaveSpareBlock(std::move(bytes_)); }

    std::uint8_t* data() { return bytes_.data.get(); }
    const std::uint8_t* data() const { return bytes_.data.get(); }
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    std::uint8_t& operator[](std::size_t i) { return bytes_.data[i]; }
    std::uint8_t operator[](std::size_t i) const { return bytes_.data[i]; }

    // Keeps the first min(size, n) bytes; bytes beyond them are unset.
    void resize(std::size_t n) {
        if (n > bytes_.size) {
            platform::SpareBlock<std::uint8_t> grown = platform::takeSpareBlock<std::uint8_t>(n);
            if (size_ > 0) std::memcpy(grown.data.get(), bytes_.data.get(), size_);
            platform::leaveSpareBlock(std::exchange(bytes_, std::move(grown)));
        }
        size_ = n;
    }

private:
    platform::SpareBlock<std::uint8_t> bytes_;
    std::size_t size_ = 0;
};

}  // namespace decoders
