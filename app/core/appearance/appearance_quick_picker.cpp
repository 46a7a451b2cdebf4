#include "app/core/appearance/appearance_quick_picker.h"

#include <gtkmm/button.h>

namespace quillory {

Gtk::Widget* makeAppearanceQuickPicker(const engine::Ref&) {
    auto* button = Gtk::manage(new Gtk::Button());
    button->set_name("appearance_quick_picker");
    button->set_size_request(32, 32);
    button->set_tooltip_text("Appearance");
    button->show();
    return button;
}

void showMobileAppearanceDialog(const engine::Ref&, Gtk::Widget&) {}

}  // namespace quillory
