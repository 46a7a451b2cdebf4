// The site-visit screen's rules over its state: counts, the job label, the
// title per step, the step back, the layout widths, the banner, the start
// body and how a new record moves the selection.
#include "app/screens/inspections/inspection_screen_state.h"

#include "vondi_common/models/inspection_record.h"

#include <gtest/gtest.h>

namespace quillory::inspection_screen_state_cases {
namespace {

using vondi::InspectionRecord;
using vondi::Json;

// The title is derived from the id, so section("s1", 0) reads "Room s1". A deleted section keeps
// its title and position and only gains deletedAt, so code that ignores that field would still
// count it as active.
Json section(const std::string& id, int position, bool deleted = false) {
    Json out = Json::object({{"id", id}, {"title", "Room " + id}, {"position", position}});
    if (deleted) out["deletedAt"] = "2026-01-01T00:00:00Z";
    return out;
}
// An unfiled entry has no sectionId key at all, rather than a null or empty one. Deletion works as
// for sections: the entry stays in the list, marked by deletedAt.
Json entry(const std::string& id, std::optional<std::string> sectionId, bool deleted = false) {
    Json out = Json::object({{"id", id}, {"status", "DONE"}});
    if (sectionId) out["sectionId"] = *sectionId;
    if (deleted) out["deletedAt"] = "2026-01-01T00:00:00Z";
    return out;
}
// Records go through InspectionRecord::fromJson, so the rules run on a parsed model and not on one
// put together field by field. The title "Unit 4" is fixed here, and the title case relies on it.
InspectionRecord record(Json sections, Json entries, const char* status = "IN_PROGRESS", Json assessments = Json::array()) {
    return InspectionRecord::fromJson(Json::object({{"id", "r1"}, {"title", "Unit 4"}, {"status", status},
                                                    {"sections", std::move(sections)}, {"entries", std::move(entries)},
                                                    {"assessments", std::move(assessments)}}));
}
Json ref(const std::string& id, const std::string& name) { return Json::object({{"id", id}, {"name", name}}); }

// Zero takes the plural, so the rule is "exactly one", not "at most one".
TEST(InspectionScreenStateTest, CountsAddAnSUnlessOne) {
    EXPECT_EQ(inspectionCount(1, "photo"), "1 photo");
    EXPECT_EQ(inspectionCount(2, "photo"), "2 photos");
    EXPECT_EQ(inspectionCount(0, "photo"), "0 photos");
}

TEST(InspectionScreenStateTest, JobLabelFromTheAssessments) {
    struct Case {
        const char* what;
        Json assessments;
        std::optional<std::string> target;
        std::optional<std::string> label;
    };
    // An empty label means the rule has nothing to offer and the caller falls back to its own. A
    // target is binding even when its name is empty: with a1 unnamed and a2 "Oak Rd", target a1
    // gives no label, while the same list without a target gives "Oak Rd". Two named assessments
    // without a target give the shared count instead of picking one.
    const std::vector<Case> cases = {
        {"the target's, named", Json::array({ref("a1", "Elm St"), ref("a2", "Oak Rd")}), "a2", "Oak Rd"},
        {"the target's, empty: the caller's label", Json::array({ref("a1", ""), ref("a2", "Oak Rd")}), "a1", std::nullopt},
        {"one named", Json::array({ref("a1", ""), ref("a2", "Oak Rd")}), std::nullopt, "Oak Rd"},
        {"two named", Json::array({ref("a1", "Elm St"), ref("a2", "Oak Rd")}), std::nullopt, "Shared by 2 assessments"},
        {"one unnamed", Json::array({ref("a1", "")}), std::nullopt, std::nullopt},
        {"none", Json::array(), std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(inspectionJobLabel(record(Json::array(), Json::array(), "IN_PROGRESS", c.assessments), c.target), c.label);
    }
}

TEST(InspectionScreenStateTest, TitlePerStepAndPlainTextTitles) {
    InspectionRecord visit = record(Json::array(), Json::array());
    InspectionScreenState state;
    // Without a record the title is the start's, here with the state still at its default step.
    EXPECT_EQ(inspectionTitle(state, nullptr), "Start site visit");
    const std::vector<std::pair<InspectionStep, std::string>> steps = {{InspectionStep::suggestions, "Suggested sections"},
                                                                      {InspectionStep::working, "Unit 4"},
                                                                      {InspectionStep::finish, "Finish site visit"},
                                                                      {InspectionStep::details, "Site visit details"}};
    for (const auto& [step, title] : steps) {
        state.step = step;
        EXPECT_EQ(inspectionTitle(state, &visit), title);
    }
    // Only the working step shows the record's own title, so that is the step where an empty title
    // needs the general wording.
    state.step = InspectionStep::working;
    visit.title = "";
    EXPECT_EQ(inspectionTitle(state, &visit), "Site visit");
}

TEST(InspectionScreenStateTest, StepBackPerStepOpenedAndWidth) {
    struct Case {
        InspectionStep step;
        bool opened;
        int width;
        bool hasRecord;
        bool back;
    };
    // The finish, details and suggestions steps step back at each width tried, whether or not a
    // section was opened. The working step has one only when a section was opened and the window
    // is narrow: 719 steps back, 720 does not, because from there the list stands beside the
    // section. The last row shows that without a record there is no step back at all.
    const std::vector<Case> cases = {
        {InspectionStep::finish, false, 1280, true, true},   {InspectionStep::details, true, 600, true, true},
        {InspectionStep::suggestions, false, 720, true, true}, {InspectionStep::working, true, 719, true, true},
        {InspectionStep::working, true, 720, true, false},   {InspectionStep::working, false, 600, true, false},
        {InspectionStep::finish, false, 600, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << static_cast<int>(c.step) << " opened " << c.opened << " at " << c.width);
        InspectionScreenState state;
        state.step = c.step;
        state.sectionOpened = c.opened;
        // The composer and the edited entry are set for each row, so that stepping back from an
        // open section can be seen to clear them.
        state.composerKey = "composer";
        state.editingEntryId = "e1";
        const auto back = inspectionStepBack(state, c.hasRecord, c.width);
        ASSERT_EQ(back.has_value(), c.back);
        // The assertion above has already matched an empty result against the row, so only rows
        // that expect a step back reach the checks below.
        if (!back) continue;
        // Leaving one of the other steps returns to working and keeps sectionOpened as it was, so
        // a narrow window comes back to the section or the list it showed before. Leaving the
        // working step closes the section instead.
        if (c.step != InspectionStep::working) {
            EXPECT_EQ(back->step, InspectionStep::working);
            EXPECT_EQ(back->sectionOpened, c.opened);
        } else {
            EXPECT_FALSE(back->sectionOpened);
            EXPECT_FALSE(back->composerKey);
            EXPECT_FALSE(back->editingEntryId);
        }
    }
}

TEST(InspectionScreenStateTest, LayoutColumnsAndThePhoneList) {
    // The widths are tried on both sides of each boundary: no separate column up to 719, 300 from
    // 720 to 1099, and 360 from 1100.
    EXPECT_EQ(inspectionListColumnWidth(719), 0);
    EXPECT_EQ(inspectionListColumnWidth(720), 300);
    EXPECT_EQ(inspectionListColumnWidth(1099), 300);
    EXPECT_EQ(inspectionListColumnWidth(1100), 360);
    InspectionScreenState state;
    // The phone list needs both a width below 720 and no opened section. At 720 it is off although
    // nothing is opened, and at 600 it goes off once a section is.
    EXPECT_TRUE(inspectionPhoneList(state, 719));
    EXPECT_FALSE(inspectionPhoneList(state, 720));
    state.sectionOpened = true;
    EXPECT_FALSE(inspectionPhoneList(state, 600));
    // No selection stands for the unsorted entries and has a view key of its own, so the key
    // changes with each move between them and a section.
    EXPECT_EQ(inspectionSectionViewKey(state), "section-view-unsorted");
    state.selectedSectionId = "s2";
    EXPECT_EQ(inspectionSectionViewKey(state), "section-view-s2");
}

TEST(InspectionScreenStateTest, SelectOpensAndDropsTheFocusAndComposer) {
    InspectionScreenState state;
    state.focusEntryId = "e1";
    state.composerKey = "c";
    // Selecting counts as opening, which is what makes a narrow window change from the list to the
    // section. The focus entry and the composer belong to the view being left, so both are
    // dropped.
    state = inspectionSelect(state, "s2");
    EXPECT_EQ(state.selectedSectionId, std::optional<std::string>("s2"));
    EXPECT_TRUE(state.sectionOpened);
    EXPECT_FALSE(state.focusEntryId);
    EXPECT_FALSE(state.composerKey);
}

TEST(InspectionScreenStateTest, TheSelectionFollowsTheRecord) {
    const Json sections = Json::array({section("s1", 0), section("s2", 1)});
    struct Case {
        const char* what;
        std::optional<std::string> focus;
        std::optional<std::string> selectedBefore;
        // Empty stands for the first load, when there is no earlier record to compare with.
        std::optional<InspectionRecord> previous;
        InspectionRecord next;
        std::optional<std::string> selected;
        bool opened;
    };
    // The first five rows are first loads: a focus entry decides first, then an unfiled entry
    // keeps the selection empty, and otherwise the first active section is picked without opening
    // it. In the fourth row s0 is deleted, so s1 is chosen, and the deleted unfiled e9 does not
    // count as unfiled. The last three rows compare two records: new sections s3 and s4 move the
    // selection to s4, and a selected section that is deleted or gone is replaced by the same rule
    // as on a first load.
    const std::vector<Case> cases = {
        {"the focus entry's section", "e2", std::nullopt, std::nullopt,
         record(sections, Json::array({entry("e1", "s1"), entry("e2", "s2")})), "s2", true},
        {"a deleted focus entry still picks its section", "e2", std::nullopt, std::nullopt,
         record(sections, Json::array({entry("e1", "s1"), entry("e2", "s2", true)})), "s2", true},
        {"a focus entry that needs a section", "e3", std::nullopt, std::nullopt,
         record(sections, Json::array({entry("e1", "s1"), entry("e3", std::nullopt)})), std::nullopt, true},
        {"all filed: the first active section, not opened", std::nullopt, std::nullopt, std::nullopt,
         record(Json::array({section("s0", 0, true), section("s1", 1), section("s2", 2)}),
                Json::array({entry("e1", "s2"), entry("e9", std::nullopt, true)})),
         "s1", false},
        {"one unfiled: nothing selected", std::nullopt, std::nullopt, std::nullopt,
         record(sections, Json::array({entry("e1", "s1"), entry("e2", std::nullopt)})), std::nullopt, false},
        {"sections added elsewhere: the last new one, opened", std::nullopt, "s1",
         record(Json::array({section("s1", 0)}), Json::array({entry("e1", std::nullopt)})),
         record(Json::array({section("s1", 0), section("s3", 1), section("s4", 2)}), Json::array({entry("e1", std::nullopt)})),
         "s4", true},
        {"the selected section deleted", std::nullopt, "s2", record(sections, Json::array({entry("e1", std::nullopt)})),
         record(Json::array({section("s1", 0), section("s2", 1, true)}), Json::array({entry("e1", std::nullopt)})),
         std::nullopt, false},
        {"the selected section gone, all filed: the first", std::nullopt, "s2", record(sections, Json::array()),
         record(Json::array({section("s1", 0)}), Json::array({entry("e1", "s1")})), "s1", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        InspectionScreenState state;
        state.focusEntryId = c.focus;
        state.selectedSectionId = c.selectedBefore;
        // The pointer refers into the row's own optional, which outlives the call. Null tells the
        // rule that this is the first record.
        const InspectionScreenState next = inspectionOnRecord(state, c.previous ? &*c.previous : nullptr, c.next);
        EXPECT_EQ(next.selectedSectionId, c.selected);
        EXPECT_EQ(next.sectionOpened, c.opened);
    }
}

TEST(InspectionScreenStateTest, SignedOffClosesTheComposerAndAnOpenComposerKeepsTheUnsortedView) {
    InspectionScreenState state;
    state.composerKey = "c";
    // The only entry is filed, which on a first load would select s1. The open composer holds the
    // selection empty, so that a new record does not take the view away from under what is being
    // typed.
    const InspectionRecord open = record(Json::array({section("s1", 0)}), Json::array({entry("e1", "s1")}));
    InspectionScreenState kept = inspectionOnRecord(state, &open, open);
    EXPECT_FALSE(kept.selectedSectionId);
    EXPECT_EQ(kept.composerKey, std::optional<std::string>("c"));
    const InspectionRecord signedOff =
        record(Json::array({section("s1", 0)}), Json::array({entry("e1", "s1")}), "SIGNED_OFF");
    // The same state is passed again, still with its composer open, so the record's status alone
    // makes the difference.
    EXPECT_FALSE(inspectionOnRecord(state, &open, signedOff).composerKey);
}

TEST(InspectionScreenStateTest, TheMissingFocusEntryWinsTheBanner) {
    // e2 is still listed but deleted, which the banner treats as missing. e1 is the present one.
    const InspectionRecord visit = record(Json::array(), Json::array({entry("e1", std::nullopt), entry("e2", std::nullopt, true)}));
    InspectionScreenState state;
    EXPECT_EQ(inspectionBannerText(state, &visit, std::nullopt), std::nullopt);
    EXPECT_EQ(inspectionBannerText(state, &visit, "Could not refresh site visit: x"),
              std::optional<std::string>("Could not refresh site visit: x"));
    state.focusEntryId = "e1";
    EXPECT_EQ(inspectionBannerText(state, &visit, std::nullopt), std::nullopt);
    // Both messages apply here, a missing focus entry and a failed refresh, and the focus wins.
    state.focusEntryId = "e2";
    EXPECT_EQ(inspectionBannerText(state, &visit, "Could not refresh site visit: x"),
              std::optional<std::string>(kInspectionFocusMissing));
    // Not loaded yet: nothing to say about the focus.
    EXPECT_EQ(inspectionBannerText(state, nullptr, std::nullopt), std::nullopt);
}

TEST(InspectionScreenStateTest, StartBodySendsOnlyWhatWasGiven) {
    // The briefing and the people present are sent even when empty, while the title, property and
    // recording id are left out altogether when not given.
    const Json bare = inspectionStartBody("key-1", {});
    EXPECT_EQ(bare, Json::parse(R"({"startKey":"key-1","briefing":"","peoplePresent":[]})"));
    const Json full = inspectionStartBody("key-1", {.title = "Unit 4",
                                                    .propertyId = "p1",
                                                    .briefing = "Roof",
                                                    .peoplePresent = {"tenant", "insured"},
                                                    .briefingRecordingId = "rec-9"});
    EXPECT_EQ(full, Json::parse(R"({"startKey":"key-1","title":"Unit 4","propertyId":"p1","briefing":"Roof",
                                    "peoplePresent":["tenant","insured"],"briefingRecordingId":"rec-9"})"));
}

TEST(InspectionScreenStateTest, SameRecordSeesTheChangesTheStepsDraw) {
    const Json sections = Json::array({section("s1", 0)});
    // The two records compared are built separately, so equality has to come from their content.
    // Each of the checks below changes one thing: the entry's section, the section's deletion,
    // then the status.
    const InspectionRecord a = record(sections, Json::array({entry("e1", "s1")}));
    EXPECT_TRUE(inspectionSameRecord(a, record(sections, Json::array({entry("e1", "s1")}))));
    EXPECT_FALSE(inspectionSameRecord(a, record(sections, Json::array({entry("e1", std::nullopt)}))));
    EXPECT_FALSE(inspectionSameRecord(a, record(Json::array({section("s1", 0, true)}), Json::array({entry("e1", "s1")}))));
    EXPECT_FALSE(inspectionSameRecord(a, record(sections, Json::array({entry("e1", "s1")}), "SIGNED_OFF")));
}

}  // namespace
}  // namespace quillory::inspection_screen_state_cases
