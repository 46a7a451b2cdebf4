#include "app/core/navigation/account_menu_button.h"

#include <gtkmm/menubutton.h>

namespace quillory {

Gtk::Widget* makeAccountMenuButton(const engine::Ref&, bool) {
    auto* button = Gtk::manage(new Gtk::MenuButton());
    button->set_name("account_menu_button");
    button->set_tooltip_text("Account");
    button->show();
    return button;
}

}  // namespace quillory
