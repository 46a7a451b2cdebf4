#pragma once

// The greeting after an update: once per installed version, when the
// changelog has a version newer than the one last greeted, the dashboard
// shows "What's New" (never on the very first run).

namespace Gtk {
class Widget;
}

namespace engine {
class Ref;
}

namespace quillory {

// The preference holding the installed version the user was last greeted for.
inline constexpr const char* kLastSeenVersionKey = "last_seen_version";

// Starts the greeting for a dashboard page just created; not awaited, ends
// with the page. Failures are logged as "[Changelog] error: <error>" and
// store nothing.
void greetAfterUpdate(const engine::Ref& ref, Gtk::Widget& dashboard);

}  // namespace quillory
