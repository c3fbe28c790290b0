#pragma once
// The samples a walk over the epoch rows collects, in walk order, before
// they go into their statistic records: fixed blocks, so nothing is copied
// as the list grows. A walk owns its list while it runs; the engine keeps
// the lists' blocks from draw to draw: fresh memory costs a page fault per
// page on every draw.

#include <array>
#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

#include "plot/plot_records.h"

namespace plot {

// A collected sample: its series (in the drawer's collecting order), row and value.
struct CollectedSample {
    u32 series;
    i32 row;
    f64 value;
};

class SampleBlockList {
public:
    SampleBlockList() = default;
    SampleBlockList(SampleBlockList&& other) noexcept
        : blocks_(std::move(other.blocks_)), size_(std::exchange(other.size_, 0)) {}
    SampleBlockList& operator=(SampleBlockList&& other) noexcept {
        blocks_ = std::move(other.blocks_);
        size_ = std::exchange(other.size_, 0);
        return *this;
    }

    void push(const CollectedSample& c) {
        if (size_ == blocks_.size() * kBlock)
            blocks_.push_back(std::make_unique_for_overwrite<CollectedSample[]>(kBlock));
        blocks_[size_ / kBlock][size_ % kBlock] = c;
        ++size_;
    }
    template <class F>
    void forEach(F&& f) const {
        for (std::size_t i = 0; i < size_; ++i) f(blocks_[i / kBlock][i % kBlock]);
    }
    // Empty; the blocks stay for the next walk.
    void clear() { size_ = 0; }
    // Empty, keeping at most `blocks` blocks.
    void trim(std::size_t blocks) {
        size_ = 0;
        if (blocks_.size() > blocks) blocks_.resize(blocks);
    }

private:
    static constexpr std::size_t kBlock = std::size_t{1} << 16;
    std::vector<std::unique_ptr<CollectedSample[]>> blocks_;
    std::size_t size_ = 0;
};

// Walks of one channel at most (rows split between threads), and the blocks
// all walks keep between draws.
inline constexpr unsigned kMaxSeriesWalks = 4;
inline constexpr std::size_t kKeptSampleBlocks = 64;

// The lists of the walks of one drawing, one per walk.
using WalkSampleLists = std::array<SampleBlockList, kMaxSeriesWalks>;

}  // namespace plot
