#pragma once

// What the quick edit row decides without a display: the quantity's text,
// what a commit sends, and when a new quantity from the host replaces the
// field's text.

#include <optional>
#include <string>
#include <string_view>

namespace quillory {

inline constexpr const char* kQuickEditNotSaved = "Not saved. Retry.";

// Empty for none; a whole number without a point ("12"); else the shortest
// decimal that reads back as the same number ("2.5").
std::string quickEditQuantityText(std::optional<double> quantity);

struct QuickEditCommit {
    // The message under the field; none clears an earlier one.
    std::optional<std::string> error;
    // The number to save; none when nothing is sent.
    std::optional<double> send;
};

// Validates the text and sends its number only when it is valid, not blank
// and differs from the last value taken or saved.
QuickEditCommit quickEditCommit(std::string_view text, bool isGroup, std::optional<double> lastValue);

struct QuickEditFieldState {
    bool focused = false;
    bool saving = false;
    bool hasError = false;
    std::string_view text;
    std::optional<double> lastValue;
};

// A host's new quantity replaces the text only when the user is not at the
// field and has nothing pending there: no focus, no save, no error, and the
// field still reading the last value.
bool quickEditAdoptsHostQuantity(const QuickEditFieldState& field);

}  // namespace quillory
