#include "app/core/navigation/unified_app_bar.h"

#include <gtkmm/box.h>

namespace quillory {

Gtk::Widget* makeUnifiedAppBar(const engine::Ref&, UnifiedAppBarArgs) {
    auto* box = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL));
    box->set_name("unified_app_bar");
    box->set_size_request(-1, 64);
    box->show();
    return box;
}

void setUnifiedAppBarArgs(Gtk::Widget&, UnifiedAppBarArgs) {}

}  // namespace quillory
