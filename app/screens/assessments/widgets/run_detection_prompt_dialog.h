#pragma once

// Asks for free-text instructions before the tender screen's scope generation.

#include "engine/async/future.h"

#include <optional>
#include <string>

namespace Gtk {
class Widget;
}

namespace quillory {

struct RunDetectionPromptDialog {
    static constexpr int kMaxLength = 5000;

    // "Run" gives the text trimmed (possibly empty); "Cancel" or a tap outside gives none.
    static engine::Future<std::optional<std::string>> show(Gtk::Widget& context);
};

}  // namespace quillory
