/*
 * Supplies the ordered destination list, the test that matches an item to a location, and the
 * initials for a user's name. The list is built once on first use and handed out by reference, so
 * callers may pair their widgets with it by index.
 */
#include "app/core/navigation/navigation_items.h"

#include "vondi_common/config/config.h"

#include <glib.h>

namespace quillory {

std::vector<GlobalNavItem> buildGlobalNavigationItems(bool production) {
    std::vector<GlobalNavItem> items{
        {"Dashboard", "dashboard", "/dashboard"},
        {"Projects", "checklist_outlined", "/ovrin/projects"},
        {"Contacts", "contacts_outlined", "/contacts"},
        {"Properties", "house", "/properties"},
    };
    // Goes between Properties and Files, so the list has eleven items outside production and ten
    // in it.
    if (!production) items.push_back({"Claims", "shield_outlined", "/claims"});
    items.insert(items.end(), {
                                  {"Files", "folder_outlined", "/files"},
                                  {"Site visits", "fact_check_outlined", "/inspections"},
                                  {"Records", "mic_outlined", "/records"},
                                  {"Reports", "article_outlined", "/reports"},
                                  {"Mailbox", "mail_outline", "/settings/email"},
                                  {"Calendar", "calendar_month_outlined", "/schedule"},
                              });
    return items;
}

const std::vector<GlobalNavItem>& globalNavigationItems() {
    // Once per run: a later environment switch does not change the list.
    static const std::vector<GlobalNavItem> items = buildGlobalNavigationItems(vondi::Config::isProduction());
    return items;
}

bool navItemSelected(const GlobalNavItem& item, std::string_view location) {
    return location.starts_with(item.route);
}

namespace {

// The first character (one code point) of word, upper-cased.
std::string upperFirstCharacter(std::string_view word) {
    if (word.empty()) return {};
    const char* start = word.data();
    // Gives null when the word ends with its first character; the whole word is then taken, so a
    // two-byte "é" keeps both bytes.
    const char* next = g_utf8_find_next_char(start, start + word.size());
    const std::size_t length = next ? static_cast<std::size_t>(next - start) : word.size();
    // Upper-casing can lengthen the text ("ß" becomes "SS"), and the new string must be released
    // with g_free().
    gchar* upper = g_utf8_strup(start, static_cast<gssize>(length));
    std::string result(upper);
    g_free(upper);
    return result;
}

}  // namespace

std::string userInitials(std::string_view name) {
    if (name.empty()) return "U";
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (true) {
        const std::size_t blank = name.find(' ', start);
        // Neighbouring or trailing blanks produce empty parts, which add no letter: "Ann " gives
        // "A", "Ann Mary Lee" gives "AL".
        parts.push_back(name.substr(start, blank == std::string_view::npos ? std::string_view::npos : blank - start));
        if (blank == std::string_view::npos) break;
        start = blank + 1;
    }
    if (parts.size() < 2) return upperFirstCharacter(name);
    return upperFirstCharacter(parts.front()) + upperFirstCharacter(parts.back());
}

}  // namespace quillory
