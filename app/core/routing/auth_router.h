#pragma once

#include "engine/router/route.h"
#include "engine/state/providers.h"

#include <memory>

namespace Gtk {
class Widget;
}

namespace engine {
class Router;
}

namespace quillory {

// The navigator of the whole window: top-level pages and pages that cover the shell.
// Created once per process; it outlives every container.
extern const std::shared_ptr<engine::NavigatorKey> rootNavigatorKey;

// The one router of the application, built the first time the root view watches it
// and kept as long as its container.
std::shared_ptr<engine::Router> authRouter(engine::Ref& ref);
extern const engine::Provider<std::shared_ptr<engine::Router>> authRouterProvider;

// The root navigator's widget, or null before the router is shown: a parent for
// dialogs opened from code without a view.
Gtk::Widget* rootNavigatorContext();
// The overlay layer holding the root navigator, or null without one: where code
// without a view shows toasts.
Gtk::Widget* rootOverlayContext();

}  // namespace quillory
