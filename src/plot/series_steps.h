#pragma once
// The steps the time-series drawers (per satellite, single and double
// differences) share: the presence of a code or phase, a satellite's signal
// of a slot, the area's frame and range, the row walks on the task pool,
// where a sample lands on the canvas, and the registry task beside the
// painting.

#include <algorithm>
#include <cmath>
#include <functional>
#include <span>
#include <vector>

#include "model/gnss_ids.h"
#include "platform/task_pool.h"
#include "platform/vector_state.h"
#include "plot/area_context.h"
#include "plot/panel_paint.h"
#include "plot/plot_axes.h"
#include "plot/point_registry.h"
#include "plot/sat_series_values.h"

namespace plot {

// The frame of a time-series or elevation area: left and top margins, and
// what the right side leaves of the plot width.
inline constexpr i32 kFrameLeft = 20;
inline constexpr i32 kFrameTop = 30;
inline constexpr i32 kFrameRightMargin = 140;
inline constexpr i32 kMinRowsPerWalk = 4096;  // rows per walk below which more threads do not pay

// Codes and phases count as measured by their magnitude: a carrier phase may
// legally be negative.
inline bool measured(f64 v) { return std::fabs(v) >= kPresenceThreshold; }

// The satellite's first signal of a slot (findSignalEntry, inline: it runs
// for every selected slot of every satellite of every epoch).
inline const model::SignalEntry* signalOf(const model::SatEntry& sat, u8 slot) {
    if (!model::isValidSlot(slot)) return nullptr;
    for (const model::SignalEntry& sig : sat.signalSpan())
        if (sig.slot == slot) return &sig;
    return nullptr;
}

// The rows of the drawn range.
struct RowRange {
    i32 first = 0;
    i32 count = 0;
};

// Empty records in statistics mode 2, the frame (left 20, top 30, the plot
// width less 140) and the range of rows of the area.
RowRange startSeriesArea(const AreaContext& ctx, AreaOutput& out);

// How many walks share `rows` rows: one per kMinRowsPerWalk rows, at most
// one per thread of the pool (its workers and the caller) and kMaxSeriesWalks.
unsigned seriesWalkCount(i32 rows, const platform::TaskPool& pool);

// `walkCount` walks over consecutive parts of the range, each built as
// Walk(args..., first row, end row, the kept sample blocks of its slot).
template <class Walk, class... Args>
std::vector<Walk> makeSeriesWalks(WalkSampleLists& kept, RowRange range, unsigned walkCount, const Args&... args) {
    std::vector<Walk> walks;
    walks.reserve(walkCount);
    for (unsigned t = 0; t < walkCount; ++t) {
        const i32 a = range.first + static_cast<i32>(static_cast<i64>(range.count) * t / walkCount);
        const i32 b = range.first + static_cast<i32>(static_cast<i64>(range.count) * (t + 1) / walkCount);
        walks.emplace_back(args..., a, b, std::move(kept[t]));
    }
    return walks;
}

// walk(w) for every walk, on this thread and the pool's idle workers.
template <class Walk, class F>
void runSeriesWalks(platform::TaskPool& pool, std::vector<Walk>& walks, const F& walk) {
    pool.parallelFor(walks.size(), [&walks, &walk](std::size_t t) { walk(walks[t]); });
}

// The samples of the walks into the channel's records (recordOf: per
// series its record or -1), in row order; the walks' lists are emptied.
template <class Walk>
void fillSeriesRecords(std::span<PanelStatRecord> records, const std::vector<i32>& recordOf, std::span<Walk> walks) {
    for (Walk& w : walks) {
        w.list.forEach([&](const CollectedSample& c) {
            const i32 r = recordOf[c.series];
            if (r >= 0) records[static_cast<std::size_t>(r)].samples.push_back({c.row, SampleMark::kKept, c.value});
        });
        w.list.clear();
    }
}

// The walks' extremes into `extremes`; their sample blocks, trimmed, kept
// for the next drawing.
template <class Walk>
void endSeriesWalks(WalkSampleLists& kept, std::vector<Walk>& walks, MinMax& extremes) {
    for (std::size_t t = 0; t < walks.size(); ++t) {
        extremes.add(walks[t].extremes);
        walks[t].list.trim(kKeptSampleBlocks / kMaxSeriesWalks);
        kept[t] = std::move(walks[t].list);
    }
}

// The record of a series, or null when it has none.
inline const PanelStatRecord* seriesRecord(std::span<const PanelStatRecord> records, const std::vector<i32>& recordOf,
                                           u32 series) {
    if (recordOf.empty() || recordOf[series] < 0) return nullptr;
    return &records[static_cast<std::size_t>(recordOf[series])];
}

// Where a sample lands on the canvas: x by its row in the range, y by its
// distance from the axis bottom.
struct PointMapper {
    i32 left, top, width, height, first, count;
    f64 bottom, scale;

    PointMapper(const AreaFrame& frame, RowRange range, const AxisScale& axis)
        : left(frame.left),
          top(frame.top),
          width(frame.plotWidth),
          height(frame.plotHeight),
          first(range.first),
          count(range.count),
          bottom(axis.bottom),
          scale(height / (axis.top - axis.bottom)) {}

    ScreenPoint operator()(const PanelSample& smp) const {
        const int x = platform::clampToPixel(static_cast<f64>(smp.row - first) * width / count - 1 + 0.5);
        const int y = platform::clampToPixel(height - std::fabs(smp.value - bottom) * scale + 0.5);
        return ScreenPoint{left + x, top + y};
    }
};

// Work handed to the pool while the caller goes on; the end of its scope
// waits for it, and runs it on the caller when no worker has taken it, so a
// busy pool never holds the caller up behind queued work.
class BesideTask {
public:
    BesideTask() = default;
    BesideTask(platform::TaskPool& pool, std::function<void()> task) : handle_(pool.submit(std::move(task))) {}
    BesideTask(BesideTask&&) = default;
    BesideTask& operator=(BesideTask&&) = delete;
    ~BesideTask() { handle_.wait(); }

private:
    platform::TaskHandle handle_;
};

// Register step: in the returned task, while the canvas paints, every
// drawn sample into the area's point registry (entry i for the zoom range's
// row firstRow + i), its labels then grouped by entry for the cursor.
// forEachDrawn(sink) calls sink(channel, record, second satellite key or
// null, slot code) per drawn series with a record.
template <class ForEachDrawn>
BesideTask registerSeriesPoints(platform::TaskPool& pool, PointRegistry& registry, i32 firstRow,
                                const PointMapper& pointOf, ForEachDrawn forEachDrawn) {
    return BesideTask(pool, [&registry, firstRow, pointOf, forEachDrawn] {
        forEachDrawn([&](int c, const PanelStatRecord& rec, const PanelSatKey* second, u16 slotCode) {
            for (const PanelSample& smp : rec.samples) {
                if (smp.row == kRemovedRow) continue;
                const ScreenPoint q = pointOf(smp);
                registerLabeledPoint(registry, firstRow, static_cast<u32>(smp.row), static_cast<u8>(c),
                                     platform::clampToPixel16(q.x), platform::clampToPixel16(q.y), rec.satKey, second,
                                     slotCode);
            }
        });
        registry.groupLabelsNow();
    });
}

}  // namespace plot
