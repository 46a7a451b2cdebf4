// The reading parser and its writer, the draft of one observation (what it
// keeps, what it writes) and the drafts of a visit in the preferences store.
#include "app/screens/inspections/capture/capture_draft.h"
#include "app/screens/inspections/capture/parsed_reading.h"

#include "testing/log_capture.h"
#include "testing/loop.h"
#include "vondi_common/models/inspection_record.h"
#include "vondi_common/utils/json.h"
#include "vondi_common/utils/preferences.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>

namespace quillory {
namespace {

using vondi::EntryKind;
using vondi::Json;
using testing_support::runUntilComplete;

// One input and the parts expected from it. The text is a plain string because parse sets one on
// every path, if only an empty one.
struct ParseCase {
    const char* input;
    std::optional<double> value;
    std::optional<std::string> unit;
    std::optional<double> reference;
    std::string text;
};

// Each row is one rule of the parser or its edge. In "18 %WME dry reading was 12" the words
// between keyword and number vanish with the pair, which leaves only the unit.
TEST(ParsedReadingTest, ReadsNumberUnitReferenceAndText) {
    const ParseCase cases[] = {
        {"18 %WME dry 12", 18, "%WME", 12, ""},
        {"3.2 m", 3.2, "m", std::nullopt, ""},
        {"-5 C ref: 20 north wall", -5, "C", 20, "north wall"},
        {"12", 12, std::nullopt, std::nullopt, ""},
        // A keyword inside a word is no keyword; a 7-character token is no unit.
        {"18 dryness 12", 18, std::nullopt, std::nullopt, "dryness 12"},
        {"moss on the north face", std::nullopt, std::nullopt, std::nullopt, "moss on the north face"},
        {"  7.5mm gap", 7.5, "mm", std::nullopt, "gap"},
        {"3 metres wide", 3, "metres", std::nullopt, "wide"},
        {"3 meters2 wide", 3, std::nullopt, std::nullopt, "meters2 wide"},
        {"18 %WME DRY 12", 18, "%WME", 12, ""},
        {"dry 12 ceiling", std::nullopt, std::nullopt, std::nullopt, "dry 12 ceiling"},
        {"18 %WME dry reading was 12", 18, "%WME", 12, ""},
        {"18 %WME reference 9.5 behind the bath", 18, "%WME", 9.5, "behind the bath"},
        {"  moss  \n", std::nullopt, std::nullopt, std::nullopt, "moss"},
        {"", std::nullopt, std::nullopt, std::nullopt, ""},
        // The dot takes line breaks: the second line stays text.
        {"21 %WME\nbehind the\nskirting", 21, "%WME", std::nullopt, "behind the\nskirting"},
        // A digit of another script is not a number here (U+0661 ARABIC-INDIC DIGIT ONE).
        {"\xD9\xA1\xD9\xA2 m", std::nullopt, std::nullopt, std::nullopt, "\xD9\xA1\xD9\xA2 m"},
        {"12 m dry \xD9\xA1", 12, "m", std::nullopt, "dry \xD9\xA1"},
        // ASCII word boundaries: a letter of another script before the keyword is no word character,
        // an ASCII one is.
        {"12 m \xC3\xA9" "dry 4", 12, "m", 4, "\xC3\xA9"},
        {"12 m xdry 4", 12, "m", std::nullopt, "xdry 4"},
    };
    for (const auto& c : cases) {
        // Names the input in a failure, since the rows share the same checks.
        SCOPED_TRACE(c.input);
        const ParsedReading parsed = ParsedReading::parse(c.input);
        // Both sides are optionals, so an absent number is told apart from a zero.
        EXPECT_EQ(parsed.value, c.value);
        EXPECT_EQ(parsed.unit, c.unit);
        EXPECT_EQ(parsed.referenceValue, c.reference);
        EXPECT_EQ(parsed.text, c.text);
    }
}

TEST(ParsedReadingTest, NumbersTooLargeForADoubleCountAsAbsent) {
    // 400 nines are far beyond the largest double, about 1.8e308, yet they still match the pattern
    // as digits.
    const std::string huge(400, '9');
    ParsedReading parsed = ParsedReading::parse(huge + " %WME dry " + huge + " north wall");
    EXPECT_EQ(parsed.value, std::nullopt);
    EXPECT_EQ(parsed.referenceValue, std::nullopt);
    // The digits are used up although no value comes of them, so they do not turn up in the unit
    // or the text.
    EXPECT_EQ(parsed.unit, "%WME");
    EXPECT_EQ(parsed.text, "north wall");
    EXPECT_EQ(ParsedReading::format(parsed.value, parsed.unit, parsed.referenceValue, parsed.text), "%WME north wall");
    // Many digits that still fit are read.
    parsed = ParsedReading::parse("0." + huge);
    ASSERT_TRUE(parsed.value);
    EXPECT_DOUBLE_EQ(*parsed.value, 1.0);
}

TEST(ParsedReadingTest, BrokenUtf8IsReadAsText) {
    // The two broken bytes become replacement characters. They stick to the "m", which makes a
    // unit of 3 characters and leaves "wall" as the text.
    const ParsedReading parsed = ParsedReading::parse(std::string("12 m\xFF\xFE wall", 11));
    EXPECT_EQ(parsed.value, 12);
    ASSERT_TRUE(parsed.text);
    EXPECT_TRUE(g_utf8_validate(parsed.text->data(), static_cast<gssize>(parsed.text->size()), nullptr));
}

// Covers each part missing in turn, where no double or leading space may appear. An empty unit or
// text counts as missing.
TEST(ParsedReadingTest, FormatJoinsThePartsThatArePresent) {
    EXPECT_EQ(ParsedReading::format(12.0, "%WME", 8, "north wall"), "12 %WME dry 8 north wall");
    // The sum is not exactly 0.3 in binary, and the written form must keep that difference to read
    // back as the same double.
    EXPECT_EQ(ParsedReading::format(0.1 + 0.2, std::nullopt, std::nullopt), "0.30000000000000004");
    EXPECT_EQ(ParsedReading::format(7.5, "mm", std::nullopt), "7.5 mm");
    EXPECT_EQ(ParsedReading::format(std::nullopt, "%WME", 8, "north wall"), "%WME dry 8 north wall");
    EXPECT_EQ(ParsedReading::format(12, std::nullopt, 8, "north wall"), "12 dry 8 north wall");
    EXPECT_EQ(ParsedReading::format(12, "", 8, "north wall"), "12 dry 8 north wall");
    EXPECT_EQ(ParsedReading::format(12, "%WME", std::nullopt, "north wall"), "12 %WME north wall");
    EXPECT_EQ(ParsedReading::format(12, "%WME", 8, ""), "12 %WME dry 8");
    EXPECT_EQ(ParsedReading::format(-5, "C", -0.25), "-5 C dry -0.25");
    // Large values are written out in full, without an exponent, which the leading number pattern
    // would not read.
    EXPECT_EQ(ParsedReading::format(1e21, "m", std::nullopt), "1000000000000000000000 m");
    EXPECT_EQ(ParsedReading::format(std::nullopt, std::nullopt, std::nullopt), "");
    // Never infinity or nan on the page.
    EXPECT_EQ(ParsedReading::format(INFINITY, "m", NAN, "x"), "m x");
}

// The typed value 19 beats the 18 in the text, while the unit, not typed, still comes from the
// text.
TEST(CaptureDraftTest, SeparateNumbersWinOverTheFreeText) {
    CaptureDraft draft({.kind = EntryKind::reading, .text = "18 %WME", .value = " 19 "});
    EXPECT_TRUE(draft.separateFields);
    ParsedReading parsed = draft.parsed();
    EXPECT_EQ(parsed.value, 19);
    EXPECT_EQ(parsed.unit, "%WME");
    EXPECT_EQ(parsed.text, "");

    draft.unit.setValue("mm");
    draft.reference.setValue("7");
    // A typed value that cannot be read falls back to the number in the text, so 18 returns while
    // the typed unit and reference hold.
    draft.value.setValue("not a number");
    parsed = draft.parsed();
    EXPECT_EQ(parsed.value, 18);
    EXPECT_EQ(parsed.unit, "mm");
    EXPECT_EQ(parsed.referenceValue, 7);

    // A note has no base reading: its typed numbers stand alone and the text is trimmed.
    CaptureDraft note({.text = "  Tile roof  ", .value = "3"});
    parsed = note.parsed();
    EXPECT_EQ(parsed.value, 3);
    EXPECT_EQ(parsed.unit, std::nullopt);
    EXPECT_EQ(parsed.text, "Tile roof");
    // A number inside the text does not open the separate fields; only a filled field of its own
    // does.
    EXPECT_FALSE(CaptureDraft({.kind = EntryKind::reading, .text = "18"}).separateFields);
}

// Editing turns a stored entry back into the single line a user would have typed, with the
// separate fields left empty.
TEST(CaptureDraftTest, EditStartsFromTheEntry) {
    // Gives each sample the same id, so that the cases show only the fields that matter to them.
    auto entry = [](Json json) {
        json["id"] = "e1";
        return vondi::RecordEntry::fromJson(json);
    };
    auto reading = CaptureDraft::edit(entry(Json::object({{"kind", "READING"}, {"label", "Bathroom wall"},
                                                          {"value", 18}, {"unit", "%WME"}, {"referenceValue", 12},
                                                          {"text", "behind the bath"}})));
    EXPECT_EQ(reading->kind, EntryKind::reading);
    EXPECT_EQ(reading->label, "Bathroom wall");
    // Value, unit, reference and text are joined in the order in which the parser takes them apart
    // again.
    EXPECT_EQ(reading->text.value(), "18 %WME dry 12 behind the bath");
    EXPECT_EQ(reading->value.value(), "");
    EXPECT_FALSE(reading->separateFields);

    // A choice entry starts from its choice; its text plays no part.
    auto choice = CaptureDraft::edit(entry(Json::object({{"kind", "CHOICE"}, {"choice", "Tile"}, {"text", "ignored"}})));
    EXPECT_EQ(choice->kind, EntryKind::choice);
    EXPECT_EQ(choice->text.value(), "Tile");

    auto emptyNote = CaptureDraft::edit(entry(Json::object({{"kind", "NOTE"}})));
    EXPECT_EQ(emptyNote->text.value(), "");
    EXPECT_EQ(emptyNote->label, std::nullopt);

    // An entry without a kind is edited as a note and keeps its text.
    auto noKind = CaptureDraft::edit(entry(Json::object({{"text", "Water stain"}})));
    EXPECT_EQ(noKind->kind, EntryKind::note);
    EXPECT_EQ(noKind->text.value(), "Water stain");
}

// Fields that do not apply to the kind are written as explicit nulls, while a missing label is
// left out of the map altogether.
TEST(CaptureDraftTest, FieldsPerKind) {
    CaptureDraft reading({.kind = EntryKind::reading, .label = "North wall", .text = "18 %WME dry 12 behind bath"});
    EXPECT_EQ(reading.fields(), Json::object({{"label", "North wall"}, {"kind", "READING"}, {"text", "behind bath"},
                                              {"choice", nullptr}, {"value", 18.0}, {"unit", "%WME"},
                                              {"referenceValue", 12.0}}));
    // A measurement carries no reference; a missing unit is an explicit null.
    CaptureDraft dimension({.kind = EntryKind::dimension, .text = "3.2 dry 4"});
    EXPECT_EQ(dimension.fields(), Json::object({{"kind", "DIMENSION"}, {"text", ""}, {"choice", nullptr},
                                                {"value", 3.2}, {"unit", nullptr}, {"referenceValue", nullptr}}));
    // The trimmed answer is written twice, as the text and as the choice.
    CaptureDraft choice({.kind = EntryKind::choice, .text = " Tile roof "});
    EXPECT_EQ(choice.fields(), Json::object({{"kind", "CHOICE"}, {"text", "Tile roof"}, {"choice", "Tile roof"},
                                             {"value", nullptr}, {"unit", nullptr}, {"referenceValue", nullptr}}));
    // Neither the number in the text nor the typed 4 makes a value here, because a note stores
    // none.
    CaptureDraft note({.text = " 18 %WME ", .value = "4"});
    EXPECT_EQ(note.fields(), Json::object({{"kind", "NOTE"}, {"text", "18 %WME"}, {"choice", nullptr},
                                           {"value", nullptr}, {"unit", nullptr}, {"referenceValue", nullptr}}));
    // An out-of-range typed value is absent, never infinity.
    CaptureDraft huge({.kind = EntryKind::reading, .text = "north wall", .value = std::string(400, '9')});
    EXPECT_TRUE(huge.fields()["value"].is_null());
    EXPECT_NO_THROW(huge.fields().dump());
}

// A reading or dimension needs a number, typed or in its text; the other kinds need a text that is
// not blank. A typed 4 does not save a choice without text.
TEST(CaptureDraftTest, CanKeepAndIsEmpty) {
    struct Case {
        EntryKind kind;
        const char* text;
        const char* value;
        bool canKeep;
    };
    const Case cases[] = {
        {EntryKind::reading, "18 %WME", "", true},    {EntryKind::reading, "north wall", "", false},
        {EntryKind::reading, "north wall", "19", true}, {EntryKind::dimension, "3.2 m", "", true},
        {EntryKind::dimension, "", "", false},        {EntryKind::note, "  ", "", false},
        {EntryKind::note, "Moss", "", true},          {EntryKind::choice, "Tile", "", true},
        {EntryKind::choice, "", "4", false},          {EntryKind::photo, "Crack", "", true},
    };
    for (const auto& c : cases) {
        // The rows differ in kind, text and value, so all three are named in a failure.
        SCOPED_TRACE(std::string(c.kind.name()) + " '" + c.text + "' '" + c.value + "'");
        EXPECT_EQ(CaptureDraft({.kind = c.kind, .text = c.text, .value = c.value}).canKeep(), c.canKeep);
    }
    EXPECT_TRUE(CaptureDraft().isEmpty());
    // Emptiness is stricter than being worth keeping: two spaces make a draft not empty, although
    // a note of two spaces cannot be kept.
    EXPECT_FALSE(CaptureDraft({.text = "  "}).isEmpty());
    EXPECT_FALSE(CaptureDraft({.reference = " "}).isEmpty());
}

// One listener hears all four texts, once for each change.
TEST(CaptureDraftTest, EditsTellOfEachTextAndEndWithTheSubscription) {
    CaptureDraft draft;
    int told = 0;
    {
        // The subscription lives as long as this block; leaving it ends the listening, so the
        // later change to the text leaves the count at 4.
        auto subscription = draft.edits().addListener([&] { ++told; });
        draft.text.setValue("a");
        draft.value.setValue("1");
        draft.unit.setValue("m");
        draft.reference.setValue("2");
        EXPECT_EQ(told, 4);
    }
    draft.text.setValue("b");
    EXPECT_EQ(told, 4);
}

// The map is the stored form of a draft, not what is sent for an entry: it keeps the text
// untrimmed and names the kind in lower case, where fields() writes "READING".
TEST(CaptureDraftTest, MapRoundTripAndRefusals) {
    CaptureDraft draft({.kind = EntryKind::reading, .label = "Gap", .text = " 18 ", .value = "", .unit = "%WME"});
    const Json map = draft.toMap();
    EXPECT_EQ(map, Json::object({{"kind", "reading"}, {"text", " 18 "}, {"value", ""}, {"unit", "%WME"},
                                 {"reference", ""}, {"label", "Gap"}}));
    auto back = CaptureDraft::fromMap(map);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->toMap(), map);
    // The map has no key for the separate fields; they open again because the unit is filled.
    EXPECT_TRUE(back->separateFields);

    // Only the kind is required; texts that are absent come back empty and the label stays unset.
    auto sparse = CaptureDraft::fromMap(Json::object({{"kind", "choice"}}));
    ASSERT_TRUE(sparse);
    EXPECT_EQ(sparse->kind, EntryKind::choice);
    EXPECT_TRUE(sparse->isEmpty());
    EXPECT_EQ(sparse->label, std::nullopt);

    // A kind that is unknown, missing or in the entry's upper case gives no draft, without an
    // exception.
    EXPECT_FALSE(CaptureDraft::fromMap(Json::object({{"kind", "READING"}})));
    EXPECT_FALSE(CaptureDraft::fromMap(Json::object({{"kind", "video"}})));
    EXPECT_FALSE(CaptureDraft::fromMap(Json::object({{"text", "no kind"}})));
    EXPECT_FALSE(CaptureDraft::fromMap(Json::array({"note"})));
    // A known kind with a text or label of the wrong type throws instead. The store relies on the
    // difference: it skips the first sort and gives up the whole record on the second.
    EXPECT_THROW(CaptureDraft::fromMap(Json::object({{"kind", "note"}, {"text", 5}})), std::runtime_error);
    EXPECT_THROW(CaptureDraft::fromMap(Json::object({{"kind", "note"}, {"label", true}})), std::runtime_error);
}

// The store and the tests share one in-memory preferences object, declared first because the store
// is built from it.
class DraftStoreTest : public ::testing::Test {
protected:
    std::shared_ptr<vondi::Preferences> preferences = vondi::Preferences::inMemory();
    InspectionDraftStore store{"r1", preferences};
    testing_support::LogCapture logs;

    // Reads the raw stored text past the store; the key ends in the record id the store was given.
    std::optional<std::string> stored() { return runUntilComplete(preferences->getString("inspection.drafts.r1")); }
    // Plants a raw text, so that a test can load shapes the store itself would not write.
    void storeText(const std::string& text) {
        runUntilComplete(preferences->setString("inspection.drafts.r1", text));
    }
    int warnings() const {
        int count = 0;
        for (const auto& line : logs.lines()) {
            // A find that may only match at position 0, which makes it a test for the start of the
            // line.
            if (line.rfind("warn: Unreadable inspection drafts for r1: ", 0) == 0) ++count;
        }
        return count;
    }
};

// Three drafts go in and two come out, because the untouched one is not written. The open key
// contains colons and must survive unchanged.
TEST_F(DraftStoreTest, RoundTripWithTheOpenKey) {
    CaptureDraftMap drafts;
    drafts["s1"] = std::make_shared<CaptureDraft>(CaptureDraftOptions{.kind = EntryKind::reading, .text = "18 %WME"});
    drafts["check:s1:Roof"] = std::make_shared<CaptureDraft>(CaptureDraftOptions{.kind = EntryKind::choice, .label = "Roof"});
    drafts["check:s1:Roof"]->text.setValue("Tile");
    drafts["unsorted"] = std::make_shared<CaptureDraft>();
    runUntilComplete(store.save(drafts, "check:s1:Roof"));

    const InspectionDrafts loaded = runUntilComplete(store.load());
    ASSERT_EQ(loaded.drafts.size(), 2u);
    EXPECT_EQ(loaded.openKey, "check:s1:Roof");
    // Compared through their maps, since loading builds new draft objects.
    EXPECT_EQ(loaded.drafts.at("s1")->toMap(), drafts["s1"]->toMap());
    EXPECT_EQ(loaded.drafts.at("check:s1:Roof")->toMap(), drafts["check:s1:Roof"]->toMap());
    EXPECT_EQ(warnings(), 0);
}

TEST_F(DraftStoreTest, EmptyDraftsRemoveTheKeyAndAnEmptyOpenDraftIsNotNamed) {
    // An older text is planted first, so that the save is seen to remove the key and not merely to
    // write nothing.
    storeText(R"({"drafts":{"s1":{"kind":"note","text":"old"}}})");
    CaptureDraftMap drafts{{"s1", std::make_shared<CaptureDraft>()}, {"s2", std::make_shared<CaptureDraft>()}};
    runUntilComplete(store.save(drafts, "s1"));
    EXPECT_EQ(stored(), std::nullopt);
    EXPECT_EQ(runUntilComplete(store.load()).drafts.size(), 0u);

    drafts["s2"]->text.setValue("Moss");
    // The open key names s1, which is still empty and therefore not stored; writing the name would
    // point at a draft that is not there.
    runUntilComplete(store.save(drafts, "s1"));
    const Json written = Json::parse(*stored());
    EXPECT_FALSE(written.contains("openKey"));
    EXPECT_TRUE(written["drafts"].contains("s2"));
    EXPECT_FALSE(written["drafts"].contains("s1"));
    EXPECT_EQ(runUntilComplete(store.load()).openKey, std::nullopt);
}

// The save must take its copy before it returns, not when the loop gets round to writing.
TEST_F(DraftStoreTest, SaveTakesTheDraftsAtTheCall) {
    auto draft = std::make_shared<CaptureDraft>(CaptureDraftOptions{.text = "Moss"});
    CaptureDraftMap drafts{{"s1", draft}};
    auto saving = store.save(drafts, std::nullopt);
    // The draft is changed, then the map and the test's own pointer are let go, all before the
    // save is run to its end. "Moss" can only come from a copy made at the call.
    draft->text.setValue("changed after");
    drafts.clear();
    draft.reset();
    runUntilComplete(saving);
    EXPECT_EQ(runUntilComplete(store.load()).drafts.at("s1")->text.value(), "Moss");
}

TEST_F(DraftStoreTest, UnknownKindsAreSkippedAndBadShapesGiveNothing) {
    // Only "a" is usable: "b" has an unknown kind, "c" is not an object and "d" has its kind in
    // upper case. These are skipped one by one, without a warning.
    storeText(R"({"drafts":{"a":{"kind":"photo","text":"Crack"},"b":{"kind":"video"},"c":7,"d":{"kind":"NOTE"}},"openKey":"a"})");
    InspectionDrafts loaded = runUntilComplete(store.load());
    ASSERT_EQ(loaded.drafts.size(), 1u);
    EXPECT_EQ(loaded.drafts.at("a")->kind, EntryKind::photo);
    EXPECT_EQ(loaded.openKey, "a");
    EXPECT_EQ(warnings(), 0);

    // Nothing stored, or no "drafts" at all, is no failure.
    runUntilComplete(preferences->remove("inspection.drafts.r1"));
    EXPECT_TRUE(runUntilComplete(store.load()).drafts.empty());
    storeText("{}");
    EXPECT_TRUE(runUntilComplete(store.load()).drafts.empty());
    EXPECT_EQ(warnings(), 0);

    // Here one bad part costs the whole record: a text of 5 in "a" also loses the good "b", and an
    // open key of 3 loses a good draft.
    const char* unreadable[] = {
        R"({"drafts":[{"kind":"note","text":"Moss"}]})",
        R"({"drafts":{"a":{"kind":"note","text":5},"b":{"kind":"note","text":"Moss"}}})",
        R"({"drafts":{"a":{"kind":"note","text":"Moss"}},"openKey":3})",
        "not json",
        "[1,2]",
        "",
    };
    // The log is not cleared between the rows, so the expected count goes up by one with each.
    int expected = 0;
    for (const char* text : unreadable) {
        SCOPED_TRACE(text);
        storeText(text);
        loaded = runUntilComplete(store.load());
        EXPECT_TRUE(loaded.drafts.empty());
        EXPECT_EQ(loaded.openKey, std::nullopt);
        EXPECT_EQ(warnings(), ++expected);
    }
    // The warning names the record and the failure, with the stack on the next line.
    const std::string all = logs.all();
    // The line break after the reason is part of the check, so nothing may follow the reason on
    // its line.
    EXPECT_NE(all.find("Unreadable inspection drafts for r1: \"drafts\" is not an object\n"), std::string::npos);
    EXPECT_NE(all.find("Unreadable inspection drafts for r1: draft text is not a text\n"), std::string::npos);
}

TEST_F(DraftStoreTest, AStoredValueOfAnotherTypeReadsAsNothing) {
    // The same key holds a boolean, so reading it as a string must end in no drafts and not in an
    // exception that reaches the caller.
    runUntilComplete(preferences->setBool("inspection.drafts.r1", true));
    EXPECT_TRUE(runUntilComplete(store.load()).drafts.empty());
}

}  // namespace
}  // namespace quillory
