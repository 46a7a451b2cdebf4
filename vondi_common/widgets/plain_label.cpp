#include "vondi_common/widgets/plain_label.h"

#include <gtkmm/label.h>

namespace vondi {

Gtk::Label* plainLabel(const std::string& text, const std::string& name) {
    auto* label = Gtk::manage(new Gtk::Label());
    label->set_use_markup(false);
    label->set_text(text);
    label->set_name(name);
    label->set_halign(Gtk::ALIGN_START);
    label->set_xalign(0);
    return label;
}

}  // namespace vondi
