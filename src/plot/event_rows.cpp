#include "plot/event_rows.h"

#include <cstddef>

namespace plot {

void EventRows::clear() {
    gapRows_.clear();
    excludedRows_.clear();
    gapSeen_.clear();
    excludedSeen_.clear();
    collectGap = true;
}

void EventRows::addRow(std::vector<u32>& rows, std::vector<bool>& seen, u32 row) {
    if (row >= seen.size()) seen.resize(static_cast<std::size_t>(row) + 1 + seen.size() / 2);
    if (seen[row]) return;
    seen[row] = true;
    rows.push_back(row);
}

}  // namespace plot
