#pragma once
// Where each epoch row of the zoom range was drawn in a plot area, so that
// the cursor read-out and the mouse find the points under the pointer. A day
// at 1 Hz registers about two million labels per area: they live in one
// array per area, each entry linking its labels by index.

#include <array>
#include <memory>
#include <optional>
#include <vector>

#include "plot/plot_records.h"

namespace plot {

struct PointLabel {
    std::array<u8, 3> satKey{};        // system, PRN, GLONASS frequency number
    std::array<u8, 3> secondSatKey{};  // second satellite of two-satellite types; zero otherwise
    i16 y = 0;
    u8 channel = 0;
    u16 slotCode = 0;  // low byte signal slot, high byte second slot of two-signal types
    i32 entry = 0;     // index of the entry the label belongs to
};

struct PlotPointEntry {
    i32 row = -1;  // epoch row, -1 until registered
    i16 x = -1;
    std::array<i16, kChannelCount> y{-1, -1, -1, -1, -1, -1};  // -1: no point of that channel
};

class PointRegistry {
public:
    i32 count() const { return static_cast<i32>(entries_.size()); }
    // `count` empty entries and no labels.
    void reset(std::size_t count);
    void clear() { reset(0); }

    PlotPointEntry& entry(i32 i) { return entries_[static_cast<std::size_t>(i)]; }
    const PlotPointEntry& entry(i32 i) const { return entries_[static_cast<std::size_t>(i)]; }
    const std::vector<PlotPointEntry>& entries() const { return entries_; }

    // Appends a label to entry i (the caller has checked i).
    void appendPointLabel(i32 i, const PointLabel& label) {
        if (labelCount_ == blocks_.size() * kBlockLabels) addBlock();
        PointLabel& l = labelAt(labelCount_++);
        l = label;
        l.entry = i;
        groupedValid_ = false;
    }
    std::size_t labelTotal() const { return labelCount_; }

    // Labels of entry i in registration order.
    template <class F>
    void forEachLabel(i32 i, F&& f) const {
        if (i < 0 || i >= count()) return;
        groupLabels();
        const auto e = static_cast<std::size_t>(i);
        for (i32 k = groupStart_[e]; k < groupStart_[e + 1]; ++k)
            f(labelAt(static_cast<std::size_t>(grouped_[static_cast<std::size_t>(k)])));
    }
    i32 labelCount(i32 i) const;
    // Groups the labels by entry now (forEachLabel would at its first call):
    // a day of labels takes a noticeable time, better spent beside the
    // painting than at the first click.
    void groupLabelsNow() const { groupLabels(); }

private:
    // Labels live in fixed blocks kept from one draw to the next: no copying
    // as they grow, and fresh memory is touched in large pages.
    static constexpr std::size_t kBlockShift = 17;
    static constexpr std::size_t kBlockLabels = std::size_t{1} << kBlockShift;
    struct BlockFree {
        void operator()(PointLabel* p) const;
    };
    using Block = std::unique_ptr<PointLabel[], BlockFree>;

    PointLabel& labelAt(std::size_t k) { return blocks_[k >> kBlockShift][k & (kBlockLabels - 1)]; }
    const PointLabel& labelAt(std::size_t k) const { return blocks_[k >> kBlockShift][k & (kBlockLabels - 1)]; }
    void addBlock();
    void groupLabels() const;  // stable counting sort of the labels by entry

    std::vector<PlotPointEntry> entries_;  // entry i stands for zoom first row + i
    std::vector<Block> blocks_;            // labels in registration order
    std::size_t labelCount_ = 0;
    mutable std::vector<i32> groupStart_;  // entry i's labels are grouped_[start[i] .. start[i+1])
    mutable std::vector<i32> grouped_;
    mutable bool groupedValid_ = true;
};

// The registry of a drawing of the zoom range firstRow .. lastRow-1 over an
// index of `indexRows` rows: one empty entry per row of the range that the
// index holds, entry i standing for row firstRow + i.
void resetPointRegistry(PointRegistry& registry, i32 firstRow, i32 lastRow, i64 indexRows);
// x and one channel's y of a row, for a registry whose entry i stands for
// row firstRow + i; rows outside it and channels above 5 are ignored.
void registerPoint(PointRegistry& registry, i32 firstRow, u32 row, u8 channel, i16 x, i16 y);
// x of a row and one more label, as registerPoint.
void registerLabeledPoint(PointRegistry& registry, i32 firstRow, u32 row, u8 channel, i16 x, i16 y,
                          const std::array<u8, 3>& satKey, const std::array<u8, 3>* secondSatKey, u16 slotCode);

// The picked entry of a registry and its distance in pixels from the click.
struct PointPick {
    i32 entry = -1;
    i32 distance = 0;
};

// An entry stands for a drawn point once it has a row and an x.
inline bool entryHasPoint(const PlotPointEntry& e) { return e.row >= 0 && e.x != -1; }
// A y pixel of at least one channel (receiver-level points), not labels only.
bool entryHasChannelPoint(const PlotPointEntry& e);
// The entry with a point nearest to x: the walk in entry order (x never
// decreases) stops at the first entry further away than the nearest so far,
// so of equally near entries the last wins. None without a point.
std::optional<PointPick> pickNearestEntry(const PointRegistry& registry, int x);
// The entry of `row` when it has a point, for a registry whose entry i
// stands for row firstRow + i; -1 otherwise.
i32 entryOfRow(const PointRegistry& registry, i32 firstRow, i32 row);
// The nearest row after `row` (direction > 0) or before it (direction < 0)
// whose entry has a point, for a registry whose entry i stands for row
// firstRow + i; -1 when there is none that way. A row outside the registry
// starts the search at its near end.
i32 nextRowWithPoint(const PointRegistry& registry, i32 firstRow, i32 row, int direction);

}  // namespace plot
