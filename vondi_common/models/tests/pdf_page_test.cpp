/*
 * Checks how PDF pages and their image measurement results are read from JSON and written back.
 * The two types refer to each other: a page lists results, and a result can embed a page, so one
 * read may go through both readers several times. The page tests cover the full round trip, sparse
 * input, wrong types and excessive nesting. The result tests cover alternative key spellings,
 * default values, embedded pages and marks that cannot be drawn.
 */
#include "vondi_common/models/pdf_page.h"
#include "vondi_common/models/tests/json_text.h"

#include "vondi_common/models/annotation.h"
#include "vondi_common/models/assessment_file.h"
#include "vondi_common/models/line_item.h"

#include "engine/async/clock.h"

#include <gtest/gtest.h>

using namespace vondi;

namespace {


// One complete mark with its keys in writer order, nulls included, so that its dump can be
// compared directly. It is embedded in kPage and used again as the one mark that survives in the
// skipping test.
constexpr const char* kMark = R"({"id":"mk1","type":"AnnotationType.line","startPoint":{"x":0.1,"y":0.2},)"
    R"("endPoint":{"x":0.5,"y":0.2},"expectedLength":null,"unit":"m","referenceSize":null,"label":"Eave",)"
    R"("metadata":{},"paint":{"color":4294901760,"strokeWidth":2.0,"style":"stroke"}})";

// A page with every member; its result embeds the page it measured.
const std::string kPage = std::string(R"({"id":"p1","status":"SUCCEEDED","updatedAt":"2024-03-05T04:07:09.120Z",)")
    + R"("pageNumber":2,"fileName":"Plans.pdf",)"
    + R"("assessmentFile":{"id":"f1","name":"Plans.pdf","isChecked":null,"totalPages":3},)"
    + R"("pageImage":{"id":"s1","bucket":"quillory-files","key":"pages/p1.png","pageIndex":1},)"
    + R"("pageWidth":595.0,"pageHeight":842.5,"dpi":150,)"
    + R"("imageMeasurementResults":[{"id":"m1","status":"SUCCEEDED","method":"AI analysis","overallConfidence":85,)"
    + R"("totalMeasurements":1,"analysisSummary":"One eave","scaleReferenceDetected":true,"scaleReferenceType":"scale_bar",)"
    + R"("scaleReferenceValue":"1:100","scaleReferenceConfidence":70,"scaleReferenceDescription":"bar bottom left",)"
    + R"("annotations":[)" + kMark + R"(],"rawAIResponse":"{}","pdfPageId":"p1",)"
    + R"("pdfPage":{"id":"p1","pageNumber":2},"source":"agent"}],)"
    + R"("lineItems":[{"id":"li1","isChecked":true,"isSelected":false,"orderKey":null}],)"
    + R"("summary":"Roof plan","extractedText":"ROOF PLAN 1:100","scaleDenominator":100.0,"paperFormat":"A3",)"
    + R"("scaleConfidence":90})";

TEST(PDFPage, RoundTripKeepsEveryKeyInOrder) {
    PDFPagePtr page = PDFPage::fromJson(parse(kPage));
    EXPECT_EQ(page->toJson().dump(), kPage);

    // The ASSERT checks guard the dereferences and index accesses that follow: they end the test
    // on failure, where an EXPECT would carry on into a null or empty value.
    ASSERT_TRUE(page->assessmentFile);
    EXPECT_EQ(page->assessmentFile->totalPages, 3);
    ASSERT_EQ(page->imageMeasurementResults.size(), 1u);
    const ImageMeasurementResult& result = *page->imageMeasurementResults[0];
    ASSERT_EQ(result.annotations.size(), 1u);
    EXPECT_EQ(result.annotations[0]->label, "Eave");
    // The inner page is read from its own JSON, so it carries just the id and number given there
    // and none of the outer page's other members.
    ASSERT_TRUE(result.pdfPage);
    EXPECT_EQ(result.pdfPage->pageNumber, 2);
    ASSERT_EQ(page->lineItems.size(), 1u);
}

TEST(PDFPage, SparsePageAndItsMapForm) {
    // A fractional dpi is cut, not rounded: 149.9 becomes 149. The missing id and pageNumber are
    // written as their defaults, while the empty list and the null list both leave no key behind.
    PDFPagePtr page = PDFPage::fromJson(parse(R"({"dpi":149.9,"lineItems":[],"imageMeasurementResults":null})"));
    EXPECT_EQ(page->pageNumber, 0);
    EXPECT_EQ(page->dpi, 149);
    EXPECT_EQ(page->toJson().dump(), R"({"id":"","pageNumber":0,"dpi":149})");

    // Unlike the JSON, the map form lists members that have no value, such as fileName and
    // summary. The status, the times and the three scale fields are exceptions and show up only
    // once set, as the full page below demonstrates.
    EXPECT_EQ(page->toMap().keys(),
              (std::vector<std::string>{"id", "pageNumber", "fileName", "pageImage", "pageWidth", "pageHeight", "dpi",
                                        "imageMeasurementResults", "lineItems", "summary", "extractedText",
                                        "assessmentFile"}));

    PDFPagePtr full = PDFPage::fromJson(parse(kPage));
    const AnyMap map = full->toMap();
    EXPECT_EQ(map.keys(),
              (std::vector<std::string>{"id", "status", "updatedAt", "pageNumber", "fileName", "pageImage", "pageWidth",
                                        "pageHeight", "dpi", "imageMeasurementResults", "lineItems", "summary",
                                        "extractedText", "scaleDenominator", "paperFormat", "scaleConfidence",
                                        "assessmentFile"}));
    EXPECT_EQ(map.find("assessmentFile")->asRecord(), full->assessmentFile);
    EXPECT_EQ(map.find("pageImage")->asRecordOf<S3Object>()->pageIndex, 1);
    EXPECT_TRUE(map.find("scaleDenominator")->isDouble());
    EXPECT_EQ((*full)["paperFormat"], AnyValue("A3"));
}

TEST(PDFPage, WrongTypesFailTheDecode) {
    // Only dpi accepts a fraction; pageNumber 1.5 and scaleConfidence 0.5 are refused. Errors in
    // nested files, line items and results are not swallowed but fail the whole page.
    for (const char* json : {R"({"pageNumber":1.5})", R"({"pageNumber":"2"})", R"({"fileName":3})",
                             R"({"pageImage":"k"})", R"({"pageWidth":"595"})", R"({"pageHeight":true})",
                             R"({"dpi":"150"})", R"({"scaleDenominator":"100"})", R"({"scaleConfidence":0.5})",
                             R"({"assessmentFile":"f1"})", R"({"assessmentFile":{"id":"f1","isChecked":"no"}})",
                             R"({"lineItems":[[]]})", R"({"imageMeasurementResults":[{"method":1}]})",
                             R"({"status":1})", "[]"}) {
        EXPECT_THROW(PDFPage::fromJson(parse(json)), TypeError) << json;
    }
    // The image has no key, and the ArgumentError raised for that passes through the page reader
    // unchanged.
    EXPECT_THROW(PDFPage::fromJson(parse(R"({"pageImage":{"id":"s1","bucket":"b"}})")), ArgumentError);
    EXPECT_THROW(PDFPage::fromJson(parse(R"({"createdAt":"03/05/2024"})")), FormatException);
    // 1e300 is a valid JSON number but far too large for an integer, so it cannot be cut down the
    // way 149.9 is.
    EXPECT_THROW(PDFPage::fromJson(parse(R"({"dpi":1e300})")), FormatException);
}

TEST(ImageMeasurementResult, SnakeCaseKeysReadAsCamelCase) {
    const Json camel = parse(R"({"id":"m1","overallConfidence":85,"totalMeasurements":4,"analysisSummary":"Four walls",)"
                             R"("scaleReferenceDetected":true,"scaleReferenceType":"door","scaleReferenceValue":"0.9 m",)"
                             R"("scaleReferenceConfidence":60,"scaleReferenceDescription":"front door"})");
    // In this spelling the five scale fields move into a scale_reference object and lose their
    // prefix, so scaleReferenceType is read from its type key.
    const Json snake = parse(R"({"id":"m1","overall_confidence":85,"total_measurements":4,"analysis_summary":"Four walls",)"
                             R"("scale_reference":{"detected":true,"type":"door","value":"0.9 m","confidence":60,)"
                             R"("description":"front door"}})");
    // Camel-case keys present but null fall back too.
    const Json nulls = parse(R"({"id":"m1","overallConfidence":null,"overall_confidence":85,"totalMeasurements":null,)"
                             R"("total_measurements":4,"analysisSummary":null,"analysis_summary":"Four walls",)"
                             R"("scaleReferenceDetected":null,"scaleReferenceType":null,"scaleReferenceValue":null,)"
                             R"("scaleReferenceConfidence":null,"scaleReferenceDescription":null,)"
                             R"("scale_reference":{"detected":true,"type":"door","value":"0.9 m","confidence":60,)"
                             R"("description":"front door"}})");
    // All three inputs must give this one text, so output is in camel case whatever was read. None
    // of the inputs names a method; the value here is the default.
    const std::string expected =
        R"({"id":"m1","method":"AI analysis","overallConfidence":85,"totalMeasurements":4,"analysisSummary":"Four walls",)"
        R"("scaleReferenceDetected":true,"scaleReferenceType":"door","scaleReferenceValue":"0.9 m",)"
        R"("scaleReferenceConfidence":60,"scaleReferenceDescription":"front door"})";
    for (const Json& json : {camel, snake, nulls}) {
        EXPECT_EQ(ImageMeasurementResult::fromJson(json)->toJson().dump(), expected) << json.dump();
    }
    // The camel-case key wins over the fallback.
    EXPECT_EQ(ImageMeasurementResult::fromJson(parse(R"({"overallConfidence":1,"overall_confidence":2})"))->overallConfidence,
              1);
}

TEST(ImageMeasurementResult, DefaultsForIdAndMethod) {
    // The clock has to be replaced before the read, because a missing id is filled from the
    // current time in milliseconds. The virtual clock starts at 1767225600000, so advancing it by
    // 1234 gives the id expected below.
    engine::ScopedVirtualClock clock;
    clock->advance(engine::milliseconds(1234));
    ImageMeasurementResultPtr result = ImageMeasurementResult::fromJson(Json::object());
    EXPECT_EQ(result->id, "1767225601234");
    EXPECT_EQ(result->method, "AI analysis");
    EXPECT_EQ(result->toJson().dump(), R"({"id":"1767225601234","method":"AI analysis"})");
    // The default method is also set when a result is built in code, not only when one is read.
    EXPECT_EQ(ImageMeasurementResult("m2").method, "AI analysis");
}

TEST(ImageMeasurementResult, EmbeddedPageNeedsAnId) {
    // An embedded page without an id is dropped without an error, its page number included, and no
    // page id is made up for it.
    ImageMeasurementResultPtr withoutId =
        ImageMeasurementResult::fromJson(parse(R"({"id":"m1","pdfPage":{"pageNumber":3}})"));
    EXPECT_FALSE(withoutId->pdfPage);
    EXPECT_EQ(withoutId->pdfPageId, std::nullopt);

    // With an id the page is kept, and its id also fills the missing pdfPageId.
    ImageMeasurementResultPtr withId =
        ImageMeasurementResult::fromJson(parse(R"({"id":"m1","pdfPage":{"id":"p7","pageNumber":3}})"));
    ASSERT_TRUE(withId->pdfPage);
    EXPECT_EQ(withId->pdfPage->pageNumber, 3);
    EXPECT_EQ(withId->pdfPageId, "p7");

    // An explicit page id is kept over the embedded page's.
    EXPECT_EQ(ImageMeasurementResult::fromJson(parse(R"({"pdfPageId":"p1","pdfPage":{"id":"p7"}})"))->pdfPageId, "p1");
}

TEST(ImageMeasurementResult, FallbackObjectsAreCheckedOnlyWhenConsulted) {
    // No camel-case scale field is given in these rows, so scale_reference is consulted and its
    // wrong type is noticed. A page id of the wrong type fails as well, whereas a missing one only
    // drops the page.
    for (const char* json : {R"({"scale_reference":"door"})", R"({"scale_reference":[true]})",
                             R"({"pdfPage":"p1"})", R"({"pdfPage":{"id":4}})", R"({"overall_confidence":85.5})",
                             R"({"scale_reference":{"detected":"yes"}})", R"({"annotations":{}})",
                             R"({"method":null,"source":5})"}) {
        EXPECT_THROW(ImageMeasurementResult::fromJson(parse(json)), TypeError) << json;
    }
    // Every scale field given in camel case: the odd fallback object is never read.
    EXPECT_NO_THROW(ImageMeasurementResult::fromJson(
        parse(R"({"scaleReferenceDetected":false,"scaleReferenceType":"none","scaleReferenceValue":"",)"
              R"("scaleReferenceConfidence":0,"scaleReferenceDescription":"","scale_reference":"n/a"})")));
}

TEST(ImageMeasurementResult, MarksWithoutShapeAreSkipped) {
    // Four entries, of which one is usable: the others are a plain number, an unknown type and a
    // line with two points but no paint. They are skipped singly, while an annotations value that
    // is not a list fails the read.
    const std::string json = std::string(R"({"id":"m1","annotations":[7,{"id":"u","type":"unshaped"},)") + kMark +
                             R"(,{"id":"np","type":"AnnotationType.line","startPoint":{"x":0,"y":0},"endPoint":{"x":1,"y":1}}]})";
    ImageMeasurementResultPtr result = ImageMeasurementResult::fromJson(parse(json));
    ASSERT_EQ(result->annotations.size(), 1u);
    EXPECT_EQ(result->annotations[0]->id, "mk1");
    EXPECT_EQ(result->toJson()["annotations"][0].dump(), kMark);

    const AnyMap map = result->toMap();
    // The map names every member here although most are unset; the JSON form would leave the unset
    // ones out.
    EXPECT_EQ(map.keys(), (std::vector<std::string>{"id", "method", "overallConfidence", "totalMeasurements",
                                                    "analysisSummary", "scaleReferenceDetected", "scaleReferenceType",
                                                    "scaleReferenceValue", "scaleReferenceConfidence",
                                                    "scaleReferenceDescription", "annotations", "rawAIResponse",
                                                    "pdfPageId", "pdfPage", "source"}));
    EXPECT_EQ(map.find("annotations")->asList()[0].asRecord(), result->annotations[0]);
}

TEST(PDFPage, HostileNestingFailsCleanly) {
    // A page whose result embeds a page whose result embeds a page, far too deep.
    Json json = Json{{"id", "p"}};
    // Built from the inside out: each turn wraps the page so far in a result and a new page. That
    // adds three levels of JSON per turn, an object, a list and an object, or about 600 in all.
    // Since the value is assembled in code and not parsed from text, the limit that stops it has
    // to be in the record readers.
    for (int i = 0; i < 200; ++i) {
        json = Json{{"id", "p" + std::to_string(i)},
                    {"imageMeasurementResults", Json::array({Json{{"id", "m"}, {"pdfPage", json}}})}};
    }
    // The read must end in an ordinary exception instead of recursing until the stack runs out.
    EXPECT_THROW(PDFPage::fromJson(json), FormatException);
}

}  // namespace
