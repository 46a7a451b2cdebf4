#include "app/core/navigation/navigation_sidebar.h"

#include <gtkmm/box.h>

namespace quillory {

Gtk::Widget* makeNavigationSidebar(const engine::Ref&, std::string) {
    auto* box = Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
    box->set_name("navigation_sidebar");
    box->set_size_request(kSidebarExpandedWidth, -1);
    box->show();
    return box;
}

void setNavigationSidebarLocation(Gtk::Widget&, std::string) {}

std::string sidebarVersionText(const std::string& version, int width) {
    if (version.empty()) return {};
    return width >= 110 ? "Version " + version : "v" + version;
}

}  // namespace quillory
