/*
 * Finds the widest row in one pass, adds the extras once and caps the sum: 110 + 10 in a window of
 * 300 gives 100.
 */
#include "app/shell/tree_pane_width.h"

#include <algorithm>

namespace shell {

int treePaneWidth(std::span<const TreeRowWidth> rows, int indentation, int extras, int windowWidth) {
    if (rows.empty()) return 0;
    int widest = 0;
    for (const TreeRowWidth& r : rows) widest = std::max(widest, r.levels * indentation + r.cell);
    return std::min(widest + extras, windowWidth / 3);
}

}  // namespace shell
