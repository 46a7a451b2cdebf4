/*
 * Caps the width of a single child and centres it in whatever space is left over. Measuring and
 * allocating apply the same cap, so the height reported to GTK is the one the child needs at the
 * width it gets. A missing or hidden child asks for no room and is not allocated.
 */
#include "app/screens/inspections/inspection_readable_width.h"

#include <algorithm>

namespace quillory {

InspectionReadableWidth::InspectionReadableWidth(int maxWidth) : maxWidth_(maxWidth) {
    set_has_window(false);
    set_name("inspection_readable_width");
}

Gtk::SizeRequestMode InspectionReadableWidth::get_request_mode_vfunc() const {
    return Gtk::SIZE_REQUEST_HEIGHT_FOR_WIDTH;
}

void InspectionReadableWidth::get_preferred_width_vfunc(int& minimum, int& natural) const {
    minimum = natural = 0;
    const Gtk::Widget* child = get_child();
    if (!child || !child->get_visible()) return;
    child->get_preferred_width(minimum, natural);
    // The minimum is capped too. With a cap of 600, a child asking for 700 to 900 is reported as
    // 600 and 600.
    minimum = std::min(minimum, maxWidth_);
    natural = std::min(std::max(natural, minimum), maxWidth_);
}

void InspectionReadableWidth::get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const {
    minimum = natural = 0;
    const Gtk::Widget* child = get_child();
    if (!child || !child->get_visible()) return;
    child->get_preferred_height_for_width(std::min(width, maxWidth_), minimum, natural);
}

void InspectionReadableWidth::get_preferred_height_vfunc(int& minimum, int& natural) const {
    // With no width given, the height is the one at the capped natural width.
    int width = 0, ignored = 0;
    get_preferred_width_vfunc(ignored, width);
    get_preferred_height_for_width_vfunc(width, minimum, natural);
}

void InspectionReadableWidth::on_size_allocate(Gtk::Allocation& allocation) {
    set_allocation(allocation);
    Gtk::Widget* child = get_child();
    if (!child || !child->get_visible()) return;
    const int width = std::min(allocation.get_width(), maxWidth_);
    int minimum = 0, natural = 0;
    child->get_preferred_height_for_width(width, minimum, natural);
    // Offered 1000 with a cap of 600, the child starts 200 from the left. Its height never falls
    // below its minimum at that width, even if that exceeds the allocation.
    Gtk::Allocation inner(allocation.get_x() + (allocation.get_width() - width) / 2, allocation.get_y(), width,
                          std::max(allocation.get_height(), minimum));
    child->size_allocate(inner);
}

}  // namespace quillory
