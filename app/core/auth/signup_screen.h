#pragma once

// The stand-alone sign-up page at "/signup".

namespace Gtk {
class Widget;
}

namespace engine {
class Ref;
}

namespace quillory {

// A page for the router's builder (Gtk::manage'd, shown).
Gtk::Widget* makeSignupScreen(const engine::Ref& ref);

}  // namespace quillory
