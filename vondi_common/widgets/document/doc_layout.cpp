#include "vondi_common/widgets/document/doc_layout.h"

#include <algorithm>
#include <utility>

namespace vondi {

DocLayout::DocLayout() {
    set_has_window(false);
    set_redraw_on_allocate(false);
}

DocLayout::~DocLayout() {
    // The children go with the container (destroy emptied the list already).
    for (Gtk::Widget* child : std::exchange(children_, {})) child->unparent();
}

int DocLayout::heightAt(Gtk::Widget& child, int width) {
    int minimum = 0;
    int natural = 0;
    child.get_preferred_height_for_width(std::max(width, 1), minimum, natural);
    return natural;
}

int DocLayout::naturalWidth(Gtk::Widget& child) {
    int minimum = 0;
    int natural = 0;
    child.get_preferred_width(minimum, natural);
    return natural;
}

int DocLayout::minimumWidth(Gtk::Widget& child) {
    int minimum = 0;
    int natural = 0;
    child.get_preferred_width(minimum, natural);
    return minimum;
}

void DocLayout::widths(int& minimum, int& natural) const {
    minimum = 0;
    natural = 0;
    for (Gtk::Widget* child : children_) {
        if (!child->get_visible()) continue;
        minimum = std::max(minimum, minimumWidth(*child));
        natural = std::max(natural, naturalWidth(*child));
    }
}

Gtk::SizeRequestMode DocLayout::get_request_mode_vfunc() const { return Gtk::SIZE_REQUEST_HEIGHT_FOR_WIDTH; }

void DocLayout::get_preferred_width_vfunc(int& minimum, int& natural) const { widths(minimum, natural); }

void DocLayout::get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const {
    minimum = natural = arrange(width, nullptr);
}

void DocLayout::get_preferred_height_vfunc(int& minimum, int& natural) const {
    int minWidth = 0;
    int naturalW = 0;
    widths(minWidth, naturalW);
    minimum = arrange(minWidth, nullptr);
    natural = std::max(minimum, arrange(naturalW, nullptr));
}

void DocLayout::get_preferred_width_for_height_vfunc(int, int& minimum, int& natural) const {
    widths(minimum, natural);
}

void DocLayout::on_size_allocate(Gtk::Allocation& allocation) {
    set_allocation(allocation);
    std::vector<Place> places;
    arrange(allocation.get_width(), &places);
    for (std::size_t i = 0; i < children_.size() && i < places.size(); ++i) {
        if (!children_[i]->get_visible()) continue;
        Gtk::Allocation child(allocation.get_x() + places[i].x, allocation.get_y() + places[i].y, places[i].width,
                              places[i].height);
        children_[i]->size_allocate(child);
    }
}

void DocLayout::on_add(Gtk::Widget* child) {
    children_.push_back(child);
    child->set_parent(*this);
    queue_resize();
}

void DocLayout::on_remove(Gtk::Widget* child) {
    auto it = std::find(children_.begin(), children_.end(), child);
    if (it == children_.end()) return;
    const bool visible = child->get_visible();
    children_.erase(it);
    child->unparent();
    if (visible) queue_resize();
}

void DocLayout::forall_vfunc(gboolean, GtkCallback callback, gpointer data) {
    // A copy: the callback may remove the child.
    const auto children = children_;
    for (Gtk::Widget* child : children) callback(child->gobj(), data);
}

GType DocLayout::child_type_vfunc() const { return Gtk::Widget::get_type(); }

}  // namespace vondi
