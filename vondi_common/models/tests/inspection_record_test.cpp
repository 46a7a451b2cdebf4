/*
 * Checks how an InspectionRecord and the sections, entries and references in it are read from
 * JSON, and what the record answers afterwards. kVisit is one large visit mixing good and odd
 * members; one test reads it for field values and another for queries, so a change to it can
 * affect both. The other tests use short texts, often in tables where a failed check prints its
 * row. Reading drops or defaults some bad values and throws TypeError for others, and the last two
 * tests mark out that border.
 */
#include "vondi_common/models/inspection_record.h"
#include "vondi_common/models/tests/json_text.h"

#include "vondi_common/models/assessment_file.h"
#include "vondi_common/models/assessment_image.h"
#include "vondi_common/utils/errors.h"

#include <gtest/gtest.h>

using namespace vondi;

namespace {


// A visit in progress with every member; sections arrive out of order.
constexpr const char* kVisit = R"({
  "id": "v1",
  "assessments": [{"name": "no id"}, "a0", {"id": "a1", "name": "Storm claim"}, {"id": 5}],
  "property": {"id": "p1"},
  "inspector": {"id": "u1", "name": "Sam"},
  "recordReport": {"name": "missing id"},
  "title": "Roof inspection",
  "access": "write",
  "status": "IN_PROGRESS",
  "briefing": "Check the gutters",
  "peoplePresent": ["Sam", "Insured"],
  "insuredPresentLog": ["2024-03-05T01:00:00Z/2024-03-05T01:10:00Z", "2024-03-05T02:00:00Z/2024-03-05T02:05:00Z",
                        "2024-03-05T03:00:00Z/"],
  "sections": [
    {"id": "s3", "title": "Exterior", "position": 3, "sensitive": "true", "origin": "TYPED"},
    {"id": "s1", "title": "Roof", "position": 1.9, "sensitive": true, "savedSectionId": null,
     "savedSection": {"id": "tpl1"}, "origin": "from_photo"},
    {"id": "s2", "title": "Gutters", "position": 2, "savedSectionId": "tpl2", "savedSection": {"id": "other"},
     "deletedAt": "2024-03-05T04:00:00Z", "origin": 4}
  ],
  "entries": [
    {"id": "e1", "section": {"id": "s1"}, "sectionId": null, "label": "Ridge", "kind": "PHOTO", "status": "DONE",
     "images": [{"id": "i1"}], "measurement": {"id": "m1"}, "captureKey": "cap-1",
     "updatedAt": "2024-03-05T04:07:09.1200001+00:00"},
    {"id": "e2", "sectionId": "s1", "kind": "reading", "status": "NOT_DONE", "notDoneReason": "No access",
     "value": 12, "referenceValue": 9.5, "unit": "%", "suggested": true, "audioPending": "yes",
     "audio": [{"id": "f1", "status": "SUCCEEDED", "transcriptJson": "[]"}], "deletedAt": "not a time"},
    {"id": "e3", "kind": "CHOICE", "choice": "Tile", "audioPending": true, "deletedAt": "2024-03-05T04:00:00Z"}
  ],
  "briefingRecording": {"id": "f9", "name": "Briefing"},
  "startedAt": "2024-03-05T00:30:00Z",
  "finishedAt": "later"
})";

// Reduces sections to their ids in list order, so one comparison covers which sections are
// present, how many there are and how they are sorted.
std::vector<std::string> sectionIds(const std::vector<RecordSection>& sections) {
    std::vector<std::string> ids;
    for (const auto& s : sections) ids.push_back(s.id);
    return ids;
}

// Does the same for entries; repeated ids are kept, which the replacement test relies on.
std::vector<std::string> entryIds(const std::vector<RecordEntry>& entries) {
    std::vector<std::string> ids;
    for (const auto& e : entries) ids.push_back(e.id);
    return ids;
}

}  // namespace

TEST(InspectionRecord, ReadsAFullVisit) {
    const InspectionRecord visit = InspectionRecord::fromJson(parse(kVisit));
    EXPECT_EQ(visit.id, "v1");
    // Of the four elements only a1 is an object with a text id. The one without an id, the bare
    // string and the one with a numeric id are skipped without an error.
    ASSERT_EQ(visit.assessments.size(), 1u);
    EXPECT_EQ(visit.assessments[0].id, "a1");
    EXPECT_EQ(visit.assessments[0].name, "Storm claim");
    ASSERT_TRUE(visit.property);
    // A reference without a name gets an empty name and is still kept.
    EXPECT_EQ(visit.property->name, "");
    EXPECT_EQ(visit.inspector->name, "Sam");
    // A single reference without an id counts as absent, in line with the skipping in lists.
    EXPECT_FALSE(visit.recordReport);
    EXPECT_EQ(visit.title, "Roof inspection");
    EXPECT_EQ(visit.access, InspectionAccess::write);
    EXPECT_EQ(visit.status, InspectionStatus::inProgress);
    EXPECT_EQ(visit.briefing, "Check the gutters");
    EXPECT_EQ(visit.peoplePresent, (std::vector<std::string>{"Sam", "Insured"}));
    // The last log element ends in a slash with no end time after it, which marks the insured as
    // still present.
    EXPECT_TRUE(visit.insuredPresent);
    ASSERT_TRUE(visit.briefingRecording);
    EXPECT_EQ(visit.briefingRecording->name, "Briefing");
    EXPECT_EQ(visit.startedAt, DateTime::utc(2024, 3, 5, 0, 30));
    // "later" is no time, so the visit has no finish time and the read goes on.
    EXPECT_FALSE(visit.finishedAt);

    // Sections are sorted by position on reading: s3, s1, s2 arrive with 3, 1.9 and 2 and come out
    // as s1, s2, s3. The index checks below depend on this order.
    EXPECT_EQ(sectionIds(visit.sections), (std::vector<std::string>{"s1", "s2", "s3"}));
    const RecordSection& roof = visit.sections[0];
    // The fraction is cut off, not rounded: 1.9 gives 1, where rounding would give 2 and tie with
    // s2.
    EXPECT_EQ(roof.position, 1);
    EXPECT_TRUE(roof.sensitive);
    // savedSectionId is null in the text, so the id of the nested savedSection is used.
    EXPECT_EQ(roof.savedSectionId, "tpl1");
    // When both are given, the direct savedSectionId wins over the nested id "other".
    EXPECT_EQ(visit.sections[1].savedSectionId, "tpl2");
    // Only a real boolean true sets the flag; the string "true" does not.
    EXPECT_FALSE(visit.sections[2].sensitive);
    EXPECT_FALSE(visit.sections[2].savedSectionId);

    ASSERT_EQ(visit.entries.size(), 3u);
    const RecordEntry& ridge = visit.entries[0];
    // The same fallback applies to entries: a null sectionId gives way to the id of the nested
    // section.
    EXPECT_EQ(ridge.sectionId, "s1");
    EXPECT_EQ(ridge.kind, EntryKind::photo);
    EXPECT_EQ(ridge.status, EntryStatus::done);
    ASSERT_EQ(ridge.images.size(), 1u);
    EXPECT_EQ(ridge.images[0]->id, "i1");
    // The time is kept as the exact text received, with its seven fraction digits and its +00:00
    // offset. Turning it into a time and back could change either.
    EXPECT_EQ(ridge.updatedAt, "2024-03-05T04:07:09.1200001+00:00");
    const RecordEntry& reading = visit.entries[1];
    // Kinds match by exact case, so "reading" leaves the kind empty and the entry is still kept.
    EXPECT_FALSE(reading.kind);
    EXPECT_EQ(reading.status, EntryStatus::notDone);
    EXPECT_EQ(reading.value, 12.0);
    EXPECT_EQ(reading.referenceValue, 9.5);
    EXPECT_TRUE(reading.suggested);
    // "yes" is not a boolean, so the flag stays false.
    EXPECT_FALSE(reading.audioPending);
    EXPECT_FALSE(reading.deletedAt);
    ASSERT_EQ(reading.audio.size(), 1u);
}

TEST(InspectionRecord, Queries) {
    const InspectionRecord visit = InspectionRecord::fromJson(parse(kVisit));
    // s2 has a deletion time and is left out here, but lookup by id still finds it. A caller of
    // sectionById that needs a live section has to check deletedAt itself.
    EXPECT_EQ(sectionIds(visit.activeSections()), (std::vector<std::string>{"s1", "s3"}));
    ASSERT_NE(visit.sectionById("s2"), nullptr);
    EXPECT_EQ(visit.sectionById("s2")->title, "Gutters");
    EXPECT_EQ(visit.sectionById("s9"), nullptr);

    // An unparseable deletion time leaves the entry live.
    EXPECT_EQ(entryIds(visit.liveEntries()), (std::vector<std::string>{"e1", "e2"}));
    // As with sections, lookup by id also reaches deleted entries.
    ASSERT_NE(visit.entryById("e3"), nullptr);
    EXPECT_EQ(visit.entryById("e3")->choice, "Tile");
    EXPECT_EQ(visit.entryById("e4"), nullptr);
    ASSERT_NE(visit.entryByCaptureKey("cap-1"), nullptr);
    EXPECT_EQ(visit.entryByCaptureKey("cap-1")->id, "e1");
    EXPECT_EQ(visit.entryByCaptureKey("cap-2"), nullptr);

    EXPECT_TRUE(visit.isOn("a1"));
    // a0 stood in the assessments as a bare string and was dropped on reading, so the visit is not
    // on it. p1 is the property, which isOn does not look at.
    EXPECT_FALSE(visit.isOn("a0"));
    EXPECT_FALSE(visit.isOn("p1"));
}

TEST(InspectionRecord, WithEntryReplacesInPlace) {
    // The id "a" occurs twice on purpose, to show that replacement does not stop at the first
    // match.
    const InspectionRecord visit = InspectionRecord::fromJson(parse(
        R"({"id":"v","title":"T","entries":[{"id":"a","text":"old"},{"id":"b"},{"id":"a","text":"older"}]})"));
    RecordEntry changed = RecordEntry::fromJson(parse(R"({"id":"a","text":"new"})"));

    // withEntry gives a new record with each matching entry replaced at its own place; the other
    // members are carried over and the record it was called on is unchanged.
    const InspectionRecord next = visit.withEntry(changed);
    EXPECT_EQ(entryIds(next.entries), (std::vector<std::string>{"a", "b", "a"}));
    EXPECT_EQ(next.entries[0].text, "new");
    EXPECT_EQ(next.entries[2].text, "new");
    EXPECT_EQ(next.title, "T");
    EXPECT_EQ(visit.entries[0].text, "old");

    // An entry with an unknown id is not appended, so withEntry cannot be used to add one.
    const InspectionRecord same = visit.withEntry(RecordEntry::fromJson(parse(R"({"id":"zzz"})")));
    EXPECT_EQ(entryIds(same.entries), (std::vector<std::string>{"a", "b", "a"}));
    EXPECT_EQ(same.entries[0].text, "old");
}

TEST(InspectionRecord, InsuredPresenceFollowsTheLog) {
    const struct {
        const char* log;
        bool present;
    } cases[] = {
        {R"([])", false},
        {R"(null)", false},
        {R"(["t1/t2", "t3/t4"])", false},
        {R"(["t1/t2", "t3/"])", true},
        {R"(["t3/", "t1/t2"])", true},
        {R"(["/t2"])", false},
    };
    for (const auto& c : cases) {
        const Json json = parse(std::string(R"({"id":"v","insuredPresentLog":)") + c.log + "}");
        EXPECT_EQ(InspectionRecord::fromJson(json).insuredPresent, c.present) << c.log;
    }
}

TEST(InspectionRecord, EnumerationsAndAccessReadExactly) {
    // Neither case nor spaces are adjusted. Unknown, absent or non-text access falls back to read,
    // while an unknown status is left empty, so "Manage" grants no more than read.
    const struct {
        const char* json;
        InspectionAccess access;
        std::optional<InspectionStatus> status;
    } cases[] = {
        {R"({"id":"v"})", InspectionAccess::read, std::nullopt},
        {R"({"id":"v","access":"Manage","status":"signed_off"})", InspectionAccess::read, std::nullopt},
        {R"({"id":"v","access":"manage","status":"SIGNED_OFF"})", InspectionAccess::manage, InspectionStatus::signedOff},
        {R"({"id":"v","access":" write","status":"SIGNED_OFF "})", InspectionAccess::read, std::nullopt},
        {R"({"id":"v","access":2,"status":1})", InspectionAccess::read, std::nullopt},
    };
    for (const auto& c : cases) {
        const InspectionRecord visit = InspectionRecord::fromJson(parse(c.json));
        EXPECT_EQ(visit.access, c.access) << c.json;
        EXPECT_EQ(visit.status, c.status) << c.json;
    }
    // Looping over values() sends each listed value through its wire text and back, so a value
    // added to that list is covered without a change here.
    for (EntryKind v : EntryKind::values()) EXPECT_EQ(EntryKind::fromString(std::string(v.wireText())), v);
    for (EntryStatus v : EntryStatus::values()) EXPECT_EQ(EntryStatus::fromString(std::string(v.wireText())), v);
    for (SectionOrigin v : SectionOrigin::values()) EXPECT_EQ(SectionOrigin::fromString(std::string(v.wireText())), v);
    for (InspectionAccess v : InspectionAccess::values()) {
        EXPECT_EQ(InspectionAccess::fromString(std::string(v.wireText())), v);
    }
    EXPECT_EQ(EntryStatus::fromString("Open"), std::nullopt);
    EXPECT_EQ(EntryKind::fromString(std::nullopt), std::nullopt);
    EXPECT_EQ(SectionOrigin(SectionOrigin::fromPhoto).wireText(), "FROM_PHOTO");
}

TEST(InspectionRef, ListSkipsWhatIsNotAReference) {
    // Anything that is not a list, null and a lone object included, gives an empty list.
    EXPECT_TRUE(InspectionRef::listFromJson(Json()).empty());
    EXPECT_TRUE(InspectionRef::listFromJson(parse(R"({"id":"a"})")).empty());
    // Null, 7 and the object with a null id are skipped, leaving a and b. A null name does not
    // disqualify a.
    const auto refs = InspectionRef::listFromJson(parse(R"([{"id":"a","name":null},null,7,{"id":null},{"id":"b"}])"));
    ASSERT_EQ(refs.size(), 2u);
    EXPECT_EQ(refs[1].id, "b");
    // Skipping is about missing ids; a name of the wrong kind is an error when a single reference
    // is read.
    EXPECT_THROW(InspectionRef::fromJson(parse(R"({"id":"a","name":3})")), TypeError);
}

TEST(RecordEntry, AudioInFlight) {
    // An entry is in flight while audioPending is set or a clip is unfinished. A succeeded clip
    // still counts until it has a transcript that is not empty; errored, cancelled and expired
    // clips are finished without one. A clip with no status counts as unfinished, and a deleted
    // entry with pending audio does not count.
    const struct {
        const char* entry;
        bool inFlight;
    } cases[] = {
        {R"({"id":"e"})", false},
        {R"({"id":"e","audioPending":true})", true},
        {R"({"id":"e","audioPending":true,"deletedAt":"2024-03-05T04:00:00Z"})", false},
        {R"({"id":"e","audio":[{"id":"f","status":"SUCCEEDED","transcriptJson":""}]})", true},
        {R"({"id":"e","audio":[{"id":"f","status":"SUCCEEDED"}]})", true},
        {R"({"id":"e","audio":[{"id":"f","status":"SUCCEEDED","transcriptJson":"[{}]"}]})", false},
        {R"({"id":"e","audio":[{"id":"f"}]})", true},
        {R"({"id":"e","audio":[{"id":"f","status":"IN_PROGRESS","transcriptJson":"[{}]"}]})", true},
        {R"({"id":"e","audio":[{"id":"f","status":"ERRORED"},{"id":"g","status":"CANCELLED"},)"
         R"({"id":"h","status":"EXPIRED"}]})", false},
        {R"({"id":"e","audio":[{"id":"f","status":"ERRORED"},{"id":"g","status":"QUEUED"}]})", true},
    };
    for (const auto& c : cases) {
        const RecordEntry entry = RecordEntry::fromJson(parse(c.entry));
        EXPECT_EQ(entry.audioInFlight(), c.inFlight) << c.entry;
        // The idle entry x comes first, so the visit has to look beyond its first entry to give
        // the same answer as the entry alone.
        const InspectionRecord visit =
            InspectionRecord::fromJson(parse(std::string(R"({"id":"v","entries":[{"id":"x"},)") + c.entry + "]}"));
        EXPECT_EQ(visit.audioInFlight(), c.inFlight) << c.entry;
    }
}

TEST(RecordEntry, WireValues) {
    const RecordEntry full = RecordEntry::fromJson(
        parse(R"({"id":"e","kind":"DIMENSION","status":"DISMISSED","label":"Width","text":"Note","unit":"m",)"
              R"("choice":"Yes","notDoneReason":"Rain","value":2,"referenceValue":2.25})"));
    // With only an id set, each patchable field has to come out as JSON null, not be refused.
    const RecordEntry empty = RecordEntry::fromJson(parse(R"({"id":"e"})"));
    const struct {
        const char* field;
        const char* fullValue;
    } cases[] = {
        {"kind", R"("DIMENSION")"}, {"status", R"("DISMISSED")"}, {"label", R"("Width")"},
        {"text", R"("Note")"},      {"unit", R"("m")"},           {"choice", R"("Yes")"},
        {"notDoneReason", R"("Rain")"}, {"value", "2.0"},         {"referenceValue", "2.25"},
    };
    for (const auto& c : cases) {
        // Numbers are written as reals, so 2 comes back as 2.0.
        EXPECT_EQ(full.wireValue(c.field).dump(), c.fullValue) << c.field;
        EXPECT_TRUE(empty.wireValue(c.field).is_null()) << c.field;
    }
    // These names are refused: real members that cannot be patched, a name in the wrong case and
    // the empty name.
    for (const char* field : {"id", "sectionId", "captureKey", "Kind", ""}) {
        try {
            full.wireValue(field);
            // Reached only when nothing was thrown. ADD_FAILURE does not end the test, so the
            // remaining names are still tried.
            ADD_FAILURE() << field;
        } catch (const ArgumentError& e) {
            EXPECT_EQ(std::string(e.what()), std::string("Invalid argument (field): not a patchable field: \"") + field + "\"");
        }
    }
}

TEST(InspectionRecord, ReadingFailures) {
    const char* cases[] = {
        R"({})",
        R"({"id":7})",
        R"([])",
        R"({"id":"v","title":3})",
        R"({"id":"v","property":{"id":"p","name":5}})",
        R"({"id":"v","assessments":[{"id":"a","name":[]}]})",
        R"({"id":"v","peoplePresent":["Sam",1]})",
        R"({"id":"v","insuredPresentLog":"t/"})",
        R"({"id":"v","sections":[1]})",
        R"({"id":"v","sections":{"id":"s"}})",
        R"({"id":"v","sections":[{"id":"s","position":1}]})",
        R"({"id":"v","sections":[{"title":"T","position":1}]})",
        R"({"id":"v","sections":[{"id":"s","title":"T"}]})",
        R"({"id":"v","sections":[{"id":"s","title":"T","position":"1"}]})",
        R"({"id":"v","sections":[{"id":"s","title":"T","position":1,"savedSection":{"id":4}}]})",
        R"({"id":"v","entries":["e"]})",
        R"({"id":"v","entries":[{"text":"no id"}]})",
        R"({"id":"v","entries":[{"id":"e","value":"12"}]})",
        R"({"id":"v","entries":[{"id":"e","referenceValue":true}]})",
        R"({"id":"v","entries":[{"id":"e","images":[null]}]})",
        R"({"id":"v","entries":[{"id":"e","audio":"clip"}]})",
        R"({"id":"v","entries":[{"id":"e","label":1}]})",
        R"({"id":"v","entries":[{"id":"e","section":{"id":1}}]})",
        R"({"id":"v","entries":[{"id":"e","audio":[{"id":"f","name":1}]}]})",
        R"({"id":"v","entries":[{"id":"e","measurement":{"overallConfidence":"high"}}]})",
        R"({"id":"v","briefingRecording":{"id":"f","name":[]}})",
    };
    // Each row is valid JSON with something wrong for the model, down to nested files and
    // measurements. A section needs an id, a title and a numeric position, and an entry needs an
    // id. Unlike fixArea on a damage item, a number given as text, such as "12" for value, is
    // refused.
    for (const char* json : cases) EXPECT_THROW(InspectionRecord::fromJson(parse(json)), TypeError) << json;
}

TEST(InspectionRecord, LenientValuesNeverFail) {
    // These members have wrong kinds too, but are read as absent, false or empty. Compare
    // property: "p1" is no object and is dropped, while an object whose name is 5 throws in the
    // test above.
    const InspectionRecord visit = InspectionRecord::fromJson(
        parse(R"({"id":"v","property":"p1","inspector":[],"briefingRecording":"f1","startedAt":5,)"
              R"("sections":[{"id":"s","title":"T","position":-2.5,"deletedAt":17,"sensitive":1}],)"
              R"("entries":[{"id":"e","measurement":"m","kind":4,"suggested":"true","deletedAt":""}]})"));
    EXPECT_FALSE(visit.property);
    EXPECT_FALSE(visit.inspector);
    EXPECT_FALSE(visit.briefingRecording);
    EXPECT_FALSE(visit.startedAt);
    // The fraction is cut towards zero, so -2.5 gives -2; rounding down would give -3.
    EXPECT_EQ(visit.sections[0].position, -2);
    EXPECT_FALSE(visit.sections[0].deletedAt);
    EXPECT_FALSE(visit.sections[0].sensitive);
    EXPECT_FALSE(visit.entries[0].kind);
    EXPECT_FALSE(visit.entries[0].suggested);
    // An empty deletion time does not parse, so the entry still counts as live.
    EXPECT_EQ(visit.liveEntries().size(), 1u);
}
