#include "app/screens/assessments/widgets/line_items/line_item_widget_look.h"

#include "vondi_common/theme/icons/material_icons.h"
#include "vondi_common/theme/theme_scope.h"
#include "vondi_common/theme/tokens/argb.h"
#include "vondi_common/widgets/cards/app_card.h"

#include <gtkmm/label.h>
#include <pangomm/attrlist.h>


namespace quillory {

namespace {

// A look is a sheet of the widget's own, parsed once per distinct rule and shared by every
// widget given it. A screen-wide sheet reloaded for each new look restyled every widget on
// screen (a whole damage page at once, the first time a colour was seen).
// A later look of the same slot replaces the earlier one.
void setLook(Gtk::Widget& widget, const std::string& slot, const std::string& rule) {
    vondi::setSharedStylesheet(widget, ("line-item-look-" + slot).c_str(), "* { " + rule + " }");
}

}  // namespace

void setLabelLook(Gtk::Label& label, const std::string& text, const LabelLook& look) {
    label.set_use_markup(false);
    label.set_text(text);
    Pango::AttrList attrs;
    if (look.style && look.style->fontSize) {
        // Logical pixels, as the stylesheet's px sizes come out.
        Pango::Attribute size(pango_attr_size_new_absolute(static_cast<int>(*look.style->fontSize * PANGO_SCALE)), false);
        attrs.insert(size);
    }
    const int weight = look.bold ? 700 : (look.style && look.style->fontWeight ? *look.style->fontWeight : 0);
    if (weight > 0) {
        auto bold = Pango::Attribute::create_attr_weight(static_cast<Pango::Weight>(weight));
        attrs.insert(bold);
    }
    if (look.color) {
        const vondi::Argb c = *look.color;
        auto fg = Pango::Attribute::create_attr_foreground(vondi::redOf(c) * 257, vondi::greenOf(c) * 257,
                                                            vondi::blueOf(c) * 257);
        attrs.insert(fg);
        if (vondi::alphaOf(c) < 255) {
            auto alpha = Pango::Attribute::create_attr_foreground_alpha(std::max(1, vondi::alphaOf(c) * 257));
            attrs.insert(alpha);
        }
    }
    label.set_attributes(attrs);
}

Gtk::Widget* lineItemIcon(std::string_view name, int size, vondi::Argb color) {
    auto* icon = Gtk::manage(Glib::wrap(vondi::materialIcon(name, size)));
    setLook(*icon, "ink", "color: " + vondi::cssColor(color) + ";");
    return icon;
}

void setLineItemBackground(Gtk::Widget& widget, vondi::Argb color, int radius, const std::string& extraCss) {
    setLook(widget, "fill", "background-color: " + vondi::cssColor(color) + "; border-radius: " + std::to_string(radius) +
                        "px; " + extraCss);
}

Gtk::Widget* lineItemPopoverCard(Gtk::Widget& content, const char* name) {
    auto* card = Gtk::manage(new vondi::AppCard(
        content, {.padding = vondi::EdgeInsets::all(0), .margin = vondi::EdgeInsets{.top = 4}, .elevated = true}));
    card->set_name(name);
    card->show_all();
    return card;
}

}  // namespace quillory
