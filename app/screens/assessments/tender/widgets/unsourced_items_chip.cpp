#include "app/screens/assessments/tender/widgets/unsourced_items_chip.h"

#include "app/screens/assessments/tender/widgets/uncounted_marks_chip.h"
#include "app/screens/assessments/widgets/line_items/line_items_components.h"
#include "app/services/providers/assessment_line_items_provider.h"
#include "engine/ui/widget_signals.h"
#include "vondi_common/theme/theme_scope.h"

namespace quillory {

namespace {

void walkUnsourced(const std::vector<vondi::LineItemPtr>& items, const std::optional<std::string>& parentName,
                   const QuantitySourceMap& sources, std::vector<UnsourcedItem>& out) {
    for (const vondi::LineItemPtr& item : items) {
        if (!item) continue;
        auto found = sources.find(item->id);
        if (found != sources.end() && found->second == QuantitySource::none) out.push_back({item, parentName});
        std::optional<std::string> name = item->name;
        if (name && name->empty()) name.reset();
        walkUnsourced(item->childLineItems, name, sources, out);
    }
}

}  // namespace

std::vector<UnsourcedItem> unsourcedItems(const LineItemsGroupedData& tree) {
    std::vector<UnsourcedItem> out;
    if (tree.quantitySources) walkUnsourced(tree.allItems, std::nullopt, *tree.quantitySources, out);
    return out;
}

std::string unsourcedItemSubtitle(const UnsourcedItem& item) {
    std::string joined = item.parentName.value_or("");
    if (item.lineItem && item.lineItem->quantity) {
        if (!joined.empty()) joined += " · ";
        joined += LineItemsComponents::formatQuantityWithUnit(item.lineItem->unit.value_or(""), *item.lineItem->quantity);
    }
    return joined;
}

engine::Future<std::optional<vondi::LineItemPtr>> showUnsourcedItemsList(Gtk::Widget& context,
                                                                         std::vector<UnsourcedItem> items) {
    std::vector<detail::GapRow> rows;
    for (const UnsourcedItem& item : items) {
        detail::GapRow row;
        row.name = "unsourced_item_" + item.lineItem->id;
        row.title = item.lineItem->name && !item.lineItem->name->empty() ? *item.lineItem->name : item.lineItem->id;
        row.subtitle = unsourcedItemSubtitle(item);
        row.trailing = "Open";
        rows.push_back(std::move(row));
    }
    const auto chosen = co_await detail::showGapListDialog(
        context, "unsourced_items_list", "No source",
        "These quantities come from no mark, formula, document or allowance. Price each off a mark, or work it out.",
        rows);
    if (!chosen || chosen->first >= items.size()) co_return std::nullopt;
    co_return items[chosen->first].lineItem;
}

UnsourcedItemsChip::UnsourcedItemsChip(engine::Ref ref, std::string assessmentId,
                                       std::function<void(const vondi::LineItemPtr&)> onOpenLineItem)
    : View(std::move(ref), Gtk::ORIENTATION_HORIZONTAL), assessmentId_(std::move(assessmentId)),
      onOpenLineItem_(std::move(onOpenLineItem)) {}

UnsourcedItemsChip::~UnsourcedItemsChip() = default;

void UnsourcedItemsChip::onMount() {
    listen(assessmentLineItemsProvider(assessmentId_),
           [this](const engine::AsyncValue<LineItemsGroupedData>&) { rebuild(); });
    rebuild();
}

void UnsourcedItemsChip::rebuild() {
    engine::ui::destroyChildrenOnIdle(*this);
    const auto& tree = read(assessmentLineItemsProvider(assessmentId_));
    const LineItemsGroupedData* data = tree.valueOrNull();
    if (!data) return;
    std::vector<UnsourcedItem> items = unsourcedItems(*data);
    if (items.empty()) return;
    const std::string label = std::to_string(items.size()) + " with no source";
    pack_start(*detail::gapChip("unsourced_items_chip", "help_outline", vondi::semanticColors(*this).warning, label,
                                [this, items] { spawn(openList(items)); }),
               false, false);
}

engine::Future<void> UnsourcedItemsChip::openList(std::vector<UnsourcedItem> items) {
    const auto chosen = co_await showUnsourcedItemsList(*this, std::move(items));
    if (chosen && onOpenLineItem_) onOpenLineItem_(*chosen);
}

}  // namespace quillory
