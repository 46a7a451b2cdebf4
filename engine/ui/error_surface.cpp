#include "engine/ui/error_surface.h"

#include "engine/async/future.h"
#include "engine/async/uncaught.h"

#include "engine/router/router_view.h"

#include <gtkmm/box.h>
#include <gtkmm/label.h>

namespace engine::ui {

namespace {

ErrorViewBuilder& installedErrorView() {
    static ErrorViewBuilder builder;
    return builder;
}

}  // namespace

void setErrorViewBuilder(ErrorViewBuilder builder) {
    installedErrorView() = builder;
    setPageErrorBuilder(std::move(builder));
}

Gtk::Widget* buildOrErrorPanel(const std::function<Gtk::Widget*()>& build, const std::string& what) {
    std::string message;
    try {
        if (Gtk::Widget* widget = build()) return widget;
        message = "nothing was built";
    } catch (...) {
        auto error = std::current_exception();
        reportUncaughtError(error, ::engine::detail::stackTextForCurrentException());
        message = describeException(error);
    }
    if (installedErrorView()) {
        if (Gtk::Widget* view = installedErrorView()(message)) return view;
    }
    auto* panel = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL, 6));
    panel->set_name("error-panel");
    panel->get_style_context()->add_class("error");
    auto* title = Gtk::manage(new Gtk::Label(what + " could not be shown."));
    title->set_name("error-panel-title");
    auto* text = Gtk::manage(new Gtk::Label(message));
    text->set_name("error-panel-message");
    text->set_line_wrap(true);
    text->set_selectable(true);
    panel->pack_start(*title, false, false);
    panel->pack_start(*text, false, false);
    panel->show_all();
    return panel;
}

}  // namespace engine::ui
