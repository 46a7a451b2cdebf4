#pragma once

// The update notice's views and the opening of its links: the optional
// banner at the top of the content area, the blocking notice over the whole
// window, and the launcher both hand the destination to.

#include "engine/async/future.h"

#include <functional>
#include <string>

namespace Gtk {
class Widget;
}

namespace engine {
class Ref;
}

namespace quillory {

struct UpdateNoticeState;

// Below this width (of the space the view gets) the views lay out compactly.
inline constexpr int kUpdateNoticeCompactWidth = 600;

enum class UpdateLaunchMode {
    externalApplication,  // the desktop's handler for the address
    platformDefault,
};

// Opens a link; true when it opened.
using UpdateNoticeLauncher = std::function<engine::Future<bool>(std::string url, UpdateLaunchMode mode)>;

// Asks the platform's URL launcher. A refused address, or any other failure
// to hand it over, counts as not opened.
engine::Future<bool> defaultUpdateNoticeLauncher(std::string url,
                                                 UpdateLaunchMode mode = UpdateLaunchMode::externalApplication);

// Opens the destination, then a different fallback, and shows an error toast
// on context when neither opens. Stops silently once context has left the screen.
engine::Future<void> launchUpdateNoticeDestination(Gtk::Widget& context, UpdateNoticeState state,
                                                   UpdateNoticeLauncher launcher);

// Named "update_notice_widget"; Gtk::manage'd and shown. Follows the notice
// state: the banner while an optional update is offered, the blocking notice
// ("required_update_blocking_notice") while one is required, an empty box of
// no size otherwise. "Update" opens the links through launcher.
Gtk::Widget* makeUpdateNoticeWidget(const engine::Ref& ref);
Gtk::Widget* makeUpdateNoticeWidget(const engine::Ref& ref, UpdateNoticeLauncher launcher);

}  // namespace quillory
