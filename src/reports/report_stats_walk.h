#pragma once
// The epoch walk the report calculators share: channels by their show flags,
// rows of a range, gap and user-excluded epochs passed over.

#include <algorithm>
#include <cstddef>
#include <type_traits>

#include "model/epoch_index.h"
#include "plot/plot_records.h"

namespace reports::reportwalk {

using model::i32;
using model::kChannelCount;
using plot::ChannelFlagSet;
using plot::ChannelShow;

// Rows [first, last) of the index.
struct Rows {
    std::size_t first = 0;
    std::size_t last = 0;
};

// Every row when either end is -1; otherwise the range cut to the index
// (empty when it ends before it starts).
inline Rows rowsOf(i32 firstRow, i32 lastRow, std::size_t rowCount) {
    if (firstRow == -1 || lastRow == -1) return {0, rowCount};
    const std::size_t first = firstRow > 0 ? static_cast<std::size_t>(firstRow) : 0;
    const std::size_t last = lastRow > 0 ? std::min(static_cast<std::size_t>(lastRow), rowCount) : 0;
    return first < last ? Rows{first, last} : Rows{};
}

// Channels of the index, at most six.
inline std::size_t channelCount(const model::EpochIndex& index) {
    return std::min<std::size_t>(index.channels().size(), kChannelCount);
}

// Flag 1 (shown); every channel without flags.
inline bool channelShown(const ChannelFlagSet* flags, std::size_t channel) {
    return !flags || (*flags)[channel] == ChannelShow::kShown;
}

// visit(epoch) for each epoch of the channel in the rows, in row order, gap
// and excluded epochs left out. A visit that returns bool stops the walk with
// false; the walk then returns false.
template <class Visit>
bool walkEpochs(const model::EpochIndex& index, Rows rows, std::size_t channel, Visit&& visit) {
    const model::ChannelRecord& record = index.channels()[channel];
    const auto& rowList = index.rows();
    const std::size_t epochCount = record.epochs.size();
    for (std::size_t r = rows.first; r < rows.last; ++r) {
        const i32 number = rowList[r].epoch[channel];
        if (number < 0 || static_cast<std::size_t>(number) >= epochCount) continue;
        const model::EpochRecord& epoch = record.epochs[static_cast<std::size_t>(number)];
        if (epoch.positionType == model::PositionType::kGap || epoch.positionType == model::PositionType::kExcluded)
            continue;
        if constexpr (std::is_same_v<decltype(visit(epoch)), bool>) {
            if (!visit(epoch)) return false;
        } else {
            visit(epoch);
        }
    }
    return true;
}

}  // namespace reports::reportwalk
