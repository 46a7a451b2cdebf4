/*
 * Lays the visible children out either side by side in equal widths or stacked in a column,
 * choosing by comparing the width with the breakpoint. GTK asks for widths first, then for heights
 * at a given width, and finally allocates. The height request and the allocation make the same
 * breakpoint test and share the row width calculation, so the height asked for matches the layout
 * that is then placed. Hidden children take no part in sizes, gaps or placement.
 */
#include "vondi_common/widgets/breakpoint_box.h"

#include <algorithm>

namespace vondi {

BreakpointBox::BreakpointBox(int breakpoint, int rowGap, int columnGap)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL), breakpoint_(breakpoint), rowGap_(rowGap), columnGap_(columnGap) {}

std::vector<Gtk::Widget*> BreakpointBox::shown() const {
    std::vector<Gtk::Widget*> out;
    for (const Gtk::Widget* child : get_children()) {
        // The const overload of get_children hands out const pointers, while measuring and
        // allocating need mutable widgets.
        if (child->get_visible()) out.push_back(const_cast<Gtk::Widget*>(child));
    }
    return out;
}

int BreakpointBox::rowChildWidth(int width, int count) const {
    // The gaps come off before the division: 620 wide with a gap of 10 and three children gives
    // (620 - 20) / 3 = 200 each. Integer division leaves up to count - 1 pixels unused at the
    // right, and gaps wider than the box give 0 rather than a negative width.
    return count == 0 ? 0 : std::max(0, (width - rowGap_ * (count - 1)) / count);
}

Gtk::SizeRequestMode BreakpointBox::get_request_mode_vfunc() const { return Gtk::SIZE_REQUEST_HEIGHT_FOR_WIDTH; }

void BreakpointBox::get_preferred_width_vfunc(int& minimum, int& natural) const {
    // A column is always possible: as narrow as the widest child; a row's natural width otherwise.
    minimum = 0;
    natural = 0;
    const auto children = shown();
    for (Gtk::Widget* child : children) {
        int childMin = 0;
        int childNat = 0;
        child->get_preferred_width(childMin, childNat);
        minimum = std::max(minimum, childMin);
        natural += childNat;
    }
    // size() is unsigned, so size() - 1 on an empty list would wrap round; the guard keeps an
    // empty box at zero.
    if (!children.empty()) natural += rowGap_ * static_cast<int>(children.size() - 1);
    natural = std::max(natural, minimum);
}

void BreakpointBox::get_preferred_height_for_width_vfunc(int width, int& minimum, int& natural) const {
    minimum = 0;
    natural = 0;
    const auto children = shown();
    const int count = static_cast<int>(children.size());
    // This must stay the same test as in on_size_allocate, or the parent would reserve a row's
    // height for a column.
    if (width >= breakpoint_) {
        const int childWidth = rowChildWidth(width, count);
        for (Gtk::Widget* child : children) {
            int childMin = 0;
            int childNat = 0;
            child->get_preferred_height_for_width(childWidth, childMin, childNat);
            minimum = std::max(minimum, childMin);
            natural = std::max(natural, childNat);
        }
        return;
    }
    for (Gtk::Widget* child : children) {
        int childMin = 0;
        int childNat = 0;
        child->get_preferred_height_for_width(width, childMin, childNat);
        minimum += childMin;
        natural += childNat;
    }
    if (count > 1) {
        minimum += columnGap_ * (count - 1);
        natural += columnGap_ * (count - 1);
    }
}

void BreakpointBox::get_preferred_height_vfunc(int& minimum, int& natural) const {
    int minWidth = 0;
    int natWidth = 0;
    get_preferred_width_vfunc(minWidth, natWidth);
    // With no width given, the height is the one at the minimum width, which is the stacked height
    // whenever that minimum is below the breakpoint.
    get_preferred_height_for_width_vfunc(minWidth, minimum, natural);
}

void BreakpointBox::get_preferred_width_for_height_vfunc(int, int& minimum, int& natural) const {
    get_preferred_width_vfunc(minimum, natural);
}

void BreakpointBox::on_size_allocate(Gtk::Allocation& allocation) {
    set_allocation(allocation);
    const auto children = shown();
    const int count = static_cast<int>(children.size());
    const int width = allocation.get_width();
    inRow_ = width >= breakpoint_;
    if (inRow_) {
        const int childWidth = rowChildWidth(width, count);
        int x = allocation.get_x();
        for (Gtk::Widget* child : children) {
            int childMin = 0;
            int childNat = 0;
            child->get_preferred_height_for_width(childWidth, childMin, childNat);
            // The slot takes the natural height, cut to the allocation but not below the child's
            // minimum: natural 80, minimum 60 and 50 available gives max(60, min(80, 50)) = 60.
            Gtk::Allocation slot(x, allocation.get_y(), childWidth, std::max(childMin, std::min(childNat, allocation.get_height())));
            child->size_allocate(slot);
            x += childWidth + rowGap_;
        }
        return;
    }
    int y = allocation.get_y();
    for (Gtk::Widget* child : children) {
        int childMin = 0;
        int childNat = 0;
        child->get_preferred_height_for_width(width, childMin, childNat);
        // Column slots use the full width and natural heights, matching the natural total
        // requested above.
        Gtk::Allocation slot(allocation.get_x(), y, width, childNat);
        child->size_allocate(slot);
        y += childNat + columnGap_;
    }
}

// The children are placed here, not by the box, so its own gadget has no size:
// drawing it would only warn. The box draws nothing of its own.
bool BreakpointBox::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
    for (Gtk::Widget* child : shown()) propagate_draw(*child, cr);
    return false;
}

}  // namespace vondi
