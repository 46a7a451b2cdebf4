#pragma once

// The root view: the application frame around the router, with the theme the
// appearance preferences choose, the toasts, and the currency scope. After its
// first frame it starts the sign-in machinery, keeps the offline upload queues
// flowing and records each sign-in; it follows the application's lifecycle.

#include "engine/state/ref.h"

#include <functional>
#include <memory>

namespace Gtk {
class Widget;
}

namespace quillory {

class ConnectivitySource;

struct QuilloryAppOptions {
    // The platform's network monitor when null.
    std::shared_ptr<ConnectivitySource> connectivity{};
    // Runs the first-frame work: the host's first-frame signal for the first
    // root view; null uses an after-frame callback of the view.
    std::function<void(std::function<void()> work)> onFirstFrame{};
    // Runs once the first-frame work has read the sign-in session (or failed to).
    std::function<void()> onStarted{};
};

// A managed, shown widget named "quillory_app".
Gtk::Widget* makeQuilloryApp(engine::Ref ref, QuilloryAppOptions options = {});

// Toasts: top right, 400 wide, up to 3 stacked (a fourth dismisses the
// oldest), texts cut after 6 lines.
inline constexpr int kToastWidth = 400;
inline constexpr int kMaxVisibleToasts = 3;
inline constexpr int kToastMaxLines = 6;

}  // namespace quillory
