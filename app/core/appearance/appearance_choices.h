#pragma once

// The content shared by the appearance popover and the mobile appearance
// dialog: the main view (theme mode, accent swatches, gradient presets) and
// the custom gradient builder. Only the frame and the sizes differ.

#include <cstdint>
#include <functional>

namespace Gtk {
class Widget;
}

namespace engine {
class Ref;
}

namespace quillory {

struct AppearanceChoicesOptions {
    // The dialog's larger touch targets and wider spacing.
    bool mobile = false;
    // Closes the frame holding the content (given the content itself).
    std::function<void(Gtk::Widget& content)> close;
};

// The content (Gtk::manage'd, shown), named "appearance_choices".
Gtk::Widget* makeAppearanceChoices(const engine::Ref& ref, AppearanceChoicesOptions options);

// The builder's colours when it does not start from a custom gradient.
inline constexpr std::uint32_t kBuilderFirstColor = 0xFF667EEAu;
inline constexpr std::uint32_t kBuilderSecondColor = 0xFF4299E1u;
// The colour the add button appends.
inline constexpr std::uint32_t kBuilderAddedColor = 0xFF2196F3u;

}  // namespace quillory
