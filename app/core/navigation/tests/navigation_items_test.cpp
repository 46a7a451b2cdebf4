/*
 * Checks the rules behind the navigation entries as plain functions, with no window or session:
 * which destinations exist in and outside production, which of them a location selects, and how a
 * name becomes initials.
 */
#include "app/core/navigation/navigation_items.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quillory {
namespace {

std::vector<std::string> labelsOf(const std::vector<GlobalNavItem>& items) {
    std::vector<std::string> labels;
    for (const auto& item : items) labels.push_back(item.label);
    return labels;
}

TEST(GlobalNavigationItems, ClaimsOnlyOutsideProduction) {
    const std::vector<std::string> all{"Dashboard", "Projects", "Contacts",  "Properties", "Claims",  "Files",
                                       "Site visits", "Records", "Reports", "Mailbox",    "Calendar"};
    EXPECT_EQ(labelsOf(buildGlobalNavigationItems(false)), all);

    auto withoutClaims = all;
    // Position 4, counted from 0, is "Claims"; the other entries must keep their order.
    withoutClaims.erase(withoutClaims.begin() + 4);
    EXPECT_EQ(labelsOf(buildGlobalNavigationItems(true)), withoutClaims);
}

TEST(GlobalNavigationItems, SelectionIsAPlainPrefixOfTheLocation) {
    const auto items = buildGlobalNavigationItems(false);
    auto selected = [&](std::string_view location) {
        std::vector<std::string> labels;
        // Collects every match instead of stopping at the first, so two destinations claiming one
        // location would fail the comparison.
        for (const auto& item : items) {
            if (navItemSelected(item, location)) labels.push_back(item.label);
        }
        return labels;
    };
    EXPECT_EQ(selected("/reports/r1"), std::vector<std::string>{"Reports"});
    EXPECT_EQ(selected("/settings/email"), std::vector<std::string>{"Mailbox"});
    EXPECT_EQ(selected("/ovrin/projects/x"), std::vector<std::string>{"Projects"});
    EXPECT_TRUE(selected("/settings/profile").empty());
    // Being inside the module is not enough: "/ovrin/today" does not begin with the path of
    // Projects.
    EXPECT_TRUE(selected("/ovrin/today").empty());
}

TEST(UserInitials, FirstLettersOfFirstAndLastWord) {
    const struct {
        std::string name;
        std::string initials;
    } cases[] = {
        {"", "U"},
        {"ana", "A"},
        {"ana lee", "AL"},
        {"ana maria lee", "AL"},
        {"élodie martin", "ÉM"},
    };
    // "élodie" begins with a letter of two bytes in UTF-8, so initials must be cut and capitalised
    // by character, not by byte.
    for (const auto& c : cases) EXPECT_EQ(userInitials(c.name), c.initials) << c.name;
}

}  // namespace
}  // namespace quillory
