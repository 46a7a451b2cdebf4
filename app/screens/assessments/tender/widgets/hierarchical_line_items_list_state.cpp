#include "app/screens/assessments/tender/widgets/hierarchical_line_items_list_state.h"

#include "app/screens/assessments/widgets/line_items/line_item_filter.h"
#include "app/screens/assessments/widgets/line_items/line_item_outline.h"
#include "app/screens/assessments/widgets/line_items/line_item_tags.h"
#include "app/screens/assessments/widgets/line_items/tree_expand_levels.h"
#include "vondi_common/models/line_item.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace quillory {

std::optional<bool> selectionValue(LineItemSelectionState state) {
    switch (state) {
        case LineItemSelectionState::ticked: return true;
        case LineItemSelectionState::unticked: return false;
        case LineItemSelectionState::indeterminate: return std::nullopt;
    }
    return false;
}


bool OrderedIdSet::insert(const std::string& id) {
    if (!index_.insert(id).second) return false;
    order_.push_back(id);
    return true;
}

bool OrderedIdSet::erase(const std::string& id) {
    if (!index_.erase(id)) return false;
    order_.erase(std::find(order_.begin(), order_.end(), id));
    return true;
}

namespace {

bool hasUnseenChange(const vondi::LineItem& item) { return item.lastChange && !item.lastChange->seen; }

}  // namespace

HierarchicalLineItemsListState::Items HierarchicalLineItemsListState::applyWarningFilter(const Items& roots) const {
    if (!warningsOnly) return roots;
    Items kept;
    for (const auto& root : roots) {
        if (root && lineItemHasWarningRecursive(*root)) kept.push_back(root);
    }
    return kept;
}

bool HierarchicalLineItemsListState::itemMatchesTag(const vondi::LineItem& item) const {
    if (selectedTagKeys.empty()) return false;
    const auto tags = lineItemTags(item);
    return std::any_of(tags.begin(), tags.end(), [this](const LineItemTag& tag) { return selectedTagKeys.contains(tag.key); });
}

namespace {

// The tag test of a pass: estimates repeat the same few tag texts, so each is parsed once.
// The last few texts met are compared first, which is cheaper than hashing each one again.
auto tagTest(const HierarchicalLineItemsListState& state) {
    struct Answer {
        std::string_view text;
        bool matches;
    };
    return [&state, recent = std::vector<Answer>(), matches = std::unordered_map<std::string_view, bool>()](
               const vondi::LineItem& item) mutable {
        if (!item.tags) return false;
        const std::string_view text = *item.tags;
        for (const Answer& answer : recent) {
            if (answer.text == text) return answer.matches;
        }
        const auto [at, added] = matches.try_emplace(text, false);
        if (added) at->second = state.itemMatchesTag(item);
        constexpr std::size_t kRecent = 8;
        if (recent.size() < kRecent) recent.push_back({text, at->second});
        return at->second;
    };
}

// The tag filter and then the changed filter in one walk, with the tree the two passes give:
// an item either test keeps whole is itself, any other kept item is one copy. Along a path an item
// faces both tests, then only the changed one (inside an item the tags kept whole) or only the
// tags (inside one that failed them but has an unseen change, which the second pass keeps whole).
template <typename TagTest>
HierarchicalLineItemsListState::Items tagsThenChanged(const HierarchicalLineItemsListState::Items& roots,
                                                      TagTest& tags) {
    using Items = HierarchicalLineItemsListState::Items;
    enum class Facing : std::uint8_t { both, tags, changed };
    // The items being pruned along the present path, of one pass: an item listed again below
    // itself is passed over there. The tags' copies are new records, so the changed pass's path
    // holds only items inside a kept one. A shallow path is searched along the list.
    static constexpr std::size_t kScanned = 32;
    struct Path {
        std::vector<const vondi::LineItem*> items;
        std::unordered_set<const vondi::LineItem*> deep;
        bool contains(const vondi::LineItem* item) const {
            const std::size_t scanned = std::min(items.size(), kScanned);
            for (std::size_t i = 0; i < scanned; ++i) {
                if (items[i] == item) return true;
            }
            return items.size() > kScanned && deep.contains(item);
        }
        void push(const vondi::LineItem* item) {
            if (items.size() >= kScanned) deep.insert(item);
            items.push_back(item);
        }
        void pop() {
            const vondi::LineItem* item = items.back();
            items.pop_back();
            if (items.size() >= kScanned) deep.erase(item);
        }
    };
    struct Frame {
        vondi::LineItem* item;
        // The item as held: given back as it is when every child survives unchanged.
        vondi::LineItemPtr original;
        // What its children face.
        Facing children;
        bool changedPass;
        std::size_t next = 0;
        Items surviving;
    };
    Items kept;
    std::vector<Frame> stack;
    Path tagsPath;
    Path changedPath;
    const auto survivors = [&]() -> Items& { return stack.empty() ? kept : stack.back().surviving; };
    const auto enter = [&](const vondi::LineItemPtr& slot, Facing children, bool changedPass) {
        vondi::LineItem* item = slot.get();
        (changedPass ? changedPath : tagsPath).push(item);
        stack.push_back({item, slot, children, changedPass, 0, {}});
        stack.back().surviving.reserve(item->childLineItems.size());
        // The children are looked at next, each far from the last in memory: ask for them all at once.
        for (const auto& child : item->childLineItems) {
            if (child) __builtin_prefetch(&child->childLineItems);
        }
    };
    const auto visit = [&](const vondi::LineItemPtr& slot, Facing facing) {
        vondi::LineItem* item = slot.get();
        if (!item) return;
        if (facing != Facing::changed && tags(*item)) {
            if (facing == Facing::tags) {
                survivors().push_back(slot);
                return;
            }
            facing = Facing::changed;
        }
        if (facing == Facing::changed) {
            if (hasUnseenChange(*item)) {
                survivors().push_back(slot);
            } else if (!item->childLineItems.empty() && !changedPath.contains(item)) {
                enter(slot, Facing::changed, true);
            }
            return;
        }
        if (item->childLineItems.empty() || tagsPath.contains(item)) return;
        // Its copy, if any child survives the tags, is kept whole by an unseen change of its own.
        enter(slot, facing == Facing::both && !hasUnseenChange(*item) ? Facing::both : Facing::tags, false);
    };
    for (const auto& root : roots) {
        visit(root, Facing::both);
        while (!stack.empty()) {
            Frame& top = stack.back();
            if (top.next < top.item->childLineItems.size()) {
                const Facing facing = top.children;
                visit(top.item->childLineItems[top.next++], facing);
                continue;
            }
            Frame done = std::move(top);
            stack.pop_back();
            (done.changedPass ? changedPath : tagsPath).pop();
            if (done.surviving.empty()) continue;
            // Every child kept as it was: the item reads the same and is kept, as each pass keeps it.
            const auto& given = done.item->childLineItems;
            if (done.surviving.size() == given.size() &&
                std::equal(given.begin(), given.end(), done.surviving.begin(),
                           [](const vondi::LineItemPtr& a, const vondi::LineItemPtr& b) { return a.get() == b.get(); })) {
                survivors().push_back(std::move(done.original));
                continue;
            }
            // A copy of the record with the new child list; the original's list is set aside while
            // it is copied (so the copy takes no reference to every child) and put back on every path.
            struct SetAside {
                std::vector<vondi::LineItemPtr>& slot;
                std::vector<vondi::LineItemPtr> held;
                explicit SetAside(std::vector<vondi::LineItemPtr>& children) : slot(children) { held.swap(slot); }
                ~SetAside() { held.swap(slot); }
            };
            auto copy = [&item = *done.item] {
                const SetAside aside(item.childLineItems);
                return std::make_shared<vondi::LineItem>(item);
            }();
            copy->childLineItems = std::move(done.surviving);
            survivors().push_back(std::move(copy));
        }
    }
    return kept;
}

}  // namespace

HierarchicalLineItemsListState::Items HierarchicalLineItemsListState::applyTagFilter(const Items& roots) const {
    if (selectedTagKeys.empty()) return roots;
    return filterLineItemTree(roots, tagTest(*this));
}

HierarchicalLineItemsListState::Items HierarchicalLineItemsListState::applyChangedFilter(const Items& roots) const {
    if (!changedOnly) return roots;
    return filterLineItemTree(roots, hasUnseenChange);
}

HierarchicalLineItemsListState::Items HierarchicalLineItemsListState::displayedTree(const Items& base) const {
    // Each step hands its list on: the changed filter prunes the tag filter's own copies in place.
    Items shown = applyWarningFilter(sortLineItemsForDisplay(base));
    if (!selectedTagKeys.empty() && changedOnly) {
        // Both: one walk, each kept item copied once rather than copied and pruned again.
        auto tags = tagTest(*this);
        return tagsThenChanged(shown, tags);
    }
    if (!selectedTagKeys.empty()) shown = filterLineItemTree(std::move(shown), tagTest(*this));
    if (changedOnly) shown = filterLineItemTree(std::move(shown), hasUnseenChange);
    return shown;
}

LineItemListBody HierarchicalLineItemsListState::bodyFor(const Items& base, const Items& displayed) const {
    if (base.empty()) return LineItemListBody::empty;
    if (displayed.empty() && anyFilterOn()) return LineItemListBody::filteredEmpty;
    return LineItemListBody::rows;
}

bool anyLineItemHasWarning(const std::vector<vondi::LineItemPtr>& roots) {
    return std::any_of(roots.begin(), roots.end(),
                       [](const vondi::LineItemPtr& root) { return root && lineItemHasWarningRecursive(*root); });
}

bool anyLineItemHasUnseenChange(const std::vector<vondi::LineItemPtr>& roots) {
    std::vector<const vondi::LineItem*> stack;
    std::unordered_set<const vondi::LineItem*> seen;
    for (const auto& root : roots) {
        if (root) stack.push_back(root.get());
    }
    while (!stack.empty()) {
        const vondi::LineItem* item = stack.back();
        stack.pop_back();
        if (!seen.insert(item).second) continue;
        if (hasUnseenChange(*item)) return true;
        for (const auto& child : item->childLineItems) {
            if (child) stack.push_back(child.get());
        }
    }
    return false;
}

int maxLineItemExpandLevel(const std::vector<vondi::LineItemPtr>& roots) {
    TreeExpandLevels<vondi::LineItemPtr> levels(
        roots, [](const vondi::LineItemPtr& item) -> const std::vector<vondi::LineItemPtr>& { return item->childLineItems; },
        [](const vondi::LineItemPtr& item) -> const std::string& { return item->id; });
    return levels.maxLevel();
}

std::vector<std::string> newlyAddedIds(const std::set<std::string>& before, const std::set<std::string>& after) {
    std::vector<std::string> added;
    std::set_difference(after.begin(), after.end(), before.begin(), before.end(), std::back_inserter(added));
    return added;
}

}  // namespace quillory
