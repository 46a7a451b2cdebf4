#include "app/screens/assessments/widgets/named_stand_in.h"

#include <gtkmm/box.h>
#include <gtkmm/label.h>

namespace quillory {

void fillNamedStandIn(Gtk::Box& box, const std::string& name, const StandInLines& lines) {
    box.set_name(name);
    auto* title = Gtk::manage(new Gtk::Label(name));
    title->set_name(name + "-name");
    title->set_use_markup(false);
    title->set_halign(Gtk::ALIGN_START);
    title->get_style_context()->add_class("dim-label");
    box.pack_start(*title, false, false);
    for (const auto& [key, value] : lines) {
        auto* row = Gtk::manage(new Gtk::Label(key + ": " + value));
        row->set_name(name + "-" + key);
        row->set_use_markup(false);
        row->set_halign(Gtk::ALIGN_START);
        row->set_line_wrap(true);
        box.pack_start(*row, false, false);
    }
}

Gtk::Label* plainTextLabel(const std::string& name, const std::string& text) {
    auto* label = Gtk::manage(new Gtk::Label(text));
    label->set_name(name);
    label->set_use_markup(false);
    label->set_line_wrap(true);
    return label;
}

}  // namespace quillory
