/*
 * Builds the labels, buttons and spinners of the brand-logo section and dialog, and holds the CSS
 * for their own style classes. The widgets are made with Gtk::manage, so the container a caller
 * adds them to takes ownership.
 */
#include "vondi_common/widgets/brand_logos/brand_logo_ui.h"

#include "vondi_common/theme/icons/material_icons.h"
#include "vondi_common/theme/theme_stylesheet.h"
#include "vondi_common/theme/tokens/app_shape.h"

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/label.h>
#include <gtkmm/spinner.h>

namespace vondi::brand_logo_ui {

namespace {

// The provider is made on the first call and shared by later ones, so the CSS is parsed once.
const Glib::RefPtr<Gtk::CssProvider>& stylesheet() {
    static const auto provider = [] {
        auto css = Gtk::CssProvider::create();
        // The cast gives whole pixels: 12.5 would be written as 12px.
        const std::string radius = std::to_string(static_cast<int>(AppShape::lg));
        css->load_from_data(".brand-logo-card { background-color: @theme_base_color; border-radius: " + radius +
                            "px; box-shadow: 0 3px 6px rgba(0,0,0,0.23), 0 6px 18px rgba(0,0,0,0.19);"
                            " padding: 20px 24px; margin: 16px; }"
                            ".brand-logo-panel { border-radius: 8px; }"
                            ".brand-logo-semibold { font-weight: 600; }"
                            // A row is a flat button but reads as a list entry, in the text colour.
                            "button.flat.brand-logo-row { color: inherit; padding: 4px 8px; }");
        return css;
    }();
    return provider;
}

}  // namespace

void style(Gtk::Widget& widget, const char* styleClass) {
    auto context = widget.get_style_context();
    // In GTK 3 a provider added to a widget's own context does not reach its children, so each
    // widget that carries one of these classes has to pass through style() itself.
    context->add_provider(stylesheet(), GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    context->add_class(styleClass);
}

Gtk::Label* label(const std::string& text, const char* textRole, const char* name) {
    auto* l = Gtk::manage(new Gtk::Label(text));
    l->get_style_context()->add_class(textRoleClass(textRole));
    l->set_xalign(0);
    l->set_line_wrap(true);
    // With an empty name the widget keeps GTK's default one.
    if (*name) l->set_name(name);
    return l;
}

Gtk::Widget* spinner(int size) {
    auto* s = Gtk::manage(new Gtk::Spinner());
    s->set_size_request(size, size);
    s->start();
    return s;
}

Gtk::Button* button(const std::string& text, const char* icon, const char* styleClass, const char* name, bool busy) {
    auto* b = Gtk::manage(new Gtk::Button());
    b->set_name(name);
    if (*styleClass) b->get_style_context()->add_class(styleClass);
    auto* content = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8));
    // Busy wins over the icon: the spinner takes its place, and appears even when icon is null.
    // Not busy and without an icon, the button has text only.
    if (busy) {
        content->pack_start(*spinner(16), false, false);
    } else if (icon) {
        // materialIcon() returns a plain GtkWidget, hence the C call.
        gtk_box_pack_start(content->gobj(), materialIcon(icon, 18), FALSE, FALSE, 0);
    }
    content->pack_start(*Gtk::manage(new Gtk::Label(text)), false, false);
    b->add(*content);
    return b;
}

Gtk::Button* iconButton(const char* icon, const std::string& tooltip, const char* name) {
    auto* b = Gtk::manage(new Gtk::Button());
    b->set_name(name);
    b->set_tooltip_text(tooltip);
    b->get_style_context()->add_class("image-button");
    b->set_relief(Gtk::RELIEF_NONE);
    gtk_container_add(GTK_CONTAINER(b->gobj()), materialIcon(icon, 20));
    b->set_valign(Gtk::ALIGN_CENTER);
    return b;
}

}  // namespace vondi::brand_logo_ui
