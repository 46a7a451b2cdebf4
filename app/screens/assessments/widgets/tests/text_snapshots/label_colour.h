#pragma once

// The foreground colour a label's attributes give it, as 0xRRGGBB (0 without one).

#include <gtkmm/label.h>

#include <cstdint>

namespace quillory::dialog_testing {

inline std::uint32_t labelColour(Gtk::Label& label) {
    std::uint32_t colour = 0;
    PangoAttrIterator* it = pango_attr_list_get_iterator(gtk_label_get_attributes(label.gobj()));
    if (auto* attr = reinterpret_cast<PangoAttrColor*>(pango_attr_iterator_get(it, PANGO_ATTR_FOREGROUND))) {
        colour = (attr->color.red >> 8) << 16 | (attr->color.green >> 8) << 8 | (attr->color.blue >> 8);
    }
    pango_attr_iterator_destroy(it);
    return colour;
}

}  // namespace quillory::dialog_testing
