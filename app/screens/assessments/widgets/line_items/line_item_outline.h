#pragma once

// The common ground of every line-item view: the order of siblings, the
// outline of groups with their counts and totals, display names, warnings
// gathered through children and dependencies, and the children that count
// towards a cost. Nothing here changes the items it is given.
//
// Trees come from replies, so every walk keeps its own stack rather than
// recursing: a tree of any depth is walked without exhausting the stack.

#include "app/screens/assessments/widgets/line_items/tree_expand_levels.h"
#include "vondi_common/models/model_fwd.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

namespace quillory {

// Negative when a comes first, positive when b does, zero for a tie: the
// order key (items without one last), then the creation time (items without
// one last), then the id by UTF-16 code unit. A strict weak ordering, so
// std::sort may use it; a null item sorts after every item.
int compareLineItemsForDisplay(const vondi::LineItem& a, const vondi::LineItem& b);
// A new list of the same items in display order.
std::vector<vondi::LineItemPtr> sortLineItemsForDisplay(const std::vector<vondi::LineItemPtr>& items);

// The display order of many lists in turn, with buffers kept between them:
// for walks that order every parent's children. A list already in order is
// only checked.
class LineItemDisplayOrder {
public:
    LineItemDisplayOrder();
    ~LineItemDisplayOrder();
    LineItemDisplayOrder(const LineItemDisplayOrder&) = delete;
    LineItemDisplayOrder& operator=(const LineItemDisplayOrder&) = delete;
    // Pointers into items in display order, valid until the next call or a change to items.
    const std::vector<const vondi::LineItemPtr*>& of(const std::vector<vondi::LineItemPtr>& items);

private:
    struct Buffers;
    std::unique_ptr<Buffers> buffers_;
};

// One group of the outline. Built only by buildLineItemOutline; it refers to
// the items of the tree it was built from and owns none of them, so it lives
// no longer than that tree (views build it afresh on each rebuild).
class LineItemOutlineNode {
public:
    const std::string& id() const { return id_; }
    const std::string& label() const { return label_; }
    // The group line item; only a node made by detached() has none.
    const vondi::LineItem& item() const { return *item_; }
    bool hasItem() const { return item_ != nullptr; }
    // The non-group items under this group, through nested and hoisted
    // groups too, in display order.
    const std::vector<const vondi::LineItem*>& items() const { return items_; }
    double total() const { return total_; }
    // How many of items() carry a warning somewhere below them.
    std::size_t warningCount() const { return warningCount_; }
    const std::vector<LineItemOutlineNode>& children() const { return children_; }
    std::size_t itemCount() const { return items_.size(); }
    bool hasChildren() const { return !children_.empty(); }

    // A childless node that stands for no group, for views that list loose
    // items beside the groups.
    static LineItemOutlineNode detached(std::string id, std::string label, std::vector<const vondi::LineItem*> items,
                                        double total, std::size_t warningCount);

private:
    friend std::vector<LineItemOutlineNode> buildLineItemOutline(const std::vector<vondi::LineItemPtr>& roots);

    std::string id_;
    std::string label_;
    const vondi::LineItem* item_ = nullptr;
    std::vector<const vondi::LineItem*> items_;
    double total_ = 0;
    std::size_t warningCount_ = 0;
    std::vector<LineItemOutlineNode> children_;
};

// The top-level groups. Only items of type exactly "GROUP" become nodes; a
// group inside a non-group item is lifted to the nearest enclosing group (or
// the top level) in the place of the item that holds it.
std::vector<LineItemOutlineNode> buildLineItemOutline(const std::vector<vondi::LineItemPtr>& roots);
// Every node, each before its children.
std::vector<const LineItemOutlineNode*> flattenLineItemOutline(const std::vector<LineItemOutlineNode>& nodes);
// The ids on the way down to the first node (in pre-order) with that id:
// empty for a top-level node, none when no node has it.
std::optional<std::unordered_set<std::string>> outlineAncestorIds(const std::vector<LineItemOutlineNode>& nodes,
                                                                  const std::string& targetId);

// Levels over a line-item tree (children in stored order) and over an outline.
TreeExpandLevels<vondi::LineItemPtr> lineItemTreeLevels(const std::vector<vondi::LineItemPtr>& roots);
TreeExpandLevels<LineItemOutlineNode> outlineTreeLevels(const std::vector<LineItemOutlineNode>& roots);

// The name when not empty, else the description when not empty, else the id.
const std::string& lineItemDisplayName(const vondi::LineItem& item);
// Whether the item, or anything reached through its children and
// dependencies, carries a warning that is not blank. Each id is visited once,
// so dependency cycles end.
bool lineItemHasWarningRecursive(const vondi::LineItem& item);
// "<display name>: <trimmed warning>" for each item carrying one, in the same
// walk's order (the item itself first).
std::vector<std::string> lineItemWarningMessagesRecursive(const vondi::LineItem& item);
// The children whose type is not exactly "PRODUCT", in stored order.
std::vector<vondi::LineItemPtr> lineItemCostableChildren(const vondi::LineItem& item);
// Whether a child is one of those (a null child is not).
bool isLineItemCostableChild(const vondi::LineItemPtr& child);

}  // namespace quillory
