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

// The application's look for a view that failed to build: given the
// exception's text, returns a managed widget. Once installed, the panel above
// and the router's failed pages show it; null restores the plain panel.
using ErrorViewBuilder = std::function<Gtk::Widget*(const std::string& message)>;
void setErrorViewBuilder(ErrorViewBuilder builder);

}  // namespace engine::ui
