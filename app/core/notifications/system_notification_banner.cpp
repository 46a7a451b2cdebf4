#include "app/core/notifications/system_notification_banner.h"

#include <gtkmm/box.h>

namespace quillory {

Gtk::Widget* makeSystemNotificationItemBanner(const engine::Ref&, vondi::SystemNotification, std::function<void()>,
                                              bool, bool) {
    return Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_HORIZONTAL));
}

Gtk::Widget* makeSystemNotificationBanner(const engine::Ref&) {
    return Gtk::manage(new Gtk::Box(Gtk::ORIENTATION_VERTICAL));
}

}  // namespace quillory
