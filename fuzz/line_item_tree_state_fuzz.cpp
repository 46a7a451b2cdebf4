// Line-item trees built from arbitrary bytes through the tree state's rules.
// The first bytes pick the filters; the rest is a stream of operations on a
// cursor: add a child or a dependency below it, step up, hang one of its own
// ancestors below it again, grow a deep chain, start a new root, or put ids
// into the open and selected sets. Ids come from a small alphabet, so they
// repeat across the tree. Nothing may crash or loop; every visible row shows
// an item of the tree; a leaf is never indeterminate.
#include "app/screens/assessments/tender/widgets/hierarchical_line_items_list_state.h"
#include "fuzz/fuzz_require.h"
#include "vondi_common/models/line_item.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

namespace {

using fuzzing::require;
using quillory::HierarchicalLineItemsListState;
using quillory::LineItemSelectionState;
using vondi::LineItem;
using vondi::LineItemPtr;

class Bytes {
public:
    Bytes(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    bool done() const { return at_ >= size_; }
    std::uint8_t next() { return at_ < size_ ? data_[at_++] : 0; }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

constexpr std::size_t kMaxItems = 600;

std::string idFrom(std::uint8_t byte) { return "i" + std::to_string(byte % 24); }

LineItemPtr makeItem(std::uint8_t idByte, std::uint8_t traits, std::vector<LineItemPtr>& made) {
    auto item = std::make_shared<LineItem>();
    item->id = idFrom(idByte);
    if (traits & 1) item->lineItemType = "GROUP";
    if (traits & 2) item->warningMessage = std::string("check");
    if (traits & 4) item->tags = std::string((traits & 8) ? "alpha, beta" : "beta");
    if (traits & 16) {
        vondi::LineItemLastChange change;
        change.seen = (traits & 32) != 0;
        item->lastChange = change;
    }
    made.push_back(item);
    return item;
}

struct Tree {
    std::vector<LineItemPtr> roots;
    // Every item made, to cut the links an ancestor hung below its descendant holds.
    std::vector<LineItemPtr> made;
    std::unordered_set<std::string> ids;

    ~Tree() {
        for (const LineItemPtr& item : made) {
            item->childLineItems.clear();
            item->dependencyLineItems.clear();
        }
    }
};

void checkRows(const HierarchicalLineItemsListState& state, const HierarchicalLineItemsListState::Items& roots,
               const Tree& tree) {
    for (const auto& row : state.visibleRows(roots)) {
        require(row.item != nullptr, "a row without an item", "");
        require(tree.ids.contains(row.item->id), "a row shows an item not in the tree", row.item->id);
        require(row.level >= 0, "a negative level", row.item->id);
        const bool opens = !row.item->childLineItems.empty() || !row.item->dependencyLineItems.empty();
        require(row.isExpanded == (!row.isDependencyBanner && opens && state.isExpanded(row.item->id)),
                "a row's open look differs from its item's expansion", row.item->id);
    }
}

void checkSelection(HierarchicalLineItemsListState& state, const Tree& tree) {
    state.selectionStates = state.computeSelectionStates(tree.roots);
    for (const auto& [id, value] : state.selectionStates) {
        require(tree.ids.contains(id), "a selection state for an id not in the tree", id);
    }
    for (const LineItemPtr& item : tree.made) {
        if (!item->childLineItems.empty()) continue;
        require(state.selectionStateFor(*item) != LineItemSelectionState::indeterminate, "an indeterminate leaf",
                item->id);
    }
    for (const std::string& id : state.selectedIdsIn(tree.roots)) {
        require(state.selectedIds.contains(id), "a kept id that was not selected", id);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Bytes bytes(data, size);
    HierarchicalLineItemsListState state;
    const std::uint8_t flags = bytes.next();
    state.warningsOnly = flags & 1;
    state.changedOnly = flags & 2;
    if (flags & 4) state.selectedTagKeys.insert("beta");
    if (flags & 8) state.selectedTagKeys.insert("alpha");

    Tree tree;
    std::vector<LineItemPtr> cursor;
    std::vector<std::pair<std::string, LineItemSelectionState>> ticks;
    std::vector<std::string> reveals = {"missing"};
    const auto below = [&](bool dependency, const LineItemPtr& item) {
        if (cursor.empty()) {
            tree.roots.push_back(item);
        } else {
            auto& list = dependency ? cursor.back()->dependencyLineItems : cursor.back()->childLineItems;
            list.push_back(item);
        }
    };
    while (!bytes.done()) {
        const std::uint8_t op = bytes.next();
        switch (op % 9) {
            case 0:
            case 1: {
                const std::uint8_t idByte = bytes.next();
                const LineItemPtr item = makeItem(idByte, bytes.next(), tree.made);
                below(op % 9 == 1, item);
                cursor.push_back(item);
                break;
            }
            case 2:
                if (!cursor.empty()) cursor.pop_back();
                break;
            case 3:
                // One of the cursor's own ancestors (or itself) listed below it.
                if (!cursor.empty()) {
                    const LineItemPtr ancestor = cursor[bytes.next() % cursor.size()];
                    below((op >> 4) & 1, ancestor);
                }
                break;
            case 4: {
                // A deep chain of children below the cursor, one id repeating every few levels.
                // Capped overall so that one input stays quick.
                const std::size_t length =
                    std::min<std::size_t>(1 + std::size_t(bytes.next()), kMaxItems - std::min(kMaxItems, tree.made.size()));
                const std::uint8_t idByte = bytes.next();
                const std::uint8_t traits = bytes.next();
                for (std::size_t level = 0; level < length; ++level) {
                    const LineItemPtr item = makeItem(std::uint8_t(idByte + level % 5), traits, tree.made);
                    below(false, item);
                    cursor.push_back(item);
                }
                break;
            }
            case 5: cursor.clear(); break;
            case 6: state.expandedParentIds.insert(idFrom(bytes.next())); break;
            case 7: state.expandedDependencyIds.insert(idFrom(bytes.next())); break;
            case 8: {
                const std::uint8_t what = bytes.next();
                const std::string id = idFrom(bytes.next());
                if (what & 1) state.selectedIds.insert(id);
                if (what & 2) ticks.push_back({id, (what & 4) ? LineItemSelectionState::ticked
                                                              : LineItemSelectionState::indeterminate});
                if (what & 8) reveals.push_back(id);
                break;
            }
        }
    }
    for (const LineItemPtr& item : tree.made) tree.ids.insert(item->id);

    const auto displayed = state.displayedTree(tree.roots);
    (void)state.bodyFor(tree.roots, displayed);
    (void)state.applyWarningFilter(tree.roots);
    (void)state.applyTagFilter(tree.roots);
    (void)state.applyChangedFilter(tree.roots);
    checkRows(state, displayed, tree);
    checkRows(state, tree.roots, tree);
    checkSelection(state, tree);
    for (const auto& [id, value] : ticks) {
        const bool found = state.onCheckboxChanged(tree.roots, id, value);
        require(!found || tree.ids.contains(id), "ticked an id not in the tree", id);
        checkSelection(state, tree);
    }
    const auto openedBefore = state.expandedParentIds;
    for (const std::string& id : reveals) {
        const bool found = state.expandAncestorsOf(id, tree.roots);
        require(!found || tree.ids.contains(id), "revealed an id not in the tree", id);
    }
    for (const std::string& id : state.expandedParentIds) {
        require(openedBefore.contains(id) || tree.ids.contains(id), "revealing opened an id not in the tree", id);
    }
    checkRows(state, state.displayedTree(tree.roots), tree);
    (void)state.runInitialExpansion(tree.roots);
    checkRows(state, tree.roots, tree);
    (void)quillory::maxLineItemExpandLevel(tree.roots);
    (void)quillory::anyLineItemHasWarning(tree.roots);
    (void)quillory::anyLineItemHasUnseenChange(tree.roots);
    return 0;
}
