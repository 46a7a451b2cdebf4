#include "app/screens/assessments/tender/line_item_details_pane.h"

#include "app/screens/assessments/widgets/line_item_details/line_item_details_view.h"
#include "app/screens/assessments/widgets/named_stand_in.h"
#include "app/services/providers/line_item_view_state.h"
#include "vondi_common/models/line_item.h"

#include <gtkmm/label.h>

namespace quillory {

LineItemDetailsPane::LineItemDetailsPane(engine::Ref ref, LineItemDetailsPaneInputs inputs)
    : View(std::move(ref), Gtk::ORIENTATION_VERTICAL), inputs_(std::move(inputs)) {
    set_name("LineItemDetailsPane");
    set_vexpand(true);
    empty_ = plainTextLabel("line_item_details_empty", "Select a line item to see its details");
    pack_start(*empty_, true, true);
}

LineItemDetailsPane::~LineItemDetailsPane() = default;

void LineItemDetailsPane::onMount() {
    listen(selectedLineItemProvider(inputs_.assessmentId), [this](const vondi::LineItemPtr& item) { show(item); },
           {.fireImmediately = true});
}

void LineItemDetailsPane::show(const vondi::LineItemPtr& item) {
    empty_->set_visible(!item);
    LineItemDetailsViewInputs details;
    details.lineItem = item;
    details.assessmentId = inputs_.assessmentId;
    details.onCitationTap = inputs_.onJumpToCitation;
    details.onOpenRelatedItem = inputs_.onOpenRelatedItem;
    details.isReadOnly = inputs_.readOnly;
    if (view_) {
        view_->set_visible(bool(item));
        if (item) view_->setInputs(std::move(details));
        return;
    }
    if (!item) return;
    view_ = Gtk::manage(new LineItemDetailsView(ref(), std::move(details)));
    pack_start(*view_, true, true);
    view_->show_all();
}

}  // namespace quillory
