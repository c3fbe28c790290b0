#include "app/shell/data_tree_pane.h"

#include "model/gnss_ids.h"
#include "plot/prepare_after_load.h"

namespace shell {

DataTreePane::DataTreePane(ViewMessages& view) : view_(view) {}

void DataTreePane::onDataTreeFill(const plot::DataTreeFill& fill) {
    // Only the root is read; the lists that travel with it are not.
    if (fill.root) this->fill(*fill.root);
}

void DataTreePane::fill(const model::DataTypeNode& root) { insertChildren(root, -1); }

void DataTreePane::clear() {
    items_.clear();
    ++generation_;
}

void DataTreePane::insertChildren(const model::DataTypeNode& node, i32 parentItem) {
    for (std::size_t c = 0; c < node.childCount(); ++c) {
        const model::DataTypeNode* child = node.child(c);
        if (!child) continue;
        DataTreeItem item;
        item.parent = parentItem;
        item.text = std::string(child->name());
        if (child->group()) {
            item.image = DataTreeImage::kGroup;
            item.bold = (child->id() & model::DataTypeGroupBits::kBold) != 0;
        } else {
            item.image = DataTreeImage::kDataType;
            item.data = child->id();
        }
        items_.push_back(std::move(item));
        const auto index = static_cast<i32>(items_.size() - 1);
        if (child->childCount() == 0) continue;
        insertChildren(*child, index);
        // A group opens once its children are shown.
        if (child->group() && (child->id() & model::DataTypeGroupBits::kExpand) != 0)
            items_[static_cast<std::size_t>(index)].expanded = true;
    }
}

bool DataTreePane::onClick(std::size_t index, TreeHit hit) {
    if (hit != TreeHit::kLabel && hit != TreeHit::kStateIcon) return false;
    return sendId(index);
}

bool DataTreePane::onSelectionChanged(std::size_t index, SelectionCause cause, TreeHit hit) {
    if (cause == SelectionCause::kKeyboard) return sendId(index);
    if (cause == SelectionCause::kContextMenu) return onClick(index, hit);
    return false;
}

bool DataTreePane::sendId(std::size_t index) {
    if (index >= items_.size()) return false;
    const i32 id = items_[index].data;
    if (id <= 0 || id >= model::kDataTypeCount) return false;
    view_.treeSelection(TreeSelection{id});
    return true;
}

}  // namespace shell
