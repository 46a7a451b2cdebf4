#include "app/screens/assessments/widgets/line_items/line_item_card_host_widgets.h"

#include "engine/ui/widget_signals.h"

#include <gtkmm/box.h>

namespace quillory {

void LineItemHostWidgets::letGo(Gtk::Widget*& widget, engine::Subscription& watch) {
    watch.cancel();
    if (!widget) return;
    if (Gtk::Container* parent = widget->get_parent()) parent->remove(*widget);
    // Ours was the last reference: the widget is destroyed, views in it end.
    widget->unreference();
    widget = nullptr;
}

void LineItemHostWidgets::hold(Gtk::Widget*& widget, engine::Subscription& watch) {
    if (!widget) return;
    widget->reference();
    if (Gtk::Container* parent = widget->get_parent()) parent->remove(*widget);
    widget->show();
    GObject* object = G_OBJECT(widget->gobj());
    watch = engine::ui::onWidgetDestroy(*widget, [object, &widget] {
        widget = nullptr;
        g_object_unref(object);
    });
}

LineItemHostWidgets::~LineItemHostWidgets() { release(); }

void LineItemHostWidgets::take(Gtk::Widget* trailing, Gtk::Widget* review) {
    detach();
    if (trailing != trailing_) {
        letGo(trailing_, trailingGone_);
        trailing_ = trailing;
        hold(trailing_, trailingGone_);
    }
    if (review != review_) {
        letGo(review_, reviewGone_);
        review_ = review;
        hold(review_, reviewGone_);
    }
}

void LineItemHostWidgets::detach() {
    for (Gtk::Widget* widget : {trailing_, review_}) {
        if (!widget) continue;
        if (Gtk::Container* parent = widget->get_parent()) parent->remove(*widget);
    }
    slots_.clear();
}

void LineItemHostWidgets::release() {
    letGo(trailing_, trailingGone_);
    letGo(review_, reviewGone_);
    slots_.clear();
}

Gtk::Box* LineItemHostWidgets::trailingSlot(int kind) {
    if (!trailing_) return nullptr;
    auto* slot = Gtk::manage(new Gtk::Box());
    slot->set_name("line_item_trailing_slot");
    slot->set_valign(Gtk::ALIGN_START);
    slots_[kind].trailing = slot;
    place(trailing_, trailing_->get_parent() ? nullptr : slot);
    return slot;
}

Gtk::Box* LineItemHostWidgets::reviewSlot(int kind) {
    if (!review_) return nullptr;
    auto* slot = Gtk::manage(new Gtk::Box());
    slot->set_name("line_item_review_slot");
    slots_[kind].review = slot;
    place(review_, review_->get_parent() ? nullptr : slot);
    return slot;
}

void LineItemHostWidgets::show(int kind) {
    auto it = slots_.find(kind);
    if (it == slots_.end()) return;
    place(trailing_, it->second.trailing);
    place(review_, it->second.review);
}

void LineItemHostWidgets::place(Gtk::Widget* widget, Gtk::Box* slot) {
    if (!widget) return;
    if (slot && widget->get_parent() == slot) return;
    int minimumWidth = 0, naturalWidth = 0, minimumHeight = 0, naturalHeight = 0;
    widget->get_preferred_width(minimumWidth, naturalWidth);
    widget->get_preferred_height(minimumHeight, naturalHeight);
    for (auto& [kind, slots] : slots_) {
        Gtk::Box* other = widget == trailing_ ? slots.trailing : slots.review;
        if (other && other != slot) other->set_size_request(naturalWidth, naturalHeight);
    }
    if (!slot) return;
    if (Gtk::Container* parent = widget->get_parent()) parent->remove(*widget);
    slot->set_size_request(-1, -1);
    slot->pack_start(*widget, true, true);
}

}  // namespace quillory
