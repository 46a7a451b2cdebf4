#include "app/screens/assessments/widgets/line_items/line_item_filter.h"

#include "vondi_common/models/line_item.h"

#include <algorithm>
#include <memory>
#include <unordered_set>
#include <utility>

namespace quillory {

using vondi::LineItem;
using vondi::LineItemPtr;

namespace {

// Roots is the list given, or with reuse a list the caller gave away: an item
// only that list reaches (held once, under parents held once) is pruned in
// place instead of copied. No one else can see it, so the result reads the same.
template <bool kReuse, typename Roots>
std::vector<LineItemPtr> prune(Roots& roots, const std::function<bool(const LineItem&)>& test) {
    // An item that failed the test, with the children seen so far that survived.
    struct Pruning {
        LineItem* item;
        // With reuse, the item itself when only this pass holds it: it is pruned in place.
        LineItemPtr owned;
        // Otherwise the item as held, given back as it is when every child survives unchanged.
        LineItemPtr original;
        std::size_t next = 0;
        std::vector<LineItemPtr> surviving;
    };
    std::vector<LineItemPtr> kept;
    // What pruning in place lets go is freed once the pass is over: a test may
    // hold on to what it saw of an item (a tag text) for the whole pass.
    std::vector<LineItemPtr> released;
    std::vector<Pruning> stack;
    // The failed items being pruned: one listed again below itself would be
    // pruned for ever, so it is passed over there.
    std::unordered_set<const LineItem*> onPath;
    // Where an item that survives goes: its parent's survivors, or the result.
    const auto survivors = [&]() -> std::vector<LineItemPtr>& { return stack.empty() ? kept : stack.back().surviving; };
    // slot holds the item; mine says the pass may take it out of there. A failed item is only
    // looked at through its slot, which outlives its pruning: no count is touched for it.
    const auto visit = [&](auto& slot, bool mine) {
        LineItem* item = slot.get();
        if (!item) return;
        if (test(*item)) {
            if constexpr (kReuse) {
                if (mine) {
                    survivors().push_back(std::move(slot));
                    return;
                }
            }
            survivors().push_back(slot);
        } else if (!item->childLineItems.empty() && onPath.insert(item).second) {
            LineItemPtr owned;
            if constexpr (kReuse) {
                if (mine && slot.use_count() == 1) owned = std::move(slot);
            }
            LineItemPtr original = owned ? nullptr : LineItemPtr(slot);
            stack.push_back({item, std::move(owned), std::move(original), 0, {}});
            // The children are looked at next, each far from the last in memory: ask for them all at once.
            for (const LineItemPtr& child : item->childLineItems) {
                if (child) __builtin_prefetch(&child->childLineItems);
            }
        }
    };
    for (auto& root : roots) {
        visit(root, kReuse);
        while (!stack.empty()) {
            Pruning& top = stack.back();
            auto& children = top.item->childLineItems;
            if (top.next < children.size()) {
                // An owned item's list is replaced below: its children may be taken out of it.
                const bool mine = top.owned != nullptr;
                visit(children[top.next++], mine);
                continue;
            }
            Pruning done = std::move(top);
            stack.pop_back();
            onPath.erase(done.item);
            if (done.surviving.empty()) {
                if (done.owned) released.push_back(std::move(done.owned));
                continue;
            }
            if (done.owned) {
                for (LineItemPtr& child : std::exchange(done.item->childLineItems, std::move(done.surviving))) {
                    if (child) released.push_back(std::move(child));
                }
                survivors().push_back(std::move(done.owned));
                continue;
            }
            // Every child kept as it was: the item reads the same, so it is kept, not copied, and
            // what was worked out for it (its rows, its group's sums) still holds.
            const auto& given = done.item->childLineItems;
            if (done.surviving.size() == given.size() &&
                std::equal(given.begin(), given.end(), done.surviving.begin(),
                           [](const LineItemPtr& a, const LineItemPtr& b) { return a.get() == b.get(); })) {
                survivors().push_back(std::move(done.original));
                continue;
            }
            // A copy of the record with the new child list: the same field
            // values as the original, which keeps its own children.
            // The original's child list is set aside while it is copied, so the copy does not
            // take a reference to every child only to drop them again; it is back at once.
            // Put back on every path out, a failed copy included.
            struct SetAside {
                std::vector<LineItemPtr>& slot;
                std::vector<LineItemPtr> held;
                explicit SetAside(std::vector<LineItemPtr>& children) : slot(children) { held.swap(slot); }
                ~SetAside() { held.swap(slot); }
            };
            auto copy = [&item = *done.item] {
                const SetAside aside(item.childLineItems);
                return std::make_shared<LineItem>(item);
            }();
            copy->childLineItems = std::move(done.surviving);
            survivors().push_back(std::move(copy));
        }
    }
    return kept;
}

}  // namespace

std::vector<LineItemPtr> filterLineItemTree(const std::vector<LineItemPtr>& roots,
                                            const std::function<bool(const LineItem&)>& test) {
    return prune<false>(roots, test);
}

std::vector<LineItemPtr> filterLineItemTree(std::vector<LineItemPtr>&& roots,
                                            const std::function<bool(const LineItem&)>& test) {
    std::vector<LineItemPtr> given = std::move(roots);
    return prune<true>(given, test);
}

}  // namespace quillory
