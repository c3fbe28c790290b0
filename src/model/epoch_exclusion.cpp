/*
 * Marks epochs as excluded, and undoes it, by swapping their position type in place; no epoch is
 * removed, so the index keeps its rows. Both calls walk the rows through forEachRowEpoch, which
 * finds epochs by their place in each channel's list, so the index must match the lists as they
 * stand.
 */
#include "model/epoch_exclusion.h"

#include <algorithm>
#include <cstdint>

namespace model {

namespace {

// Calls `visit` with each epoch of rows first..last (clipped to the index) of
// the channels the index and `channels` share.
template <typename Visit>
void forEachRowEpoch(std::span<ChannelRecord> channels, const EpochIndex& index, std::uint64_t first,
                     std::uint64_t last, Visit visit) {
    const auto& rows = index.rows();
    const std::size_t count = std::min(channels.size(), static_cast<std::size_t>(index.channelCount()));
    // The 64-bit counter can pass the largest u32 lastRow without wrapping round.
    for (std::uint64_t row = first; row <= last && row < rows.size(); ++row) {
        for (std::size_t c = 0; c < count; ++c) {
            const i32 e = rows[static_cast<std::size_t>(row)].epoch[c];
            EpochList& epochs = channels[c].epochs;
            if (e < 0 || static_cast<std::size_t>(e) >= epochs.size()) continue;
            visit(epochs[static_cast<std::size_t>(e)]);
        }
    }
}

}  // namespace

void excludeEpochRows(std::span<ChannelRecord> channels, const EpochIndex& index, u32 firstRow, u32 lastRow) {
    forEachRowEpoch(channels, index, firstRow, lastRow, [](EpochRecord& epoch) {
        // Type 4 is saved and becomes 201; without this check a second call would save 201 and
        // lose the 4.
        if (epoch.positionType == PositionType::kExcluded) return;
        epoch.savedPositionType = epoch.positionType;
        epoch.positionType = PositionType::kExcluded;
    });
}

void restoreExcludedEpochs(std::span<ChannelRecord> channels, const EpochIndex& index) {
    if (index.rows().empty()) return;
    forEachRowEpoch(channels, index, 0, index.rows().size() - 1, [](EpochRecord& epoch) {
        if (epoch.positionType == PositionType::kExcluded) epoch.positionType = epoch.savedPositionType;
    });
}

}  // namespace model
