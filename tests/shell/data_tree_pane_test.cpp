// Data Tree pane: the rows of a data-type tree, fills and clears, and which
// clicks and selection moves send a data-type id to the view.

#include <array>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/shell/data_tree_pane.h"
#include "model/data_type_tree.h"
#include "pane_test_util.h"
#include "plot/prepare_after_load.h"

namespace shell {
namespace {

using panetest::RecordingView;
using testsupport::Msg;

// One row as "depth text data image bold expanded".
struct Row {
    int depth;
    std::string text;
    i32 data;
    u8 image;
    bool bold;
    bool expanded;
    bool operator==(const Row&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Row& r) {
    return os << r.depth << " '" << r.text << "' " << r.data << " img" << int(r.image) << (r.bold ? " bold" : "")
              << (r.expanded ? " open" : "");
}

std::vector<Row> rows(const DataTreePane& pane) {
    std::vector<Row> out;
    const auto& items = pane.items();
    for (const DataTreeItem& i : items) {
        int depth = 0;
        for (i32 p = i.parent; p >= 0; p = items[static_cast<std::size_t>(p)].parent) ++depth;
        out.push_back({depth, i.text, i.data, i.image, i.bold, i.expanded});
    }
    return out;
}

// Groups of every display value, a nested group, an empty group that asks
// to open, and leaves whose ids lie outside 1-854.
void buildSample(model::DataTypeNode& root) {
    root.initRoot();
    root.assign("DataTypes", 6, 1);
    model::DataTypeNode& receiver = root.addChild("Receiver Data", 6, 1);
    receiver.addChild("SNR", 197, 0);
    model::DataTypeNode& sub = receiver.addChild("Sub", 0, 1);
    sub.addChild("Lat", 6, 0);
    model::DataTypeNode& common = root.addChild("Common", 2, 1);
    common.addChild("Sats", 1, 0);
    root.addChild("Computed", 4, 1);
    root.addChild("Empty open", 2, 1);
    model::DataTypeNode& odd = root.addChild("Odd", 0, 1);
    odd.addChild("zero", 0, 0);
    odd.addChild("last", 854, 0);
    odd.addChild("past", 855, 0);
}

const std::vector<Row> kSampleRows = {
    {0, "Receiver Data", 0, 0, true, true}, {1, "SNR", 197, 2, false, false},      {1, "Sub", 0, 0, false, false},
    {2, "Lat", 6, 2, false, false},         {0, "Common", 0, 0, false, true},      {1, "Sats", 1, 2, false, false},
    {0, "Computed", 0, 0, true, false},     {0, "Empty open", 0, 0, false, false}, {0, "Odd", 0, 0, false, false},
    {1, "zero", 0, 2, false, false},        {1, "last", 854, 2, false, false},     {1, "past", 855, 2, false, false},
};

TEST(DataTreeFill, RowsMirrorTheNodesWithoutTheRoot) {
    model::DataTypeNode root;
    buildSample(root);
    RecordingView view;
    DataTreePane pane(view);
    const plot::DataTreeFill record{&root};
    pane.onDataTreeFill(record);
    EXPECT_EQ(rows(pane), kSampleRows);
    EXPECT_TRUE(view.sent.empty());
}

TEST(DataTreeFill, TwoFillsShowEverythingTwiceAndClearEmpties) {
    model::DataTypeNode root;
    buildSample(root);
    RecordingView view;
    DataTreePane pane(view);
    const plot::DataTreeFill record{&root};
    pane.onDataTreeFill(record);
    pane.onDataTreeFill(record);
    std::vector<Row> twice = kSampleRows;
    twice.insert(twice.end(), kSampleRows.begin(), kSampleRows.end());
    EXPECT_EQ(rows(pane), twice);
    // The second copy hangs under its own groups.
    EXPECT_EQ(pane.items()[kSampleRows.size() + 1].parent, static_cast<i32>(kSampleRows.size()));

    const u32 generation = pane.generation();
    pane.clear();
    EXPECT_TRUE(pane.items().empty());
    EXPECT_NE(pane.generation(), generation);
    const plot::DataTreeFill noRoot{};
    pane.onDataTreeFill(noRoot);
    EXPECT_TRUE(pane.items().empty());
}

TEST(DataTreeFill, BuiltTreeOpensTopGroupsByTheirOwnBit) {
    std::array<u8, model::kDataTypeCount> presence{};
    for (int id : {1, 6, 8, 11, 85, 183, 197, 201, 202, 816}) presence[static_cast<std::size_t>(id)] = 1;
    model::DataTypeNode root;
    model::DataTypeTreeRequest request{&root, presence};
    ASSERT_EQ(model::buildDataTypeTree(&request), 1);
    RecordingView view;
    DataTreePane pane(view);
    pane.fill(root);
    ASSERT_FALSE(pane.items().empty());
    std::size_t next = 0;
    for (std::size_t c = 0; c < root.childCount(); ++c) {
        const model::DataTypeNode& group = *root.child(c);
        // Find the top-level row of this child.
        while (next < pane.items().size() && pane.items()[next].parent != -1) ++next;
        ASSERT_LT(next, pane.items().size());
        const DataTreeItem& row = pane.items()[next++];
        SCOPED_TRACE(row.text);
        EXPECT_EQ(row.text, group.name());
        EXPECT_NE(row.text, "DataTypes");
        if (!group.group()) continue;
        EXPECT_EQ(row.bold, (group.id() & 4) != 0);
        EXPECT_EQ(row.expanded, (group.id() & 2) != 0 && group.childCount() > 0);
    }
}

// ---------------------------------------------------------------- clicks

TEST(DataTreeClick, OnlyADataTypesLabelSendsItsIdOnce) {
    model::DataTypeNode root;
    buildSample(root);
    struct Case {
        std::size_t row;
        TreeHit hit;
        std::vector<int> sent;
    };
    const std::vector<Case> cases = {
        {1, TreeHit::kLabel, {197}}, {1, TreeHit::kStateIcon, {197}}, {1, TreeHit::kIcon, {}},
        {1, TreeHit::kRight, {}},    {1, TreeHit::kNowhere, {}},      {0, TreeHit::kLabel, {}},
        {0, TreeHit::kIcon, {}},     {0, TreeHit::kRight, {}},        {3, TreeHit::kLabel, {6}},
        {9, TreeHit::kLabel, {}},    {10, TreeHit::kLabel, {854}},    {11, TreeHit::kLabel, {}},
        {12, TreeHit::kLabel, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "row " << c.row << " hit " << int(c.hit));
        RecordingView view;
        DataTreePane pane(view);
        pane.fill(root);
        EXPECT_EQ(pane.onClick(c.row, c.hit), !c.sent.empty());
        EXPECT_EQ(view.values(Msg::TreeSelection), c.sent);
    }
}

TEST(DataTreeClick, SelectionMovesSendByTheirCause) {
    model::DataTypeNode root;
    buildSample(root);
    struct Case {
        std::size_t row;
        SelectionCause cause;
        TreeHit hit;
        std::vector<int> sent;
    };
    const std::vector<Case> cases = {
        // The keyboard sends the selected item, wherever the pointer is.
        {1, SelectionCause::kKeyboard, TreeHit::kNowhere, {197}},
        {3, SelectionCause::kKeyboard, TreeHit::kIcon, {6}},
        {0, SelectionCause::kKeyboard, TreeHit::kNowhere, {}},
        // A click sends through onClick alone.
        {1, SelectionCause::kMouse, TreeHit::kLabel, {}},
        {1, SelectionCause::kOther, TreeHit::kLabel, {}},
        // The context menu selects the item under the pointer.
        {1, SelectionCause::kContextMenu, TreeHit::kLabel, {197}},
        {1, SelectionCause::kContextMenu, TreeHit::kIcon, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "row " << c.row << " cause " << int(c.cause));
        RecordingView view;
        DataTreePane pane(view);
        pane.fill(root);
        pane.onSelectionChanged(c.row, c.cause, c.hit);
        EXPECT_EQ(view.values(Msg::TreeSelection), c.sent);
    }
}

}  // namespace
}  // namespace shell
