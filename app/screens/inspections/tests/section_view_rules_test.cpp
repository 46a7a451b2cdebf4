// The section view's and room guide's rules over small records: what shows,
// what the header says, where the walk goes, and which steps are answered.
#include "app/screens/inspections/sections/section_view_rules.h"

#include <gtest/gtest.h>

namespace quillory::section_view_rules_cases {
namespace {

using vondi::InspectionRecord;
using vondi::Json;

// A sensitive section is one whose notes can be hidden while the insured is present.
Json section(const std::string& id, const std::string& title, int position, bool sensitive = false) {
    return Json::object({{"id", id}, {"title", title}, {"position", position}, {"sensitive", sensitive}});
}
Json entry(const std::string& id, std::optional<std::string> sectionId, const char* status = "DONE",
           const std::string& label = "", const char* kind = "NOTE") {
    Json out = Json::object({{"id", id}, {"status", status}, {"kind", kind}, {"label", label}});
    // An absent key, not an empty id, makes the entry unfiled.
    if (sectionId) out["sectionId"] = *sectionId;
    return out;
}
// Kitchen (two done, one open, one photo), Hall (empty), Bedroom (sensitive, three), one unfiled.
InspectionRecord record(bool signedOff = false, bool insured = true) {
    // k4 is the record's only entry with an image, which gives Kitchen its "1 photo".
    Json photo = entry("k4", "s1", "DONE", "Sink", "PHOTO");
    photo["images"] = Json::array({Json::object({{"id", "img-1"}})});
    // k5 stays in the record with a deletion time. The rules have to leave it out of counts, lists
    // and answers.
    Json gone = entry("k5", "s1", "DONE", "Gone");
    gone["deletedAt"] = "2026-01-05T10:05:00Z";
    return InspectionRecord::fromJson(Json::object(
        {{"id", "r1"},
         {"status", signedOff ? "SIGNED_OFF" : "IN_PROGRESS"},
         {"insuredPresentLog", insured ? Json::array({"2026-01-05T09:00:00Z/"}) : Json::array()},
         {"sections", Json::array({section("s1", "Kitchen", 0), section("s2", "Hall", 1),
                                   section("s3", "Bedroom", 2, true),
                                   [] {
                                       // A deleted section. It must not raise the total, so the
                                       // headers say "OF 3" although the record holds four
                                       // sections. The lambda is there only to set the extra key
                                       // inside the list.
                                       Json old = section("s9", "Old", 3);
                                       old["deletedAt"] = "2026-01-05T10:00:00Z";
                                       return old;
                                   }()})},
         {"entries", Json::array({entry("k1", "s1", "DONE", "Ceiling stain"), entry("k2", "s1", "OPEN", "Ceiling moisture"),
                                  entry("k3", "s1", "DONE", "  CAUSE  "), photo, gone, entry("b1", "s3"),
                                  entry("b2", "s3"), entry("b3", "s3"), entry("u1", std::nullopt)})}}));
}

TEST(SectionViewRules, HeaderTexts) {
    // The cases below hold pointers to both records, so these have to outlive the table.
    const InspectionRecord r = record();
    const InspectionRecord emptyUnfiled = InspectionRecord::fromJson(Json::object({{"id", "r2"}}));
    struct Case {
        const InspectionRecord* record;
        std::optional<std::string> section;
        SectionHeaderTexts want;
    };
    // Kitchen's line counts k1 to k4 as 4 observations, k4 as the photo and the open k2 as the one
    // to do; the deleted k5 is in none of them. The shown number is the zero-based position plus
    // one.
    const Case cases[] = {
        {&r, std::nullopt, {"TO SORT", "Needs a section", "Tap Move to section on each one", false}},
        {&emptyUnfiled, std::nullopt, {"TO SORT", "Needs a section", "Nothing waiting", false}},
        {&r, "s2", {"SECTION 2 OF 3", "Hall", "No observations yet", false}},
        {&r, "s1", {"SECTION 1 OF 3", "Kitchen", "4 observations · 1 photo · 1 to do", false}},
        {&r, "s3", {"SECTION 3 OF 3", "Bedroom", "3 observations", true}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(sectionHeaderTexts(*c.record, c.section), c.want) << c.section.value_or("unfiled");
    }
}

TEST(SectionViewRules, EditableAndEntriesShown) {
    EXPECT_TRUE(sectionViewEditable(record(), "s1"));
    EXPECT_FALSE(sectionViewEditable(record(), std::nullopt));
    EXPECT_FALSE(sectionViewEditable(record(true), "s1"));
    // An id that the record does not have gives a plain false and no error.
    EXPECT_FALSE(sectionViewEditable(record(), "nope"));
    auto ids = [](const std::vector<vondi::RecordEntry>& entries) {
        std::vector<std::string> out;
        for (const auto& e : entries) out.push_back(e.id);
        return out;
    };
    // The deleted k5 is missing, and the rest keep the order of the record.
    EXPECT_EQ(ids(sectionViewEntries(record(), "s1")), (std::vector<std::string>{"k1", "k2", "k3", "k4"}));
    EXPECT_EQ(ids(sectionViewEntries(record(), std::nullopt)), std::vector<std::string>{"u1"});
    // The third argument is the focus entry: the list shrinks to that one.
    EXPECT_EQ(ids(sectionViewEntries(record(), "s1", "k2")), std::vector<std::string>{"k2"});
}

TEST(SectionViewRules, ToolsBySectionEditableEntriesFocusAndGuide) {
    struct Case {
        bool shown, editable;
        std::size_t entries;
        bool focus, guide;
        SectionTools want;
    };
    // The first wanted flag needs a shown and editable section with entries, and neither a focus
    // entry nor an open guide. The second follows the focus entry alone, even when no section is
    // shown, as in the last row.
    const Case cases[] = {
        {true, true, 2, false, false, {true, false}},
        {true, true, 0, false, false, {false, false}},   // nothing observed yet
        {true, false, 2, false, false, {false, false}},  // signed off
        {false, false, 2, false, false, {false, false}}, // the unfiled view
        {true, true, 2, true, false, {false, true}},     // a focus entry
        {true, true, 2, false, true, {false, false}},    // the guide is open
        {false, false, 1, true, false, {false, true}},
    };
    for (const Case& c : cases) {
        // The inputs are added to the message because a failure inside the loop would not
        // otherwise tell which case it was.
        EXPECT_EQ(sectionTools(c.shown, c.editable, c.entries, c.focus, c.guide), c.want)
            << c.shown << c.editable << c.entries << c.focus << c.guide;
    }
}

// Reduces the row plans to their kinds, so that a test can compare the order of the rows without
// spelling out ids and flags.
std::vector<SectionRowKind> kinds(const std::vector<SectionRowPlan>& rows) {
    std::vector<SectionRowKind> out;
    for (const auto& row : rows) out.push_back(row.kind);
    return out;
}

TEST(SectionViewRules, HiddenContentAndTheRows) {
    using K = SectionRowKind;
    const InspectionRecord r = record();
    // Points into r, so it stays valid for as long as r does.
    const vondi::RecordSection* bedroom = r.sectionById("s3");
    // Sensitive, three notes, the insured present: one card in their place.
    ASSERT_TRUE(sectionContentHidden(r, bedroom, std::nullopt));
    EXPECT_EQ(hiddenNotesTitle(3), "3 earlier notes hidden");
    EXPECT_EQ(hiddenNotesTitle(1), "1 earlier note hidden");
    const auto notes = sectionViewEntries(r, "s3");
    // The row plan takes these facts as given. Here "hidden" is set by hand and not worked out
    // from the record, so both rules are tested apart.
    SectionViewFacts facts{.sectionShown = true, .editable = true, .hidden = true};
    // Three notes go in, but one hidden row comes out in their place. The rows around it stay.
    EXPECT_EQ(kinds(sectionViewRows(facts, notes)),
              (std::vector<K>{K::header, K::tools, K::hidden, K::waiting, K::navigation}));
    // Tapped to show, or the insured gone: the three cards, the last marked.
    EXPECT_FALSE(sectionContentHidden(r, bedroom, std::string("s3")));
    // Both temporary records live until the end of the full expression, so the section pointer is
    // still valid during the call.
    EXPECT_FALSE(sectionContentHidden(record(false, false), record(false, false).sectionById("s3"), std::nullopt));
    facts.hidden = false;
    const auto rows = sectionViewRows(facts, notes);
    EXPECT_EQ(kinds(rows), (std::vector<K>{K::header, K::tools, K::entry, K::entry, K::entry, K::waiting, K::navigation}));
    // The header and tools take indexes 0 and 1, so b1, b2 and b3 are rows 2 to 4. Only the final
    // entry carries the last flag.
    EXPECT_EQ(rows[4], (SectionRowPlan{K::entry, "b3", true}));
    EXPECT_FALSE(rows[2].last);
    // The key joins the kind and the entry's id, so it does not depend on where the row stands.
    EXPECT_EQ(sectionRowKey(rows[2]), "entry:b1");
    // No entries: the empty panel even while hidden; not with a composer.
    facts.hidden = true;
    EXPECT_EQ(kinds(sectionViewRows(facts, {})), (std::vector<K>{K::header, K::tools, K::waiting, K::empty, K::navigation}));
    // The facts carry over from the check above: hidden is still set, and the composer and the
    // guide are added to it. The composer replaces the empty panel.
    facts.composer = true;
    facts.guideOpen = true;
    EXPECT_EQ(kinds(sectionViewRows(facts, {})), (std::vector<K>{K::header, K::tools, K::guide, K::composer, K::waiting, K::navigation}));
    // A focus entry: no guide, waiting card or navigation; the unfiled view has no navigation either.
    EXPECT_EQ(kinds(sectionViewRows({.sectionShown = true, .editable = true, .focus = true, .guideOpen = true}, {notes[0]})),
              (std::vector<K>{K::header, K::tools, K::entry}));
    // Default facts mean that no section is shown. The single card is u1, the record's only
    // unfiled entry.
    EXPECT_EQ(kinds(sectionViewRows({}, sectionViewEntries(r, std::nullopt))),
              (std::vector<K>{K::header, K::tools, K::entry, K::waiting}));
}

TEST(SectionViewRules, NavigationFirstMiddleLastAndSignedOff) {
    struct Case {
        bool signedOff;
        std::string section;
        std::optional<std::string> previous, next;
        bool finish;
    };
    // Finish is offered where there is no next section, but not once the visit is signed off. That
    // is why "s3" appears twice with different results. The deleted "s9" has no neighbours and
    // still offers it.
    const Case cases[] = {
        {false, "s1", std::nullopt, "s2", false},
        {false, "s2", "s1", "s3", false},
        {false, "s3", "s2", std::nullopt, true},
        {true, "s3", "s2", std::nullopt, false},
        // A section no longer active has no next.
        {false, "s9", std::nullopt, std::nullopt, true},
    };
    for (const Case& c : cases) {
        const SectionFlow flow = sectionFlow(record(c.signedOff), c.section);
        // Turns each neighbour into its id, or nullopt if there is none, so that both can be
        // compared with the table.
        EXPECT_EQ(flow.previous ? std::optional(flow.previous->id) : std::nullopt, c.previous) << c.section;
        EXPECT_EQ(flow.next ? std::optional(flow.next->id) : std::nullopt, c.next) << c.section;
        EXPECT_EQ(flow.finish, c.finish) << c.section;
    }
    const InspectionRecord alone = InspectionRecord::fromJson(Json::object(
        {{"id", "r3"}, {"status", "SIGNED_OFF"}, {"sections", Json::array({section("a", "Only", 0)})}}));
    // A single section has no neighbours, and signing off removes the finish, so nothing is left
    // for a navigation row to show.
    EXPECT_TRUE(sectionFlow(alone, "a").empty());
}

TEST(RoomGapRules, KindsWordsAndPreferredModes) {
    struct Case {
        const char* kind;
        vondi::EntryKind entryKind;
        CaptureMode mode;
        const char* caption;
        const char* unit;
    };
    // The caption joins the word and the unit with a dot, as in "Reading · %". An empty unit
    // leaves the word alone, without a trailing separator.
    const Case cases[] = {
        {"PHOTO", vondi::EntryKind::photo, CaptureMode::photo, "Photo", ""},
        {"READING", vondi::EntryKind::reading, CaptureMode::type, "Reading · %", "%"},
        {"DIMENSION", vondi::EntryKind::dimension, CaptureMode::type, "Measure · mm", "mm"},
        {"CHOICE", vondi::EntryKind::choice, CaptureMode::type, "Answer", ""},
        {"NOTE", vondi::EntryKind::note, CaptureMode::voice, "Note", ""},
        // Unknown, or not the exact upper-case name: a note.
        {"SKETCH", vondi::EntryKind::note, CaptureMode::voice, "Note", ""},
        {"photo", vondi::EntryKind::note, CaptureMode::voice, "Note", ""},
    };
    for (const Case& c : cases) {
        const RoomGap gap{c.kind, "Label", c.unit, ""};
        EXPECT_EQ(RoomGapKind::entryKind(gap), c.entryKind) << c.kind;
        EXPECT_EQ(roomGapPreferredMode(gap), c.mode) << c.kind;
        EXPECT_EQ(roomGapCaption(gap), c.caption) << c.kind;
    }
}

TEST(RoomGapRules, AnsweredSteps) {
    const InspectionRecord r = record();
    struct Case {
        const char* label;
        std::optional<std::string> recordingInto;
        bool answered;
    };
    // Both labels are trimmed and compared without regard to case, so "  Cause " matches k3's "
    // CAUSE  ". The whole label has to match: "Ceiling" alone does not find "Ceiling stain".
    const Case cases[] = {
        {"ceiling stain", std::nullopt, true},   // case ignored
        {"  Cause ", std::nullopt, true},        // spaces ignored on both sides
        {"Ceiling moisture", std::nullopt, false},  // an open entry does not answer
        {"Gone", std::nullopt, false},           // a deleted entry does not
        {"Ceiling stain", "k1", false},          // the entry being recorded into does not, until it stops
        {"Ceiling", std::nullopt, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(roomGapAnswered(r, "s1", RoomGap{"NOTE", c.label, "", ""}, c.recordingInto), c.answered) << c.label;
    }
    // Another room's done entry answers nothing here.
    EXPECT_FALSE(roomGapAnswered(r, "s2", RoomGap{"NOTE", "Ceiling stain", "", ""}, std::nullopt));
    // One entry answers two gaps with its label.
    const std::vector<RoomGap> gaps{{"PHOTO", "Ceiling stain", "", ""}, {"READING", "Ceiling moisture", "%", ""},
                                    {"NOTE", "CEILING STAIN", "", ""}, {"NOTE", "Smell", "", ""}};
    // Steps 0 and 2 are both answered by k1, although step 0 asks for a photo and k1 is a note:
    // the kind plays no part. Step 1 waits because k2 is open, and step 3 because no entry is
    // called "Smell".
    EXPECT_EQ(pendingRoomGaps(r, "s1", gaps, {}, std::nullopt), (std::vector<std::size_t>{1, 3}));
    // Two of four steps are no longer pending, so the bar stands at 2 / 4 = 0.5. The label takes
    // the first pending index plus one, 1 + 1 = 2, and not the number of finished steps plus one,
    // which would be 3.
    const RoomGuideProgress progress = roomGuideProgress(4, {1, 3}, {});
    EXPECT_EQ(progress.label, "Step 2 of 4");
    EXPECT_DOUBLE_EQ(progress.fraction, 0.5);
    EXPECT_EQ(progress.current, std::optional<std::size_t>(1));
    EXPECT_FALSE(progress.doneText);
}

TEST(RoomGapRules, SkippingEveryStepFillsTheBar) {
    const std::vector<RoomGap> gaps{{"NOTE", "A", "", ""}, {"NOTE", "B", "", ""}};
    const std::set<std::size_t> skipped{0, 1};
    // Hall has no entries, so nothing here is answered. The list is empty purely because both
    // steps were skipped.
    const auto pending = pendingRoomGaps(record(), "s2", gaps, skipped, std::nullopt);
    EXPECT_TRUE(pending.empty());
    // Skipped steps fill the bar like answered ones: none of the 2 is pending, so it shows 2 of 2.
    // The skipped set is passed as well because it changes the closing text.
    const RoomGuideProgress progress = roomGuideProgress(2, pending, skipped);
    EXPECT_EQ(progress.label, "2 of 2 steps");
    EXPECT_DOUBLE_EQ(progress.fraction, 1.0);
    EXPECT_EQ(progress.doneText, std::optional<std::string>("All done here, except the steps you skipped."));
    // With nothing skipped, the closing text drops the part about skipped steps.
    EXPECT_EQ(roomGuideProgress(2, {}, {}).doneText, std::optional<std::string>("All done here."));
}

TEST(RoomGapRules, StepButtonsWhileFreeBusyAndRecording) {
    const InspectionRecord r = record();
    // Matches k1, "Ceiling stain", after trimming and ignoring case. Recording into k1 therefore
    // counts as recording this very step.
    const RoomGap stain{"PHOTO", " CEILING STAIN", "", ""};
    struct Case {
        bool busy, recording;
        std::optional<std::string> into;
        RoomGapStepState want;
    };
    // While k1 is being recorded the second flag stays set whether busy or not, but the fourth
    // goes off when busy. A recording with no entry id, as in the last row, is treated like one
    // into another entry.
    const Case cases[] = {
        {false, false, std::nullopt, {true, false, true, true, true, true}},
        {true, false, std::nullopt, {false, false, false, false, false, false}},
        // Recording into another entry: everything off.
        {false, true, "k2", {false, false, false, false, false, false}},
        // Recording this step: only "Stop", and off while busy.
        {false, true, "k1", {false, true, false, true, false, false}},
        {true, true, "k1", {false, true, false, false, false, false}},
        {false, true, std::nullopt, {false, false, false, false, false, false}},
    };
    for (const Case& c : cases) {
        // A dash in the message stands for a case without an entry id.
        EXPECT_EQ(roomGapStepState(r, stain, c.busy, c.recording, c.into), c.want)
            << c.busy << c.recording << c.into.value_or("-");
    }
}

}  // namespace
}  // namespace quillory::section_view_rules_cases
