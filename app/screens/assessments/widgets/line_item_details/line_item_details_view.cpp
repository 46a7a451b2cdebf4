#include "app/screens/assessments/widgets/line_item_details/line_item_details_view.h"

#include "vondi_common/models/line_item.h"

#include <gtkmm.h>

namespace quillory {

LineItemDetailsView::LineItemDetailsView(engine::Ref ref, LineItemDetailsViewInputs inputs)
    : View(std::move(ref), Gtk::ORIENTATION_VERTICAL, 8), inputs_(std::move(inputs)) {
    set_name("line_item_details_view");
    set_border_width(16);
    title_ = Gtk::manage(new Gtk::Label());
    title_->set_name("line_item_details_title");
    title_->set_halign(Gtk::ALIGN_START);
    pack_start(*title_, false, false);
    refresh();
}

LineItemDetailsView::~LineItemDetailsView() = default;

void LineItemDetailsView::setInputs(LineItemDetailsViewInputs inputs) {
    inputs_ = std::move(inputs);
    refresh();
}

void LineItemDetailsView::refresh() {
    const auto& item = inputs_.lineItem;
    title_->set_text(item ? item->name.value_or("Line item") : "");
}

}  // namespace quillory
