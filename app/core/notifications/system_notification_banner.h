#pragma once

// How one system notification looks (a tinted box with its icon, Markdown
// text, optional age and unread dot), and the dashboard's strip of the
// active broadcast notifications.

#include "vondi_common/system_notifications/system_notification.h"

#include <functional>

namespace Gtk {
class Widget;
}

namespace engine {
class Ref;
}

namespace quillory {

// Named by the caller. With onTap the whole box reacts to taps and runs it;
// without, it is inert.
Gtk::Widget* makeSystemNotificationItemBanner(const engine::Ref& ref, vondi::SystemNotification notification,
                                              std::function<void()> onTap = {}, bool isUnread = false,
                                              bool showTimestamp = false);

// The active announcement, maintenance and dashboard notifications, 4 px
// apart, each named "system_notification_banner_<id>"; nothing when there are none.
Gtk::Widget* makeSystemNotificationBanner(const engine::Ref& ref);

}  // namespace quillory
