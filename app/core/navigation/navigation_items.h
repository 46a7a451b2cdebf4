#pragma once

// The application's top-level destinations, shared by the side navigation
// and the drawer, and the initials both show for the signed-in user.

#include <string>
#include <string_view>
#include <vector>

namespace quillory {

struct GlobalNavItem {
    std::string label;
    std::string icon;  // a Material icon name
    std::string route;  // where the item goes; also the prefix that selects it
};

// Built once per run: "Claims" is present only when the environment selected
// at that time is not production.
const std::vector<GlobalNavItem>& globalNavigationItems();
// The same list for a given environment, built afresh.
std::vector<GlobalNavItem> buildGlobalNavigationItems(bool production);

// Whether item is the destination holding location (plain prefix test).
bool navItemSelected(const GlobalNavItem& item, std::string_view location);

// "U" for an empty name; one word gives its first letter, more words the
// first letters of the first and the last word, upper-cased.
std::string userInitials(std::string_view name);

}  // namespace quillory
