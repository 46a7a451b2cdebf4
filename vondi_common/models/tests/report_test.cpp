/*
 * Pins down how a report and its parts are read from JSON, written back and summarised for
 * display. Most tests feed short JSON texts through readReport and compare the written form or a
 * derived answer such as hasContent, displayStatus or displayTitle. Reading is strict for plain
 * members, where a wrong type throws, but lenient for sections, hide items, metadata and some
 * links, which fall back to a default or to none. The last tests cover the list state and the
 * brand logo on their own.
 */
#include "vondi_common/config/config.h"
#include "vondi_common/models/assessment.h"
#include "vondi_common/models/assessment_file.h"
#include "vondi_common/models/assessment_image.h"
#include "vondi_common/models/brand_logo.h"
#include "vondi_common/models/line_item.h"
#include "vondi_common/models/report.h"
#include "vondi_common/models/user.h"
#include "vondi_common/models/user_role.h"
#include "vondi_common/utils/errors.h"

#include <gtest/gtest.h>

using namespace vondi;

namespace {

// The configuration is shared by the whole process, so it is reset before and after each test.
// Settings changed in one test then cannot reach the next, whatever order they run in.
class ReportRecord : public ::testing::Test {
protected:
    void SetUp() override { Config::resetForTesting(); }
    void TearDown() override { Config::resetForTesting(); }
};

// Every member the writer knows, in its order.
const char* const kFullReport =
    R"({"id":"r1","status":"SUCCEEDED","errorMessage":"late","createdAt":"2024-03-05T04:07:09.120Z",)"
    R"("updatedAt":"2024-03-06T00:00:00.000Z","name":"Roof report","inspectionRecord":{"id":"ir1"},)"
    R"("reportContent":"# Body","renderedMarkdown":"Body",)"
    R"("reportObject":{"id":"s1","bucket":"bkt","key":"reports/r1.pdf","size":2048},"contentFormat":"PDF",)"
    R"("images":[{"id":"i1","isChecked":null}],"files":[{"id":"f1","isChecked":null}],"lineItems":[{"id":"li1","isChecked":true,"isSelected":false,"orderKey":null}],)"
    R"("usages":[{"id":"u1","inputTokens":10,"cost":0.5}],)"
    R"("userRoles":[{"id":"ur1","user":{"id":"u1","userType":"CONTRACTOR"},"role":"OWNER",)"
    R"("userRoleType":"REPORT"}],)"
    R"("overview":"o","exclusions":"e","details":"d","risks":"r","recommendations":"rec","conclusion":"c",)"
    R"("hideItems":"{\"line_item_fields\":{\"level\":true},\"tax_rate\":0.15}",)"
    R"("sections":[{"key":"intro","title":"Intro","order":1,"markdown":"Hi","placement":"schedule-footer",)"
    R"("pageBreakBefore":true,"sourceSnippetId":"sn1","sourceSnippetVersion":"v2"},)"
    R"({"key":"b","title":"","order":2,"markdown":""}],)"
    R"("reportStyle":"formal","renderTemplate":"t1","renderTheme":"dark","renderLayout":"a4",)"
    R"("metadata":{"k":[1,2.5]},"brandLogo":{"id":"bl1","name":"Acme","imageUrl":"https://cdn.example/l.png"},)"
    R"("derivedFrom":{"id":"r0"}})";

// Malformed text would already throw from the parser, so a failure expected from the reader needs
// valid JSON.
ReportPtr readReport(const char* json) { return Report::fromJson(Json::parse(json)); }

TEST_F(ReportRecord, FullRoundTripIsByteExactAndScopesTheStoredFile) {
    const ReportPtr report = readReport(kFullReport);
    // Compares bytes, so member order, number spelling and the millisecond form of times all
    // count. The second section has no placement and none is added on writing.
    EXPECT_EQ(report->toJson().dump(), kFullReport);
    EXPECT_EQ(report->inspectionRecordId, "ir1");
    EXPECT_EQ(report->derivedFromId, "r0");
    ASSERT_TRUE(report->reportObject);
    // The stored file's JSON has no report id of its own; reading the report fills it in from the
    // enclosing record.
    EXPECT_EQ(report->reportObject->reportId, "r1");
    EXPECT_EQ(report->brandLogo, BrandLogo("bl1", "Acme", "https://cdn.example/l.png"));
    ASSERT_EQ(report->sections.size(), 2u);
    EXPECT_EQ(report->sections[0].placement, ReportSectionPlacement::scheduleFooter);

    const AnyMap map = report->toMap();
    // The map is not a copy of the JSON. It lists category even when there is none, gives
    // derivedFromId in place of a nested object, and leaves out inspectionRecord.
    EXPECT_EQ(map.keys(), (std::vector<std::string>{
                              "id", "status", "errorMessage", "createdAt", "updatedAt", "name", "reportContent",
                              "renderedMarkdown", "reportObject", "contentFormat", "images", "files", "lineItems",
                              "usages", "userRoles", "overview", "exclusions", "details", "risks", "recommendations",
                              "conclusion", "hideItems", "category", "sections", "reportStyle", "renderTemplate",
                              "renderTheme", "renderLayout", "metadata", "brandLogo", "derivedFromId"}));
    EXPECT_EQ(map.find("contentFormat")->asEnum<ContentFormat>(), ContentFormat::pdf);
    EXPECT_EQ(map.find("reportObject")->asRecordOf<S3Object>()->reportId, "r1");
    // In the map the hide items are a nested map with a real number for the rate, whereas toJson
    // writes them as one JSON string.
    EXPECT_TRUE(map.find("hideItems")->asMap().find("tax_rate")->isDouble());
    EXPECT_EQ(map.find("sections")->asList()[0].asMap().find("placement")->asEnum<ReportSectionPlacement>(),
              ReportSectionPlacement::scheduleFooter);
    EXPECT_EQ(map.find("brandLogo")->asMap().find("name")->asString(), "Acme");
    EXPECT_TRUE(map.find("category")->isNull());
    // Indexing the report by name gives the same value as the map entry.
    EXPECT_EQ((*report)["derivedFromId"], AnyValue("r0"));
}

TEST_F(ReportRecord, BuiltInCodeWritesIdAndTheRenderChoicesOnly) {
    Report report("r2", S3Object("s1", "bkt", "k"));
    // The constructor scopes a stored file to its report just as reading does.
    EXPECT_EQ(report.reportObject->reportId, "r2");
    // Removed so that the expected text shows what a report with nothing but an id writes: both
    // render choices appear as empty strings, and no default section is added.
    report.reportObject.reset();
    EXPECT_EQ(report.toJson().dump(), R"({"id":"r2","renderTheme":"","renderLayout":""})");
    const AnyMap map = report.toMap();
    // Four fewer keys than the 31 of the full report: some members without a value are left out,
    // while others, such as name, stay as null. An empty list stays as a list.
    EXPECT_EQ(map.keys().size(), 27u);
    EXPECT_TRUE(map.find("name")->isNull());
    EXPECT_TRUE(map.find("images")->asList().empty());
}

// Event code and category are not members of the report's own JSON here; they are taken from the
// linked assessment. For example, event id "EV-7" becomes the report's eventCode, which is then
// written at the top level beside the assessment.
TEST_F(ReportRecord, TheLinkedAssessmentGivesEventCodeAndCategory) {
    const char* json =
        R"({"id":"r1","assessment":{"id":"a1","category":"ROOF","event":{"id":"EV-7"}}})";
    const ReportPtr report = readReport(json);
    ASSERT_TRUE(report->assessment);
    EXPECT_EQ(report->assessment->id, "a1");
    EXPECT_EQ(report->eventCode, "EV-7");
    EXPECT_EQ(report->category, "ROOF");
    const Json written = report->toJson();
    EXPECT_EQ(written["assessment"], report->assessment->toJson());
    EXPECT_EQ(written["eventCode"], "EV-7");
    EXPECT_EQ(written["category"], "ROOF");
    EXPECT_EQ(report->toMap().find("category")->asString(), "ROOF");

    // Any missing step gives none.
    const ReportPtr bare = readReport(R"({"id":"r1","assessment":{"id":"a1"}})");
    EXPECT_EQ(bare->eventCode, std::nullopt);
    EXPECT_EQ(bare->category, std::nullopt);
    EXPECT_FALSE(bare->toJson().contains("eventCode"));
}

// Each row pairs an input with the sections expected on writing, where null means the member must
// be absent. A readable, non-empty list wins in any format shown. Otherwise the fixed text blocks
// are turned into sections, except for HTML, which gets none from them.
TEST_F(ReportRecord, SectionsComeFromTheListItsTextOrTheFixedBlocks) {
    const char* const emptyOverview = R"([{"key":"overview","title":"Overview","order":1,"markdown":""}])";
    const char* const listed = R"([{"key":"a","title":"A","order":4,"markdown":"x"}])";
    const std::pair<const char*, const char*> cases[] = {
        // No sections and no blocks: one empty overview.
        {R"({"id":"r"})", emptyOverview},
        {R"({"id":"r","sections":[]})", emptyOverview},
        {R"({"id":"r","sections":""})", emptyOverview},
        {R"({"id":"r","contentFormat":"pdf"})", emptyOverview},
        // An HTML report keeps no sections.
        {R"({"id":"r","contentFormat":"html"})", nullptr},
        {R"({"id":"r","contentFormat":"HTML","overview":"o"})", nullptr},
        // A list, or the JSON text of one, with non-objects skipped.
        {R"({"id":"r","sections":[{"key":"a","title":"A","order":4,"markdown":"x"}]})", listed},
        {R"({"id":"r","sections":"[{\"key\":\"a\",\"title\":\"A\",\"order\":4,\"markdown\":\"x\"}]"})", listed},
        {R"({"id":"r","sections":[1,"s",{"key":"a","title":"A","order":4,"markdown":"x"},null]})", listed},
        {R"({"id":"r","contentFormat":"html","sections":[{"key":"a","title":"A","order":4,"markdown":"x"}]})",
         listed},
        // Unreadable sections never fail the read: the blocks take over.
        {R"({"id":"r","sections":"[{","overview":"Intro"})",
         R"([{"key":"overview","title":"Overview","order":1,"markdown":"Intro"}])"},
        {R"({"id":"r","sections":[{"order":"first"}],"conclusion":"End"})",
         R"([{"key":"conclusion","title":"Conclusion","order":1,"markdown":"End"}])"},
        {R"({"id":"r","sections":{"key":"a"}})", emptyOverview},
        {R"({"id":"r","sections":"{\"key\":\"a\"}"})", emptyOverview},
        {R"({"id":"r","sections":[{"order":1.5}]})", emptyOverview},
        // Blank blocks are skipped, the others trimmed and numbered in block order.
        {R"({"id":"r","details":"  Cracked tiles \n","risks":"  "})",
         R"([{"key":"details","title":"Details","order":1,"markdown":"Cracked tiles"}])"},
        {R"({"id":"r","conclusion":"c","exclusions":"e","recommendations":"m","risks":"r","details":"d",)"
         R"("overview":"o"})",
         R"([{"key":"overview","title":"Overview","order":1,"markdown":"o"},)"
         R"({"key":"details","title":"Details","order":2,"markdown":"d"},)"
         R"({"key":"risks","title":"Risks","order":3,"markdown":"r"},)"
         R"({"key":"recommendations","title":"Recommendations","order":4,"markdown":"m"},)"
         R"({"key":"exclusions","title":"Exclusions","order":5,"markdown":"e"},)"
         R"({"key":"conclusion","title":"Conclusion","order":6,"markdown":"c"}])"},
    };
    for (const auto& [json, sections] : cases) {
        const Json written = readReport(json)->toJson();
        if (sections) {
            // Asking with a default gives null when the member is absent, so the comparison fails
            // with a readable "null" and not with an exception.
            EXPECT_EQ(written.value("sections", Json()).dump(), sections) << json;
        } else {
            EXPECT_FALSE(written.contains("sections")) << json;
        }
    }
}

// Reading a section alone is stricter than reading it within a report: a wrong type throws here,
// where the report would fall back to its text blocks.
TEST_F(ReportRecord, SectionReadingAndWriting) {
    // Null or absent text members become empty strings and an absent order becomes 0. The
    // placement is trimmed and compared without regard to case.
    const ReportSection section = ReportSection::fromJson(Json::parse(
        R"({"key":null,"placement":"  Schedule-FOOTER ","pageBreakBefore":false,"sourceSnippetId":"",)"
        R"("sourceSnippetVersion":null})"));
    EXPECT_EQ(section.placement, ReportSectionPlacement::scheduleFooter);
    EXPECT_EQ(section.sourceSnippetId, "");
    // The four basic members are written even when empty. A false page break, an empty snippet id
    // and an absent version are left out, although the empty id is kept in memory.
    EXPECT_EQ(section.toJson().dump(), R"({"key":"","title":"","order":0,"markdown":"","placement":"schedule-footer"})");

    // Only the hyphenated wire text selects the footer. An underscore, the camel-case name, empty
    // text and no text all give flow, and none of them throws.
    const std::pair<std::optional<std::string>, ReportSectionPlacement> placements[] = {
        {"flow", ReportSectionPlacement::flow},
        {"schedule-footer", ReportSectionPlacement::scheduleFooter},
        {"\tSCHEDULE-FOOTER\n", ReportSectionPlacement::scheduleFooter},
        {"schedule_footer", ReportSectionPlacement::flow},
        {"scheduleFooter", ReportSectionPlacement::flow},
        // Matched in lower case: a long s only upper-cases to "S".
        {"\u017fchedule-footer", ReportSectionPlacement::flow},
        {"", ReportSectionPlacement::flow},
        {std::nullopt, ReportSectionPlacement::flow},
    };
    for (const auto& [text, expected] : placements) {
        EXPECT_EQ(ReportSectionPlacement::fromWire(text), expected) << text.value_or("<none>");
    }
    EXPECT_EQ(ReportSectionPlacement(ReportSectionPlacement::scheduleFooter).toString(),
              "ReportSectionPlacement.scheduleFooter");

    // Each text has a single wrong type; absent members would be fine. The order 2.0 is refused
    // although its value is whole, and the last entry is a list where an object is needed.
    const char* typeErrors[] = {
        R"({"order":"1"})",       R"({"order":2.0})",   R"({"pageBreakBefore":"yes"})", R"({"key":1})",
        R"({"title":[]})",        R"({"markdown":{}})", R"({"placement":3})",           R"({"sourceSnippetId":1})",
        R"({"sourceSnippetVersion":true})", R"([])",
    };
    for (const char* json : typeErrors) {
        EXPECT_THROW(ReportSection::fromJson(Json::parse(json)), TypeError) << json;
    }
}

// Case is ignored but blanks are not trimmed, so "Pdf" is recognised while " PDF" falls back to
// markdown. Placement texts, by contrast, are trimmed.
TEST_F(ReportRecord, ContentFormatReadingTable) {
    const std::pair<std::optional<std::string>, ContentFormat> cases[] = {
        {"MARKDOWN", ContentFormat::markdown}, {"html", ContentFormat::html}, {"Pdf", ContentFormat::pdf},
        {"docx", ContentFormat::docx},         {"XLSX", ContentFormat::xlsx}, {"word", ContentFormat::markdown},
        {" PDF", ContentFormat::markdown},     {"", ContentFormat::markdown}, {std::nullopt, ContentFormat::markdown},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(ContentFormat::fromString(text), expected) << text.value_or("<none>");
    }
    // Whatever case was received, the format is written in upper case.
    EXPECT_EQ(readReport(R"({"id":"r","contentFormat":"docx"})")->toJson()["contentFormat"], "DOCX");
    // Unknown text and null differ: "odt" becomes markdown, whereas null leaves the format unset.
    EXPECT_EQ(readReport(R"({"id":"r","contentFormat":"odt"})")->contentFormat, ContentFormat::markdown);
    EXPECT_EQ(readReport(R"({"id":"r","contentFormat":null})")->contentFormat, std::nullopt);
    EXPECT_EQ(ContentFormat(ContentFormat::html).toString(), "ContentFormat.html");
    ASSERT_EQ(ContentFormat::values().size(), 5u);
    EXPECT_EQ(ContentFormat::values()[4].wireText(), "XLSX");
}

// Both members accept an object or the JSON text of one, and anything else reads as none without
// failing. They differ in writing: for {"a":1}, hideItems becomes a string with escaped quotes and
// metadata a plain object. An empty object is still a value and is kept.
TEST_F(ReportRecord, HideItemsAndMetadataAreReadLeniently) {
    struct Case {
        const char* value;
        const char* hideItems;  // written form, or null when none
        const char* metadata;
    };
    const Case cases[] = {
        {R"({"a":1})", R"("{\"a\":1}")", R"({"a":1})"},
        {R"("{\"a\":1}")", R"("{\"a\":1}")", R"({"a":1})"},
        {R"("{}")", R"("{}")", R"({})"},
        {R"("  ")", nullptr, nullptr},
        {R"("")", nullptr, nullptr},
        {R"("not json")", nullptr, nullptr},
        {R"("[1,2]")", nullptr, nullptr},
        {R"([{"a":1}])", nullptr, nullptr},
        {R"(5)", nullptr, nullptr},
        {R"(null)", nullptr, nullptr},
    };
    for (const Case& c : cases) {
        Json json = {{"id", "r"}};
        // The same value goes into both members, so one row checks two readers against each other.
        json["hideItems"] = Json::parse(c.value);
        json["metadata"] = Json::parse(c.value);
        const Json written = readReport(json.dump().c_str())->toJson();
        // An absent member dumps as "null", which is also what a null expectation stands for.
        // These rows therefore do not tell an omitted member from a written null.
        EXPECT_EQ(written.value("hideItems", Json()).dump(), c.hideItems ? c.hideItems : "null") << c.value;
        EXPECT_EQ(written.value("metadata", Json()).dump(), c.metadata ? c.metadata : "null") << c.value;
    }
    // Packed text nested beyond any real report counts as unreadable.
    Json deep = {{"id", "r"}, {"metadata", "{\"a\":" + std::string(5000, '[') + std::string(5000, ']') + "}"}};
    // The report itself is still read; just the metadata is given up.
    EXPECT_EQ(Report::fromJson(deep)->metadata, std::nullopt);
}

// Within a report, a logo without an id, or one that is not an object, reads as no logo, although
// BrandLogo::fromJson throws for the same input. The address may come from imageUrl or from the
// url of a nested image; an image with just a key gives no address.
TEST_F(ReportRecord, BrandLogoNeedsAnIdAndTakesTheImageAddress) {
    const std::pair<const char*, std::optional<BrandLogo>> cases[] = {
        {R"({"name":"Acme"})", std::nullopt},
        {R"({"id":null,"name":"Acme"})", std::nullopt},
        {R"("bl1")", std::nullopt},
        {R"({"id":"bl1"})", BrandLogo("bl1")},
        {R"({"id":"bl1","name":"Acme","image":{"url":"https://x/l.png"}})", BrandLogo("bl1", "Acme", "https://x/l.png")},
        {R"({"id":"bl1","image":{"key":"k"}})", BrandLogo("bl1")},
        {R"({"id":"bl1","imageUrl":"https://x/w.png"})", BrandLogo("bl1", std::nullopt, "https://x/w.png")},
    };
    for (const auto& [logo, expected] : cases) {
        Json json = {{"id", "r"}};
        json["brandLogo"] = Json::parse(logo);
        EXPECT_EQ(Report::fromJson(json)->brandLogo, expected) << logo;
    }
    // Leniency ends at the type of the id: a number is an error, not an absent logo.
    EXPECT_THROW(readReport(R"({"id":"r","brandLogo":{"id":7}})"), TypeError);
}

// A derivedFrom link that is text, or whose id is empty or a number, reads as no link. The
// inspection record is less forgiving: an absent or empty id gives none, but text in place of the
// object, or a numeric id, throws.
TEST_F(ReportRecord, LinkObjectsAreReadLeniently) {
    EXPECT_EQ(readReport(R"({"id":"r","derivedFrom":{"id":""}})")->derivedFromId, std::nullopt);
    EXPECT_EQ(readReport(R"({"id":"r","derivedFrom":{"id":3}})")->derivedFromId, std::nullopt);
    EXPECT_EQ(readReport(R"({"id":"r","derivedFrom":"r0"})")->derivedFromId, std::nullopt);
    EXPECT_EQ(readReport(R"({"id":"r","inspectionRecord":{}})")->inspectionRecordId, std::nullopt);
    // An empty id does not make the report an inspection record; the object has to carry a real
    // one.
    EXPECT_FALSE(readReport(R"({"id":"r","inspectionRecord":{"id":""}})")->isInspectionRecord());
    EXPECT_TRUE(readReport(R"({"id":"r","inspectionRecord":{"id":"ir"}})")->isInspectionRecord());
}

// One wrong member is enough to fail the whole read, including a wrong element inside a list, such
// as a null line item. The id is required, so absent and null both count as type errors.
TEST_F(ReportRecord, WrongTypesFailTheRead) {
    const char* typeErrors[] = {
        R"([])",
        R"({})",
        R"({"id":null})",
        R"({"id":7})",
        R"({"id":"r","name":1})",
        R"({"id":"r","reportContent":true})",
        R"({"id":"r","renderTheme":1})",
        R"({"id":"r","renderLayout":[]})",
        R"({"id":"r","reportStyle":{}})",
        R"({"id":"r","overview":2})",
        R"({"id":"r","contentFormat":3})",
        R"({"id":"r","status":1})",
        R"({"id":"r","errorMessage":1})",
        R"({"id":"r","inspectionRecord":"ir1"})",
        R"({"id":"r","inspectionRecord":{"id":1}})",
        R"({"id":"r","reportObject":"s1"})",
        R"({"id":"r","images":{}})",
        R"({"id":"r","images":["i1"]})",
        R"({"id":"r","files":[1]})",
        R"({"id":"r","lineItems":[null]})",
        R"({"id":"r","usages":[{"id":3}]})",
        R"({"id":"r","userRoles":"owner"})",
        R"({"id":"r","assessment":"a1"})",
        R"({"id":"r","createdAt":5})",
    };
    for (const char* json : typeErrors) {
        EXPECT_THROW(readReport(json), TypeError) << json;
    }
    // Text that is no valid time has the right type but the wrong form, hence the other exception.
    EXPECT_THROW(readReport(R"({"id":"r","updatedAt":"31/12/2024"})"), FormatException);
    // A stored file without an id throws ArgumentError, which passes through the report reader
    // unchanged.
    EXPECT_THROW(readReport(R"({"id":"r","reportObject":{"bucket":"b","key":"k"}})"), ArgumentError);
    // Empty times read as none.
    EXPECT_EQ(readReport(R"({"id":"r","createdAt":""})")->createdAt, std::nullopt);
}

// What counts as content depends on the format. Without a format, any non-blank block, rendered
// text or section will do; HTML looks at reportContent, and PDF and XLSX need the stored file. A
// markdown report with just a stored file therefore has none, nor has a PDF with just an overview.
TEST_F(ReportRecord, ContentTest) {
    const std::pair<const char*, bool> cases[] = {
        {R"({"id":"r"})", false},
        {R"({"id":"r","overview":"  "})", false},
        {R"({"id":"r","details":"d"})", true},
        {R"({"id":"r","renderedMarkdown":" x "})", true},
        {R"({"id":"r","sections":[{"markdown":"  \n "}]})", false},
        {R"({"id":"r","sections":[{"markdown":"body"}]})", true},
        {R"({"id":"r","contentFormat":"html","reportContent":" <p>x</p> "})", true},
        {R"({"id":"r","contentFormat":"html","reportContent":"  ","overview":"o"})", false},
        {R"({"id":"r","contentFormat":"pdf","overview":"o"})", false},
        {R"({"id":"r","contentFormat":"xlsx","reportObject":{"id":"s","key":"k"}})", true},
        {R"({"id":"r","contentFormat":"markdown","reportObject":{"id":"s","key":"k"}})", false},
    };
    for (const auto& [json, expected] : cases) {
        EXPECT_EQ(readReport(json)->hasContent(), expected) << json;
    }
}

// An explicit status wins, so an errored report stays errored even with content. Without one,
// content means succeeded and no content means not started.
TEST_F(ReportRecord, DisplayStatusTable) {
    const std::pair<const char*, ProcessingStatus> cases[] = {
        {R"({"id":"r","status":"ERRORED","overview":"o"})", ProcessingStatus::errored},
        {R"({"id":"r","status":null,"overview":"o"})", ProcessingStatus::succeeded},
        {R"({"id":"r"})", ProcessingStatus::notStarted},
        {R"({"id":"r","overview":"o","metadata":{"_quillory_initial_generation":false}})",
         ProcessingStatus::notStarted},
        {R"({"id":"r","overview":"o","metadata":"{\"_quillory_initial_generation\":null}"})",
         ProcessingStatus::notStarted},
        {R"({"id":"r","status":"QUEUED","metadata":{"_quillory_initial_generation":true}})", ProcessingStatus::queued},
        {R"({"id":"r","overview":"o","metadata":{"other":1}})", ProcessingStatus::succeeded},
    };
    for (const auto& [json, expected] : cases) {
        // The metadata flag counts by being present, not by its value: with false or null, a
        // report that has content still shows as not started. It is found in packed metadata text
        // too.
        EXPECT_EQ(readReport(json)->displayStatus(), expected) << json;
    }
}

// The trimmed name comes first, then the first non-blank line of a text block, then a fixed title.
// One to six number signs followed by a blank are stripped, as are surrounding bold marks, so "#
// **Bold heading**" gives "Bold heading". Seven signs, or no blank after the sign, leave the line
// as it is.
TEST_F(ReportRecord, DisplayTitleTable) {
    const std::pair<const char*, const char*> cases[] = {
        {R"({"id":"r","name":"  Roof  ","overview":"## Other"})", "Roof"},
        {R"({"id":"r","name":"  ","overview":"## Storm damage\nbody"})", "Storm damage"},
        {R"({"id":"r","overview":"**Summary**\nbody"})", "Summary"},
        {R"({"id":"r","overview":"  \n\n \t \n  ###   Third line"})", "Third line"},
        {R"({"id":"r","overview":"#NoSpace"})", "#NoSpace"},
        {R"({"id":"r","overview":"####### seven"})", "####### seven"},
        {R"({"id":"r","overview":"# **Bold heading**"})", "Bold heading"},
        {R"({"id":"r","overview":"****"})", "****"},
        {R"({"id":"r","overview":"  ","renderedMarkdown":"From render"})", "From render"},
        {R"({"id":"r","reportContent":"Body","details":"Details first?"})", "Body"},
        {R"({"id":"r","conclusion":"Last resort"})", "Last resort"},
        {R"({"id":"r","risks":"Risks are not a title"})", "Assessment report"},
        {R"({"id":"r","contentFormat":"html","overview":"Overview"})", "Assessment report"},
        {R"({"id":"r","contentFormat":"html","name":"Named"})", "Named"},
        {R"({"id":"r"})", "Assessment report"},
    };
    // The rows also fix the search order: overview, then rendered text when that is blank, with
    // reportContent ahead of details. Risks are not used, and an HTML report does not take its
    // title from the overview.
    for (const auto& [json, expected] : cases) {
        EXPECT_EQ(readReport(json)->displayTitle(), expected) << json;
    }
}

// The roles are matched without regard to case, so "owner" counts. A viewer and an entry without
// any role are left out.
TEST_F(ReportRecord, AdminsAreOwnersAndAdminsInListOrder) {
    const ReportPtr report = readReport(
        R"({"id":"r","userRoles":[{"id":"1","user":{"id":"u1"},"role":"VIEWER"},)"
        R"({"id":"2","user":{"id":"u2"},"role":"ADMIN"},{"id":"3","role":"OWNER"},)"
        R"({"id":"4","user":{"id":"u4"},"role":"owner"},{"id":"5","user":{"id":"u5"}}]})");
    const std::vector<UserPtr> admins = report->adminUsers();
    ASSERT_EQ(admins.size(), 3u);
    EXPECT_EQ(admins[0]->id, "u2");
    // An owner entry without a user still takes its place as a null pointer, so callers have to
    // check each element before using it.
    EXPECT_EQ(admins[1], nullptr);
    EXPECT_EQ(admins[2]->id, "u4");
    // The user passed in is a new object sharing just the id with the listed one, so ids decide
    // and not object identity. This entry also stands behind the null one, which the search has to
    // get past.
    EXPECT_TRUE(report->isAdmin(User("u4", std::nullopt, std::nullopt, std::nullopt, UserType::contractor)));
    EXPECT_FALSE(report->isAdmin(User("u1", std::nullopt, std::nullopt, std::nullopt, UserType::contractor)));
    EXPECT_FALSE(report->isAdmin(User("u5", std::nullopt, std::nullopt, std::nullopt, UserType::contractor)));
}

// A new state is empty, not loading, and assumes there is more to fetch. copyWith keeps the list,
// the loading flag and hasMore unless they are given, but the error is replaced on each call.
TEST(ReportStateRecord, CopyWithKeepsWhatIsNotGivenButAlwaysTakesTheError) {
    const ReportState start;
    EXPECT_TRUE(start.reports.empty());
    EXPECT_FALSE(start.isLoading);
    EXPECT_TRUE(start.hasMore);
    EXPECT_EQ(start.currentOffset, 0);
    EXPECT_EQ(ReportState::pageSize, 20);

    // Passes an offset of 20 on purpose; the resulting state must still report 0.
    const ReportState failed = start.copyWith({.reports = std::vector<ReportPtr>{std::make_shared<Report>("r1")},
                                               .isLoading = false,
                                               .error = "offline",
                                               .currentOffset = 20,
                                               .hasMore = false});
    EXPECT_EQ(failed.error, "offline");
    const ReportState loading = failed.copyWith({.isLoading = true});
    EXPECT_TRUE(loading.isLoading);
    // No error was given, so the earlier "offline" is cleared. Code that wants to keep an error
    // has to pass it again.
    EXPECT_EQ(loading.error, std::nullopt);
    ASSERT_EQ(loading.reports.size(), 1u);
    EXPECT_EQ(loading.reports[0]->id, "r1");
    // The offset is never carried: every stored list is the first page.
    EXPECT_EQ(failed.currentOffset, 0);
    EXPECT_EQ(loading.currentOffset, 0);
    EXPECT_FALSE(loading.hasMore);
}

// Members are written in the order id, name, imageUrl whatever order they arrived in, and a null
// name is left out.
TEST(BrandLogoRecord, ReadsAndWritesItsJson) {
    const BrandLogo logo = BrandLogo::fromJson(Json::parse(R"({"imageUrl":"https://x/l.png","id":"bl1","name":null})"));
    EXPECT_EQ(logo.toJson().dump(), R"({"id":"bl1","imageUrl":"https://x/l.png"})");
    EXPECT_EQ(BrandLogo("bl2", "Acme", "u").toJson().dump(), R"({"id":"bl2","name":"Acme","imageUrl":"u"})");

    try {
        BrandLogo::fromJson(Json::parse(R"({"name":"Acme","imageUrl":"https://x/secret.png"})"));
        // Without this line the test would pass when nothing is thrown, because the comparison
        // sits in the catch block.
        ADD_FAILURE() << "no failure";
    } catch (const ArgumentError& e) {
        // The received map ends the message, with the address left out.
        EXPECT_EQ(std::string(e.what()),
                  R"(BrandLogo id cannot be null. Received JSON: {"name":"Acme","imageUrl":"<redacted>"})");
    }
    // A null document counts as one without an id and throws ArgumentError, like an object whose
    // id is null. A list, or an id of the wrong type, throws TypeError as shown below.
    EXPECT_THROW(BrandLogo::fromJson(Json()), ArgumentError);
    EXPECT_THROW(BrandLogo::fromJson(Json::parse(R"({"id":null})")), ArgumentError);
    for (const char* json : {R"({"id":1})", R"({"id":"b","name":2})", R"({"id":"b","imageUrl":{}})", R"([])"}) {
        EXPECT_THROW(BrandLogo::fromJson(Json::parse(json)), TypeError) << json;
    }
}

}  // namespace
