// The start of a site visit without widgets: the request, the transcript
// filler, the status line, the drop-down's texts, an address pick and the
// arguments of a new property.
#include "app/screens/inspections/start/start_rules.h"

#include "vondi_common/models/address.h"
#include "vondi_common/models/property.h"

#include <gtest/gtest.h>

namespace quillory {
namespace {

TEST(StartRequest, CarriesWhatWasGivenTrimmedAndLeavesWhereOutForAnAssessment) {
    // Both rows start from these same fields, so the second row proves that a title and a property
    // that were given are dropped for an assessment. The title has spaces around it and the
    // briefing starts with a line break, so trimming has to cover both ends and more than plain
    // spaces.
    const StartFields typed{.title = "  Unit 9 ", .propertyId = "p1", .briefing = "\n Roof leak  ",
                            .peoplePresent = {"tenant", "insured"}};
    struct Case {
        const char* what;
        bool standalone;
        std::optional<std::string> recording;
        bool captureNow;
        InspectionStartRequest expected;
    };
    const Case cases[] = {
        {"standalone, capture", true, "rec-1", true,
         {.title = "Unit 9", .propertyId = "p1", .briefing = "Roof leak", .peoplePresent = {"tenant", "insured"},
          .briefingRecordingId = "rec-1", .captureNow = true}},
        {"for an assessment: no title, no property", false, std::nullopt, false,
         {.title = "", .propertyId = std::nullopt, .briefing = "Roof leak", .peoplePresent = {"tenant", "insured"},
          .briefingRecordingId = std::nullopt, .captureNow = false}},
    };
    for (const Case& c : cases) {
        // The fields are compared one by one, so a failure names the field that differs as well as
        // the row.
        const InspectionStartRequest got = startRequest(typed, c.standalone, c.recording, c.captureNow);
        EXPECT_EQ(got.title, c.expected.title) << c.what;
        EXPECT_EQ(got.propertyId, c.expected.propertyId) << c.what;
        EXPECT_EQ(got.briefing, c.expected.briefing) << c.what;
        EXPECT_EQ(got.peoplePresent, c.expected.peoplePresent) << c.what;
        EXPECT_EQ(got.briefingRecordingId, c.expected.briefingRecordingId) << c.what;
        EXPECT_EQ(got.captureNow, c.expected.captureNow) << c.what;
    }
}

TEST(StartRequest, PeopleKeepTheOrderOfSwitchingOn) {
    std::vector<std::string> people;
    // togglePerson hands the changed list back, so each result is assigned before the next call.
    people = togglePerson(people, "tenant");
    people = togglePerson(people, "insured");
    EXPECT_EQ(people, (std::vector<std::string>{"tenant", "insured"}));
    // Switching off removes the value and switching on again appends it: {tenant, insured} becomes
    // {insured}, then {insured, other}, then {insured, other, tenant}. The tenant's first place
    // isn't remembered.
    people = togglePerson(people, "tenant");
    people = togglePerson(people, "other");
    people = togglePerson(people, "tenant");
    EXPECT_EQ(people, (std::vector<std::string>{"insured", "other", "tenant"}));
}

TEST(BriefingTranscript, FillsOnceAfterTheTypedTextOrInPlaceOfABlankOne) {
    struct Case {
        const char* what;
        std::string briefing;
        std::optional<std::string> last;
        std::optional<std::string> transcript;
        // None means the field is to be left as it is, which is not the same as an empty text.
        std::optional<std::string> expected;
        // What the third argument holds after the call. It takes a transcript that was used and
        // stays "old" when there is none.
        std::optional<std::string> lastAfter;
    };
    // Only the end of the typed text is cut before the line break and the transcript are added: "
    // Leak " with "Wet" gives "  Leak\nWet". A field of white space alone counts as empty, so no
    // line break is put before the transcript.
    const Case cases[] = {
        {"after a sentence and spaces", "Leak in hall   ", std::nullopt, "Water on floor", "Leak in hall\nWater on floor",
         "Water on floor"},
        {"trailing line breaks too", "Leak\n\n", std::nullopt, "Wet", "Leak\nWet", "Wet"},
        {"blank field replaced", " \n\t", std::nullopt, "Water on floor", "Water on floor", "Water on floor"},
        {"empty field replaced", "", std::nullopt, "Water", "Water", "Water"},
        {"the same transcript again", "Leak in hall\nWater on floor", "Water on floor", "Water on floor", std::nullopt,
         "Water on floor"},
        {"no transcript", "Leak", "old", std::nullopt, std::nullopt, "old"},
        {"a new transcript after another", "Leak\nWater", "Water", "Mould", "Leak\nWater\nMould", "Mould"},
        {"leading spaces of the typed text stay", "  Leak ", std::nullopt, "Wet", "  Leak\nWet", "Wet"},
    };
    for (const Case& c : cases) {
        // The call writes to its third argument, so each row works on a copy of the const case.
        std::optional<std::string> last = c.last;
        EXPECT_EQ(briefingWithTranscript(c.briefing, c.transcript, last), c.expected) << c.what;
        EXPECT_EQ(last, c.lastAfter) << c.what;
    }
}

TEST(BriefingStatus, TheFirstLineThatApplies) {
    struct Case {
        BriefingStatusInputs inputs;
        std::optional<std::string> expected;
    };
    // Each row drops the state that won in the row before, which pins the order: waiting,
    // transcribing, message, recording id, then no line. The first row sets all four, so waiting
    // must win over the rest.
    const Case cases[] = {
        {{.waiting = true, .transcribing = true, .message = "m", .recordingId = "r"},
         "Briefing saved on this device. Waiting for delivery before linking it to the site visit."},
        {{.transcribing = true, .message = "m", .recordingId = "r"},
         "Briefing recording kept. Transcribing into the briefing\u2026"},
        {{.message = "No speech was found in the briefing recording.", .recordingId = "r"},
         "No speech was found in the briefing recording."},
        {{.recordingId = "r"}, "Briefing recording kept"},
        {{}, std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(briefingStatusLine(c.inputs), c.expected);
    // The seconds are ignored while nothing is recorded, so a count left from an earlier clip, 12
    // here, doesn't show. During a recording even 0 is written out.
    EXPECT_EQ(briefingMicLabel(false, 12), "Record briefing");
    EXPECT_EQ(briefingMicLabel(true, 3), "Stop briefing (3s)");
    EXPECT_EQ(briefingMicLabel(true, 0), "Stop briefing (0s)");
}

TEST(StartPropertyItem, NameElseAddressElseUnnamed) {
    struct Case {
        std::optional<std::string> name;
        std::optional<std::string> address;
        std::string expected;
    };
    // Texts of spaces count as missing, just like absent ones, so "  " falls through to the
    // address and "" with " " to the fixed text. The name with tags comes back unescaped: the
    // result is plain text and not ready for use as Pango markup.
    const Case cases[] = {
        {"Harbour Flats", "12 Harbour St", "Harbour Flats"},
        {std::nullopt, "12 Harbour St", "12 Harbour St"},
        {"  ", "12 Harbour St", "12 Harbour St"},
        {std::nullopt, std::nullopt, "Unnamed property"},
        {"", " ", "Unnamed property"},
        {"<b>Bold</b>", std::nullopt, "<b>Bold</b>"},
    };
    for (const Case& c : cases) {
        vondi::Property property;
        property.id = "p";
        property.name = c.name;
        property.address = c.address;
        EXPECT_EQ(startPropertyItemText(property), c.expected);
    }
}

// Makes a picked address with a fixed full address and country; what a row leaves out stays
// absent. The two heights stand side by side, building height first, so address(std::nullopt, 2.4,
// 3.1) means a building height of 2.4 and a height of 3.1.
vondi::Address address(std::optional<std::string> constructionDate, std::optional<double> buildingHeight = std::nullopt,
                       std::optional<double> height = std::nullopt, std::optional<std::string> building = std::nullopt) {
    vondi::Address out;
    out.fullAddress = "12 Harbour St, Sydney";
    out.country = "AU";
    out.constructionDate = std::move(constructionDate);
    out.buildingHeight = buildingHeight;
    out.height = height;
    out.building = std::move(building);
    return out;
}

TEST(NewPropertyAddressPick, FillsYearHeightAndNameAsTheAddressGives) {
    // These values differ from the reset ones, an empty year and "2.4", so a row can tell a text
    // that was left alone from one that was reset.
    PropertyFieldTexts edited;
    edited.roomHeight = "2.7";
    edited.yearBuilt = "2001";
    struct Case {
        const char* what;
        PropertyFieldTexts before;
        // None stands for an address that was cleared.
        std::optional<vondi::Address> picked;
        std::string name, yearBuilt, roomHeight;
    };
    // Copied after the year and the height are set, so it differs from edited in the name alone.
    PropertyFieldTexts named = edited;
    named.name = "My flat";
    // A building height of 2.4 changes nothing, and the height of 3.1 beside it isn't used in its
    // place; the height counts only when the building height is absent. Numbers are written
    // without needless decimals: 3.0 becomes "3".
    const Case cases[] = {
        {"a range gives its first year", edited, address("circa 1987-1990"), "", "1987", "2.7"},
        {"no year in words", edited, address("built around then"), "", "2001", "2.7"},
        {"a whole number", edited, address("1875"), "", "1875", "2.7"},
        {"a year inside a word is none", edited, address("ref1987x"), "", "2001", "2.7"},
        {"building height 2.4 leaves the edit", edited, address(std::nullopt, 2.4, 3.1), "", "2001", "2.7"},
        {"building height 3.0", edited, address(std::nullopt, 3.0), "", "2001", "3"},
        {"the height when no building height", edited, address(std::nullopt, std::nullopt, 2.75), "", "2001", "2.75"},
        {"a cleared address resets", edited, std::nullopt, "", "", "2.4"},
        {"the building names an empty name", edited, address(std::nullopt, std::nullopt, std::nullopt, "Harbour House"),
         "Harbour House", "2001", "2.7"},
        {"a name typed first is kept", named, address(std::nullopt, std::nullopt, std::nullopt, "Harbour House"),
         "My flat", "2001", "2.7"},
    };
    for (const Case& c : cases) {
        const PropertyFieldTexts after = newPropertyTextsAfterPick(c.before, c.picked);
        EXPECT_EQ(after.name, c.name) << c.what;
        EXPECT_EQ(after.yearBuilt, c.yearBuilt) << c.what;
        EXPECT_EQ(after.roomHeight, c.roomHeight) << c.what;
    }
}

TEST(NewPropertyArguments, NameOrAddressAndEachNumberOnlyWhenItReads) {
    PropertyFieldTexts none;
    none.name = "  ";
    none.address = " ";
    // A room height alone isn't enough: with a name and an address of spaces there are no
    // arguments at all.
    none.roomHeight = "2.4";
    EXPECT_FALSE(newPropertyArguments(none, vondi::PropertyType::residential, std::nullopt));

    PropertyFieldTexts typed;
    typed.name = " Harbour Flats ";
    typed.address = " 12 Harbour St ";
    typed.owner = " Ann Lee ";
    typed.squareMeter = "84.5";
    typed.bedrooms = "3";
    typed.bathrooms = "2";
    typed.yearBuilt = "1987";
    typed.roomHeight = "2.7";
    std::optional<NewProperty> made = newPropertyArguments(typed, vondi::PropertyType::commercial, std::nullopt);
    ASSERT_TRUE(made);
    EXPECT_EQ(made->address, "12 Harbour St");
    // The address was typed and not picked, so there is no country to send.
    EXPECT_EQ(made->country, std::nullopt);
    EXPECT_EQ(made->name, "Harbour Flats");
    EXPECT_EQ(made->owner, "Ann Lee");
    EXPECT_EQ(made->propertyType, vondi::PropertyType::commercial);
    EXPECT_EQ(made->roomHeight, 2.7);
    EXPECT_EQ(made->yearBuilt, 1987);
    EXPECT_EQ(made->squareMeter, 84.5);
    EXPECT_EQ(made->bedrooms, 3);
    EXPECT_EQ(made->bathrooms, 2);
    EXPECT_EQ(made->insurer, std::nullopt);
    EXPECT_EQ(made->policyNumber, std::nullopt);

    // A picked address sends its full address and country.
    made = newPropertyArguments(typed, vondi::PropertyType::residential, address(std::nullopt));
    ASSERT_TRUE(made);
    // typed still holds "12 Harbour St", so the picked address wins over the typed one.
    EXPECT_EQ(made->address, "12 Harbour St, Sydney");
    EXPECT_EQ(made->country, "AU");

    // A name alone: the address goes as "" (the record always sends one).
    PropertyFieldTexts nameOnly;
    nameOnly.name = "Shed";
    made = newPropertyArguments(nameOnly, vondi::PropertyType::residential, std::nullopt);
    ASSERT_TRUE(made);
    EXPECT_EQ(made->address, "");
    EXPECT_EQ(made->owner, std::nullopt);

    // Unreadable numbers are absent, and one past 64 bits is never wrapped.
    PropertyFieldTexts odd = nameOnly;
    // This is 2^63, one more than the largest signed 64-bit integer.
    odd.yearBuilt = "9223372036854775808";
    // A fraction isn't cut to 3 in a field for whole numbers; the value is left out.
    odd.bedrooms = "3.5";
    odd.bathrooms = "two";
    // 1e999 is beyond the range of a double, and "nan" on the next line is no usable height though
    // number parsers commonly accept it. Both must end as absent, not as infinity or NaN.
    odd.squareMeter = "1e999";
    odd.roomHeight = "nan";
    made = newPropertyArguments(odd, vondi::PropertyType::residential, std::nullopt);
    ASSERT_TRUE(made);
    EXPECT_EQ(made->yearBuilt, std::nullopt);
    EXPECT_EQ(made->bedrooms, std::nullopt);
    EXPECT_EQ(made->bathrooms, std::nullopt);
    EXPECT_EQ(made->squareMeter, std::nullopt);
    EXPECT_EQ(made->roomHeight, std::nullopt);
    // The smallest signed 64-bit integer still reads, so the limit is exact and not merely
    // cautious about long numbers.
    odd.yearBuilt = "-9223372036854775808";
    EXPECT_EQ(newPropertyArguments(odd, vondi::PropertyType::residential, std::nullopt)->yearBuilt,
              std::numeric_limits<std::int64_t>::min());
}

}  // namespace
}  // namespace quillory
