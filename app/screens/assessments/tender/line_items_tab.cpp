#include "app/screens/assessments/tender/line_items_tab.h"

#include "app/screens/assessments/widgets/line_items/assessment_line_items_panel.h"
#include "app/services/providers/assessment_line_items_provider.h"
#include "app/services/providers/line_item_view_state.h"
#include "vondi_common/models/assessment_measurement.h"
#include "vondi_common/models/line_item.h"

namespace quillory {

LineItemsTab::LineItemsTab(engine::Ref ref, LineItemsTabInputs inputs)
    : View(std::move(ref), Gtk::ORIENTATION_VERTICAL), inputs_(std::move(inputs)) {
    set_name("LineItemsTab");
    set_vexpand(true);
}

LineItemsTab::~LineItemsTab() = default;

void LineItemsTab::onMount() {
    listen(assessmentLineItemsProvider(inputs_.assessmentId), [this](const auto&) { showTree(); },
           {.fireImmediately = true});
}

void LineItemsTab::showTree() {
    const auto& tree = read(assessmentLineItemsProvider(inputs_.assessmentId));
    AssessmentLineItemsPanelInputs panel;
    panel.assessmentId = inputs_.assessmentId;
    if (tree.hasValue()) {
        panel.items = tree.value().allItems;
        panel.total = tree.value().totalCost;
        if (tree.value().totalCostBeforeMargin > 0) panel.costBeforeMargin = tree.value().totalCostBeforeMargin;
    }
    panel.taxRate = inputs_.taxRate;
    panel.taxName = inputs_.taxName;
    panel.unitSystem = inputs_.unitSystem;
    panel.readOnly = inputs_.readOnly;
    const std::string id = inputs_.assessmentId;
    panel.onItemTap = [this, id](const vondi::LineItemPtr& item) {
        if (item) read(selectedLineItemIdProvider(id).notifier())->select(item->id, LineItemSelectionOrigin::list);
    };
    panel.onShowDetails = panel.onItemTap;
    panel.onEdit = inputs_.onEdit;
    panel.onDelete = inputs_.onDelete;
    panel.onAddChild = inputs_.onAddChild;
    panel.onAddLineItem = inputs_.onAdd;
    panel.onRequestQuote = inputs_.onRequestQuote;
    panel.onSendToCustomer = inputs_.onSendToCustomer;
    if (!inputs_.readOnly) panel.onPersistUpdate = tenderLineItemUpdate(ref(), id);
    if (inputs_.onJumpToMeasurement) {
        panel.onOpenMeasurement = [jump = inputs_.onJumpToMeasurement](const std::string& measurementId) {
            vondi::MeasurementRef reference(measurementId);
            jump(reference, {measurementId});
        };
    }
    panel.onJumpToCitation = inputs_.onJumpToCitation;
    if (panel_) {
        panel_->setInputs(std::move(panel));
        return;
    }
    panel_ = Gtk::manage(new AssessmentLineItemsPanel(ref(), std::move(panel)));
    pack_start(*panel_, true, true);
    panel_->show_all();
}

}  // namespace quillory
