#include "app/screens/assessments/widgets/damage_item_details_view.h"

#include "vondi_common/models/damage_item.h"

#include <gtkmm.h>

namespace quillory {

DamageItemDetailsView::DamageItemDetailsView(engine::Ref ref, DamageItemDetailsViewInputs inputs)
    : View(std::move(ref), Gtk::ORIENTATION_VERTICAL, 8), inputs_(std::move(inputs)) {
    set_name("damage_item_details_view");
    set_border_width(16);
    auto* row = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
    title_ = Gtk::manage(new Gtk::Label());
    title_->set_name("damage_item_details_title");
    title_->set_halign(Gtk::ALIGN_START);
    auto* close = Gtk::manage(new Gtk::Button("Close"));
    close->set_name("damage_item_details_close");
    close->signal_clicked().connect([this] {
        if (inputs_.onClose) inputs_.onClose();
    });
    row->pack_start(*title_, true, true);
    row->pack_end(*close, false, false);
    pack_start(*row, false, false);
    refresh();
}

DamageItemDetailsView::~DamageItemDetailsView() = default;

void DamageItemDetailsView::setInputs(DamageItemDetailsViewInputs inputs) {
    inputs_ = std::move(inputs);
    refresh();
}

void DamageItemDetailsView::refresh() {
    const auto& item = inputs_.damageItem;
    title_->set_text(item ? item->name.value_or("Damage item") : "");
}

}  // namespace quillory
