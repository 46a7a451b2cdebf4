#pragma once

// "<n> with no source": line items whose quantity comes from no mark,
// formula, document or allowance, with a list to open each.

#include "app/services/providers/line_item_tree.h"
#include "engine/async/future.h"
#include "engine/ui/view.h"
#include "vondi_common/models/line_item.h"

#include <gtkmm/box.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace quillory {

struct UnsourcedItem {
    vondi::LineItemPtr lineItem;
    // Of the line item that holds it; none at the top or for a nameless parent.
    std::optional<std::string> parentName;
};

// Depth first, each parent before its children. An item the quantity-source
// map does not list is not unsourced.
std::vector<UnsourcedItem> unsourcedItems(const LineItemsGroupedData& tree);
// "<parent> · 4 ea", the parts it has.
std::string unsourcedItemSubtitle(const UnsourcedItem& item);

engine::Future<std::optional<vondi::LineItemPtr>> showUnsourcedItemsList(Gtk::Widget& context,
                                                                         std::vector<UnsourcedItem> items);

class UnsourcedItemsChip : public engine::ui::View<Gtk::Box> {
public:
    UnsourcedItemsChip(engine::Ref ref, std::string assessmentId,
                       std::function<void(const vondi::LineItemPtr&)> onOpenLineItem);
    ~UnsourcedItemsChip() override;

private:
    void onMount() override;
    void rebuild();
    engine::Future<void> openList(std::vector<UnsourcedItem> items);

    std::string assessmentId_;
    std::function<void(const vondi::LineItemPtr&)> onOpenLineItem_;
};

}  // namespace quillory
