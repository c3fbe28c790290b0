#pragma once
// The tree of the data types a project holds, built from the OR of the
// channels' data-type presence flags and shown in the Data Tree pane. Groups
// are fixed in name and order; only present data types become leaves.

#include <array>
#include <cstddef>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "model/gnss_ids.h"

namespace model {

// Display bits of a group node's id.
namespace DataTypeGroupBits {
inline constexpr i32 kExpand = 2;  // expand the group when shown
inline constexpr i32 kBold = 4;    // show its name in bold
}  // namespace DataTypeGroupBits

class DataTypeNode {
public:
    static constexpr std::size_t kNameSize = 32;  // zero terminator included

    DataTypeNode() = default;  // an empty root: no name, id 0, leaf
    DataTypeNode(std::string_view name, i32 id, u8 group);
    // Children point back at their parent: a node stays where it was made.
    DataTypeNode(const DataTypeNode&) = delete;
    DataTypeNode& operator=(const DataTypeNode&) = delete;

    // Empty name, id 0, group 0, no children, no parent.
    void initRoot();
    // Sets name, id and group; children stay.
    void assign(std::string_view name, i32 id, u8 group);
    // Appends a new child and answers it.
    DataTypeNode& addChild(std::string_view name, i32 id, u8 group);

    DataTypeNode* parent() const { return parent_; }
    DataTypeNode* child(std::size_t i) const;  // nullptr when i >= childCount()
    DataTypeNode* lastChild() const;           // nullptr without children
    std::size_t childCount() const { return children_.size(); }

    // Name as shown; at most kNameSize - 1 bytes, cut at a UTF-8 character boundary.
    std::string_view name() const { return std::string_view(name_.data()); }
    u8 group() const { return group_; }    // 1 for a group node, 0 for a leaf
    u8 hidden() const { return hidden_; }  // 1: the leaf is not shown
    // Data-type id of a leaf; display bits (DataTypeGroupBits) of a group.
    i32 id() const { return id_; }

private:
    friend i32 deleteDataTypeTree(DataTypeNode* node);

    void setName(std::string_view name);

    DataTypeNode* parent_ = nullptr;
    std::vector<std::unique_ptr<DataTypeNode>> children_;
    std::array<char, kNameSize> name_{};
    u8 group_ = 0;
    u8 hidden_ = 0;
    i32 id_ = 0;
};

struct DataTypeTreeRequest {
    DataTypeNode* root = nullptr;
    std::span<const u8> presence;  // kDataTypeCount flags, one per data-type id
};

// Builds the tree below request->root, replacing any children it has, and
// names the root "DataTypes". Answers 1, or 0 without building anything when
// the request, its root or its presence flags (not kDataTypeCount of them)
// are missing.
i32 buildDataTypeTree(const DataTypeTreeRequest* request);

// Deletes every descendant of node and answers the child count it had.
// node itself stays, with no children. 0 for nullptr.
i32 deleteDataTypeTree(DataTypeNode* node);

// Adds a group (id 0) named name under parent with one leaf per field id
// mark+1 .. end-1 of a message, skipping the unused UBX ids 547, 564, 570
// and 595; each leaf is named by its short label, "?" without a catalogue row.
void addCatalogRun(DataTypeNode& parent, std::string_view name, i32 mark, i32 end);

}  // namespace model
