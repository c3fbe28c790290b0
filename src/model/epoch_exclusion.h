#pragma once
// Epochs excluded by the user: their position type becomes
// PositionType::kExcluded and the type they had is kept in
// savedPositionType, so that a restore gives it back.

#include <span>

#include "model/channel.h"
#include "model/epoch_index.h"

namespace model {

// Excludes the epochs of rows firstRow..lastRow (inclusive) of the index in
// the first `channels` (at most the index's channels). Rows the index does not
// have and rows without an epoch of a channel are skipped; an epoch already
// excluded keeps the type saved at its first exclusion.
void excludeEpochRows(std::span<ChannelRecord> channels, const EpochIndex& index, u32 firstRow, u32 lastRow);

// Gives every excluded epoch of the index's rows in `channels` its saved type
// back.
void restoreExcludedEpochs(std::span<ChannelRecord> channels, const EpochIndex& index);

}  // namespace model
