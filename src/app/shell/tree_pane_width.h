#pragma once
// The width a tree pane opens at: enough for the widest label of its tree,
// at most a third of the main window.

#include <span>

namespace shell {

// One row of a tree as its width counts: the indentation steps before its
// cell (the root's expand button included) and the cell's width (check box,
// icon, text and their margins).
struct TreeRowWidth {
    int levels = 0;
    int cell = 0;
};

// The widest row (levels times `indentation`, plus the cell) and `extras`
// (frames, borders and the vertical scroll bar), at most a third of
// `windowWidth`; 0 for a tree without rows.
int treePaneWidth(std::span<const TreeRowWidth> rows, int indentation, int extras, int windowWidth);

}  // namespace shell
