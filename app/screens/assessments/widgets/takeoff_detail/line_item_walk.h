#pragma once

// Walks below one item of a line-item tree. Trees come from the server: a walk
// keeps its own stack, so no depth of nesting overflows the thread's, and it
// goes into each item with children once, so parents that form a cycle (or a
// sub-tree listed twice) end the walk instead of repeating it for ever.

#include "vondi_common/models/line_item.h"

#include <cstddef>
#include <unordered_set>
#include <vector>

namespace quillory {

// Calls onItem(child, isLeaf) for each item under item, depth first in
// order, until it returns false. A leaf is an item without children.
template <typename OnItem>
void eachItemUnder(const vondi::LineItem& item, OnItem&& onItem) {
    struct Level {
        const vondi::LineItem* item;
        std::size_t next;
    };
    std::vector<Level> path{{&item, 0}};
    std::unordered_set<const vondi::LineItem*> entered{&item};
    while (!path.empty()) {
        Level& level = path.back();
        if (level.next >= level.item->childLineItems.size()) {
            path.pop_back();
            continue;
        }
        const vondi::LineItemPtr& child = level.item->childLineItems[level.next++];
        if (!child) continue;
        const bool leaf = child->childLineItems.empty();
        if (!leaf && !entered.insert(child.get()).second) continue;
        if (!onItem(child, leaf)) return;
        if (!leaf) path.push_back({child.get(), 0});
    }
}

// Calls onLeaf for each leaf under item, depth first, until it returns false.
template <typename OnLeaf>
void eachLeafUnder(const vondi::LineItem& item, OnLeaf&& onLeaf) {
    eachItemUnder(item, [&](const vondi::LineItemPtr& child, bool leaf) { return !leaf || onLeaf(child); });
}

}  // namespace quillory
