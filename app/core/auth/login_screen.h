#pragma once

// The product's sign-in page at "/login": the shared sign-in screen with the
// product's texts, forms and the account phase after sign-in.

#include <optional>
#include <string>

namespace Gtk {
class Widget;
}

namespace engine {
class Ref;
}

namespace quillory {

// A page for the router's builder (Gtk::manage'd, shown). After sign-in it
// goes to from, or "/dashboard" without one; from must already be a
// replayable location (the route table checks it).
Gtk::Widget* makeLoginScreen(const engine::Ref& ref, std::optional<std::string> from);

}  // namespace quillory
