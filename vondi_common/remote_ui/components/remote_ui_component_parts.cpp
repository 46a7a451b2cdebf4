/*
 * Clamps the gaps a document asks for, tells blank texts from real ones, and refills a box by
 * emptying it and then packing the wanted widgets in order.
 */
#include "vondi_common/remote_ui/components/remote_ui_component_parts.h"

#include "vondi_common/utils/text.h"

#include <gtkmm/container.h>

#include <algorithm>
#include <cmath>

namespace vondi::remote_ui {

double documentGap(std::optional<double> value, double fallback) {
    if (!value) return fallback;
    // An infinite gap becomes 0, not the maximum.
    if (!std::isfinite(*value) || *value < 0) return 0;
    return std::min(*value, kMaxDocumentGap);
}

void detachWidget(Gtk::Widget& widget) {
    if (Gtk::Container* parent = widget.get_parent()) parent->remove(widget);
}

void placeChildren(Gtk::Box& box, const std::vector<Gtk::Widget*>& widgets, bool expand) {
    const std::vector<Gtk::Widget*> held = box.get_children();
    if (held == widgets) return;
    for (Gtk::Widget* child : held) box.remove(*child);
    for (Gtk::Widget* widget : widgets) {
        // A widget may still sit in another container, and GTK refuses to pack one that has a
        // parent.
        detachWidget(*widget);
        box.pack_start(*widget, expand, true);
    }
}

bool isNonBlank(const std::optional<std::string>& text) { return text && !trimWhitespace(*text).empty(); }

}  // namespace vondi::remote_ui
