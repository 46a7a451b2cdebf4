#pragma once

// What the saved sections screen shows and sends, without widgets.

#include <string>
#include <string_view>
#include <vector>

namespace quillory {

struct SavedSection;

// "<use count> uses", then " · last used <local year-month-day>" with a last use.
std::string savedSectionCardSubtitle(const SavedSection& section);
// The items as typed, one a line: each line trimmed, blank ones dropped, in order.
std::vector<std::string> savedSectionItemLines(std::string_view text);
// The items as the edit field shows them, one a line.
std::string savedSectionItemsText(const std::vector<std::string>& items);
// The name as sent; empty disables saving.
std::string trimmedSectionName(std::string_view name);

}  // namespace quillory
