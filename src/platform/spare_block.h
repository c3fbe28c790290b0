#pragma once
// Read blocks kept per thread between readers: one reader gone leaves its
// block to the next one made on the same thread, so a load that opens its
// file more than once, or thousands of small files read one after another,
// allocate the block once instead of for every file.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>

namespace platform {

// A block of `size` elements, not cleared.
template <class T>
struct SpareBlock {
    std::unique_ptr<T[]> data;
    std::size_t size = 0;
};

namespace detail {
template <class T>
SpareBlock<T>& threadSpare() {
    thread_local SpareBlock<T> spare;
    return spare;
}
}  // namespace detail

// A block of at least `minSize` elements: the one the thread keeps when it
// is that large and no larger than `maxSize`, else a new one of `minSize`.
template <class T>
SpareBlock<T> takeSpareBlock(std::size_t minSize, std::size_t maxSize = SIZE_MAX) {
    SpareBlock<T>& spare = detail::threadSpare<T>();
    if (spare.data && spare.size >= minSize && spare.size <= maxSize) return std::exchange(spare, {});
    return {std::make_unique_for_overwrite<T[]>(minSize), minSize};
}

// Leaves the block to the thread's next takeSpareBlock; the larger of it and
// the one kept stays.
template <class T>
void leaveSpareBlock(SpareBlock<T>&& block) {
    SpareBlock<T>& spare = detail::threadSpare<T>();
    if (block.data && block.size > spare.size) spare = std::move(block);
    block = {};
}

}  // namespace platform
