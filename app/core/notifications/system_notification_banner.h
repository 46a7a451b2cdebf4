#pragma once

// How one system notification looks (a tinted box with its icon, Markdown
// text, optional age and unread dot), and the dashboard's strip of the
// active broadcast notifications.

#include "vondi_common/system_notifications/system_notification.h"
#include "vondi_common/theme/tokens/argb.h"

#include <functional>
#include <string_view>

namespace Gtk {
class Widget;
}

namespace engine {
class Ref;
}

namespace vondi {
struct AppThemeData;
}

namespace quillory {

// The Material icon of a notification: by its icon when it has one, else by its type.
std::string_view systemNotificationIconName(const vondi::SystemNotification& notification);
// A warning is amber, a critical one the theme's error colour, maintenance
// blue, anything else the theme's primary colour.
vondi::Argb systemNotificationAccentColor(const vondi::SystemNotification& notification,
                                          const vondi::AppThemeData& theme);

// Named by the caller. With onTap the whole box reacts to taps and runs it;
// without, it is inert.
Gtk::Widget* makeSystemNotificationItemBanner(const engine::Ref& ref, vondi::SystemNotification notification,
                                              std::function<void()> onTap = {}, bool isUnread = false,
                                              bool showTimestamp = false);

// The active announcement, maintenance and dashboard notifications, 4 px
// apart, each named "system_notification_banner_<id>"; nothing when there are none.
Gtk::Widget* makeSystemNotificationBanner(const engine::Ref& ref);

}  // namespace quillory
