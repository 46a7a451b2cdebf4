/*
 * Builds the labels, icons and buttons of the section screens as managed widgets, so the container
 * each one is packed into owns it. A button holds a centred row of caption and optional icon, and
 * its look comes either from a theme style class, from the relief, or from a stylesheet of its own
 * made out of the colour scheme. Captions and labels are set as plain text, so record text with &
 * or < in it shows as typed.
 */
#include "app/screens/inspections/sections/section_view_parts.h"

#include "vondi_common/theme/app_theme.h"
#include "vondi_common/theme/icons/material_icons.h"
#include "vondi_common/widgets/document/doc_style.h"

#include <gtkmm.h>

#include <fmt/format.h>

namespace quillory {

namespace {

// The packed colour has alpha in its top byte, then red, green and blue, while CSS wants alpha
// from 0 to 1. For example 0x80FF0000 gives "rgba(255,0,0,0.502)", since 128 / 255 rounds to
// 0.502.
std::string css(vondi::Argb color) {
    return fmt::format("rgba({},{},{},{:.3f})", (color >> 16) & 0xff, (color >> 8) & 0xff, color & 0xff,
                       ((color >> 24) & 0xff) / 255.0);
}

// Tonal buttons have no class of their own in the theme: the secondary container colours.
void paint(Gtk::Button& button, vondi::Argb fill, vondi::Argb ink) {
    // A provider added to one widget's style context styles that widget alone, so other buttons
    // keep the theme's look. The doubled braces are fmt escapes for single ones in the CSS.
    auto provider = Gtk::CssProvider::create();
    provider->load_from_data(fmt::format("button {{ background-color: {}; color: {}; }} "
                                         "button:disabled {{ background-color: alpha(currentColor, 0.12); }}",
                                         css(fill), css(ink)));
    button.get_style_context()->add_provider(provider, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
}

}  // namespace

Gtk::Label* sectionLabel(const std::string& text, const char* name, const vondi::AppThemeData& theme,
                         const vondi::TextStyle& style, bool oneLine) {
    auto* label = Gtk::make_managed<Gtk::Label>();
    label->set_use_markup(false);
    label->set_text(text);
    label->set_name(name);
    label->set_xalign(0);
    if (oneLine) {
        // An ellipsized label can shrink below its text width, so a long title does not force the
        // pane wider.
        label->set_ellipsize(Pango::ELLIPSIZE_END);
    } else {
        label->set_line_wrap(true);
        label->set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
        // Wraps to the width it is given rather than asking for its whole text.
        label->set_max_width_chars(1);
    }
    vondi::setLabelTextStyle(*label, style, theme.colorScheme.onSurface);
    return label;
}

// Glib::wrap gives the C widget a C++ wrapper, and Gtk::manage leaves its lifetime to the
// container it is added to.
Gtk::Widget* sectionIcon(const char* name, int size) { return Gtk::manage(Glib::wrap(vondi::materialIcon(name, size))); }

Gtk::Button* sectionButton(const char* name, const std::string& caption, SectionButtonLook look,
                           const vondi::AppThemeData& theme, const char* icon, bool iconAfter) {
    auto* button = Gtk::make_managed<Gtk::Button>();
    button->set_name(name);
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
    row->set_halign(Gtk::ALIGN_CENTER);
    auto* text = Gtk::make_managed<Gtk::Label>();
    text->set_use_markup(false);
    text->set_text(caption);
    text->set_ellipsize(Pango::ELLIPSIZE_END);
    if (icon && !iconAfter) row->pack_start(*sectionIcon(icon, 18), false, false);
    row->pack_start(*text, true, true);
    if (icon && iconAfter) row->pack_start(*sectionIcon(icon, 18), false, false);
    button->add(*row);
    const auto& s = theme.colorScheme;
    auto style = button->get_style_context();
    switch (look) {
        case SectionButtonLook::filled: style->add_class("filled"); break;
        case SectionButtonLook::tonal: paint(*button, s.secondaryContainer, s.onSecondaryContainer); break;
        case SectionButtonLook::outlined: style->add_class("outlined"); break;
        case SectionButtonLook::text: button->set_relief(Gtk::RELIEF_NONE); break;
        case SectionButtonLook::danger: paint(*button, s.errorContainer, s.onErrorContainer); break;
    }
    // Shows the row and its contents but not the button itself, which the caller shows with its
    // parent.
    row->show_all();
    return button;
}

}  // namespace quillory
