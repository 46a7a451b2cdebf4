#include "app/screens/assessments/widgets/line_items/line_item_filter.h"

#include "vondi_common/models/line_item.h"

#include <memory>
#include <unordered_set>
#include <utility>

namespace quillory {

using vondi::LineItem;
using vondi::LineItemPtr;

std::vector<LineItemPtr> filterLineItemTree(const std::vector<LineItemPtr>& roots,
                                            const std::function<bool(const LineItem&)>& test) {
    // An item that failed the test, with the children seen so far that survived.
    struct Pruning {
        LineItemPtr item;
        std::size_t next = 0;
        std::vector<LineItemPtr> surviving;
    };
    std::vector<LineItemPtr> kept;
    std::vector<Pruning> stack;
    // The failed items being pruned: one listed again below itself would be
    // pruned for ever, so it is passed over there.
    std::unordered_set<const LineItem*> onPath;
    // Where an item that survives goes: its parent's survivors, or the result.
    const auto keep = [&](LineItemPtr item) {
        (stack.empty() ? kept : stack.back().surviving).push_back(std::move(item));
    };
    const auto visit = [&](const LineItemPtr& item) {
        if (!item) return;
        if (test(*item)) {
            keep(item);
        } else if (!item->childLineItems.empty() && onPath.insert(item.get()).second) {
            stack.push_back({item, 0, {}});
        }
    };
    for (const LineItemPtr& root : roots) {
        visit(root);
        while (!stack.empty()) {
            Pruning& top = stack.back();
            if (top.next < top.item->childLineItems.size()) {
                const LineItemPtr child = top.item->childLineItems[top.next++];
                visit(child);
                continue;
            }
            Pruning done = std::move(top);
            stack.pop_back();
            onPath.erase(done.item.get());
            if (done.surviving.empty()) continue;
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
            keep(std::move(copy));
        }
    }
    return kept;
}

}  // namespace quillory
