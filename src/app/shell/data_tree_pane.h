#pragma once
// The Data Tree pane without its widget: the data-type tree of the loaded
// project as rows to show (the root "DataTypes" itself gets none), and the
// clicks that make a data type the active plot area's or open a statistic
// page. The pane keeps no selection of its own.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "app/shell/shell_records.h"
#include "model/data_type_tree.h"
#include "plot/prepare_after_load.h"
#include "app/shell/view_messages.h"

namespace shell {

// Indexes of the three tree images.
namespace DataTreeImage {
inline constexpr u8 kGroup = 0;
inline constexpr u8 kOpenGroup = 1;  // drawn, not used by the pane
inline constexpr u8 kDataType = 2;
inline constexpr int kCount = 3;
}  // namespace DataTreeImage

// One item of the tree in insertion order; parents come before children.
struct DataTreeItem {
    i32 parent = -1;  // index of the parent item; -1 at the top level
    std::string text;
    i32 data = 0;  // data-type id of a data type; 0 for a group
    u8 image = DataTreeImage::kGroup;
    bool bold = false;
    bool expanded = false;  // opened by the fill
};

// Where a mouse click landed on a row.
enum class TreeHit : u8 {
    kNowhere,    // no item, or the indent and the expand button
    kIcon,       // the item's image
    kLabel,      // the item's text
    kStateIcon,  // the check box
    kRight,      // right of the text
};

// What moved the selection.
enum class SelectionCause : u8 {
    kMouse,  // a click, which sends by itself
    kKeyboard,
    kContextMenu,  // the pointer's item selected before a context menu
    kOther,        // set by the program
};

class DataTreePane {
public:
    explicit DataTreePane(ViewMessages& view);

    // The preparation's tree: its root's children are appended.
    void onDataTreeFill(const plot::DataTreeFill& fill);

    // Appends the root's children with their subtrees; nothing is removed.
    void fill(const model::DataTypeNode& root);
    void clear();

    // A click or double click on item `index`: on a data type's label (or
    // state icon) tells the view's treeSelection its id. True when told.
    bool onClick(std::size_t index, TreeHit hit);
    // The selection moved to item `index`: the keyboard sends the item's id;
    // the context menu's selection sends it when the pointer is on the label
    // (`hit`); a click leaves it to onClick.
    bool onSelectionChanged(std::size_t index, SelectionCause cause, TreeHit hit = TreeHit::kNowhere);

    const std::vector<DataTreeItem>& items() const { return items_; }
    // Bumped when the list is emptied; the widget then starts again, else it
    // adds the items beyond those it has.
    u32 generation() const { return generation_; }

private:
    void insertChildren(const model::DataTypeNode& node, i32 parentItem);
    bool sendId(std::size_t index);

    ViewMessages& view_;
    std::vector<DataTreeItem> items_;
    u32 generation_ = 0;
};

}  // namespace shell
