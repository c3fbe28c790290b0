#include "plot/point_registry.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdlib>
#include <new>

namespace plot {

namespace {
constexpr std::size_t kBlockBytes = std::size_t{1} << 21;  // one large page
}

void PointRegistry::BlockFree::operator()(PointLabel* p) const {
    ::operator delete(static_cast<void*>(p), std::align_val_t{kBlockBytes});
}

void PointRegistry::addBlock() {
    static_assert(sizeof(PointLabel) * kBlockLabels == kBlockBytes);
    void* raw = ::operator new(kBlockBytes, std::align_val_t{kBlockBytes});
    madvise(raw, kBlockBytes, MADV_HUGEPAGE);  // a hint; fine to be refused
    blocks_.emplace_back(static_cast<PointLabel*>(raw));
}

void PointRegistry::reset(std::size_t count) {
    entries_.assign(count, PlotPointEntry{});
    labelCount_ = 0;
    groupStart_.clear();
    grouped_.clear();
    groupedValid_ = false;
}

i32 PointRegistry::labelCount(i32 i) const {
    if (i < 0 || i >= count()) return 0;
    groupLabels();
    const auto e = static_cast<std::size_t>(i);
    return groupStart_[e + 1] - groupStart_[e];
}

void PointRegistry::groupLabels() const {
    if (groupedValid_) return;
    const std::size_t n = entries_.size();
    groupStart_.assign(n + 1, 0);
    for (std::size_t k = 0; k < labelCount_; ++k) ++groupStart_[static_cast<std::size_t>(labelAt(k).entry) + 1];
    for (std::size_t e = 0; e < n; ++e) groupStart_[e + 1] += groupStart_[e];
    grouped_.resize(labelCount_);
    std::vector<i32> next(groupStart_.begin(), groupStart_.end() - 1);
    for (std::size_t k = 0; k < labelCount_; ++k)
        grouped_[static_cast<std::size_t>(next[static_cast<std::size_t>(labelAt(k).entry)]++)] = static_cast<i32>(k);
    groupedValid_ = true;
}

void resetPointRegistry(PointRegistry& registry, i32 firstRow, i32 lastRow, i64 indexRows) {
    const i64 count = std::max<i64>(0, std::min<i64>(lastRow, indexRows) - firstRow);
    registry.reset(static_cast<std::size_t>(count));
}

namespace {

// Entry index of a row, or -1 outside the registry or for a channel above 5.
i32 registryIndex(const PointRegistry& registry, i32 firstRow, u32 row, u8 channel) {
    if (channel >= kChannelCount) return -1;
    const i64 i = static_cast<i64>(row) - firstRow;
    if (i < 0 || i >= registry.count()) return -1;
    return static_cast<i32>(i);
}

}  // namespace

void registerPoint(PointRegistry& registry, i32 firstRow, u32 row, u8 channel, i16 x, i16 y) {
    const i32 i = registryIndex(registry, firstRow, row, channel);
    if (i < 0) return;
    PlotPointEntry& e = registry.entry(i);
    e.row = static_cast<i32>(row);
    e.x = x;
    e.y[channel] = y;
}

void registerLabeledPoint(PointRegistry& registry, i32 firstRow, u32 row, u8 channel, i16 x, i16 y,
                          const std::array<u8, 3>& satKey, const std::array<u8, 3>* secondSatKey, u16 slotCode) {
    const i32 i = registryIndex(registry, firstRow, row, channel);
    if (i < 0) return;
    PlotPointEntry& e = registry.entry(i);
    e.row = static_cast<i32>(row);
    e.x = x;
    PointLabel label;
    label.satKey = satKey;
    if (secondSatKey) label.secondSatKey = *secondSatKey;
    label.y = y;
    label.channel = channel;
    label.slotCode = slotCode;
    registry.appendPointLabel(i, label);
}

bool entryHasChannelPoint(const PlotPointEntry& e) {
    for (i16 y : e.y)
        if (y != -1) return true;
    return false;
}

std::optional<PointPick> pickNearestEntry(const PointRegistry& registry, int x) {
    std::optional<PointPick> pick;
    for (i32 i = 0; i < registry.count(); ++i) {
        const PlotPointEntry& e = registry.entry(i);
        if (!entryHasPoint(e)) continue;
        const i32 d = std::abs(e.x - x);
        if (pick && d > pick->distance) break;
        pick = PointPick{i, d};
    }
    return pick;
}

i32 entryOfRow(const PointRegistry& registry, i32 firstRow, i32 row) {
    const i64 i = i64{row} - firstRow;
    if (row < 0 || i < 0 || i >= registry.count()) return -1;
    const PlotPointEntry& e = registry.entry(static_cast<i32>(i));
    return e.row == row && entryHasPoint(e) ? static_cast<i32>(i) : -1;
}

i32 nextRowWithPoint(const PointRegistry& registry, i32 firstRow, i32 row, int direction) {
    const i64 n = registry.count();
    const i64 step = direction < 0 ? -1 : 1;
    const i64 from = i64{row} + step - firstRow;
    for (i64 i = step < 0 ? std::min(from, n - 1) : std::max<i64>(from, 0); i >= 0 && i < n; i += step) {
        const PlotPointEntry& e = registry.entry(static_cast<i32>(i));
        if (entryHasPoint(e) && e.row == firstRow + i) return e.row;
    }
    return -1;
}

}  // namespace plot
