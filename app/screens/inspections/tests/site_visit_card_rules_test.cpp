// What the assessment's site-visit section and its cards say.
#include "app/screens/inspections/assessment/site_visit_card_rules.h"

#include "app/screens/inspections/list/inspection_list_rules.h"
#include "app/services/api/inspection_api.h"
#include "app/widgets/shared/components/inspection_attach_rules.h"

#include <gtest/gtest.h>

namespace quillory::site_visit_card_rules_cases {
namespace {

// Sets just the id and the assessments, so dates, counts and property keep their defaults.
InspectionSummary onAssessments(std::vector<vondi::InspectionRef> assessments) {
    InspectionSummary summary;
    summary.id = "v1";
    summary.assessments = std::move(assessments);
    return summary;
}

TEST(SiteVisitCardRules, HeaderCountsTheVisits) {
    EXPECT_EQ(siteVisitSectionHeader(0), "Site visits");
    EXPECT_EQ(siteVisitSectionHeader(1), "Site visits (1)");
    EXPECT_EQ(siteVisitSectionHeader(12), "Site visits (12)");
}

// The times 23:30 and 00:05 lie close to midnight on purpose: a conversion to UTC would move them
// to a neighbouring day in many time zones. The start replaces the creation date as soon as it is
// set.
TEST(SiteVisitCardRules, DateIsTheLocalDayOfTheStartElseTheCreation) {
    InspectionSummary summary;
    EXPECT_EQ(siteVisitCardDate(summary), std::nullopt);
    summary.createdAt = vondi::DateTime::local(2026, 3, 4, 23, 30);
    EXPECT_EQ(siteVisitCardDate(summary), "2026-03-04");
    summary.startedAt = vondi::DateTime::local(2026, 11, 9, 0, 5);
    EXPECT_EQ(siteVisitCardDate(summary), "2026-11-09");
    // A UTC time is shown on the user's own day.
    const vondi::DateTime utc = vondi::DateTime::utc(2026, 6, 30, 23, 59);
    summary.startedAt = utc;
    // The expected day is worked out from the machine's own zone, so the check holds anywhere. Two
    // hours east of UTC, for example, 23:59 on 30 June becomes 1 July. The first ten characters
    // are the date.
    EXPECT_EQ(siteVisitCardDate(summary), utc.toLocal().toIso8601String().substr(0, 10));
}

TEST(SiteVisitCardRules, AlsoOnNamesTheOtherAssessmentsOnCardAndList) {
    struct Case {
        const char* name;
        std::vector<vondi::InspectionRef> assessments;
        std::optional<std::string> card;
        std::string listTail;
    };
    const std::vector<Case> cases{
        {"only this one", {{"a1", "Elm"}}, std::nullopt, "Also on Elm"},
        {"one other", {{"a1", "Elm"}, {"a2", "Oak"}}, "Also on Oak", "Also on Elm, Oak"},
        {"nameless second", {{"a1", "Elm"}, {"a2", "Oak"}, {"a3", ""}}, "Also on Oak, another assessment",
         "Also on Elm, Oak, an assessment"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const InspectionSummary summary = onAssessments(c.assessments);
        // The card is shown on assessment a1 and leaves it out, so with a1 alone there is no text.
        // The list belongs to no assessment and names them all, hence "an assessment" there and
        // "another assessment" on the card.
        EXPECT_EQ(siteVisitAlsoOnText(summary, "a1"), c.card);
        const std::string subtitle = inspectionAttachSubtitle(summary);
        // Compares just the end of the subtitle, as other facts may come before it. If the
        // subtitle were shorter than the tail, the unsigned start would wrap round and substr
        // would throw, which fails the test.
        EXPECT_EQ(subtitle.substr(subtitle.size() - c.listTail.size()), c.listTail);
    }
}

TEST(SiteVisitCardRules, CountsLeaveOutClipsWhenThereAreNone) {
    InspectionSummary summary;
    summary.entryCount = 3;
    // A photo count of zero is still expected as "0 photos", unlike the clips, which are left out
    // until there are some.
    summary.photoCount = 0;
    std::vector<InspectionFact> facts = inspectionFacts(summary);
    ASSERT_EQ(facts.size(), 2u);
    EXPECT_EQ(facts[0].text, "3 observations");
    EXPECT_EQ(facts[1].text, "0 photos");
    summary.clipCount = 2;
    facts = inspectionFacts(summary);
    ASSERT_EQ(facts.size(), 3u);
    EXPECT_EQ(facts[2].text, "2 clips");
}

TEST(SiteVisitCardRules, SharedPropertyAndTheWarning) {
    auto at = [](const std::string& id, const char* property) {
        InspectionSummary summary;
        summary.id = id;
        // A null property leaves the field unset. Otherwise the id is the given letter and the
        // name is "Site P" or the like, so the expected "P" below is the id.
        if (property) summary.property = vondi::InspectionRef{property, std::string("Site ") + property};
        return summary;
    };
    const std::vector<InspectionSummary> listed{at("p1", "P"), at("p2", "P"), at("q", "Q"), at("n1", nullptr),
                                                at("n2", nullptr)};
    struct Case {
        const char* name;
        std::vector<std::string> chosen;
        std::optional<std::string> shared;
        bool warned;
    };
    // A visit without a property blocks a shared one but is no conflict: p1 with n1 shares nothing
    // and gives no warning. The warning takes two different known properties, as with p1 and q. An
    // id that is not in the list counts as having none.
    const std::vector<Case> cases{
        {"P and none", {"p1", "n1"}, std::nullopt, false},
        {"P and Q", {"p1", "q"}, std::nullopt, true},
        {"P and P", {"p1", "p2"}, "P", false},
        {"none and none", {"n1", "n2"}, std::nullopt, false},
        {"nothing chosen", {}, std::nullopt, false},
        {"not listed", {"gone"}, std::nullopt, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(sharedInspectionProperty(c.chosen, listed), c.shared);
        EXPECT_EQ(chosenInspectionsOnDifferentProperties(c.chosen, listed), c.warned);
    }
}

}  // namespace
}  // namespace quillory::site_visit_card_rules_cases
