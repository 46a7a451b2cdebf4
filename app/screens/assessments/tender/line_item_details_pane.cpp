#include "app/screens/assessments/tender/line_item_details_pane.h"

#include "app/core/build_context_extensions.h"
#include "app/screens/assessments/widgets/flexible_details_panel.h"
#include "app/services/providers/change_signals.h"
#include "app/services/providers/line_item_view_state.h"
#include "app/services/providers/tender_assessment_provider.h"
#include "vondi_common/models/line_item.h"

#include <exception>
#include <memory>

namespace quillory {

LineItemDetailsPane::LineItemDetailsPane(engine::Ref ref, LineItemDetailsPaneInputs inputs)
    : View(std::move(ref), Gtk::ORIENTATION_VERTICAL), inputs_(std::move(inputs)) {
    set_name("LineItemDetailsPane");
    set_vexpand(true);
}

LineItemDetailsPane::~LineItemDetailsPane() = default;

void LineItemDetailsPane::onMount() {
    listen(lineItemsVersionProvider, [this](const int&) { show(); });
    listen(selectedLineItemProvider(inputs_.assessmentId), [this](const vondi::LineItemPtr&) { show(); },
           {.fireImmediately = true});
}

void LineItemDetailsPane::show() {
    const vondi::LineItemPtr item = read(selectedLineItemProvider(inputs_.assessmentId));
    FlexibleDetailsPanelInputs in;
    in.selection = item ? SelectionState::ofLineItem(item) : SelectionState::none();
    in.onLineItemUpdate = [this](FieldChanges changes) {
        const vondi::LineItemPtr selected = read(selectedLineItemProvider(inputs_.assessmentId));
        if (!selected) return;
        // Not awaited here: the toast and the controller's roll-back report a failure.
        spawn([](LineItemDetailsPane* self, vondi::LineItemPtr item, FieldChanges changes) -> engine::Future<void> {
            try {
                co_await self->persist(std::move(item), std::move(changes));
            } catch (...) {
            }
        }, this, selected, std::move(changes));
    };
    in.onCitationTap = inputs_.onJumpToCitation;
    in.onOpenRelatedItem = inputs_.onOpenRelatedItem;
    if (inputs_.onJumpToMeasurement) {
        in.onJumpToMeasurement = std::make_shared<const vondi::MeasurementJumpAction>(inputs_.onJumpToMeasurement);
    }
    in.onClose = [this] { close(); };
    in.isReadOnly = inputs_.readOnly;
    in.assessmentId = inputs_.assessmentId;
    if (panel_) {
        panel_->setInputs(std::move(in));
        return;
    }
    panel_ = Gtk::manage(new FlexibleDetailsPanel(ref(), std::move(in)));
    pack_start(*panel_, true, true);
    panel_->show_all();
}

void LineItemDetailsPane::close() {
    read(selectedLineItemIdProvider(inputs_.assessmentId).notifier())->clear();
    if (inputs_.onClose) inputs_.onClose();
}

engine::Future<void> LineItemDetailsPane::persist(vondi::LineItemPtr item, std::map<std::string, vondi::Json> changes) {
    vondi::Json edit = vondi::Json::object();
    for (auto& [key, value] : changes) edit[key] = std::move(value);
    auto controller = read(tenderAssessmentControllerProvider(inputs_.assessmentId).notifier());
    std::exception_ptr failure;
    try {
        co_await controller->updateLineItem(item->id, std::move(edit));
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure) co_return;
    if (!scopes().ended()) {
        std::string what = "unknown error";
        try {
            std::rethrow_exception(failure);
        } catch (const std::exception& error) {
            what = error.what();
        } catch (...) {
        }
        BuildContextExtensions::showErrorToast(*this, "Failed to update line item: " + what);
    }
    std::rethrow_exception(failure);
}

}  // namespace quillory
