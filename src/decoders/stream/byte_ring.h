#pragma once
// Byte rings of the stream decoders' input buffers.
//
// For others to build on: RingBuffer<unsigned char> (GREIS kernel, 4150
// bytes; BINEX kernel, 200000 bytes) and ByteRing (BINEX kernel) behave
// alike: write takes what fits (0 when full), read and
// peek copy from the oldest byte, drop discards, peekAt copies from an offset
// behind the read position (nothing when the offset is at or beyond the
// count). RingBuffer adds setReadPosition / setCount, with which a kernel
// undoes a trial read. Both own their buffer.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

namespace decoders {

namespace detail {

// The ring state both rings share; positions wrap at the capacity.
class RingCore {
public:
    void allocate(int capacity) {
        capacity_ = capacity > 0 ? capacity : 0;
        // Never read before written: no need to clear 200 KB per kernel.
        buffer_ = std::make_unique_for_overwrite<unsigned char[]>(static_cast<std::size_t>(capacity_));
        clear();
    }
    void clear() {
        count_ = 0;
        writePos_ = 0;
        readPos_ = 0;
        full_ = false;
    }

    int write(const std::uint8_t* data, int length) {
        if (full_ || length <= 0 || capacity_ == 0) return 0;
        const int n = std::min(capacity_ - count_, length);
        if (length == 1) {
            // A stream fed byte by byte (a ring not full takes it): no copy call per byte.
            buffer_[static_cast<std::size_t>(writePos_)] = *data;
        } else {
            const int first = std::min(n, capacity_ - writePos_);
            std::memcpy(buffer_.get() + writePos_, data, static_cast<std::size_t>(first));
            if (n > first) std::memcpy(buffer_.get(), data + first, static_cast<std::size_t>(n - first));
        }
        writePos_ = wrap(writePos_ + n);
        count_ += n;
        full_ = count_ == capacity_;
        return n;
    }

    int read(std::uint8_t* dest, int length) {
        if (length <= 0) return 0;
        const int n = copyOut(dest, length, 0);
        readPos_ = wrap(readPos_ + n);
        count_ -= n;
        full_ = false;
        return n;
    }

    int peek(std::uint8_t* dest, int length) const { return length <= 0 ? 0 : copyOut(dest, length, 0); }

    // Copies up to `length` bytes that start `offset` bytes behind the read
    // position; an offset at or beyond the count copies nothing.
    int peekAt(std::uint8_t* dest, int length, int offset) const {
        if (length <= 0 || offset < 0 || offset >= count_) return 0;
        return copyOut(dest, length, offset);
    }

    int drop(int n) {
        if (n < 1) return 0;
        full_ = false;
        if (n < count_) {
            readPos_ = wrap(readPos_ + n);
            count_ -= n;
            return n;
        }
        clear();
        return 0;
    }

    // The byte `offset` behind the read position (offset < count).
    unsigned char at(int offset) const { return buffer_[static_cast<std::size_t>(wrap(readPos_ + offset))]; }

    int size() const { return count_; }
    int capacity() const { return capacity_; }
    int freeSpace() const { return capacity_ - count_; }
    bool full() const { return full_; }
    int readPosition() const { return readPos_; }

protected:
    int wrap(int pos) const { return pos >= capacity_ ? pos - capacity_ : pos; }

    int copyOut(std::uint8_t* dest, int length, int offset) const {
        const int n = std::min(count_ - offset, length);
        const int start = wrap(readPos_ + offset);
        const int first = std::min(n, capacity_ - start);
        std::memcpy(dest, buffer_.get() + start, static_cast<std::size_t>(first));
        if (n > first) std::memcpy(dest + first, buffer_.get(), static_cast<std::size_t>(n - first));
        return n;
    }

    std::unique_ptr<unsigned char[]> buffer_;
    int capacity_ = 0;
    int writePos_ = 0;
    int readPos_ = 0;
    int count_ = 0;
    bool full_ = false;
};

}  // namespace detail

// The ring without virtual operations (BINEX kernel).
class ByteRing : public detail::RingCore {
public:
    ByteRing() = default;
    explicit ByteRing(int capacity) { allocate(capacity); }
};

// The ring with a virtual destructor (GREIS and BINEX kernels); instantiated
// for bytes only.
template <class T>
class RingBuffer : public detail::RingCore {
    static_assert(sizeof(T) == 1, "RingBuffer holds bytes");

public:
    explicit RingBuffer(int capacity) { allocate(capacity); }
    virtual ~RingBuffer() = default;
    RingBuffer(const RingBuffer&) = delete;
    RingBuffer& operator=(const RingBuffer&) = delete;

    // Overwrite the field (undo of a trial read); values are clamped to the
    // ring so that no later copy leaves the buffer.
    void setReadPosition(int pos) {
        readPos_ = std::clamp(pos, 0, capacity_ > 0 ? capacity_ - 1 : 0);
        writePos_ = wrap(readPos_ + count_);
    }
    void setCount(int count) {
        count_ = std::clamp(count, 0, capacity_);
        full_ = count_ == capacity_ && capacity_ > 0;
        writePos_ = wrap(readPos_ + count_);
    }
};

}  // namespace decoders
