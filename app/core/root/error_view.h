#pragma once

// What a view that fails to build shows from start-up on: the exception's
// text on the theme's error container, with an error icon.

#include <string>

namespace Gtk {
class Widget;
}

namespace quillory {

// A managed, shown widget "error_view" with the text "error_view_message".
Gtk::Widget* buildErrorView(const std::string& message);

// Makes buildErrorView the look of every failed view and routed page.
void installErrorView();

}  // namespace quillory
