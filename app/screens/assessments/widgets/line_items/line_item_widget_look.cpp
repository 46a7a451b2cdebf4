#include "app/screens/assessments/widgets/line_items/line_item_widget_look.h"

#include "vondi_common/theme/icons/material_icons.h"
#include "vondi_common/theme/tokens/argb.h"
#include "vondi_common/widgets/cards/app_card.h"

#include <gtkmm/cssprovider.h>
#include <gtkmm/label.h>
#include <gtkmm/stylecontext.h>
#include <pangomm/attrlist.h>

#include <map>

namespace quillory {

namespace {

// One screen-wide sheet holds a class per distinct look, so a list of many
// rows shares a few rules instead of a stylesheet per widget.
// A later look of the same slot replaces the earlier one.
void setLook(Gtk::Widget& widget, const std::string& slot, const std::string& rule) {
    static std::map<std::string, std::string> classes;
    static std::string sheet;
    static Glib::RefPtr<Gtk::CssProvider> provider;
    const std::string prefix = "quillory-line-item-" + slot + "-";
    auto it = classes.find(slot + rule);
    if (it == classes.end()) {
        const std::string name = prefix + std::to_string(classes.size());
        it = classes.emplace(slot + rule, name).first;
        sheet += "." + name + " { " + rule + " }\n";
        if (!provider) {
            provider = Gtk::CssProvider::create();
            Gtk::StyleContext::add_provider_for_screen(Gdk::Screen::get_default(), provider,
                                                       GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 1);
        }
        provider->load_from_data(sheet);
    }
    auto style = widget.get_style_context();
    for (const Glib::ustring& old : style->list_classes()) {
        if (old.raw().rfind(prefix, 0) == 0 && old.raw() != it->second) style->remove_class(old);
    }
    style->add_class(it->second);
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
