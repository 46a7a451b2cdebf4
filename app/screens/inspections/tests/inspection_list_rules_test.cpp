// The site-visit list's rules as tables: scope and counts, matching, and what
// a tile says and opens.
#include "app/screens/inspections/list/inspection_list_rules.h"

#include "vondi_common/theme/tokens/app_colors.h"
#include "vondi_common/utils/date_time.h"

#include <gtest/gtest.h>

#include <optional>

namespace quillory::inspection_list_rules_cases {
namespace {

using vondi::EntityListScope;
using vondi::InspectionRef;
using vondi::InspectionStatus;

// The jobs end up in the assessments field. The defaults describe the user's own visit in
// progress, on no job and with no inspector, so each case names only what differs.
InspectionSummary visit(std::string id, std::string title, bool mine = true,
                        InspectionStatus status = InspectionStatus::inProgress, std::vector<InspectionRef> jobs = {},
                        std::optional<InspectionRef> inspector = std::nullopt) {
    InspectionSummary s;
    s.id = std::move(id);
    s.title = std::move(title);
    s.mine = mine;
    s.status = status;
    s.assessments = std::move(jobs);
    s.inspector = std::move(inspector);
    return s;
}

// Keeps the list's order, so the comparisons below also check that filtering does not reorder the
// visits.
std::vector<std::string> ids(const std::vector<InspectionSummary>& list) {
    std::vector<std::string> out;
    for (const auto& s : list) out.push_back(s.id);
    return out;
}

// A stored team scope takes effect only if the list holds somebody else's visit. With the user's
// own visits alone it falls back to mine, as the first row shows, and the second list keeps
// whichever scope was stored.
TEST(InspectionListRulesTest, ScopeIsStoredOnlyWhileOthersAreListed) {
    const std::vector<InspectionSummary> allMine = {visit("a", "A"), visit("b", "B")};
    const std::vector<InspectionSummary> mixed = {visit("a", "A"), visit("t", "T", false), visit("b", "B")};
    struct Case {
        const std::vector<InspectionSummary>* list;
        EntityListScope stored;
        bool others;
        EntityListScope scope;
        std::vector<std::string> shown;
    };
    const Case cases[] = {
        {&allMine, EntityListScope::team, false, EntityListScope::mine, {"a", "b"}},
        {&allMine, EntityListScope::mine, false, EntityListScope::mine, {"a", "b"}},
        {&mixed, EntityListScope::team, true, EntityListScope::team, {"a", "t", "b"}},
        {&mixed, EntityListScope::mine, true, EntityListScope::mine, {"a", "b"}},
    };
    for (const Case& c : cases) {
        const InspectionListShown shown = inspectionListShown(*c.list, {}, c.stored);
        EXPECT_EQ(shown.othersPresent, c.others);
        EXPECT_EQ(shown.scope, c.scope);
        EXPECT_EQ(ids(shown.items), c.shown);
    }
    // The tabs count the matching visits, not the shown ones.
    const InspectionListShown filtered = inspectionListShown(mixed, {.search = "t"}, EntityListScope::mine);
    EXPECT_EQ(filtered.mineCount, 0);
    EXPECT_EQ(filtered.matchingCount, 1);
}

// Search, status and job narrow the list together: "elm" alone finds two visits, and with the
// status in progress only one is left.
TEST(InspectionListRulesTest, MatchesBySearchStatusAndJob) {
    const InspectionRef elm{"asm-1", "14 Elm Street"};
    const InspectionRef oak{"asm-2", "Oak Road"};
    const std::vector<InspectionSummary> all = {
        visit("roof", "Roof check", true, InspectionStatus::inProgress, {elm}, InspectionRef{"u1", "Ann Lee"}),
        visit("fence", "Fence", false, InspectionStatus::signedOff, {elm, oak}, InspectionRef{"u2", "Bo Park"}),
        visit("loose", "Kitchen", false, InspectionStatus::inProgress, {}, std::nullopt),
    };
    struct Case {
        InspectionListQuery query;
        std::vector<std::string> found;
        bool filtered;
    };
    // The search ignores case and outer spaces. One made only of spaces finds everything and does
    // not count as a filter, while "asm-1" finds nothing and still does.
    const Case cases[] = {
        {{}, {"roof", "fence", "loose"}, false},
        {{.search = "   "}, {"roof", "fence", "loose"}, false},
        {{.search = "  OAK road "}, {"fence"}, true},        // an assessment's name
        {{.search = "elm"}, {"roof", "fence"}, true},
        {{.search = "bo park"}, {"fence"}, true},            // the inspector's name
        {{.search = "kitch"}, {"loose"}, true},              // the title
        {{.search = "asm-1"}, {}, true},                     // ids are not searched
        {{.status = InspectionStatus::signedOff}, {"fence"}, true},
        {{.status = InspectionStatus::inProgress}, {"roof", "loose"}, true},
        {{.job = InspectionJobFilter::onJob}, {"roof", "fence"}, true},
        {{.job = InspectionJobFilter::notOnJob}, {"loose"}, true},
        {{.search = "elm", .status = InspectionStatus::inProgress}, {"roof"}, true},
    };
    for (const Case& c : cases) {
        // Names the search text in a failure, since the cases share the same two checks.
        SCOPED_TRACE(c.query.search);
        // Uses the team scope, so that the visits of others are not hidden and the result depends
        // on the query alone.
        EXPECT_EQ(ids(inspectionListShown(all, c.query, EntityListScope::team).items), c.found);
        EXPECT_EQ(inspectionListFiltered(c.query), c.filtered);
    }
}

// A tile leads to an assessment only if the visit has exactly one job. With two there is no single
// target, so it carries the visit alone. A job with an empty name is shown by its id.
TEST(InspectionListRulesTest, TileTextsAndTarget) {
    struct Case {
        std::vector<InspectionRef> jobs;
        std::string subtitle;
        std::optional<std::string> assessment;
    };
    const Case cases[] = {
        {{}, "Not on a job", std::nullopt},
        {{{"a1", "Elm Street"}}, "Job: Elm Street", "a1"},
        {{{"a1", ""}}, "Job: a1", "a1"},
        {{{"a1", "Elm Street"}, {"a2", ""}}, "Jobs: Elm Street, a2", std::nullopt},
    };
    for (const Case& c : cases) {
        const InspectionSummary s = visit("v1", "Visit", true, InspectionStatus::inProgress, c.jobs);
        EXPECT_EQ(inspectionSubtitle(s), c.subtitle);
        EXPECT_EQ(inspectionTileTarget(s), (InspectionTarget{.record = "v1", .assessment = c.assessment}));
    }

    InspectionSummary s = visit("v1", "Visit");
    s.entryCount = 12;
    s.photoCount = 3;
    EXPECT_EQ(inspectionFacts(s), (std::vector<InspectionFact>{{InspectionFactKind::observations, "12", "12 observations"},
                                                               {InspectionFactKind::photos, "3", "3 photos"}}));
    // The facts above had no clips entry; it is added at the end once a clip is counted.
    s.clipCount = 1;
    ASSERT_EQ(inspectionFacts(s).size(), 3u);
    EXPECT_EQ(inspectionFacts(s).back().text, "1 clips");

    EXPECT_EQ(inspectionInspectorTooltip(s), "Inspector: Unknown");
    // An inspector with an empty name is treated like a missing one.
    s.inspector = InspectionRef{"u1", ""};
    EXPECT_EQ(inspectionInspectorTooltip(s), "Inspector: Unknown");
    s.inspector = InspectionRef{"u1", "Ann Lee"};
    EXPECT_EQ(inspectionInspectorTooltip(s), "Inspector: Ann Lee");

    const auto created = vondi::DateTime::parse("2026-01-05T10:00:00Z");
    const auto started = vondi::DateTime::parse("2026-01-06T08:00:00Z");
    s.createdAt = created;
    // The creation time stands in until a start time is known; after that the start time wins,
    // although it is the later of the two here.
    EXPECT_EQ(inspectionStartedAt(s), created);
    s.startedAt = started;
    EXPECT_EQ(inspectionStartedAt(s), started);

    const auto& palette = vondi::AppSemanticColors::light();
    EXPECT_EQ(inspectionStatusText(s), "In progress");
    EXPECT_EQ(inspectionStatusColor(inspectionSignedOff(s), palette), palette.statusOpen);
    s.status = InspectionStatus::signedOff;
    EXPECT_EQ(inspectionStatusText(s), "Signed off");
    EXPECT_EQ(inspectionStatusColor(inspectionSignedOff(s), palette), palette.statusDone);
}

// Local times in Auckland for one case only: the program's other cases keep the process's zone.
struct InAuckland {
    InAuckland() { vondi::DateTime::setLocalTimeZoneForTesting("Pacific/Auckland"); }
    // Runs even if an assertion leaves the case early, so the changed zone cannot reach the cases
    // that follow.
    ~InAuckland() { vondi::DateTime::setLocalTimeZoneForTesting(std::nullopt); }
};

TEST(InspectionListRulesTest, UntitledVisitIsNamedByItsLocalStartDate) {
    InAuckland inAuckland;
    InspectionSummary s = visit("v1", "", true, InspectionStatus::inProgress,
                                {{"a1", "Elm Street"}, {"a2", "Oak Road"}});
    // Auckland is 13 hours ahead of UTC in January, so 20:00 on the 5th is 09:00 on the 6th there.
    // A title made from the UTC date would show the wrong day.
    s.startedAt = vondi::DateTime::parse("2026-01-05T20:00:00Z");  // the 6th in Auckland
    EXPECT_EQ(s.displayTitle(), "Inspection 2026-01-06");
    // The search must match the title as displayed, since the stored one is empty here.
    EXPECT_EQ(ids(inspectionListShown({s}, {.search = "inspection 2026-01-06"}, EntityListScope::mine).items),
              std::vector<std::string>{"v1"});
}

TEST(InspectionListRulesTest, GeneratedAssessmentIdIsOnePathSegment) {
    EXPECT_EQ(generatedAssessmentLocation("asm-1"), "/assessments/asm-1?chat=1");
    // Slash, question mark and hash become %2F, %3F and %23. Left as they are, they would split
    // the path, start the query early or cut off the rest, and chat=1 would no longer be read as
    // the query.
    EXPECT_EQ(generatedAssessmentLocation("a/b?x#y"), "/assessments/a%2Fb%3Fx%23y?chat=1");
}

}  // namespace
}  // namespace quillory::inspection_list_rules_cases
