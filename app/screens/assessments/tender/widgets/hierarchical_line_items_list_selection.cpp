/*
 * Keeps the set of ticked ids and works out what each checkbox of the tree shows.
 * onCheckboxChanged writes a whole subtree into selectedIds and keepOnlySelected takes ids out of
 * it. computeSelectionStates folds that set bottom-up into a map, while selectionStateFor reads a
 * leaf straight from selectedIds but a parent from selectionStates. Neither of the two writers
 * touches selectionStates, so it has to be computed again after a change before parents are read.
 */
#include "app/screens/assessments/tender/widgets/hierarchical_line_items_list_state.h"

#include "app/screens/assessments/widgets/line_items/line_items_components.h"
#include "vondi_common/models/line_item.h"

#include <algorithm>
#include <string_view>
#include <unordered_set>

namespace quillory {

// Depth-first walk that gives each subtree two counts, the items in it and how many are selected,
// the top item included. A parent that is not selected itself but has both its two children
// selected counts 2 of 3, so it is indeterminate, not ticked.
std::unordered_map<std::string, LineItemSelectionState> HierarchicalLineItemsListState::computeSelectionStates(
    const Items& items) const {
    struct Frame {
        const vondi::LineItem* item;
        std::size_t next = 0;
        std::size_t selected = 0;
        std::size_t size = 1;
    };
    std::unordered_map<std::string, LineItemSelectionState> states;
    // Every selected item has an entry, and so do the parents above them.
    states.reserve(2 * selectedIds.size());
    std::vector<Frame> stack;
    // The ids on the present path. Shallow trees are searched along the stack; only the
    // frames below the first kScanned go into a set, so a deep chain stays linear.
    constexpr std::size_t kScanned = 32;
    std::unordered_set<std::string_view> deep;
    const auto onPath = [&](const std::string& id) {
        const std::size_t scanned = std::min(stack.size(), kScanned);
        for (std::size_t i = 0; i < scanned; ++i) {
            if (stack[i].item->id == id) return true;
        }
        return stack.size() > kScanned && deep.contains(id);
    };
    const auto enter = [&](const vondi::LineItem* item) {
        // Mirrors the erase after a pop: both test the size without the frame in question, so the
        // set holds just the ids of frames at index 32 and beyond. Its views point into the items'
        // own ids, which must stay alive and unchanged during the walk.
        if (stack.size() >= kScanned) deep.insert(item->id);
        stack.push_back({item, 0, selectedIds.contains(item->id) ? 1u : 0u});
        // The children are read next, each far from the last in memory: ask for them all at once.
        for (const auto& child : item->childLineItems) {
            if (!child) continue;
            __builtin_prefetch(&child->id);
            __builtin_prefetch(&child->childLineItems);
        }
    };
    for (const auto& root : items) {
        if (!root) continue;
        enter(root.get());
        while (!stack.empty()) {
            Frame& frame = stack.back();
            const auto& children = frame.item->childLineItems;
            if (frame.next < children.size()) {
                // next advances before enter is called, because the push there can reallocate the
                // stack and leave frame dangling.
                const vondi::LineItem* child = children[frame.next++].get();
                // An item inside itself is counted once, where it was first met.
                if (child && !onPath(child->id)) enter(child);
                continue;
            }
            const Frame done = frame;
            stack.pop_back();
            if (stack.size() >= kScanned) deep.erase(done.item->id);
            // Unticked is what an absent entry reads as: only the rest is kept.
            if (done.selected != 0) {
                // emplace keeps the first result when the same id turns up in two branches.
                states.emplace(done.item->id, done.selected == done.size ? LineItemSelectionState::ticked
                                                                         : LineItemSelectionState::indeterminate);
            }
            if (!stack.empty()) {
                stack.back().selected += done.selected;
                stack.back().size += done.size;
            }
        }
    }
    return states;
}

LineItemSelectionState HierarchicalLineItemsListState::selectionStateFor(const vondi::LineItem& item) const {
    if (item.childLineItems.empty()) {
        return selectedIds.contains(item.id) ? LineItemSelectionState::ticked : LineItemSelectionState::unticked;
    }
    // With nothing selected the map is not consulted, so entries left from an earlier selection
    // cannot show.
    if (selectedIds.empty()) return LineItemSelectionState::unticked;
    const auto at = selectionStates.find(item.id);
    return at == selectionStates.end() ? LineItemSelectionState::unticked : at->second;
}

std::vector<std::string> lineItemSubtreeIds(const vondi::LineItem& item) {
    std::vector<std::string> ids;
    std::unordered_set<std::string> seen;
    std::vector<const vondi::LineItem*> stack{&item};
    while (!stack.empty()) {
        const vondi::LineItem* next = stack.back();
        stack.pop_back();
        // An id met again is dropped along with its children, which also ends a cycle.
        if (!seen.insert(next->id).second) continue;
        ids.push_back(next->id);
        const auto& children = next->childLineItems;
        // Pushed in reverse so the first child is popped first: A with children B and C, where B
        // holds D, gives A, B, D, C.
        for (auto it = children.rbegin(); it != children.rend(); ++it) {
            if (*it) stack.push_back(it->get());
        }
    }
    return ids;
}

bool HierarchicalLineItemsListState::onCheckboxChanged(const Items& items, const std::string& id,
                                                       LineItemSelectionState value) {
    const vondi::LineItemPtr item = LineItemsComponents::findLineItemByUid(items, id);
    if (!item) return false;
    // A descendant that is already ticked keeps its earlier place in the selection order.
    for (const auto& each : lineItemSubtreeIds(*item)) {
        if (value == LineItemSelectionState::ticked) selectedIds.insert(each);
        else selectedIds.erase(each);
    }
    return true;
}

std::vector<std::string> HierarchicalLineItemsListState::selectedIdsIn(const Items& items) const {
    std::vector<std::string> kept;
    for (const auto& id : selectedIds.ids()) {
        if (LineItemsComponents::findLineItemByUid(items, id)) kept.push_back(id);
    }
    return kept;
}

bool HierarchicalLineItemsListState::keepOnlySelected(const std::vector<std::string>& held) {
    const std::unordered_set<std::string> keep(held.begin(), held.end());
    // Collected first, since erasing inside the loop would change the very list being iterated.
    std::vector<std::string> gone;
    for (const auto& id : selectedIds.ids()) {
        if (!keep.contains(id)) gone.push_back(id);
    }
    for (const auto& id : gone) selectedIds.erase(id);
    return !gone.empty();
}

}  // namespace quillory
