// The details panel's rules, without a display.
#include "app/widgets/shared/components/assessment_details_rules.h"

#include "vondi_common/models/address.h"
#include "vondi_common/models/property.h"

#include <gtest/gtest.h>

using namespace quillory;
using vondi::Json;

namespace {

// The name key is left out entirely when no name is given, so tests can tell a property without a
// name from one whose name is blank.
vondi::PropertyPtr property(const std::string& id, std::optional<std::string> name = std::nullopt) {
    Json json = Json::object({{"id", id}});
    if (name) json["name"] = *name;
    return vondi::Property::fromJson(json);
}

// Keeps the list's order, so the comparisons below check position as well as content. It
// dereferences each pointer, so the list must hold no null.
std::vector<std::string> idsOf(const std::vector<vondi::PropertyPtr>& properties) {
    std::vector<std::string> ids;
    for (const auto& p : properties) ids.push_back(p->id);
    return ids;
}

// The options are built from the loaded list plus the current selection, and the selection is then
// looked up in them by id, so the dropdown and the chosen row refer to the same record.
TEST(AssessmentDetailsRules, OptionsKeepEachIdOnceDropEmptyIdsAndPutAnUnlistedSelectionFirst) {
    const auto a = property("p-a", "Quay");
    const auto twin = property("p-a", "Quay again");
    const auto blank = property("", "No id");
    const auto b = property("p-b");
    // Covers the awkward input in one list: twin repeats the id of a, and blank has an empty id.
    // Only a and b may remain.
    const std::vector<vondi::PropertyPtr> loaded = {a, twin, blank, b};

    EXPECT_EQ(idsOf(propertyOptions(loaded, nullptr)), (std::vector<std::string>{"p-a", "p-b"}));
    // Compares the pointers, since a and twin have the same id and only identity shows which one
    // stayed.
    EXPECT_EQ(propertyOptions(loaded, nullptr)[0], a) << "the first of an id is kept";

    const auto edited = property("p-edit", "Edited");
    const auto options = propertyOptions(loaded, edited);
    EXPECT_EQ(idsOf(options), (std::vector<std::string>{"p-edit", "p-a", "p-b"}));
    // An edited property that is not among the loaded ones can still be resolved, because it was
    // put in front of the options first.
    EXPECT_EQ(resolveSelectedProperty(options, edited), edited);

    // A listed selection is not listed twice; the listed record is the one shown as chosen.
    const auto sameAsA = property("p-a", "Stale copy");
    EXPECT_EQ(idsOf(propertyOptions(loaded, sameAsA)), (std::vector<std::string>{"p-a", "p-b"}));
    // The selection carries the id p-a but is another object. The lookup goes by id and returns a,
    // so the name shown is "Quay" and not "Stale copy".
    EXPECT_EQ(resolveSelectedProperty(propertyOptions(loaded, sameAsA), sameAsA), a);
    // A selection without an id is neither listed nor chosen.
    EXPECT_EQ(idsOf(propertyOptions(loaded, blank)), (std::vector<std::string>{"p-a", "p-b"}));
    // An empty id matches nothing, so the result is null, just as when there is no selection.
    EXPECT_EQ(resolveSelectedProperty(propertyOptions(loaded, blank), blank), nullptr);
    EXPECT_EQ(resolveSelectedProperty(options, nullptr), nullptr);

    // The two fallbacks differ: a nameless property is "Unnamed Property" in the list but gives
    // "Property Assessment" as the assessment's name.
    EXPECT_EQ(propertyOptionLabel(*b), "Unnamed Property");
    EXPECT_EQ(propertyOptionLabel(*a), "Quay");
    EXPECT_EQ(propertyAssessmentName(*a), "Quay Assessment");
    EXPECT_EQ(propertyAssessmentName(*b), "Property Assessment");
    // A blank name is none: no empty dropdown row, no " Assessment".
    EXPECT_EQ(propertyOptionLabel(*property("p-c", "  ")), "Unnamed Property");
    EXPECT_EQ(propertyAssessmentName(*property("p-c", "")), "Property Assessment");
}

// First a four-digit word starting with 19 or 20 is searched for, and only if there is none is the
// trimmed text read as one integer. "2004-05" gives 2004 because the hyphen ends the word, while
// "1890s" fails both steps.
TEST(AssessmentDetailsRules, TheYearIsAWholeWordRunOf19Or20ElseTheWholeTextAsAnInteger) {
    struct Case {
        std::optional<std::string> text;
        std::optional<int> year;
    };
    // Underscores and letters count as part of a word, so "_1999" has no match. The integer step
    // has no lower limit for years: "-12" comes back as -12, but "+-12" is not a number.
    const std::vector<Case> cases = {
        {"circa 1985", 1985},
        {"2004-05", 2004},
        {"1850", 1850},          // no run of 19 or 20: read as a whole
        {"built 19851", std::nullopt},
        {"built 1985a or 2001", 2001},  // 1985a is no whole word
        {"_1999", std::nullopt},
        {"1890s", std::nullopt},
        {"no digits at all", std::nullopt},
        {"", std::nullopt},
        {std::nullopt, std::nullopt},
        {" 1850 ", 1850},
        {"-12", -12},
        {"+-12", std::nullopt},
        {"99999999999", std::nullopt},  // past int: none rather than a wrapped year
        {"\xE9" "1999", 1999},          // GLib's Unicode \b would not see a boundary after é
        {"\xff\xfe" "2010", 2010},      // no UTF-8
        {"\xd9\xa1\xd9\xa9\xd9\xa8\xd9\xa5", std::nullopt},  // Arabic-Indic digits are no year
    };
    for (const Case& c : cases) {
        EXPECT_EQ(constructionYear(c.text), c.year) << c.text.value_or("<none>");
    }
}

// The change holds optional texts: none leaves the field as it is, while an empty text clears it.
TEST(AssessmentDetailsRules, AnAddressPickWritesCountryHeightYearAndAnEmptyNameOnly) {
    // Builds a fresh address with just an id and lets the row fill in what it needs, so no row
    // inherits values from another.
    auto address = [](std::function<void(vondi::Address&)> fill) {
        vondi::Address a("addr-1");
        fill(a);
        return std::optional<vondi::Address>(a);
    };
    // Cleared: the country forgotten, the year cleared, the room height back to 2.4.
    const AddressPickChange cleared = addressPickChange(std::nullopt, "Home");
    EXPECT_FALSE(cleared.propertyCountry);
    // Without an address there is no country to follow, so the locale is left alone. With one, the
    // flag is expected in each row below.
    EXPECT_FALSE(cleared.syncLocale);
    EXPECT_EQ(cleared.yearBuiltText, "");
    EXPECT_EQ(cleared.roomHeightText, "2.4");
    // The name "Home" stays when the address is cleared. Only the year and the room height are
    // reset.
    EXPECT_FALSE(cleared.propertyNameText);

    struct Case {
        const char* what;
        std::optional<vondi::Address> address;
        std::string name;
        std::optional<std::string> height, year, propertyName;
    };
    // A height equal to the default 2.4 produces no write, and a building height of 2.4 still
    // takes precedence: the 9.0 beside it is not used as a substitute. With 18.5 and 21.0 the
    // building height 18.5 is written.
    const std::vector<Case> cases = {
        {"nothing known", address([](auto& a) { a.country = "NZ"; }), "", std::nullopt, std::nullopt, std::nullopt},
        {"building height 2.4", address([](auto& a) { a.buildingHeight = 2.4; a.height = 9.0; }), "", std::nullopt,
         std::nullopt, std::nullopt},
        {"height 3.1", address([](auto& a) { a.height = 3.1; }), "", "3.1", std::nullopt, std::nullopt},
        {"building height first", address([](auto& a) { a.buildingHeight = 18.5; a.height = 21.0; }), "", "18.5",
         std::nullopt, std::nullopt},
        {"a year found", address([](auto& a) { a.constructionDate = "circa 1985"; }), "", std::nullopt, "1985",
         std::nullopt},
        {"no year leaves it", address([](auto& a) { a.constructionDate = "unknown"; }), "", std::nullopt, std::nullopt,
         std::nullopt},
        {"a building fills an empty name", address([](auto& a) { a.building = "Queen Street Lofts"; }), "", std::nullopt,
         std::nullopt, "Queen Street Lofts"},
        {"a typed name stays", address([](auto& a) { a.building = "Queen Street Lofts"; }), "Mine", std::nullopt,
         std::nullopt, std::nullopt},
        {"an empty building name", address([](auto& a) { a.building = ""; }), "", std::nullopt, std::nullopt,
         std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const AddressPickChange change = addressPickChange(c.address, c.name);
        EXPECT_TRUE(change.syncLocale);
        // The country is passed on exactly as the address has it, including when it has none.
        EXPECT_EQ(change.propertyCountry, c.address->country);
        EXPECT_EQ(change.roomHeightText, c.height);
        EXPECT_EQ(change.yearBuiltText, c.year);
        EXPECT_EQ(change.propertyNameText, c.propertyName);
    }
}

// The text is month/day/year without padding, and the time of day is dropped, so 7 March 2025 at
// 9:30 reads "3/7/2025".
TEST(AssessmentDetailsRules, TheDateReadsWithoutLeadingZerosAndThePickerSpansTwoYearsBackAndOneAhead) {
    EXPECT_EQ(inspectionDateText(vondi::DateTime::local(2025, 3, 7, 9, 30)), "3/7/2025");
    EXPECT_EQ(inspectionDateText(vondi::DateTime::local(2026, 12, 25)), "12/25/2026");

    // The afternoon time is deliberate: the limits must come out as midnight of their days, not
    // 15:20.
    const vondi::DateTime now = vondi::DateTime::local(2026, 5, 4, 15, 20);
    const vondi::DateTime first = vondi::DateTime::local(2024, 5, 4);  // 730 days back over a leap day
    const vondi::DateTime last = vondi::DateTime::local(2027, 5, 4);
    struct Case {
        const char* what;
        vondi::DateTime inspected;
        vondi::DateTime initial;
    };
    // The initial day is the inspection date cut to midnight and then held within the limits. 8:00
    // on the first day therefore opens on that same day at 0:00, and 2030 is pulled back to the
    // last day.
    const std::vector<Case> cases = {
        {"inside", vondi::DateTime::local(2025, 3, 7, 10), vondi::DateTime::local(2025, 3, 7)},
        {"over 730 days ago opens on the first day", vondi::DateTime::local(2020, 1, 1), first},
        {"past a year ahead opens on the last day", vondi::DateTime::local(2030, 1, 1), last},
        {"the first day itself", vondi::DateTime::local(2024, 5, 4, 8), first},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto range = inspectionDatePickerRange(c.inspected, now);
        // The limits depend on the current time alone, so they are the same in each row whatever
        // the inspection date.
        EXPECT_EQ(range.first, first);
        EXPECT_EQ(range.last, last);
        EXPECT_EQ(range.initial, c.initial);
    }
}

}  // namespace
