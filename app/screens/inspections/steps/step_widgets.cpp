/*
 * Builds the labels, buttons and tiles that the steps are put together from, as managed widgets
 * whose lifetime passes to the container they are added to. stepTile makes both its lines with
 * stepLabel, and stepButtonLabel finds its label again only because stepButton puts a horizontal
 * box with a label directly inside the button. Inner widgets take the given name plus a suffix, so
 * renaming a button or tile renames its parts too.
 */
#include "app/screens/inspections/steps/step_widgets.h"

#include "vondi_common/theme/icons/material_icons.h"

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>

namespace quillory {

Gtk::Label* stepLabel(const std::string& text, const std::string& name, bool wrap) {
    auto* label = Gtk::make_managed<Gtk::Label>();
    label->set_use_markup(false);
    label->set_text(text);
    label->set_name(name);
    label->set_xalign(0);
    if (wrap) {
        label->set_line_wrap(true);
        label->set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
        // Keeps the natural width small, so a long text does not push its container wide. The
        // label still wraps at whatever width it is then given.
        label->set_max_width_chars(1);
    } else {
        label->set_ellipsize(Pango::ELLIPSIZE_END);
    }
    return label;
}

Gtk::Button* stepButton(const std::string& name, const std::string& label, StepButtonWeight weight,
                        std::optional<std::string> icon, bool iconAfter) {
    auto* button = Gtk::make_managed<Gtk::Button>();
    button->set_name(name);
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
    auto* text = Gtk::make_managed<Gtk::Label>();
    text->set_use_markup(false);
    text->set_text(label);
    text->set_name(name + "_label");
    // Without an icon no glyph is made and the row holds just the label. The glyph is packed once,
    // on the side iconAfter picks.
    Gtk::Widget* glyph = icon ? Gtk::manage(Glib::wrap(vondi::materialIcon(*icon, 18))) : nullptr;
    if (glyph && !iconAfter) row->pack_start(*glyph, false, false);
    row->pack_start(*text, false, false);
    if (glyph && iconAfter) row->pack_start(*glyph, false, false);
    button->add(*row);
    button->set_valign(Gtk::ALIGN_CENTER);
    switch (weight) {
        case StepButtonWeight::text: button->set_relief(Gtk::RELIEF_NONE); break;
        case StepButtonWeight::tonal: break;
        case StepButtonWeight::filled:
            button->get_style_context()->add_class("filled");
            button->get_style_context()->add_class("suggested-action");
            break;
    }
    return button;
}

Gtk::Label* stepButtonLabel(Gtk::Button& button) {
    // A button whose child is not a box, so one not built by stepButton, gives null; callers must
    // allow for that.
    auto* row = dynamic_cast<Gtk::Box*>(button.get_child());
    if (!row) return nullptr;
    for (Gtk::Widget* child : row->get_children()) {
        if (auto* label = dynamic_cast<Gtk::Label*>(child)) return label;
    }
    return nullptr;
}

Gtk::Box* stepTile(Gtk::Widget* leading, const std::string& title, const std::optional<std::string>& subtitle,
                   const std::string& name) {
    auto* tile = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
    tile->set_name(name);
    if (leading) tile->pack_start(*leading, false, false);
    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
    column->set_valign(Gtk::ALIGN_CENTER);
    column->pack_start(*stepLabel(title, name + "_title"), false, false);
    if (subtitle) column->pack_start(*stepLabel(*subtitle, name + "_subtitle"), false, false);
    // The column takes the spare width, which leaves anything packed at the end, such as a retry
    // button, at the far edge.
    tile->pack_start(*column, true, true);
    return tile;
}

}  // namespace quillory
