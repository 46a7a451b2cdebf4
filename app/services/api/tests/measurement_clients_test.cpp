// The measurement list, layer, page and review clients against a loopback backend.
#include "app/services/api/assessment_measurements_api.h"
#include "app/services/api/api_reply.h"
#include "app/services/api/assessment_pages_api.h"
#include "app/services/api/review_items_api.h"
#include "app/services/api/tests/api_table.h"
#include "app/services/api/tests/client_test_helpers.h"

#include "testing/loop.h"
#include "vondi_common/api/api_error.h"
#include "vondi_common/utils/errors.h"

#include <gtest/gtest.h>

using namespace quillory;
using namespace quillory::api_testing;
using namespace std::chrono_literals;
using testing_support::runUntilComplete;
using vondi::Json;

namespace {

const std::string kAssessments = std::string("/go-api/assessments/") + kNastySegment;

const char* kPage = R"({"id":"p1","kind":"PDF_PAGE","pageImage":{"id":"s1","key":"pages/p1.png","bucket":"b"},
  "scaleDenominator":100,"paperFormat":"A3","pageWidth":420,"pageHeight":297.5,
  "imageMeasurementResults":[{"id":"r1"}],"assessmentFile":{"id":"f","name":"A.pdf"},"fileName":"A.pdf",
  "pageNumber":2,"view":"plan"})";

class MeasurementClients : public ApiTableTest {};

TEST_F(MeasurementClients, EveryOperationSendsItsRequest) {
    runRows({
        {.operation = "list",
         .method = "GET",
         .path = kAssessments + "/objects/measurements",
         .query = {{"limit", "10000"}},
         .label = "listAssessmentMeasurements",
         .reply = Reply::json(200, Json::parse(R"({"objects":[{"id":"m1","value":2},3,{"id":"m2"}]})")),
         .call = [](const Http& http) -> engine::Future<void> {
             auto items = co_await AssessmentMeasurementsApi(http).list(kNastyId);
             EXPECT_EQ(items.size(), 2u);
         },
         .callWithEmptyId = [](const Http& http) { return ignoreValue(AssessmentMeasurementsApi(http).list("")); }},
        {.operation = "recolourLayer",
         .method = "PATCH",
         .path = kAssessments + "/annotation-layers",
         .body = R"({"op":"recolour","layer":"Walls","colour":"#ffff0000"})",
         .label = "recolourAnnotationLayer",
         .reply = Reply::json(200, {{"updated", 3}}),
         .call = [](const Http& http) -> engine::Future<void> {
             EXPECT_EQ(co_await AssessmentMeasurementsApi(http).recolourLayer(kNastyId, 0xFFFF0000u, "Walls"), 3);
         },
         .callWithEmptyId =
             [](const Http& http) {
                 return ignoreValue(AssessmentMeasurementsApi(http).recolourLayer("", 0xFF000000u, "Walls"));
             }},
        {.operation = "renameLayer",
         .method = "PATCH",
         .path = kAssessments + "/annotation-layers",
         .body = R"({"op":"rename","layer":"Walls","newName":"Internal walls"})",
         .label = "renameAnnotationLayer",
         .call = [](const Http& http) -> engine::Future<void> {
             EXPECT_EQ(co_await AssessmentMeasurementsApi(http).renameLayer(kNastyId, "Walls", "Internal walls"), 0);
         },
         .callWithEmptyId =
             [](const Http& http) { return ignoreValue(AssessmentMeasurementsApi(http).renameLayer("", "a", "b")); }},
        {.operation = "moveToLayer",
         .method = "PATCH",
         .path = kAssessments + "/annotation-layers",
         .body = R"({"op":"move","layer":"Roof","annotationIds":["0x1","0x2"]})",
         .label = "moveMarksToLayer",
         .reply = Reply::json(200, {{"updated", 2}}),
         .call = [](const Http& http) -> engine::Future<void> {
             EXPECT_EQ(co_await AssessmentMeasurementsApi(http).moveToLayer(kNastyId, {"0x1", "0x2"}, "Roof"), 2);
         },
         .callWithEmptyId =
             [](const Http& http) { return ignoreValue(AssessmentMeasurementsApi(http).moveToLayer("", {"0x1"}, "Roof")); }},
        {.operation = "getById",
         .method = "GET",
         .path = std::string("/go-api/assessment-pages/") + kNastySegment,
         .label = "getAssessmentPage",
         .reply = Reply::text(200, kPage, "application/json"),
         .call = [](const Http& http) -> engine::Future<void> {
             auto page = co_await AssessmentPagesApi(http).getById(kNastyId);
             EXPECT_TRUE(page && page->id == "p1");
         },
         .callWithEmptyId = [](const Http& http) { return ignoreValue(AssessmentPagesApi(http).getById("")); }},
        {.operation = "review list",
         .method = "GET",
         .path = kAssessments + "/review-items",
         .label = "listReviewItems",
         .reply = Reply::json(200, Json::parse(R"({"items":[{"id":"r1","kind":"assumed"}]})")),
         .call = [](const Http& http) -> engine::Future<void> {
             auto items = co_await ReviewItemsApi(http).list(kNastyId);
             EXPECT_EQ(items.size(), 1u);
         },
         .callWithEmptyId = [](const Http& http) { return ignoreValue(ReviewItemsApi(http).list("")); }},
        {.operation = "review answer preview",
         .method = "POST",
         .path = kAssessments + "/review-items/answer",
         .body = R"({"questionId":"q1","annotationIds":["0x1"],"facts":{"wall.type":"stud"},"preview":true})",
         .label = "previewReviewAnswer",
         .reply = Reply::json(200, {{"applied", 0}, {"preview", true}}),
         .call = [](const Http& http) {
             return ignoreValue(ReviewItemsApi(http).answer(kNastyId, "q1", {"0x1"}, Json{{"wall.type", "stud"}}, true));
         }},
        {.operation = "review answer",
         .method = "POST",
         .path = kAssessments + "/review-items/answer",
         .body = R"({"questionId":"q1","annotationIds":[],"facts":{},"preview":false})",
         .label = "answerReviewItem",
         .reply = Reply::json(200, {{"applied", 1}}),
         .call = [](const Http& http) -> engine::Future<void> {
             auto result = co_await ReviewItemsApi(http).answer(kNastyId, "q1", {}, Json::object(), false);
             EXPECT_EQ(result.applied, 1);
         },
         .callWithEmptyId =
             [](const Http& http) { return ignoreValue(ReviewItemsApi(http).answer("", "q", {}, Json::object(), false)); }},
    });
}

TEST_F(MeasurementClients, PageLookupGivesNoneForMissingOrForbiddenPages) {
    AssessmentPagesApi pages(http);
    answerAll(Reply::json(404, {{"error", "no such page"}}));
    EXPECT_EQ(runUntilComplete(pages.getById("p1")), std::nullopt);
    answerAll(Reply::json(403, {{"error", "not yours"}}));
    EXPECT_EQ(runUntilComplete(pages.getById("p1")), std::nullopt);
    EXPECT_EQ(backend.requests().size(), 2u) << "neither is repeated";

    answerAll(Reply::json(200, {{"id", "p1"}, {"kind", "IMAGE_PAGE"}, {"pageImage", {{"url", "https://x/y?sig=1"}}}}));
    try {
        runUntilComplete(pages.getById("p1"));
        FAIL() << "a page of another kind was accepted";
    } catch (const vondi::ArgumentError& e) {
        EXPECT_EQ(std::string(e.what()).rfind("assessment page response is missing id or kind: {", 0), 0u) << e.what();
        EXPECT_EQ(std::string(e.what()).find("sig=1"), std::string::npos) << "links are not quoted";
    }

    answerAll(Reply::json(500, {{"error", "down"}}));
    const std::size_t before = backend.requests().size();
    auto failing = pages.getById("p1");
    ASSERT_TRUE(backend.waitForRequests(before + 1));
    ASSERT_TRUE(advanceWhenDue(*clock, 1s));
    ASSERT_TRUE(backend.waitForRequests(before + 2));
    ASSERT_TRUE(advanceWhenDue(*clock, 2s));
    const std::exception_ptr failure = failureOf(failing);
    ASSERT_TRUE(failure);
    EXPECT_THROW(std::rethrow_exception(failure), vondi::ServerError);
    EXPECT_EQ(backend.requests().size(), before + 3) << "three attempts, at 0, 1 and 3 s";
}

TEST_F(MeasurementClients, EditsAndAnswersFailOnTheWrongShape) {
    AssessmentMeasurementsApi measurements(http);
    ReviewItemsApi reviews(http);
    struct Case {
        const char* name;
        Reply reply;
        std::function<engine::Future<void>()> call;
    };
    const Case typeErrors[] = {
        {"empty layer edit", Reply::empty(200),
         [&] { return ignoreValue(measurements.renameLayer("a", "x", "y")); }},
        {"list for a layer edit", Reply::text(200, "[]", "application/json"),
         [&] { return ignoreValue(measurements.renameLayer("a", "x", "y")); }},
        {"real count", Reply::text(200, R"({"updated":2.0})", "application/json"),
         [&] { return ignoreValue(measurements.renameLayer("a", "x", "y")); }},
        {"review item no object", Reply::text(200, R"({"items":[{"id":"r","kind":"assumed"},1]})", "application/json"),
         [&] { return ignoreValue(reviews.list("a")); }},
        {"answer outcome no object", Reply::text(200, R"({"results":[{},"x"]})", "application/json"),
         [&] { return ignoreValue(reviews.answer("a", "q", {}, Json::object(), false)); }},
        {"textual applied count", Reply::text(200, R"({"applied":"1"})", "application/json"),
         [&] { return ignoreValue(reviews.answer("a", "q", {}, Json::object(), false)); }},
        {"empty answer", Reply::empty(200),
         [&] { return ignoreValue(reviews.answer("a", "q", {}, Json::object(), false)); }},
    };
    for (const Case& c : typeErrors) {
        SCOPED_TRACE(c.name);
        answerAll(c.reply);
        EXPECT_THROW(runUntilComplete(c.call()), vondi::TypeError);
    }
    answerAll(Reply::empty(200));
    EXPECT_TRUE(runUntilComplete(reviews.list("a")).empty());
    EXPECT_TRUE(runUntilComplete(measurements.list("a")).empty());
}

TEST_F(MeasurementClients, AReviewAnswerAnswered503IsSentOnce) {
    answerAll(Reply::json(503, {{"error", "busy"}}));
    EXPECT_THROW(runUntilComplete(ReviewItemsApi(http).answer("a", "q", {"0x1"}, Json::object(), false)),
                 vondi::ServerError);
    EXPECT_EQ(backend.requests().size(), 1u);
}

// Decoding --------------------------------------------------------------------

AssessmentMeasurementListItem item(const char* json) { return AssessmentMeasurementListItem::fromJson(Json::parse(json)); }

TEST(MeasurementListItem, DecodingEdgeCases) {
    struct Case {
        const char* json;
        bool placeholder;
        std::optional<std::uint32_t> color;
        std::optional<std::string> annotationId;
        std::vector<std::string> markIds;
    };
    const Case cases[] = {
        {R"({"id":"m"})", true, std::nullopt, std::nullopt, {}},
        {R"({"id":"m","value":0,"colour":"#aB12eF"})", false, 0xFFAB12EFu, std::nullopt, {}},
        {R"({"id":"m","value":0,"status":"to_measure","colour":"#ffaB12eF"})", true, std::nullopt, std::nullopt, {}},
        {R"({"id":"m","value":1.5,"colour":"aB12eF"})", false, std::nullopt, std::nullopt, {}},
        {R"({"id":"m","value":1,"colour":"#GG0000"})", false, std::nullopt, std::nullopt, {}},
        {R"({"id":"m","value":1,"annotationId":"","sourceAnchors":[{"id":"a"},{"id":"b","annotationId":"0xB"},7]})",
         false, std::nullopt, "0xB", {"0xB"}},
        {R"({"id":"m","value":1,"annotationId":"0xA","sourceAnchors":[{"id":"b","annotationId":"0xB"},{"id":"c","annotationId":"0xA"}]})",
         false, std::nullopt, "0xA", {"0xA", "0xB"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        const auto read = item(c.json);
        EXPECT_EQ(read.isPlaceholder(), c.placeholder);
        EXPECT_EQ(read.color(), c.color);
        EXPECT_EQ(read.annotationId(), c.annotationId);
        EXPECT_EQ(read.markIds(), c.markIds);
    }

    const auto full = item(R"({"id":"m","label":"Wall","value":3,"unit":"m","sourcePage":2.9,"disputed":true,
      "lineItemIds":["a",1,"b"],"derivedFromIds":[null,"d"],"bounds":[0.5,"x",1,null],
      "editState":{"locked":true},"measuredBy":"agent","confidence":0.9})");
    EXPECT_EQ(full.sourcePage, 2);
    EXPECT_TRUE(full.disputed);
    EXPECT_EQ(full.lineItemIds, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(full.derivedFromIds, std::vector<std::string>{"d"});
    EXPECT_EQ(full.bounds, (std::vector<double>{0.5, 1.0}));
    ASSERT_TRUE(full.editState);
    EXPECT_TRUE(full.editState->locked);
    EXPECT_FALSE(item(R"({"editState":"locked"})").editState);

    for (const char* bad : {R"({"measuredBy":1})", R"({"confidence":"high"})", R"({"value":"3"})", R"({"id":3})",
                            R"({"bounds":{}})", R"({"sourceAnchors":"a"})", R"({"disputed":"yes"})"}) {
        EXPECT_THROW(item(bad), vondi::TypeError) << bad;
    }
}

TEST(MeasurementListItem, PrimaryAnchor) {
    EXPECT_FALSE(item(R"({"id":"m"})").primaryAnchor());
    EXPECT_FALSE(item(R"({"id":"m","sourceFileUID":""})").primaryAnchor());

    const auto page = item(R"({"id":"m","sourceFileUID":"f1","sourcePage":0})").primaryAnchor();
    ASSERT_TRUE(page);
    EXPECT_EQ(page->kind, vondi::SourceAnchorKind::pdfPage);
    EXPECT_EQ(page->identityKey, "measurement:m");
    EXPECT_EQ(page->fileId, "f1");
    EXPECT_EQ(page->pageNumber, 1);

    const auto first = item(R"({"id":"m","sourceAnchors":[{"id":"a1","annotationId":"0xA","fileId":"f"}]})");
    EXPECT_EQ(first.primaryAnchor()->id, "a1");
    const auto same = item(R"({"id":"m","annotationId":"0xA","sourceAnchors":[{"id":"a1","annotationId":"0xA"}]})");
    EXPECT_EQ(same.primaryAnchor()->id, "a1");

    const auto made = item(R"({"id":"m","annotationId":"0xB","sourceFileUID":"f9","sourcePage":4,"bounds":[0.1,0.2,0.3,0.4],
      "sourceAnchors":[{"id":"a1","annotationId":"0xA","fileName":"A.pdf","pageId":"pg"}]})").primaryAnchor();
    ASSERT_TRUE(made);
    EXPECT_EQ(made->id, "m");
    EXPECT_EQ(made->identityKey, "measurement:m:0xB");
    EXPECT_EQ(made->kind, vondi::SourceAnchorKind::pdfAnnotation);
    EXPECT_EQ(made->fileId, "f9");
    EXPECT_EQ(made->fileName, "A.pdf");
    EXPECT_EQ(made->pageId, "pg");
    EXPECT_EQ(made->annotationId, "0xB");
    EXPECT_EQ(made->pageNumber, 4);
    EXPECT_EQ(made->normalizedBounds, (std::vector<double>{0.1, 0.2, 0.3, 0.4}));
    EXPECT_TRUE(made->cadEntityIds.empty());
}

TEST(AssessmentPageRecord, DecodingEdgeCases) {
    const AssessmentPage page = AssessmentPage::fromJson(Json::parse(kPage));
    ASSERT_TRUE(page.pageImage);
    EXPECT_EQ(page.pageImage->key, "pages/p1.png");
    EXPECT_EQ(page.scaleDenominator, 100.0);
    EXPECT_EQ(page.pageHeight, 297.5);
    EXPECT_EQ(page.imageMeasurementResults.size(), 1u);
    EXPECT_FALSE(AssessmentPage::fromJson(Json::parse(R"({"id":"p","kind":"BIM_PAGE","pageImage":"x"})")).pageImage);

    for (const char* missing : {R"({"kind":"PDF_PAGE"})", R"({"id":"p"})", R"({"id":"p","kind":"pdf_page"})"}) {
        EXPECT_THROW(AssessmentPage::fromJson(Json::parse(missing)), vondi::ArgumentError) << missing;
    }
    for (const char* bad : {R"({"id":"p","kind":"PDF_PAGE","imageMeasurementResults":[{"id":"r"},1]})",
                            R"({"id":"p","kind":"PDF_PAGE","assessmentFile":{"id":1}})",
                            R"({"id":"p","kind":"PDF_PAGE","assessmentFile":"f"})",
                            R"({"id":"p","kind":"PDF_PAGE","pageNumber":"2"})",
                            R"({"id":"p","kind":"PDF_PAGE","view":2})",
                            R"({"id":"p","kind":"PDF_PAGE","scaleDenominator":"1:100"})"}) {
        EXPECT_THROW(AssessmentPage::fromJson(Json::parse(bad)), vondi::TypeError) << bad;
    }
    EXPECT_EQ(AssessmentPageKind::fromApi("BIM_PAGE"), AssessmentPageKind::bimPage);
}

TEST(ReviewAnswerRecord, DecodingEdgeCases) {
    const ReviewAnswerResult result = ReviewAnswerResult::fromJson(Json::parse(R"({
      "results": [{"annotationId": "0x1", "filing": {"message": "Filed", "lineItemIds": ["li"]}},
                  {"error": "locked", "filing": "none"}],
      "applied": 1, "failed": 1, "preview": false})"));
    ASSERT_EQ(result.results.size(), 2u);
    ASSERT_TRUE(result.results[0].filing);
    EXPECT_EQ(result.results[0].filing->lineItemIds, std::vector<std::string>{"li"});
    EXPECT_FALSE(result.results[1].filing);
    EXPECT_EQ(result.results[1].error, "locked");
    EXPECT_EQ(result.failed, 1);
    for (const char* bad : {R"({"preview":"no"})", R"({"failed":1.5})", R"({"results":[{"annotationId":1}]})",
                            R"({"results":[{"filing":{"notes":[1]}}]})"}) {
        EXPECT_THROW(ReviewAnswerResult::fromJson(Json::parse(bad)), vondi::TypeError) << bad;
    }
}

// The list is read element by element from its place in the body; every body
// must come out as reading the reply whole as one value gives it.
TEST(MeasurementListReply, ReadsLikeTheWholeEnvelope) {
    const char* bodies[] = {
        "",
        "null",
        "[]",
        "not json",
        "{}",
        R"({"objects":null})",
        R"({"objects":"x"})",
        R"({"objects":{}})",
        R"({"objects":[{"id":"a"},7,"t",{"id":"b"}],"total":2})",
        R"( { "total" : 2 , "objects" : [ {"id":"a","label":"[{\"]}"} , {"id":"b","objects":[1]} ] } )",
        R"({"objects":[{"id":"first"}],"objects":[{"id":"second"}]})",
        R"({"objects":1,"objects":[{"id":"second"}]})",
        R"({"obj\u0065cts":[{"id":"escaped"}]})",
        R"({"objects":[{"id":"a"}],"total":})",
        R"({"objects":[{"id":"a"},]})",
        R"({"objects":[{"id":"a"}]} trailing)",
        (R"({"objects":[{"id":"a"}]})" "\n"),
        R"({"objects":[{"id":"a"}])",
        R"({"objects":[{"id":"a"}}})",
        R"({"objects":[{"id":3}]})",
        R"({"objects":[{"id":"a"}],"x":"\ud800"})",
        R"({"objects":[{"id":"a\"}]})",
    };
    for (const char* body : bodies) {
        SCOPED_TRACE(body);
        HttpResponse reply;
        reply.statusCode = 200;
        reply.body = body;
        std::string streamed, whole;
        try {
            for (const auto& item : AssessmentMeasurementsApi::decodeList(reply)) streamed += item.id + ";";
        } catch (const vondi::TypeError&) {
            streamed = "TypeError";
        } catch (const vondi::FormatException&) {
            streamed = "FormatException";
        }
        try {
            const Json value = reply.json();
            if (!value.is_null()) {
                quillory::requireReplyObject(value);
                for (const auto& item :
                     memberList(value, "objects", ListStyle::lenient, AssessmentMeasurementListItem::fromJson)) {
                    whole += item.id + ";";
                }
            }
        } catch (const vondi::TypeError&) {
            whole = "TypeError";
        } catch (const vondi::FormatException&) {
            whole = "FormatException";
        }
        EXPECT_EQ(streamed, whole);
    }
}

TEST(LayerColour, IsWrittenAsFourChannels) {
    EXPECT_EQ(AssessmentMeasurementsApi::colourText(0xFFFF0000u), "#ffff0000");
    EXPECT_EQ(AssessmentMeasurementsApi::colourText(0x1F00A0B0u), "#1f00a0b0");
}

}  // namespace
