#pragma once

#include <functional>
#include <string>

namespace Gtk {
class Widget;
}

namespace engine::ui {

// Builds a view; when its construction throws, an error panel ("error-panel",
// its text "error-panel-message") takes its place and the failure is logged
// once through the uncaught-error handler. Returns a managed widget.
Gtk::Widget* buildOrErrorPanel(const std::function<Gtk::Widget*()>& build, const std::string& what = "This view");

}  // namespace engine::ui
