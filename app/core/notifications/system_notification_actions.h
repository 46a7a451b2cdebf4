#pragma once

// What tapping a notification does: mark it read, close the list, then go to
// its place inside the application or open its link outside. The routing
// rules that turn a notification into an in-application location live here.

#include "engine/async/future.h"
#include "vondi_common/system_notifications/system_notification.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace Gtk {
class Widget;
}

namespace engine {
class Ref;
class Router;
}  // namespace engine

namespace quillory {

// The in-application location of a notification: its assessment (with the
// chat, and the blocking question when it carries one), else the location
// of its action link; none when neither applies.
std::optional<std::string> systemNotificationAppRoute(const vondi::SystemNotification& notification);

// The in-application location of an http(s) action link: links into the web
// application's own origin, and public share pages of share grants on any host.
std::optional<std::string> systemNotificationActionAppRoute(const std::optional<std::string>& actionUrl,
                                                            vondi::SystemNotificationSource source);

// Pushes location (back returns) unless the router is already there.
void openSystemNotificationRoute(engine::Router& router, const std::string& location);

// Marks the notification read (a failure is logged, never raised), calls
// close, then routes inside the application or opens the link outside. The
// router is the one of context, or the one given; taken before anything changes.
engine::Future<void> openSystemNotification(Gtk::Widget& context, const engine::Ref& ref,
                                            vondi::SystemNotification notification, std::function<void()> close);
engine::Future<void> openSystemNotification(std::shared_ptr<engine::Router> router, const engine::Ref& ref,
                                            vondi::SystemNotification notification, std::function<void()> close);

}  // namespace quillory
