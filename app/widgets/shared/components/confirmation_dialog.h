#pragma once

// A question over the content: the icon and the title in bold, the message,
// the cancel label as a text button (false) and the confirm label as a
// filled button in the error colour (true). A tap outside closes it with
// none. Named "confirmation_dialog" ("confirmation_dialog_title",
// "_message", "_cancel", "_confirm"; the barrier "confirmation_overlay-scrim").

#include "engine/async/future.h"

#include <optional>
#include <string>

namespace Gtk {
class Widget;
}

namespace quillory {

class ConfirmationDialog {
public:
    struct Options {
        std::string title;
        std::string message;
        std::string confirmLabel;
        std::string cancelLabel;
        std::string icon;  // a Material icon name
    };

    // Shown in the overlay layer above context; none at once without one.
    static engine::Future<std::optional<bool>> show(Gtk::Widget& context, Options options);
};

}  // namespace quillory
