#pragma once

// The chrome's bell with the unread count, the notification list it opens (a
// pop-over beside the bell, or a modal dialog in the mobile layout), and the
// drawer's row that opens the same dialog.

#include "engine/async/future.h"
#include "vondi_common/theme/tokens/argb.h"

#include <functional>
#include <string>

namespace Gtk {
class Widget;
}

namespace engine {
class Ref;
}

namespace quillory {

// The bell button, named "system_notification_menu_button", tooltip
// "Notifications", drawn in iconColor. Pressed: the dialog with useDialog,
// otherwise the pop-over anchored to the button.
Gtk::Widget* makeSystemNotificationMenuButton(const engine::Ref& ref, vondi::Argb iconColor, bool useDialog);

// The drawer row "Notifications", named "system_notification_drawer_tile".
// Tapped: closeDrawer runs, then the dialog opens over the window.
Gtk::Widget* makeSystemNotificationDrawerTile(const engine::Ref& ref, std::function<void()> closeDrawer);

// The list as a modal dialog over the window holding context; a tap outside
// closes it. Completes when it closes (at once when context has no overlay
// layer). The first form reads the process-wide container.
engine::Future<void> showSystemNotificationsDialog(Gtk::Widget& context);
engine::Future<void> showSystemNotificationsDialog(const engine::Ref& ref, Gtk::Widget& context);

// The pop-over's card ("system_notifications_popover") for a window
// windowHeight high, unanchored and with nowhere to navigate: the bell's
// pop-over without the bell, for measuring.
Gtk::Widget* makeSystemNotificationsPopoverCard(const engine::Ref& ref, double windowHeight);

// The count pill's text: digits up to 99, "99+" from 100.
std::string systemNotificationCountText(int count);

}  // namespace quillory
