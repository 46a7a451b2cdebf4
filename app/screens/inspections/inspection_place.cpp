/*
 * Stacks a plain-text label over an optional flow of buttons, built entirely in the constructor.
 * Each click handler is moved into its button's clicked signal, so the box keeps no list of
 * buttons.
 */
#include "app/screens/inspections/inspection_place.h"

#include <gtkmm/button.h>
#include <gtkmm/flowbox.h>
#include <gtkmm/label.h>

namespace quillory {

InspectionPlace::InspectionPlace(const std::string& name, const std::string& what,
                                 std::vector<InspectionPlaceButton> buttons)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 6) {
    set_name(name);
    set_border_width(12);
    auto* label = Gtk::make_managed<Gtk::Label>();
    label->set_use_markup(false);
    label->set_text(what);
    label->set_name(name + "_label");
    label->set_xalign(0);
    label->set_line_wrap(true);
    label->set_line_wrap_mode(Pango::WRAP_WORD);
    // Wraps to the width it is given rather than asking for its whole line.
    label->set_max_width_chars(1);
    pack_start(*label, false, false);
    // With no buttons the flow box is left out, so no empty row adds spacing under the label.
    if (buttons.empty()) return;
    auto* row = Gtk::make_managed<Gtk::FlowBox>();
    // A flow box selects its children by default; here only the buttons should react to a click.
    row->set_selection_mode(Gtk::SELECTION_NONE);
    row->set_max_children_per_line(4);
    row->set_homogeneous(false);
    for (InspectionPlaceButton& button : buttons) {
        auto* widget = Gtk::make_managed<Gtk::Button>(button.label);
        widget->set_name(button.name);
        // Keeps characters such as & and < in a button's text literal.
        if (auto* text = dynamic_cast<Gtk::Label*>(widget->get_child())) text->set_use_markup(false);
        widget->signal_clicked().connect(std::move(button.onClick));
        row->add(*widget);
    }
    pack_start(*row, false, false);
}

}  // namespace quillory
