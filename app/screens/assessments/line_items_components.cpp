#include "app/screens/assessments/line_items_components.h"

#include "vondi_common/models/line_item.h"

namespace quillory {

using vondi::LineItem;
using vondi::LineItemPtr;

namespace {

LineItemPtr findInChildren(const std::vector<LineItemPtr>& items, const std::string& id) {
    for (const LineItemPtr& item : items) {
        if (!item) continue;
        if (item->id == id) return item;
        if (LineItemPtr found = findInChildren(item->childLineItems, id)) return found;
    }
    return nullptr;
}

LineItemPtr findInDependencies(const std::vector<LineItemPtr>& items, const std::string& id) {
    for (const LineItemPtr& item : items) {
        if (!item) continue;
        if (LineItemPtr found = findInChildren(item->dependencyLineItems, id)) return found;
        if (LineItemPtr found = findInDependencies(item->childLineItems, id)) return found;
    }
    return nullptr;
}

// The item without its children, copied through its JSON form so the copy
// shares nothing with the tree it came from.
LineItemPtr copyWithoutChildren(const LineItem& item) {
    LineItem shallow = item;
    shallow.childLineItems.clear();
    return LineItem::fromJson(shallow.toJson());
}

}  // namespace

LineItemPtr LineItemsComponents::findLineItemByUid(const std::vector<LineItemPtr>& items, const std::string& id) {
    if (LineItemPtr found = findInChildren(items, id)) return found;
    return findInDependencies(items, id);
}

std::vector<LineItemPtr> filterLineItemTree(const std::vector<LineItemPtr>& items,
                                            const std::function<bool(const LineItem&)>& test) {
    std::vector<LineItemPtr> out;
    for (const LineItemPtr& item : items) {
        if (!item) continue;
        if (test(*item)) {
            out.push_back(item);
            continue;
        }
        std::vector<LineItemPtr> surviving = filterLineItemTree(item->childLineItems, test);
        if (surviving.empty()) continue;
        LineItemPtr copy = copyWithoutChildren(*item);
        copy->childLineItems = std::move(surviving);
        out.push_back(std::move(copy));
    }
    return out;
}

}  // namespace quillory
