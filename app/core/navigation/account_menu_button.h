#pragma once

// The signed-in user's avatar (or avatar, name and e-mail) that opens the
// account menu: "Profile Settings", "Settings", "Sign Out".

namespace Gtk {
class Widget;
}

namespace engine {
class Ref;
}

namespace quillory {

// Gtk::manage'd and shown; the button is named "account_menu_button".
// expanded shows the identity tile, otherwise the bare avatar.
Gtk::Widget* makeAccountMenuButton(const engine::Ref& ref, bool expanded);

}  // namespace quillory
