#include "app/screens/assessments/widgets/line_items/line_item_outline_spec.h"

#include "app/screens/assessments/widgets/line_items/line_items_components.h"

namespace quillory {

namespace {

const OutlineNodes& noNodes() {
    static const OutlineNodes none;
    return none;
}

void addAncestorsOf(ExpandedIds& expanded, const OutlineNodes& nodes, const std::optional<std::string>& activeId) {
    if (!activeId) return;
    if (auto ancestors = outlineAncestorIds(nodes, *activeId)) expanded.insert(ancestors->begin(), ancestors->end());
}

}  // namespace

OutlineNodesPtr shareLineItemOutline(std::vector<vondi::LineItemPtr> roots) {
    struct Held {
        std::vector<vondi::LineItemPtr> roots;
        OutlineNodes nodes;
    };
    auto held = std::make_shared<Held>();
    held->roots = std::move(roots);
    held->nodes = buildLineItemOutline(held->roots);
    return OutlineNodesPtr(held, &held->nodes);
}

const OutlineNodes& LineItemOutlineSpec::roots() const { return nodes ? *nodes : noNodes(); }

std::string defaultOutlineSubtitle(const LineItemOutlineNode& node, std::string_view currencySymbol) {
    std::string money = LineItemsComponents::formatMoney(currencySymbol, node.total());
    const std::size_t count = node.itemCount();
    if (count == 0) return money;
    return std::to_string(count) + (count == 1 ? " item" : " items") + " · " + money;
}

ExpandedIds outlineStartExpanded(const OutlineNodes& nodes, const std::optional<std::string>& activeId,
                                 bool expandAll) {
    ExpandedIds expanded;
    if (expandAll) {
        for (std::string& id : outlineTreeLevels(nodes).allParentIds()) expanded.insert(std::move(id));
    } else {
        addAncestorsOf(expanded, nodes, activeId);
    }
    return expanded;
}

bool outlineUpdateExpanded(ExpandedIds& expanded, const LineItemOutlineSpec& before, const LineItemOutlineSpec& after) {
    const bool activeChanged = before.activeId != after.activeId;
    const bool listChanged = before.nodes != after.nodes;
    if (activeChanged || listChanged) addAncestorsOf(expanded, after.roots(), after.activeId);
    if (after.expandAllInitially && listChanged) {
        const std::vector<std::string> old = outlineTreeLevels(before.roots()).allParentIds();
        const ExpandedIds oldParents(old.begin(), old.end());
        for (std::string& id : outlineTreeLevels(after.roots()).allParentIds()) {
            if (!oldParents.contains(id)) expanded.insert(std::move(id));
        }
    }
    return activeChanged;
}

std::string outlineLevelText(int current, int max) { return std::to_string(current) + "/" + std::to_string(max); }

}  // namespace quillory
