/*
 * Plain text helpers that turn saved sections into card and edit-field text and turn typed text
 * back; the item lines and the name share one trimming rule.
 */
#include "app/screens/inspections/saved_sections/saved_section_rules.h"

#include "app/services/api/inspection_api.h"

#include <cstdio>

namespace quillory {

namespace {
constexpr std::string_view kBlanks = " \t\r\n\f\v";
}

// Two blanks, Roof and one blank give first 2 and last 5, so 4 characters are kept; text with only
// blanks gives an empty string.
std::string trimmedSectionName(std::string_view name) {
    const auto first = name.find_first_not_of(kBlanks);
    if (first == std::string_view::npos) return {};
    const auto last = name.find_last_not_of(kBlanks);
    return std::string(name.substr(first, last - first + 1));
}

std::string savedSectionCardSubtitle(const SavedSection& section) {
    std::string out = std::to_string(section.useCount) + " uses";
    if (section.lastUsedAt) {
        const vondi::DateTime::Day day = section.lastUsedAt->toLocal().calendarDay();
        char date[32];
        std::snprintf(date, sizeof date, "%04lld-%02d-%02d", static_cast<long long>(day.year), day.month, day.day);
        out += " · last used ";
        out += date;
    }
    return out;
}

// The piece after the last newline is taken before the loop ends, so text without any newline
// gives one line and empty text none.
std::vector<std::string> savedSectionItemLines(std::string_view text) {
    std::vector<std::string> out;
    while (true) {
        const auto end = text.find('\n');
        std::string line = trimmedSectionName(text.substr(0, end));
        if (!line.empty()) out.push_back(std::move(line));
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return out;
}

std::string savedSectionItemsText(const std::vector<std::string>& items) {
    std::string out;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i) out += '\n';
        out += items[i];
    }
    return out;
}

}  // namespace quillory
