#include "app/core/auth/login_screen.h"

#include <gtkmm/label.h>

namespace quillory {

Gtk::Widget* makeLoginScreen(const engine::Ref&, std::optional<std::string>) {
    auto* page = Gtk::manage(new Gtk::Label("Welcome back"));
    page->set_name("login-screen");
    page->show();
    return page;
}

}  // namespace quillory
