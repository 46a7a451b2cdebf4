#include "vondi_common/widgets/workbench/workbench_front_only_stack.h"

#include <algorithm>

namespace vondi {

WorkbenchFrontOnlyStack::WorkbenchFrontOnlyStack() {
    set_has_window(false);
    set_redraw_on_allocate(false);
    set_hexpand(true);
    set_vexpand(true);
}

WorkbenchFrontOnlyStack::~WorkbenchFrontOnlyStack() {
    // Deleted directly, GTK's own teardown no longer reaches our children:
    // let them go here, or they keep a parent that is gone.
    for (Gtk::Widget* child : std::vector<Gtk::Widget*>(children_)) remove(*child);
}

void WorkbenchFrontOnlyStack::setChildren(const std::vector<Gtk::Widget*>& children, Gtk::Widget* front) {
    for (Gtk::Widget* old : std::vector<Gtk::Widget*>(children_)) {
        if (std::find(children.begin(), children.end(), old) == children.end()) remove(*old);
    }
    for (Gtk::Widget* child : children) {
        if (child->get_parent() == this) continue;
        // A moved tab's live content comes from another pane: the same widget.
        if (auto* parent = child->get_parent()) parent->remove(*child);
        child->set_child_visible(false);
        child->set_parent(*this);
    }
    const bool frontChanged = front != front_;
    children_ = children;
    front_ = std::find(children_.begin(), children_.end(), front) != children_.end() ? front : nullptr;
    for (Gtk::Widget* child : children_) child->set_child_visible(child == front_);
    if (frontChanged) {
        queue_resize();
        // Tell accessibility that what the stack exposes has changed.
        if (auto accessible = get_accessible()) g_signal_emit_by_name(accessible->gobj(), "visible-data-changed");
    }
}

void WorkbenchFrontOnlyStack::on_add(Gtk::Widget* child) {
    auto children = children_;
    children.push_back(child);
    setChildren(children, front_);
}

void WorkbenchFrontOnlyStack::on_remove(Gtk::Widget* child) {
    auto it = std::find(children_.begin(), children_.end(), child);
    if (it == children_.end()) return;
    children_.erase(it);
    if (front_ == child) {
        front_ = nullptr;
        queue_resize();
    }
    child->set_child_visible(true);
    child->unparent();
    childRemoved(*child);
}

void WorkbenchFrontOnlyStack::forall_vfunc(gboolean, GtkCallback callback, gpointer data) {
    // Every child, front or not: GTK realizes, destroys and walks them all.
    for (Gtk::Widget* child : std::vector<Gtk::Widget*>(children_)) callback(child->gobj(), data);
}

GType WorkbenchFrontOnlyStack::child_type_vfunc() const { return GTK_TYPE_WIDGET; }

Gtk::SizeRequestMode WorkbenchFrontOnlyStack::get_request_mode_vfunc() const {
    return Gtk::SIZE_REQUEST_CONSTANT_SIZE;
}

// It takes whatever its parent gives: no size of its own.
void WorkbenchFrontOnlyStack::get_preferred_width_vfunc(int& minimum, int& natural) const { minimum = natural = 0; }
void WorkbenchFrontOnlyStack::get_preferred_height_vfunc(int& minimum, int& natural) const { minimum = natural = 0; }
void WorkbenchFrontOnlyStack::get_preferred_width_for_height_vfunc(int, int& minimum, int& natural) const {
    minimum = natural = 0;
}
void WorkbenchFrontOnlyStack::get_preferred_height_for_width_vfunc(int, int& minimum, int& natural) const {
    minimum = natural = 0;
}

void WorkbenchFrontOnlyStack::on_size_allocate(Gtk::Allocation& allocation) {
    set_allocation(allocation);
    if (!front_ || !front_->get_visible()) return;
    // GTK wants a child's size asked before it is allocated.
    int min = 0, nat = 0;
    front_->get_preferred_width(min, nat);
    front_->get_preferred_height_for_width(allocation.get_width(), min, nat);
    front_->size_allocate(allocation);
}

bool WorkbenchFrontOnlyStack::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
    if (front_) propagate_draw(*front_, cr);
    return false;
}

bool WorkbenchFrontOnlyStack::on_focus(Gtk::DirectionType direction) {
    // Focus never moves into a background child.
    return front_ && front_->child_focus(direction);
}

}  // namespace vondi
