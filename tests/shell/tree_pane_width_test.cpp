// The opening width of a tree pane.

#include "app/shell/tree_pane_width.h"

#include <vector>

#include <gtest/gtest.h>

namespace {

using shell::TreeRowWidth;

TEST(TreePaneWidth, WidestRowWithItsIndentationCappedAtAThird) {
    const struct Case {
        const char* name;
        std::vector<TreeRowWidth> rows;
        int windowWidth;
        int width;
    } cases[] = {
        {"no rows", {}, 1500, 0},
        {"one root", {{1, 120}}, 1500, 20 + 120 + 30},
        // The deep short row is wider than the long top row.
        {"depth counts", {{1, 200}, {4, 150}}, 1500, 4 * 20 + 150 + 30},
        {"widest cell", {{1, 200}, {2, 150}}, 1500, 20 + 200 + 30},
        {"a third at most", {{1, 600}}, 1500, 500},
        {"a third of a narrow window", {{2, 300}}, 600, 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(shell::treePaneWidth(c.rows, 20, 30, c.windowWidth), c.width);
    }
}

}  // namespace
