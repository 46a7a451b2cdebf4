// The team section's and the site-visit picker's rules, without a display.
#include "app/services/api/inspection_api.h"
#include "app/services/inspection/inspection_providers.h"
#include "app/widgets/shared/components/assessment_team_rules.h"
#include "app/widgets/shared/components/inspection_attach_rules.h"

#include "vondi_common/models/property.h"
#include "vondi_common/models/user.h"
#include "vondi_common/models/user_role.h"

#include <gtest/gtest.h>

using namespace quillory;
using vondi::Json;

namespace {

// Roles are built from JSON so that a row can express both a missing user and a null one.
vondi::UserRolePtr memberRole(const std::string& json) { return vondi::UserRole::fromJson(Json::parse(json)); }

// Writes the users as "id=email" in list order. A missing e-mail shows as "-" and an empty one as
// nothing ("u3="), so the two stay distinguishable in the expected text.
std::string idsAndEmails(const std::vector<vondi::UserPtr>& users) {
    std::string out;
    for (const auto& user : users) {
        if (!out.empty()) out += " ";
        out += user->id + "=" + user->email.value_or("-");
    }
    return out;
}

vondi::UserPtr userOf(const std::string& json) { return vondi::User::fromJson(Json::parse(json)); }

// Roles are reduced to one user per id, the signed-in user is dropped, and the rest are ordered by
// the raw bytes of their e-mail. Users that compare equal keep the order in which they were first
// met.
TEST(AssessmentTeamRules, AvailableUsersLeaveOutTheSignedInUserKeepOnePerIdAndSortByEmailBytes) {
    struct Case {
        const char* what;
        std::vector<std::string> roles;
        // No value means the signed-in user is not known yet, so there is no id to leave out.
        std::optional<std::string> signedIn;
        std::string users;
    };
    // In bytes "Z" (0x5A) comes before "a" (0x61), and "é" starts with 0xC3, after "z" (0x7A),
    // hence Zed, amy, zoe, émile. A missing and an empty e-mail count as equal, so u2 stays before
    // u3.
    const std::vector<Case> cases = {
        {"the signed-in user listed as a member is absent",
         {R"({"id":"r1","user":{"id":"me","email":"me@x"}})", R"({"id":"r2","user":{"id":"u2","email":"b@x"}})"},
         "me", "u2=b@x"},
        {"nobody left out while the sign-in is unknown",
         {R"({"id":"r1","user":{"id":"me","email":"me@x"}})"}, std::nullopt, "me=me@x"},
        {"two roles of one user: one row, the later record in the first place",
         {R"({"id":"r1","user":{"id":"u1","email":"a@x","firstName":"Old"}})",
          R"({"id":"r2","user":{"id":"u2","email":"a@x"}})",
          R"({"id":"r3","user":{"id":"u1","email":"a@x","firstName":"New"}})"},
         "me", "u1=a@x u2=a@x"},
        {"users without an e-mail come before those with one",
         {R"({"id":"r1","user":{"id":"u1","email":"a@x"}})", R"({"id":"r2","user":{"id":"u2"}})",
          R"({"id":"r3","user":{"id":"u3","email":""}})"},
         "me", "u2=- u3= u1=a@x"},
        {"upper case before lower case, never the locale's order",
         {R"({"id":"r1","user":{"id":"u1","email":"amy@x"}})", R"({"id":"r2","user":{"id":"u2","email":"Zed@x"}})",
          R"({"id":"r3","user":{"id":"u3","email":"\u00e9mile@x"}})", R"({"id":"r4","user":{"id":"u4","email":"zoe@x"}})"},
         "me", "u2=Zed@x u1=amy@x u4=zoe@x u3=\u00e9mile@x"},
        {"roles without a user are skipped",
         {R"({"id":"r1"})", R"({"id":"r2","user":null})", R"({"id":"r3","user":{"id":"u3","email":"c@x"}})"}, "me",
         "u3=c@x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<vondi::UserRolePtr> roles;
        for (const auto& json : c.roles) roles.push_back(memberRole(json));
        // Each row also gets a null role at the end, which has to be skipped without changing the
        // result.
        roles.push_back(nullptr);
        const auto users = availableShareUsers(roles, c.signedIn);
        EXPECT_EQ(idsAndEmails(users), c.users);
        // The id and e-mail are the same in both records of u1, so only the first name shows that
        // the later record replaced the earlier one.
        if (std::string(c.what).starts_with("two roles")) EXPECT_EQ(users[0]->firstName, "New");
    }
}

// The title comes from the names, the subtitle from the e-mail, and the letter from the first
// character of the name, or of the e-mail when there is no usable name.
TEST(AssessmentTeamRules, RowTextsAndAvatarLettersAreWholeCharacters) {
    struct Case {
        const char* user;
        const char* title;
        const char* subtitle;
        const char* letter;
    };
    // A first name of spaces counts as none, so that row shows "Unknown" and takes its letter from
    // the e-mail. Composing applies to the letter only: the title keeps "e" and its accent as they
    // came. Markup stays literal text, and the emoji's surrogate pair is one character.
    const std::vector<Case> cases = {
        {R"({"id":"u","firstName":"\u00e9mile","email":"e@x"})", "\u00e9mile", "e@x", "\u00c9"},
        // "e" and a combining acute: one letter, composed.
        {R"({"id":"u","firstName":"e\u0301va"})", "e\u0301va", "", "\u00c9"},
        {R"({"id":"u","email":"bo@x"})", "Unknown", "bo@x", "B"},
        {R"({"id":"u","firstName":"  ","email":"\u017curek@x"})", "Unknown", "\u017curek@x", "\u017b"},
        {R"({"id":"u"})", "Unknown", "", "U"},
        {R"({"id":"u","firstName":"<b>ann</b>","lastName":"lee"})", "<b>ann</b> lee", "", "<"},
        {R"({"id":"u","firstName":"\ud83d\ude00 Joy"})", "\U0001F600 Joy", "", "\U0001F600"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.user);
        const auto user = userOf(c.user);
        EXPECT_EQ(shareUserTitle(*user), c.title);
        EXPECT_EQ(shareUserSubtitle(*user), c.subtitle);
        EXPECT_EQ(shareUserAvatarLetter(*user), c.letter);
    }
}

// The list is changed in place and users are matched by id, so a fresh record of the same user
// does not become a second entry.
TEST(AssessmentTeamRules, ToggleKeepsTheOrderOfChoice) {
    const auto a = userOf(R"({"id":"a"})");
    const auto b = userOf(R"({"id":"b"})");
    const auto c = userOf(R"({"id":"c"})");
    const auto aAgain = userOf(R"({"id":"a","email":"new@x"})");
    std::vector<vondi::UserPtr> chosen;
    toggleShareUser(chosen, b, true);
    toggleShareUser(chosen, a, true);
    toggleShareUser(chosen, c, true);
    toggleShareUser(chosen, aAgain, true);
    // Stops the test on failure, because the removals below start from exactly this list.
    ASSERT_EQ(idsAndEmails(chosen), "b=- a=new@x c=-") << "a tick again replaces the record in its place";
    toggleShareUser(chosen, b, false);
    // A toggle without a value removes the user, just like false.
    toggleShareUser(chosen, c, std::nullopt);
    // Neither a null user nor unticking somebody who was not chosen may alter the list, so only a
    // is left, still with its newer e-mail.
    toggleShareUser(chosen, nullptr, true);
    toggleShareUser(chosen, userOf(R"({"id":"x"})"), false);
    EXPECT_EQ(idsAndEmails(chosen), "a=new@x");
}

// A visit with just an id and perhaps a property, whose name is made from its id. The other fields
// keep their defaults, which the subtitle test relies on.
InspectionSummary visit(const std::string& id, std::optional<std::string> property) {
    InspectionSummary summary;
    summary.id = id;
    if (property) summary.property = vondi::InspectionRef{*property, "Property " + *property};
    return summary;
}

// The two rules treat a visit without a property differently: it prevents a shared property but
// does not cause the warning, which needs two different known properties.
TEST(InspectionAttachRules, SharedPropertyAndWarningOfTheChosenVisits) {
    const std::vector<InspectionSummary> listed = {visit("p1", "P"), visit("p2", "P"), visit("q1", "Q"),
                                                   visit("n1", std::nullopt), visit("n2", std::nullopt)};
    struct Case {
        std::vector<std::string> chosen;
        std::optional<std::string> shared;
        bool warning;
    };
    // p1 with n1 therefore gives neither a shared property nor a warning, while p1, q1 and n1 do
    // warn. An id that is not in the list is ignored, so p1 with "unlisted" still shares P.
    const std::vector<Case> cases = {
        {{}, std::nullopt, false},
        {{"p1"}, "P", false},
        {{"p1", "p2"}, "P", false},
        {{"p1", "n1"}, std::nullopt, false},
        {{"p1", "q1"}, std::nullopt, true},
        {{"p1", "q1", "n1"}, std::nullopt, true},
        {{"n1", "n2"}, std::nullopt, false},
        {{"p1", "unlisted"}, "P", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.chosen));
        EXPECT_EQ(sharedInspectionProperty(c.chosen, listed), c.shared);
        EXPECT_EQ(chosenInspectionsOnDifferentProperties(c.chosen, listed), c.warning);
    }
    // Without an assessment the filter equals a default one; with an id it is the filter for that
    // id.
    EXPECT_EQ(attachableInspections(std::nullopt), InspectionListFilter{});
    EXPECT_EQ(attachableInspections("a1"), InspectionListFilter{"a1"});
}

// The parts come in a fixed order: status, inspector, property, observation count, other
// assessments. Unknown parts are left out together with their separator.
TEST(InspectionAttachRules, RowSubtitlesJoinTheKnownParts) {
    InspectionSummary bare = visit("v", std::nullopt);
    // The status and the count are shown even for an otherwise empty visit, so a count of 0 is
    // written out.
    EXPECT_EQ(inspectionAttachSubtitle(bare), "In progress \u00b7 0 observations");
    InspectionSummary full = visit("v", "P");
    full.status = vondi::InspectionStatus::signedOff;
    full.inspector = vondi::InspectionRef{"u1", "Ann Lee"};
    full.entryCount = 3;
    // The second assessment has an empty name and must read "an assessment" instead of leaving a
    // gap after the comma.
    full.assessments = {vondi::InspectionRef{"a1", "Storm"}, vondi::InspectionRef{"a2", ""}};
    EXPECT_EQ(inspectionAttachSubtitle(full),
              "Signed off \u00b7 Ann Lee \u00b7 Property P \u00b7 3 observations \u00b7 Also on Storm, an assessment");
}

// A property is suggested only if none is selected, the loaded list is there, the chosen visits
// share one property, and that property is among those loaded. Otherwise the result is null.
TEST(AssessmentTeamRules, TheChosenVisitsPickTheFirstLoadedPropertyTheyShareUnlessOneIsSelected) {
    const std::vector<InspectionSummary> listed = {visit("p1", "P"), visit("p2", "P"), visit("q1", "Q")};
    const auto first = vondi::Property::fromJson(Json::object({{"id", "P"}, {"name", "First"}}));
    const auto twin = vondi::Property::fromJson(Json::object({{"id", "P"}, {"name", "Twin"}}));
    const auto other = vondi::Property::fromJson(Json::object({{"id", "Q"}}));
    // The null entry comes first so that the search has to step over it, and first and twin share
    // the id P to show that the earlier one is taken.
    const std::vector<vondi::PropertyPtr> loaded = {nullptr, other, first, twin};
    EXPECT_EQ(propertyForChosenInspections(false, {"p1", "p2"}, listed, &loaded), first);
    EXPECT_EQ(propertyForChosenInspections(true, {"p1", "p2"}, listed, &loaded), nullptr) << "one is selected";
    // A null list stands for properties not yet loaded, and is accepted as input just like a list
    // without a match.
    EXPECT_EQ(propertyForChosenInspections(false, {"p1", "p2"}, listed, nullptr), nullptr) << "still loading";
    EXPECT_EQ(propertyForChosenInspections(false, {"p1", "q1"}, listed, &loaded), nullptr) << "two properties";
    EXPECT_EQ(propertyForChosenInspections(false, {}, listed, &loaded), nullptr);
    const std::vector<vondi::PropertyPtr> without = {other};
    EXPECT_EQ(propertyForChosenInspections(false, {"p1"}, listed, &without), nullptr) << "not among those loaded";
}

}  // namespace
