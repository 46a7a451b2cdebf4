#include "app/core/auth/signup_screen.h"

#include <gtkmm/label.h>

namespace quillory {

Gtk::Widget* makeSignupScreen(const engine::Ref&) {
    auto* page = Gtk::manage(new Gtk::Label("Create Account"));
    page->set_name("signup-screen");
    page->show();
    return page;
}

}  // namespace quillory
