#pragma once
// The epoch rows an aggregating drawer walks (all rows, or the zoom range
// without its last row) and the data epochs of one channel on them, shared by
// the plots against elevation and the sky plots.

#include <algorithm>
#include <array>
#include <cstddef>
#include <vector>

#include "model/workspace.h"
#include "plot/area_context.h"

namespace plot {

// Rows first..last-1 of the epoch index.
struct DrawnRows {
    i32 first = 0;
    i32 last = 0;
};

// The context's zoom range cut to the epoch index.
inline DrawnRows drawnRows(const AreaContext& ctx) {
    const i32 indexRows = static_cast<i32>(ctx.ws.epochIndex.rows().size());
    DrawnRows out;
    out.first = std::clamp(ctx.firstRow, 0, indexRows);
    out.last = std::clamp(ctx.lastRow, out.first, indexRows);
    return out;
}

// Calls f(epoch) for each epoch of the channel on the rows, in row order:
// rows where the channel has no epoch, gap and excluded epochs are passed over.
template <class F>
void forEachDataEpoch(const model::Workspace& ws, int channel, DrawnRows rows, F&& f) {
    const model::ChannelRecord& ch = ws.channels[static_cast<std::size_t>(channel)];
    const std::size_t epochCount = model::channelEpochCount(ch);
    const auto& index = ws.epochIndex.rows();
    for (i32 r = rows.first; r < rows.last; ++r) {
        const i32 e = index[static_cast<std::size_t>(r)].epoch[static_cast<std::size_t>(channel)];
        if (e < 0 || static_cast<std::size_t>(e) >= epochCount) continue;
        const model::EpochRecord& epoch = ch.epochs[static_cast<std::size_t>(e)];
        if (epoch.positionType == model::PositionType::kGap || epoch.positionType == model::PositionType::kExcluded)
            continue;
        f(epoch);
    }
}

// The selected slots of each system, ascending.
using SlotLists = std::array<std::vector<u8>, kSystemRows>;
inline SlotLists selectedSlotLists(const SatSigSelection& sel) {
    SlotLists out;
    for (int sys = 0; sys < kSystemRows; ++sys)
        for (int slot = 0; slot < kSlotRows; ++slot)
            if (sel.signalSelected(sys, slot)) out[static_cast<std::size_t>(sys)].push_back(static_cast<u8>(slot));
    return out;
}

}  // namespace plot
