/*
 * Mirrors one assessment's line-item selection into a single FlexibleDetailsPanel. Mounting
 * subscribes to the selection, and each notification goes through show(), which packs a complete
 * new set of panel inputs; the first call creates the child and later calls hand the inputs to the
 * existing one. Edits, related-item opens and closing travel back out through the callbacks held
 * in inputs_.
 */
#include "app/screens/assessments/widgets/damage_line_item_details_panel.h"

#include "app/screens/assessments/widgets/flexible_details_panel.h"
#include "app/services/providers/line_item_view_state.h"
#include "vondi_common/models/line_item.h"

#include <gtkmm.h>

namespace quillory {

namespace {

vondi::Json changesJson(const FieldChanges& changes) {
    vondi::Json json = vondi::Json::object();
    for (const auto& [field, value] : changes) json[field] = value;
    return json;
}

}  // namespace

DamageLineItemDetailsPanel::DamageLineItemDetailsPanel(engine::Ref ref, DamageLineItemDetailsPanelInputs inputs)
    : View(std::move(ref), Gtk::ORIENTATION_VERTICAL), inputs_(std::move(inputs)) {
    set_name("DamageLineItemDetailsPanel");
}

DamageLineItemDetailsPanel::~DamageLineItemDetailsPanel() = default;

void DamageLineItemDetailsPanel::onMount() {
    // Firing at once runs show() with the current selection, so the child panel exists without
    // waiting for a change.
    listen(selectedLineItemProvider(inputs_.assessmentId), [this](const vondi::LineItemPtr& item) { show(item); },
           {.fireImmediately = true});
}

void DamageLineItemDetailsPanel::show(const vondi::LineItemPtr& item) {
    FlexibleDetailsPanelInputs panel;
    panel.selection = item ? SelectionState::ofLineItem(item) : SelectionState::none();
    // item is captured by value, so an edit is reported against the item these inputs were built
    // for, even if the selection has moved on since.
    panel.onLineItemUpdate = [this, item](FieldChanges changes) {
        if (item && inputs_.onLineItemUpdated) inputs_.onLineItemUpdated(item, changesJson(changes));
    };
    panel.onOpenRelatedItem = inputs_.onOpenRelatedItem;
    panel.onClose = [this] {
        // Watchers see no selection by the time the owner closes the panel.
        read(selectedLineItemIdProvider(inputs_.assessmentId).notifier())->clear();
        if (inputs_.onClose) inputs_.onClose();
    };
    panel.isReadOnly = inputs_.isSnapshot;
    panel.assessmentId = inputs_.assessmentId;
    if (panel_) {
        panel_->setInputs(std::move(panel));
        return;
    }
    panel_ = Gtk::manage(new FlexibleDetailsPanel(ref(), std::move(panel)));
    pack_start(*panel_, true, true);
    panel_->show_all();
}

}  // namespace quillory
