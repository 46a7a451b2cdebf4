#pragma once

// The small buttons of the sidebar's footer: appearance, tickets (only with
// a ticket project), wiki, and the place of the notification button.

#include "engine/async/future.h"

namespace Gtk {
class Widget;
}

namespace engine {
class Ref;
}

namespace quillory {

enum class UtilityActionsAxis { horizontal, vertical };

// Gtk::manage'd and shown; named "global_utility_actions". Holds the empty
// container "global_utility_notifications_slot" for the notification button.
Gtk::Widget* makeGlobalUtilityActions(const engine::Ref& ref, UtilityActionsAxis axis);

// Opens the help wiki (Config::wikiUrl()) in an external application when
// the platform says it can; otherwise, and on any failure, nothing happens.
engine::Future<void> openHelpWiki();

}  // namespace quillory
