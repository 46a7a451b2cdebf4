// The cards' subtitle, the items split and which sections show.
#include "app/screens/inspections/saved_sections/saved_section_rules.h"
#include "app/screens/inspections/steps/step_rules.h"
#include "app/services/api/inspection_api.h"

#include <gtest/gtest.h>

namespace quillory {
namespace {

// The id is built from the use count, so saved(3) has the id "ss-3". Tests tell sections apart by
// it, and two sections in one list need different counts to have different ids.
SavedSection saved(std::int64_t uses, std::optional<std::string> lastUse = std::nullopt, bool removed = false) {
    SavedSection section;
    section.id = "ss-" + std::to_string(uses);
    section.title = "Room";
    section.useCount = uses;
    if (lastUse) section.lastUsedAt = vondi::DateTime::parse(*lastUse);
    if (removed) section.removedAt = vondi::DateTime::parse("2026-01-02T10:00:00Z");
    return section;
}

TEST(SavedSectionRules, SubtitleGivesTheUseAndTheLocalDateOfTheLastUse) {
    // The dates expected below hold only in this zone. The checks are EXPECT, not ASSERT, so a
    // wrong subtitle still reaches the last line, which clears the zone for the tests after this
    // one.
    vondi::DateTime::setLocalTimeZoneForTesting("Pacific/Auckland");
    struct Case {
        SavedSection section;
        std::string subtitle;
    };
    // The last two rows sit on either side of local midnight: Auckland is 13 hours ahead in
    // December, so 10:59 UTC is 23:59 on the 31st and 11:00 UTC is 00:00 on 1 January.
    const Case cases[] = {
        {saved(0), "0 uses"},
        {saved(1), "1 uses"},
        // 23:30 UTC on 4 March is the morning of the 5th in Auckland.
        {saved(4, "2024-03-04T23:30:00Z"), "4 uses · last used 2024-03-05"},
        {saved(12, "2025-12-31T10:59:00Z"), "12 uses · last used 2025-12-31"},
        {saved(12, "2025-12-31T11:00:00Z"), "12 uses · last used 2026-01-01"},
    };
    for (const Case& c : cases) EXPECT_EQ(savedSectionCardSubtitle(c.section), c.subtitle);
    vondi::DateTime::setLocalTimeZoneForTesting(std::nullopt);
}

TEST(SavedSectionRules, ItemLinesAreTrimmedWithBlankLinesDropped) {
    struct Case {
        std::string text;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"  Ceiling \n\n Walls  \n", {"Ceiling", "Walls"}},
        {"", {}},
        {" \n\t\n ", {}},
        {"Door\r\nSlab", {"Door", "Slab"}},
        {"Skirting · north wall", {"Skirting · north wall"}},
    };
    for (const Case& c : cases) EXPECT_EQ(savedSectionItemLines(c.text), c.lines) << c.text;
    EXPECT_EQ(savedSectionItemsText({"Door", "Slab"}), "Door\nSlab");
    // Joining and splitting must be inverses for clean lines, or opening and saving an unchanged
    // section would alter its items.
    EXPECT_EQ(savedSectionItemLines(savedSectionItemsText({"Door", "Slab"})), (std::vector<std::string>{"Door", "Slab"}));
    EXPECT_EQ(trimmedSectionName("  Hall "), "Hall");
    EXPECT_EQ(trimmedSectionName("   "), "");
}

TEST(SavedSectionRules, OnlySectionsWithoutARemovalTimeShowInTheirOrder) {
    // The removed section sits between the two kept ones, so the result must close the gap and
    // still keep 3 before 2.
    const std::vector<SavedSection> mixed{saved(3), saved(1, std::nullopt, true), saved(2)};
    const std::vector<SavedSection> shown = visibleSavedSections(mixed);
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].id, "ss-3");
    EXPECT_EQ(shown[1].id, "ss-2");
    EXPECT_TRUE(visibleSavedSections({saved(1, std::nullopt, true), saved(2, std::nullopt, true)}).empty());
}

}  // namespace
}  // namespace quillory
