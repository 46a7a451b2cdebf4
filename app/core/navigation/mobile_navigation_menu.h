#pragma once

// The slide-in drawer of narrow windows: who is signed in, the top-level
// destinations (and the module's sections inside "/ovrin"), then the account
// and utility entries that wide windows keep in the sidebar and account menu.

#include <functional>

namespace Gtk {
class Widget;
}

namespace engine {
class Ref;
}

namespace quillory {

// The drawer, named "mobile_navigation_menu". It follows the location of the
// router it is shown under; closeDrawer is the shell's, run before or after
// each entry's action as the entry needs.
Gtk::Widget* makeMobileNavigationMenu(const engine::Ref& ref, std::function<void()> closeDrawer);

}  // namespace quillory
