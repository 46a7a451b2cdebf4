#pragma once

// The note a user writes before a decision that needs one.

#include "app/screens/assessments/tender/widgets/pane_kit_format.h"
#include "engine/async/future.h"

#include <optional>
#include <string>

namespace Gtk {
class Widget;
}

namespace quillory {

// The trimmed note, or none when cancelled or closed.
engine::Future<std::optional<std::string>> showTodoNoteDialog(Gtk::Widget& context, std::string typeLabel,
                                                              std::string about, std::string notePrompt,
                                                              char32_t typeIcon, std::string title,
                                                              PaneTone tone, std::string confirmLabel);

}  // namespace quillory
