// The steps' rules as tables: the details change test, suggestion keys and
// what the visit already has, the first selection, what "Use these" adds,
// the finish figures, leftovers and labels.
#include "app/screens/inspections/steps/step_rules.h"

#include "app/services/api/inspection_api.h"
#include "vondi_common/models/inspection_record.h"
#include "vondi_common/utils/time_of_day.h"

#include <gtest/gtest.h>

// Its own namespace: the screen tests of this folder share its program and name their
// helpers alike.
namespace quillory::step_rules_testing {
namespace {

using vondi::InspectionRecord;
using vondi::Json;

// The optional fields are left out altogether unless asked for, so a plain section has no saved id
// and no deletion time, rather than null ones.
Json section(const std::string& id, const std::string& title, std::optional<std::string> saved = std::nullopt,
             bool deleted = false) {
    Json out = Json::object({{"id", id}, {"title", title}, {"position", 0}});
    if (saved) out["savedSectionId"] = *saved;
    if (deleted) out["deletedAt"] = "2026-01-05T11:00:00Z";
    return out;
}

// Goes through fromJson, so the rules are tested on records parsed from JSON and not on ones put
// together by hand.
InspectionRecord record(Json sections, Json entries = Json::array(), const std::string& title = "Unit 4",
                        const std::string& briefing = "Roof leak") {
    return InspectionRecord::fromJson(Json::object({{"id", "r1"}, {"title", title}, {"briefing", briefing},
                                                    {"status", "IN_PROGRESS"}, {"sections", std::move(sections)},
                                                    {"entries", std::move(entries)}}));
}

// The use count is fixed at 3, which is where the "3 uses" subtitle further down comes from.
SavedSection saved(const std::string& id, const std::string& title, bool always = false, bool removed = false) {
    Json out = Json::object({{"id", id}, {"title", title}, {"alwaysSuggest", always}, {"useCount", 3}});
    if (removed) out["removedAt"] = "2026-01-02T10:00:00Z";
    return SavedSection::fromJson(out);
}

std::vector<std::string> titles(const std::vector<Json>& list) {
    std::vector<std::string> out;
    // A missing title gets a visible mark, so that it shows up in a failed comparison instead of
    // passing for an empty one.
    for (const Json& s : list) out.push_back(suggestionTitle(s).value_or("<none>"));
    return out;
}

TEST(StepRules, TheChangeTestTrimsAndComparesWithTheRecordAsItIsNow) {
    const InspectionRecord current = record(Json::array(), Json::array(), "Unit 4", "Roof leak");
    struct Case {
        const char* name;
        const char* briefing;
        bool changed;
    } cases[] = {
        {"Unit 4", "Roof leak", false},
        {"  Unit 4 \n", "Roof leak", false},  // spaces around the name are no change
        {"Unit 4", " Roof leak\t", false},
        {"", "Roof leak", true},
        {"Unit 5", "Roof leak", true},
        {"Unit 4", "Roof leak and more", true},
    };
    // The inputs are added to the message because all cases share this one line, and a failure
    // would not otherwise tell which it was.
    for (const Case& c : cases) EXPECT_EQ(detailsChanged(c.name, c.briefing, current), c.changed) << c.name << "|" << c.briefing;
    // The briefing changed elsewhere to what was typed: nothing left to save.
    const InspectionRecord elsewhere = record(Json::array(), Json::array(), "Unit 4", "Roof leak and more");
    EXPECT_FALSE(detailsChanged("Unit 4", "Roof leak and more", elsewhere));
    // With nobody listed the text names the inspector alone; otherwise the entries are joined as
    // they stand, in the order given.
    EXPECT_EQ(peoplePresentText({}), "Only the inspector");
    EXPECT_EQ(peoplePresentText({"insured", "tenant"}), "insured, tenant");
}

TEST(StepRules, KeysAndWhatTheRecordAlreadyHas) {
    // A saved section's id takes precedence over the title: Hall with ss-1 gives saved:ss-1.
    // Otherwise the title is trimmed and put in lower case. Values of the wrong type do not throw:
    // an id of 4 falls back to the title, and a title of 7 leaves the key without one.
    struct Case {
        Json suggestion;
        std::string key;
    } cases[] = {
        {Json::object({{"title", " Kitchen "}}), "title:kitchen"},
        {Json::object({{"title", "Hall"}, {"savedSectionId", "ss-1"}}), "saved:ss-1"},
        {Json::object({{"title", 7}}), "title:"},
        {Json::object(), "title:"},
        {Json::object({{"title", "Loft"}, {"savedSectionId", ""}}), "title:loft"},
        {Json::object({{"title", "Loft"}, {"savedSectionId", 4}}), "title:loft"},
        {Json("not an object"), "title:"},
    };
    for (const Case& c : cases) EXPECT_EQ(suggestionKey(c.suggestion), c.key) << c.suggestion.dump();
    // The same form of key as a suggestion tied to that section gets, which is what lets one tick
    // stand for both.
    EXPECT_EQ(savedSectionKey(saved("ss-2", "Yard")), "saved:ss-2");

    // One section to be matched by title, one by its saved id, and one that is deleted and should
    // match nothing.
    const InspectionRecord visit = record(Json::array({section("s1", "kitchen"), section("s2", "Bath", "ss-9"),
                                                       section("s3", "Loft", std::nullopt, true)}));
    // Titles are compared without outer spaces and case, so " Kitchen " meets the record's
    // "kitchen".
    EXPECT_TRUE(suggestionOnRecord(Json::object({{"title", " Kitchen "}}), visit));
    // The titles Other and Bath differ, but the saved id ss-9 is enough for a match.
    EXPECT_TRUE(suggestionOnRecord(Json::object({{"title", "Other"}, {"savedSectionId", "ss-9"}}), visit));
    // A deleted section no longer counts.
    EXPECT_FALSE(suggestionOnRecord(Json::object({{"title", "Loft"}}), visit));

    const std::vector<Json> loaded{Json::object({{"title", " Kitchen "}}), Json::object({{"title", "Garage"}}),
                                   Json::object({{"title", "Yard"}, {"savedSectionId", "ss-1"}}),
                                   Json::object({{"title", "Loft"}})};
    // Kitchen drops out because the visit has it. Yard is not in the visit, yet drops out too: it
    // is tied to a saved section and so is offered among those instead. Loft comes back because
    // its section was deleted.
    EXPECT_EQ(titles(briefingSuggestions(loaded, visit)), (std::vector<std::string>{"Garage", "Loft"}));

    const std::vector<SavedSection> all{saved("ss-1", "Yard"), saved("ss-9", "Bath"), saved("ss-3", "Attic", false, true)};
    const std::vector<SavedSection> visible = visibleSavedSections(all);
    // Attic has been removed from the saved sections, which leaves Yard and Bath.
    ASSERT_EQ(visible.size(), 2u);
    const std::vector<SavedSection> offered = offeredSavedSections(visible, visit);
    // Bath goes as well, since section s2 of the visit carries its id ss-9.
    ASSERT_EQ(offered.size(), 1u);
    EXPECT_EQ(offered[0].id, "ss-1");
    EXPECT_EQ(savedSectionSubtitle(offered[0]), "3 uses");
}

TEST(StepRules, ALoadTicksWhatIsNotTurnedDownAndWhatIsAlwaysSuggested) {
    // Only a real false turns a suggestion down. Kitchen has it and stays unticked; Hall says
    // nothing and Bath has the string "no", and both are ticked.
    const std::vector<Json> loaded{Json::object({{"title", "Kitchen"}, {"selected", false}}),
                                   Json::object({{"title", "Hall"}}),
                                   Json::object({{"title", "Bath"}, {"selected", "no"}}),
                                   Json::object({{"title", "Yard"}, {"savedSectionId", "ss-1"}, {"selected", true}})};
    // Stands for a tick made before the load, for a key that the load does not bring.
    std::set<std::string> selected{"title:garage"};
    // Both sections are saved, but only Shed is always suggested. Yard is ticked through its
    // suggestion, not through its saved row.
    addLoadedSelection(selected, loaded, {saved("ss-1", "Yard"), saved("ss-2", "Shed", true)});
    // The earlier key stays; the always-suggested one is ticked though not suggested.
    EXPECT_EQ(selected, (std::set<std::string>{"title:garage", "title:hall", "title:bath", "saved:ss-1", "saved:ss-2"}));
}

// The result follows the order of the loaded suggestions and then of the saved sections, not the
// order of the keys in the set.
TEST(StepRules, TheChosenListHasEachChoiceOnceInOrder) {
    const std::vector<Json> loaded{
        Json::object({{"title", "Hall"}}),
        Json::object({{"title", "Yard"}, {"savedSectionId", "ss-1"}, {"items", Json::array({"Fence", 3, "Gate"})}}),
        Json::object({{"title", "Kitchen"}})};
    const std::vector<SavedSection> visible{saved("ss-1", "Yard"), saved("ss-2", "Shed")};
    // Kitchen is left out because its key is not ticked. The last key belongs to neither list, and
    // is passed over without an error.
    const std::vector<Json> chosen =
        chosenSuggestions(loaded, visible, {"title:hall", "saved:ss-1", "saved:ss-2", "saved:ss-gone"});
    // The suggestion of a saved section and that section's row are one choice.
    ASSERT_EQ(titles(chosen), (std::vector<std::string>{"Hall", "Yard", "Shed"}));
    // The 3 among the items is not a string and is skipped. That Yard has items at all shows that
    // the suggestion was kept and the saved row was the one left out.
    EXPECT_EQ(suggestionItems(chosen[1]), (std::vector<std::string>{"Fence", "Gate"}));
    // A saved section without a suggestion is put into the same shape as one, so that adding it
    // needs no separate path.
    EXPECT_EQ(chosen[2], Json::object({{"title", "Shed"}, {"sensitive", false}, {"savedSectionId", "ss-2"},
                                       {"items", Json::array()}}));

    // The fields for a new section carry its origin: SUGGESTED here, and SAVED together with the
    // id when a saved section is behind it. Items are not among them, as they are sent in a call
    // of their own.
    EXPECT_EQ(suggestionSectionFields(chosen[0]),
              Json::object({{"title", "Hall"}, {"sensitive", false}, {"origin", "SUGGESTED"}}));
    EXPECT_EQ(suggestionSectionFields(Json::object({{"title", "Bath"}, {"sensitive", true}, {"savedSectionId", "ss-4"}})),
              Json::object({{"title", "Bath"}, {"sensitive", true}, {"origin", "SAVED"}, {"savedSectionId", "ss-4"}}));
    // "sensitive" only when true; items that are no list give none.
    EXPECT_EQ(suggestionSectionFields(Json::object({{"title", "Loft"}, {"sensitive", "yes"}})).at("sensitive"), Json(false));
    EXPECT_TRUE(suggestionItems(Json::object({{"items", "Fence"}})).empty());
    // A single section is worded without a number.
    EXPECT_EQ(sectionsAddedLabel(1), "Section added");
    EXPECT_EQ(sectionsAddedLabel(3), "3 sections added");
}

// The given fields are laid over the defaults, so a case can replace the DONE status, as the open
// entries below do.
Json entry(const std::string& id, Json fields) {
    Json out = Json::object({{"id", id}, {"status", "DONE"}});
    for (const auto& [key, value] : fields.items()) out[key] = value;
    return out;
}

TEST(StepRules, FinishFiguresLeftoversAndLabels) {
    const Json photo = Json::array({Json::object({{"id", "img-1"}})});
    const Json clip = Json::array({Json::object({{"id", "clip-1"}, {"status", "SUCCEEDED"}, {"transcriptJson", "[]"}})});
    // Each entry is named after the one thing it tries out, and those names come back in the
    // leftovers list. Section s2 is deleted, so a single section remains to be counted.
    const InspectionRecord visit = record(
        Json::array({section("s1", "Kitchen"), section("s2", "Hall", std::nullopt, true)}),
        Json::array({
            entry("filed", Json::object({{"sectionId", "s1"}, {"kind", "READING"}, {"images", photo}})),
            entry("label-only", Json::object({{"label", "Just a label"}})),
            entry("photo-only", Json::object({{"images", photo}, {"kind", "DIMENSION"}})),
            entry("audio-only", Json::object({{"audio", clip}})),
            entry("texted", Json::object({{"text", "Damp"}, {"label", ""}})),
            entry("gone", Json::object({{"audioPending", true}, {"images", photo}, {"deletedAt", "2026-01-05T11:00:00Z"}})),
            entry("open", Json::object({{"sectionId", "s1"}, {"suggested", true}, {"status", "OPEN"}, {"label", "Fence"}})),
            entry("open-unsuggested", Json::object({{"sectionId", "s1"}, {"status", "OPEN"}})),
        }));
    const FinishFigures figures = finishFigures(visit);
    EXPECT_EQ(figures.sections, 1u);
    // The photos of "filed" and "photo-only" count, whether filed in a section or not; the one on
    // the deleted entry does not.
    EXPECT_EQ(figures.photos, 2u);
    EXPECT_EQ(figures.clips, 1u);
    // A DIMENSION counts as a reading just as a READING does, which makes two.
    EXPECT_EQ(figures.readings, 2u);
    std::vector<std::string> leftovers;
    for (const auto* e : figures.leftovers) leftovers.push_back(e->id + "=" + finishEntryLabel(*e));
    // Leftovers are entries without a section that hold a photo, audio or text. A label by itself
    // does not make one, and "filed" has its section. The name shown is the text if there is one,
    // otherwise a word for the kind of evidence.
    EXPECT_EQ(leftovers, (std::vector<std::string>{"photo-only=Photo", "audio-only=Voice observation", "texted=Damp"}));
    // Being open is not enough: "open-unsuggested" has the same status and section, but was not
    // suggested, and is not listed.
    ASSERT_EQ(figures.openSuggestions.size(), 1u);
    EXPECT_EQ(figures.openSuggestions[0]->id, "open");
    // The deleted entry's pending audio does not count.
    EXPECT_FALSE(figures.audioInFlight);
    // These figures hold three leftovers and one open suggestion, while the default figures in the
    // next check hold none.
    EXPECT_EQ(finishSummary(figures), "A few things to settle first, or sign off as it is.");
    EXPECT_EQ(finishSummary(FinishFigures{}), "Everything is filed. Sign off to lock the record.");

    // Zero takes the plural, and only one takes the singular.
    EXPECT_EQ(finishHeading(0), "0 sections ready");
    EXPECT_EQ(finishHeading(1), "1 section ready");
    EXPECT_EQ(notDoneTitle(1), "Not done · 1 suggestion");
    EXPECT_EQ(notDoneTitle(2), "Not done · 2 suggestions");
    // The change from two columns to four comes exactly at 560, so both sides of the limit are
    // tried.
    EXPECT_EQ(finishTileColumns(559), 2);
    EXPECT_EQ(finishTileColumns(560), 4);
    // The same pending flag as on the deleted entry above, now on a live one, where it must count.
    const InspectionRecord pending = record(Json::array(), Json::array({entry("a", Json::object({{"audioPending", true}}))}));
    EXPECT_TRUE(finishFigures(pending).audioInFlight);
}

TEST(StepRules, TheStartDateInFullInTheGivenLocale) {
    // 2026-01-05T09:30:00Z
    EXPECT_EQ(vondi::localFullDate(1767605400000, "en_GB", "UTC"), "Monday, 5 January 2026");
    EXPECT_EQ(vondi::localFullDate(1767605400000, "en_US", "UTC"), "Monday, January 5, 2026");
}

}  // namespace
}  // namespace quillory::step_rules_testing
