#include "app/core/widgets/label_style.h"

#include <gtkmm/label.h>
#include <cairo.h>
#include <pango/pango.h>

namespace quillory {

void setLabelStyle(Gtk::Label& label, double sizePx, int weight, vondi::Argb color) {
    const auto channel = [](int value) { return static_cast<guint16>(value * 257); };
    PangoAttrList* attributes = pango_attr_list_new();
    pango_attr_list_insert(attributes, pango_attr_size_new_absolute(static_cast<int>(sizePx * PANGO_SCALE)));
    pango_attr_list_insert(attributes, pango_attr_weight_new(static_cast<PangoWeight>(weight)));
    pango_attr_list_insert(attributes, pango_attr_foreground_new(channel(vondi::redOf(color)),
                                                                 channel(vondi::greenOf(color)),
                                                                 channel(vondi::blueOf(color))));
    pango_attr_list_insert(attributes, pango_attr_foreground_alpha_new(channel(vondi::alphaOf(color))));
    gtk_label_set_attributes(label.gobj(), attributes);
    pango_attr_list_unref(attributes);
}

Gtk::Label* styledTextLabel(const std::string& text, const std::string& name, double sizePx, int weight,
                            vondi::Argb color) {
    auto* label = Gtk::manage(new Gtk::Label());
    label->set_use_markup(false);
    label->set_text(text);
    label->set_name(name);
    label->set_xalign(0);
    setLabelStyle(*label, sizePx, weight, color);
    return label;
}

}  // namespace quillory
