/*
 * Checks how an assessment file is read from JSON, written back, turned into a map and refused
 * when a member is malformed. Many of the tests start from kDrawingSet, a full record whose text
 * doubles as the expected output. Others feed small records with one unusual member and compare
 * the value or the exception type. The last part reads the same lists through the Json reader and
 * the tape reader and compares the outcomes as text, failures included, so a change to one reader
 * has to be matched in the other.
 */
#include "vondi_common/models/assessment_file.h"
#include "vondi_common/models/tests/json_text.h"
#include "vondi_common/models/line_item.h"
#include "vondi_common/models/pdf_page.h"
#include "vondi_common/models/user_role.h"
#include "vondi_common/api/http_response.h"
#include "vondi_common/utils/json_tape.h"

#include <gtest/gtest.h>

#include <functional>
#include <typeinfo>

using namespace vondi;

namespace {

// This pair of overloads lets the generic lambda in readFilesByTape accept a tape value or a
// parsed Json element with one body.
AssessmentFilePtr fromTapeOrValue(const JsonTapeValue& element) { return AssessmentFile::fromTape(element); }
AssessmentFilePtr fromTapeOrValue(const Json& element) { return AssessmentFile::fromJson(element); }


// A drawing set with every member, nested records included, in the order the
// writer puts them.
constexpr const char* kDrawingSet = R"({"id":"f1","status":"SUCCEEDED","errorMessage":"late page","createdAt":"2024-03-05T04:07:09.120Z","updatedAt":"2024-03-06T10:00:00.000Z",)"
    R"("name":"Plans.pdf","description":"Ground floor","location":"Site office","path":"/drawings/2024","summary":"Three sheets",)"
    R"("file":{"id":"s1","bucket":"quillory-files","key":"files/f1/plans.pdf","contentType":"application/pdf","size":48213,"totalPages":3},)"
    R"("thumbnail":{"id":"s2","bucket":"quillory-files","key":"files/f1/thumb.png"},)"
    R"("previewFile":{"id":"s3","bucket":"quillory-files","key":"files/f1/preview.pdf"},)"
    R"("isChecked":false,)"
    R"("lineItems":[{"id":"li1","isChecked":true,"isSelected":false,"name":"Roof membrane","quantity":12.5,"orderKey":null}],)"
    R"("userRoles":[{"id":"r1","role":"ADMIN","userRoleType":"PROPERTY"}],)"
    R"("usages":[{"id":"u1","inputTokens":1200,"outputTokens":300,"cost":0.25,"modelName":"m-large"}],)"
    R"("pages":[{"id":"p1","pageNumber":1,"pageWidth":595.0,"pageHeight":842.0,"dpi":150}],)"
    R"("totalPages":3,"isProcessed":true,"pageExtractionStatus":"IN_PROGRESS","outlineStatus":"built","summaryStatus":"pending",)"
    R"("speakerCount":2,"durationSec":61.5,"transcriptJson":"[{\"t\":0}]","transcriptSource":"whisper","mindmap":"# Topics",)"
    R"("speakerLabels":"{\"1\":\"Bea\",\"0\":\"Al\"}","assessmentId":"a1","assessmentName":"Elm Street",)"
    R"("tags":["Roof","urgent"],"autoTags":["plan"],"setType":"ARCHITECTURAL","takeoffUse":"primary",)"
    R"("pageRoles":{"roof_plan":1,"section":2}})";

// The constant has to be spelled exactly as the writer spells it, with milliseconds in times and
// 595.0 for a whole page width. A new member needs to be added to it at the position where the
// writer emits it.
TEST(AssessmentFile, RoundTripKeepsEveryKeyInOrder) {
    AssessmentFilePtr file = AssessmentFile::fromJson(parse(kDrawingSet));
    EXPECT_EQ(file->toJson().dump(), kDrawingSet);

    // Nested records come through their own readers.
    ASSERT_EQ(file->lineItems.size(), 1u);
    EXPECT_EQ(file->lineItems[0]->name, "Roof membrane");
    ASSERT_EQ(file->userRoles.size(), 1u);
    EXPECT_EQ(file->userRoles[0]->role, Role::admin);
    ASSERT_EQ(file->usages.size(), 1u);
    EXPECT_EQ(file->usages[0].inputTokens, 1200);
    ASSERT_EQ(file->pages.size(), 1u);
    EXPECT_EQ(file->pages[0]->dpi, 150);
    EXPECT_EQ(file->pageExtractionStatus, ProcessingStatus::inProgress);
    // Speakers keep the order in which the text lists them.
    ASSERT_EQ(file->speakerLabels.size(), 2u);
    // The text lists speaker 1 before speaker 0, so a container sorted by key would fail here.
    EXPECT_EQ(file->speakerLabels.begin()->first, 1);
    EXPECT_EQ(file->speakerLabels.at(0), "Al");
    EXPECT_EQ(file->pageRoles.at("section"), 2);
}

// Empty lists, null, empty text and an empty map are all left out when writing, whereas id and
// isChecked are written even when nothing was read for them.
TEST(AssessmentFile, SparseFileWritesIdAndFlagOnly) {
    AssessmentFilePtr file = AssessmentFile::fromJson(parse(R"({"lineItems":[],"pages":null,"tags":[],"speakerLabels":"","pageRoles":{}})"));
    EXPECT_EQ(file->id, "");
    // Absent from the JSON means none, not the constructor's true.
    EXPECT_EQ(file->isChecked, std::nullopt);
    EXPECT_EQ(file->toJson().dump(), R"({"id":"","isChecked":null})");

    AssessmentFile local("f9", "voice.m4a", S3Object("s9", "bucket", "voice/f9.m4a"));
    EXPECT_EQ(local.isChecked, true);
    // The stored object also holds the owning file's id by now, but its JSON does not show it.
    // That scope therefore has to be set again after each read.
    EXPECT_EQ(local.toJson().dump(),
              R"({"id":"f9","name":"voice.m4a","file":{"id":"s9","bucket":"bucket","key":"voice/f9.m4a"},"isChecked":true})");
}

// Reading and constructing both copy the file's id into the stored objects it holds. The image id
// stays unset, so an object points to one kind of owner.
TEST(AssessmentFile, StoredObjectsCarryTheFileScope) {
    AssessmentFilePtr file = AssessmentFile::fromJson(parse(kDrawingSet));
    // Loops over addresses, so the optionals are inspected in place; hence the double dereference
    // below, first the pointer and then the optional.
    for (const auto* object : {&file->file, &file->thumbnail, &file->previewFile}) {
        ASSERT_TRUE(object->has_value());
        EXPECT_EQ((*object)->assessmentFileId, "f1");
        EXPECT_EQ((*object)->assessmentImageId, std::nullopt);
    }
    AssessmentFilePtr anonymous =
        AssessmentFile::fromJson(parse(R"({"file":{"id":"s1","bucket":"b","key":"k"}})"));
    // A file without an id still stamps its objects, with an empty string and not with an unset
    // scope.
    EXPECT_EQ(anonymous->file->assessmentFileId, "");

    AssessmentFile local("f2", std::nullopt, S3Object("s1", "b", "k"));
    EXPECT_EQ(local.file->assessmentFileId, "f2");
    // A thumbnail attached later joins the scope once stamped again.
    local.thumbnail = S3Object("s2", "b", "t");
    local.stampObjectScopes();
    EXPECT_EQ(local.thumbnail->assessmentFileId, "f2");
}

TEST(AssessmentFile, WrongTypesFailTheDecode) {
    struct Case {
        const char* json;
        // Each case carries its own check, because EXPECT_THROW needs the exception type at
        // compile time and three different types occur.
        std::function<void(const Json&)> expectFailure;
    };
    auto typeError = [](const Json& json) { EXPECT_THROW(AssessmentFile::fromJson(json), TypeError) << json.dump(); };
    auto formatError = [](const Json& json) {
        EXPECT_THROW(AssessmentFile::fromJson(json), FormatException) << json.dump();
    };
    auto argumentError = [](const Json& json) {
        EXPECT_THROW(AssessmentFile::fromJson(json), ArgumentError) << json.dump();
    };
    // TypeError stands for a wrong JSON kind, FormatException for text that cannot be interpreted,
    // and ArgumentError for a stored object that lacks its key. Counts are not treated alike:
    // totalPages refuses 2.5, while speakerCount accepts 2.9 in the next test and refuses just the
    // string here.
    const Case cases[] = {
        {R"({"id":7})", typeError},
        {R"({"name":5})", typeError},
        {R"({"path":["a"]})", typeError},
        {R"({"file":"s3://bucket/key"})", typeError},
        {R"({"isChecked":"yes"})", typeError},
        {R"({"lineItems":{}})", typeError},
        {R"({"usages":[1]})", typeError},
        {R"({"totalPages":2.5})", typeError},
        {R"({"isProcessed":1})", typeError},
        {R"({"pageExtractionStatus":3})", typeError},
        {R"({"speakerCount":"2"})", typeError},
        {R"({"durationSec":"61"})", typeError},
        {R"({"status":true})", typeError},
        {R"({"createdAt":12})", typeError},
        {R"({"createdAt":"yesterday"})", formatError},
        // Nested records fail the whole file.
        {R"({"file":{"id":"s1","bucket":"b"}})", argumentError},
        {R"({"pages":[{"id":"p1","pageNumber":"1"}]})", typeError},
        {R"({"userRoles":[{"id":"r1","functionalRole":"NOT_A_ROLE"}]})", formatError},
        {R"([])", typeError},
    };
    for (const Case& c : cases) c.expectFailure(parse(c.json));
}

// Labels, tags and page roles lose their bad entries, or come out empty, instead of failing the
// file. A bad label therefore goes unnoticed by the caller.
TEST(AssessmentFile, LenientMembersNeverFail) {
    struct Case {
        const char* json;
        AssessmentFile::SpeakerLabels labels;
    };
    // Traced for the "host" case: "host" is no number and sets speaker 0 to Al, "-3" sets Cy, then
    // "00" parses to 0 and replaces Al with Bea. Values that are not strings become their JSON
    // text, so 7 reads as "7". A syntax error anywhere, such as a trailing comma, discards all
    // labels and not just the broken one.
    const Case labelCases[] = {
        {R"({"speakerLabels":"{\"0\":\"Al\",\"1\":\"Bea\"}"})", {{0, "Al"}, {1, "Bea"}}},
        {R"({"speakerLabels":"not json"})", {}},
        {R"({"speakerLabels":"[\"Al\"]"})", {}},
        {R"({"speakerLabels":{"0":"Al"}})", {}},
        // Names that are not whole numbers count as speaker 0; the later one wins.
        {R"({"speakerLabels":"{\"host\":\"Al\",\"-3\":\"Cy\",\"00\":\"Bea\"}"})", {{0, "Bea"}, {-3, "Cy"}}},
        {R"({"speakerLabels":"{\"2\":7,\"3\":null}"})", {{2, "7"}, {3, "null"}}},
        {R"({"speakerLabels":"{\"99999999999999999999\":\"Al\"}"})", {{0, "Al"}}},
        // The service's own form and its near misses.
        {R"({"speakerLabels":"{\"1\":\"Ben\",\"0\":\"Ann\",\"12\":\"\"}"})", {{1, "Ben"}, {0, "Ann"}, {12, ""}}},
        {R"({"speakerLabels":"{}"})", {}},
        {R"({"speakerLabels":"{\"0\":\"Al\",\"00\":\"Bea\"}"})", {{0, "Bea"}}},
        {R"({"speakerLabels":"{ \"0\" : \"Al\" }"})", {{0, "Al"}}},
        {R"({"speakerLabels":"{\"0\":\"B\\u00e9a \\\"B\\\"\"}"})", {{0, "B\u00e9a \"B\""}}},
        {R"({"speakerLabels":"{\"0\":\"\u00c9mile\"}"})", {{0, "\u00c9mile"}}},
        {R"({"speakerLabels":"{\"0\":\"Al\",}"})", {}},
        {R"({"speakerLabels":"{\"0\":\"Al\"}x"})", {}},
        {R"({"speakerLabels":"{\"0\":\"Al\""})", {}},
        {R"({"speakerLabels":"{\"0\":\"Al\",\"1\":2}"})", {{0, "Al"}, {1, "2"}}},
    };
    for (const Case& c : labelCases) {
        AssessmentFilePtr file = AssessmentFile::fromJson(parse(c.json));
        EXPECT_EQ(file->speakerLabels, c.labels) << c.json;
    }

    // A label nested a hundred thousand levels deep counts as malformed.
    const std::string deepLabel =
        R"({"0":)" + std::string(100000, '[') + std::string(100000, ']') + "}";
    // The brackets are balanced, so depth alone makes the reader reject this text.
    EXPECT_TRUE(AssessmentFile::fromJson(Json{{"speakerLabels", deepLabel}})->speakerLabels.empty());

    AssessmentFilePtr file = AssessmentFile::fromJson(parse(
        R"({"tags":["Roof",3,null,"wet"],"autoTags":"plan","speakerCount":2.9,)"
        R"("pageRoles":{"section":2.7,"notes":"x","detail":-1.5,"cover":1,"huge":1e300}})"));
    // Entries that are not strings are dropped one by one, while autoTags, being a string and not
    // a list, is dropped whole.
    EXPECT_EQ(file->tags, (std::vector<std::string>{"Roof", "wet"}));
    EXPECT_TRUE(file->autoTags.empty());
    EXPECT_EQ(file->speakerCount, 2);
    // Fractions are cut towards zero, so 2.7 gives 2 and -1.5 gives -1. The string "x" and 1e300,
    // which no integer type here can hold, lose their entries.
    EXPECT_EQ(file->pageRoles, (AssessmentFile::PageRoles{{"section", 2}, {"detail", -1}, {"cover", 1}}));
    EXPECT_TRUE(AssessmentFile::fromJson(parse(R"({"pageRoles":[1,2]})"))->pageRoles.empty());
}

// The labels are a JSON string that itself contains JSON, so a quote inside a name is escaped once
// in the inner text and again when the file is dumped.
TEST(AssessmentFile, SpeakerLabelsTravelAsJsonText) {
    AssessmentFile file("f1");
    file.speakerLabels[1] = "Bea";
    file.speakerLabels[0] = "Al \"the host\"";
    const Json json = file.toJson();
    ASSERT_TRUE(json["speakerLabels"].is_string());
    // get removes the outer level of escaping, which leaves the inner text with one. The order is
    // that of insertion, 1 before 0.
    EXPECT_EQ(json["speakerLabels"].get<std::string>(), R"({"1":"Bea","0":"Al \"the host\""})");
    EXPECT_EQ(AssessmentFile::fromJson(json)->speakerLabels, file.speakerLabels);
}

// The file's own tags come before the automatic ones, and the first spelling wins. Comparison
// ignores case and surrounding blanks, also for accented letters: "étage" followed by a tab hides
// "Étage". A blank tag is not removed, but "" and "  " count as the same one.
TEST(AssessmentFile, DisplayTagsDropLaterDuplicates) {
    AssessmentFile file("f1");
    file.tags = {"Roof", " roof ", "", "  "};
    file.autoTags = {"ROOF", "Étage", "Wall"};
    EXPECT_EQ(file.displayTags(), (std::vector<std::string>{"Roof", "", "Étage", "Wall"}));
    file.tags = {"étage\t"};
    EXPECT_EQ(file.displayTags(), (std::vector<std::string>{"étage\t", "ROOF", "Wall"}));
}

TEST(AssessmentFile, MapFormHoldsValuesAsHeld) {
    AssessmentFilePtr file = AssessmentFile::fromJson(parse(kDrawingSet));
    const AnyMap map = file->toMap();
    // The order is not that of the JSON: file, thumbnail and previewFile come before summary here.
    // Code that walks the map must not assume the wire order.
    EXPECT_EQ(map.keys(),
              (std::vector<std::string>{
                  "id", "status", "errorMessage", "createdAt", "updatedAt", "name", "description", "location", "file",
                  "thumbnail", "previewFile", "summary", "isChecked", "lineItems", "userRoles", "usages", "pages",
                  "totalPages", "isProcessed", "pageExtractionStatus", "outlineStatus", "summaryStatus", "speakerCount",
                  "durationSec", "transcriptJson", "transcriptSource", "mindmap", "speakerLabels", "assessmentId",
                  "assessmentName", "tags", "autoTags", "setType", "takeoffUse", "pageRoles"}));
    // The map holds the enum value itself, not the wire text "IN_PROGRESS".
    EXPECT_EQ(map.find("pageExtractionStatus")->asEnum<ProcessingStatus>(), ProcessingStatus::inProgress);
    // Compared with the file's own pointer, so the map refers to the same line item and a change
    // made through one is seen through the other.
    EXPECT_EQ(map.find("lineItems")->asList()[0].asRecord(), file->lineItems[0]);
    EXPECT_EQ(map.find("file")->asRecordOf<S3Object>()->key, "files/f1/plans.pdf");
    // Speakers are keyed by integer in the file but by text in the map, so the lookup needs "0".
    EXPECT_EQ(map.find("speakerLabels")->asMap().find("0")->asString(), "Al");
    EXPECT_EQ(map.find("pageRoles")->asMap().find("section")->asInt(), 2);
    EXPECT_EQ(map.find("totalPages")->asInt(), 3);
    EXPECT_TRUE(map.find("durationSec")->isDouble());

    // The lookup reaches the same values; "path" has no entry in the map form.
    EXPECT_EQ((*file)["assessmentId"], AnyValue("a1"));
    EXPECT_TRUE((*file)["path"].isNull());

    const AnyMap sparse = AssessmentFile("f2").toMap();
    // The full file above lists 35 keys and a bare one still has 31. Unset members such as name
    // are present as null, unlike in the JSON, where they are left out.
    EXPECT_EQ(sparse.size(), 31u);
    EXPECT_TRUE(sparse.find("name")->isNull());
    EXPECT_TRUE(sparse.find("lineItems")->asList().empty());
}

TEST(AssessmentFile, UsersAreTheRecordsOwnList) {
    AssessmentFilePtr file = AssessmentFile::fromJson(parse(kDrawingSet));
    // Must be bound as a reference. A plain vector would be a copy, and clearing it would leave
    // the file's roles untouched.
    std::vector<UserRolePtr>& users = file->getAssessmentFileUsers();
    EXPECT_EQ(&users, &file->userRoles);
    users.clear();
    EXPECT_TRUE(file->userRoles.empty());
}

TEST(AssessmentFile, HostileNestingFailsCleanly) {
    // A file that holds a page that holds its file, and so on, far too deep.
    Json json = Json::object();
    // Each pass wraps the previous file in a page of a new one, so f0 is near the centre and f199
    // is outermost. The reader has to give up with an exception before it reaches the centre.
    for (int i = 0; i < 200; ++i) {
        json = Json{{"id", "f" + std::to_string(i)}, {"pages", Json::array({Json{{"assessmentFile", json}}})}};
    }
    EXPECT_THROW(AssessmentFile::fromJson(json), FormatException);
}

// A file as a test compares it: its wire text and the members that text leaves out.
std::string describedFile(const AssessmentFile& file) {
    std::string out = file.toJson().dump();
    // The scope is added by hand because toJson leaves it out, and two readers that differ there
    // would otherwise look equal. "none" means no object and "-" an object without a scope, which
    // keeps the two cases apart.
    for (const std::optional<S3Object>* object : {&file.file, &file.thumbnail, &file.previewFile}) {
        out += " scope=" + (*object ? (*object)->assessmentFileId.value_or("-") : std::string("none"));
    }
    return out;
}

// The files of a list reply, or the failure's kind and message.
template <typename Read>
std::string listOutcome(Read read) {
    std::vector<AssessmentFilePtr> files;
    try {
        files = read();
    } catch (const std::exception& e) {
        // Catching by reference keeps the dynamic type, so typeid names the class actually thrown.
        // The name's spelling varies between compilers, which does no harm as both outcomes are
        // made in the same program. Files read before the failure are not reported.
        return std::string("failed ") + typeid(e).name() + ": " + e.what();
    }
    std::string out;
    for (const AssessmentFilePtr& file : files) out += describedFile(*file) + "\n";
    return out;
}

std::string readFilesByValue(const std::string& list) {
    return listOutcome([&] {
        std::vector<AssessmentFilePtr> files;
        HttpResponse::forEachJsonElement(list, [&](Json& element) { files.push_back(AssessmentFile::fromJson(element)); });
        return files;
    });
}

std::string readFilesByTape(const std::string& list) {
    // Generic so that it can be called with either element type; overload resolution in
    // fromTapeOrValue then picks the matching reader.
    const auto read = [](const auto& element) { return fromTapeOrValue(element); };
    return listOutcome([&] {
        RecordListSink<AssessmentFilePtr, decltype(read)> files{read};
        HttpResponse::forEachJsonElementTape(list, files);
        // The move is needed because records is a member of a local object, and returning a member
        // would copy the vector.
        return std::move(files.records);
    });
}

// Asserts agreement between the readers and not which result is right; the expected values are
// pinned by the tests above. A new member or rule in the file reader deserves an entry in this
// list.
TEST(AssessmentFile, TapeGivesTheValueReadersFilesAndErrors) {
    std::vector<std::string> files = {"{}", kDrawingSet};
    // Beyond the malformed members used earlier, these add repeated keys, where both readers must
    // settle on the same occurrence, and integers at the 64-bit edge: 9223372036854775807 is the
    // largest signed value, and 9223372036854775808 is one past it.
    const char* const forms[] = {
        R"({"id":7})", R"({"name":5})", R"({"path":["a"]})", R"({"file":"s3://bucket/key"})", R"({"isChecked":"yes"})",
        R"({"lineItems":{}})", R"({"usages":[1]})", R"({"totalPages":2.5})", R"({"isProcessed":1})",
        R"({"pageExtractionStatus":3})", R"({"speakerCount":"2"})", R"({"durationSec":"61"})", R"({"status":true})",
        R"({"createdAt":12})", R"({"createdAt":"yesterday"})", R"({"file":{"id":"s1","bucket":"b"}})",
        R"({"file":{"key":"k","bucket":"b"}})", R"({"file":{"id":"s1","key":"k","bucket":""}})",
        R"({"file":{"id":"s1","key":"k","bucket":5}})", R"({"file":{"id":5,"key":"k","bucket":"b"}})",
        R"({"file":{"id":"s1","key":"k","bucket":"b","size":1.5}})",
        R"({"file":{"id":"s1","key":"k","bucket":"b","size":18446744073709551615}})",
        R"({"file":{"id":"s1","key":"k","bucket":"b","size":9223372036854775807,"pageIndex":null,"url":null}})",
        R"({"file":{"id":"s1","key":"k","bucket":"b","createdAt":"2024-01-01T00:00:00Z","contentType":7}})",
        R"({"file":null,"thumbnail":{"id":"t","key":"k","bucket":"b"},"previewFile":[]})",
        R"({"pages":[{"id":"p1","pageNumber":"1"}]})", R"({"userRoles":[{"id":"r1","functionalRole":"NOT_A_ROLE"}]})",
        R"({"speakerLabels":"{\"0\":\"Al\",\"1\":\"Bea\"}"})", R"({"speakerLabels":"not json"})",
        R"({"speakerLabels":{"0":"Al"}})", R"({"speakerLabels":"{\"host\":\"Al\",\"-3\":\"Cy\",\"00\":\"Bea\"}"})",
        R"({"speakerLabels":"{\"2\":7,\"3\":null}"})", R"({"speakerLabels":""})",
        R"({"tags":["Roof",3,null,"wet"],"autoTags":"plan","speakerCount":2.9,"pageRoles":{"section":2.7,"notes":"x"}})",
        R"({"pageRoles":[1,2],"totalPages":9223372036854775808})",
        R"({"id":"f","id":"g","name":"first","name":null,"status":"failed","status":"QUEUED"})",
        R"({"transcriptJson":"{\"segments\":[]}","summary":"\u00e9\n","mindmap":"  ","durationSec":1e300})",
        R"({"isChecked":null,"isProcessed":false,"speakerCount":-4.5,"errorMessage":"x","deletedAt":null})",
    };
    for (const char* form : forms) files.emplace_back(form);
    for (const std::string& file : files) {
        const std::string list = "[" + file + "]";
        EXPECT_EQ(readFilesByTape(list), readFilesByValue(list)) << list;
        // With the same file listed twice, anything a reader carries over from the first element
        // into the second shows up as a difference.
        const std::string twice = "[" + file + "," + file + "]";
        EXPECT_EQ(readFilesByTape(twice), readFilesByValue(twice)) << twice;
    }
}

}  // namespace
