// The damage item, image and image measurement clients: every operation on
// the wire, the image delete conflict, the drawing outline's path handling
// and the decoding of saved measurements and drawing disagreements.
#include "app/services/api/assessment_images_api.h"
#include "app/services/api/damage_items_api.h"
#include "app/services/api/image_delete_conflict.h"
#include "app/services/api/image_measurement_results_api.h"
#include "app/services/api/tests/api_table.h"

#include "testing/loop.h"
#include "vondi_common/api/api_error.h"
#include "vondi_common/config/config.h"
#include "vondi_common/models/annotation.h"
#include "vondi_common/models/damage_item.h"
#include "vondi_common/models/pdf_page.h"
#include "vondi_common/utils/errors.h"

#include <gtest/gtest.h>

using namespace quillory;
using namespace quillory::api_testing;
using testing_support::runUntilComplete;
using vondi::TypeError;

namespace {

// Calls the three clients against canned replies and checks both directions: the request that goes
// out and what is made of the answer. The wire table pairs a client call with the method, path,
// body and label runRows expects, and its coroutine rows also look at the decoded result. Later
// tests set an answer with answerAll, run the future to its end and examine the value or the
// exception. Address handling and record decoding need no call and are tested directly. The mark
// below serves as a reply and as the base for metadata, and both uses rely on its id "m1".
const char* const kMarkText =
    R"({"id":"m1","type":"AnnotationType.arrow","startPoint":{"x":0.1,"y":0.2},"endPoint":{"x":1,"y":0.6},)"
    R"("paint":{"color":2164195328,"strokeWidth":2,"style":"fill"}})";

using DamageImageClients = ApiTableTest;

// Ids are passed raw and expected in the path as the encoded segment. callWithEmptyId gives the
// runner the same operation with an empty id; rows that only vary another row's arguments leave it
// out.
TEST_F(DamageImageClients, EveryOperationOnTheWire) {
    // A std::string, so that the literals below can be joined to it with +.
    const std::string segment = kNastySegment;
    // The smallest saved result: an id and no propagated changes. The create and update rows share
    // it.
    const Json saved = Json{{"id", "r1"}, {"propagation", Json::array()}};
    runRows({
        // Damage items.
        {.operation = "listAssessmentDamageItems",
         .method = "GET",
         .path = "/go-api/assessments/" + segment + "/damage-items",
         .label = "GET /go-api/assessments/" + segment + "/damage-items",
         .reply = Reply::json(200, {{"damageItems", Json::array({Json{{"id", "d1"}}, 4})}}),
         .call = [](const Http& http) -> engine::Future<void> {
             // The reply holds an object and a 4, and one item must come back. Checks in these
             // coroutines use EXPECT, because the plain return inside ASSERT does not compile in a
             // coroutine.
             auto items = co_await DamageItemsApi(http).listAssessmentDamageItems(kNastyId);
             EXPECT_EQ(items.size(), 1u);
         },
         .callWithEmptyId =
             [](const Http& http) { return ignoreValue(DamageItemsApi(http).listAssessmentDamageItems("")); }},
        {.operation = "listAssessmentDamageItems of one image",
         .method = "GET",
         .path = "/go-api/assessments/a1/damage-items",
         .query = {{"imageId", kNastyId}},
         .label = "GET /go-api/assessments/a1/damage-items",
         .reply = Reply::json(200, Json::object()),
         .call = [](const Http& http) -> engine::Future<void> {
             // The image id travels in the query and stays out of the label. The reply is an
             // object without "damageItems", which reads as an empty list.
             auto items = co_await DamageItemsApi(http).listAssessmentDamageItems("a1", kNastyId);
             EXPECT_TRUE(items.empty());
         }},
        {.operation = "create damage item",
         .method = "POST",
         .path = "/go-api/damage-items",
         .body = R"({"assessment":{"id":"a1"},"name":"Crack"})",
         .label = "createDamageItem",
         .reply = Reply::json(201, {{"id", "d1"}}),
         .call =
             [](const Http& http) {
                 // The temporary client is destroyed when this lambda returns, while the future
                 // may still be pending. The client's methods therefore must not depend on their
                 // own object after that point; the same holds for the other rows that return a
                 // future directly.
                 return ignoreValue(
                     DamageItemsApi(http).create(Json{{"assessment", Json{{"id", "a1"}}}, {"name", "Crack"}}));
             }},
        {.operation = "update damage item",
         .method = "PATCH",
         .path = "/go-api/damage-items/" + segment,
         .body = R"({"name":"Wide crack"})",
         .label = "updateDamageItem",
         .reply = Reply::json(200, {{"id", "d1"}}),
         .call = [](const Http& http) { return ignoreValue(DamageItemsApi(http).update(kNastyId, {{"name", "Wide crack"}})); },
         .callWithEmptyId = [](const Http& http) { return ignoreValue(DamageItemsApi(http).update("", Json::object())); }},
        {.operation = "delete damage item",
         .method = "DELETE",
         .path = "/go-api/damage-items/" + segment,
         .label = "deleteDamageItem",
         .reply = Reply::empty(204),
         .call = [](const Http& http) { return DamageItemsApi(http).del(kNastyId); },
         .callWithEmptyId = [](const Http& http) { return DamageItemsApi(http).del(""); }},
        // Images.
        {.operation = "getById",
         .method = "GET",
         .path = "/go-api/assessment-images/" + segment,
         .label = "getAssessmentImage",
         .reply = Reply::json(200, {{"id", "i1"}}),
         .call = [](const Http& http) { return ignoreValue(AssessmentImagesApi(http).getById(kNastyId)); },
         .callWithEmptyId = [](const Http& http) { return ignoreValue(AssessmentImagesApi(http).getById("")); }},
        {.operation = "create image",
         .method = "POST",
         .path = "/go-api/assessment-images",
         .body = R"({"assessment":{"id":"a1"},"fileName":"roof.jpg"})",
         .label = "createAssessmentImage",
         .reply = Reply::json(201, {{"id", "i1"}}),
         .call =
             [](const Http& http) {
                 return ignoreValue(AssessmentImagesApi(http).create(
                     Json{{"assessment", Json{{"id", "a1"}}}, {"fileName", "roof.jpg"}}));
             }},
        {.operation = "update image",
         .method = "PATCH",
         .path = "/go-api/assessment-images/" + segment,
         .body = R"({"caption":"North face"})",
         .label = "updateAssessmentImage",
         .reply = Reply::json(200, {{"id", "i1"}}),
         .call = [](const Http& http) {
             return ignoreValue(AssessmentImagesApi(http).update(kNastyId, {{"caption", "North face"}}));
         },
         .callWithEmptyId = [](const Http& http) {
             return ignoreValue(AssessmentImagesApi(http).update("", Json::object()));
         }},
        {.operation = "delete image",
         .method = "DELETE",
         .path = "/go-api/assessment-images/" + segment,
         .label = "deleteAssessmentImage",
         .reply = Reply::empty(204),
         .call = [](const Http& http) { return AssessmentImagesApi(http).del(kNastyId); },
         .callWithEmptyId = [](const Http& http) { return AssessmentImagesApi(http).del("", true); }},
        {.operation = "delete image with cascade",
         .method = "DELETE",
         .path = "/go-api/assessment-images/" + segment,
         .query = {{"cascade", "true"}},
         .label = "deleteAssessmentImage",
         .reply = Reply::empty(204),
         .call = [](const Http& http) { return AssessmentImagesApi(http).del(kNastyId, true); }},
        {.operation = "triggerMetadataAnalysis",
         .method = "POST",
         .path = "/go-api/assessment-images/" + segment + "/analyze",
         .body = R"({"exifAuthenticity":87.5,"exifMetadata":"Make: Acme","assessmentContext":"Roof claim",)"
                 R"("fileName":"roof.jpg"})",
         .label = "triggerImageMetadataAnalysis",
         .reply = Reply::empty(202),
         .call =
             [](const Http& http) {
                 // The context is the last argument but comes before the file name in the expected
                 // body, so the two orders should not be confused when arguments are added.
                 return AssessmentImagesApi(http).triggerMetadataAnalysis(kNastyId, 87.5, "Make: Acme", "roof.jpg",
                                                                          "Roof claim");
             },
         .callWithEmptyId =
             [](const Http& http) {
                 return AssessmentImagesApi(http).triggerMetadataAnalysis("", std::nullopt, std::nullopt, "roof.jpg");
             }},
        {.operation = "triggerMetadataAnalysis with the file name only",
         .method = "POST",
         .path = "/go-api/assessment-images/i1/analyze",
         .body = R"({"fileName":"roof.jpg"})",
         .label = "triggerImageMetadataAnalysis",
         .reply = Reply::empty(202),
         .call =
             [](const Http& http) {
                 // Values that are not given leave their keys out of the body; they are not sent
                 // as null.
                 return AssessmentImagesApi(http).triggerMetadataAnalysis("i1", std::nullopt, std::nullopt,
                                                                          "roof.jpg");
             }},
        // Measurement results and marks.
        {.operation = "listForAssessmentImage",
         .method = "GET",
         .path = "/go-api/assessment-images/" + segment + "/image-measurement-results",
         .label = "listAssessmentImageMeasurementResults",
         .reply = Reply::json(200, Json::array({Json{{"id", "r1"}}, "x", Json{{"id", "r2"}}})),
         .call = [](const Http& http) -> engine::Future<void> {
             // The list is lenient: of three elements the text "x" is skipped and two results
             // remain.
             auto results = co_await ImageMeasurementResultsApi(http).listForAssessmentImage(kNastyId);
             EXPECT_EQ(results.size(), 2u);
         },
         .callWithEmptyId = [](const Http& http) {
             return ignoreValue(ImageMeasurementResultsApi(http).listForAssessmentImage(""));
         }},
        {.operation = "create measurement result",
         .method = "POST",
         .path = "/go-api/image-measurement-results",
         .body = R"({"assessmentImage":{"id":"i1"},"annotations":[]})",
         .label = "createImageMeasurementResult",
         .reply = Reply::json(201, saved),
         .call =
             [](const Http& http) {
                 return ignoreValue(ImageMeasurementResultsApi(http).create(
                     Json{{"assessmentImage", Json{{"id", "i1"}}}, {"annotations", Json::array()}}));
             }},
        {.operation = "update measurement result",
         .method = "PATCH",
         .path = "/go-api/image-measurement-results/" + segment,
         .body = R"({"annotations":[]})",
         .label = "updateImageMeasurementResult",
         .reply = Reply::json(200, saved),
         .call = [](const Http& http) {
             return ignoreValue(ImageMeasurementResultsApi(http).update(kNastyId, {{"annotations", Json::array()}}));
         },
         .callWithEmptyId = [](const Http& http) {
             return ignoreValue(ImageMeasurementResultsApi(http).update("", Json::object()));
         }},
        {.operation = "updateAnnotation",
         .method = "PATCH",
         .path = "/go-api/annotations/" + segment,
         .body = R"({"label":"Wall B"})",
         .label = "updateAnnotation",
         .reply = Reply::json(200, Json::object()),
         .call = [](const Http& http) {
             // An empty object is a good enough answer here, since a missing "propagation" means
             // nothing moved. An empty body is not, as the last test shows.
             return ignoreValue(ImageMeasurementResultsApi(http).updateAnnotation(kNastyId, {{"label", "Wall B"}}));
         },
         .callWithEmptyId = [](const Http& http) {
             return ignoreValue(ImageMeasurementResultsApi(http).updateAnnotation("", Json::object()));
         }},
        {.operation = "deleteAnnotation",
         .method = "DELETE",
         .path = "/go-api/annotations/" + segment,
         .label = "deleteAnnotation",
         .reply = Reply::json(200, {{"propagationError", "Rates missing"}}),
         .call = [](const Http& http) -> engine::Future<void> {
             // The call succeeds although the reply reports a propagation error. The error comes
             // back inside the result, where summary() shows it, and does not fail the future.
             auto result = co_await ImageMeasurementResultsApi(http).deleteAnnotation(kNastyId);
             EXPECT_EQ(result.summary(), "Rates missing");
         },
         .callWithEmptyId = [](const Http& http) {
             return ignoreValue(ImageMeasurementResultsApi(http).deleteAnnotation(""));
         }},
        {.operation = "triggerMeasurementAnalysis",
         .method = "POST",
         .path = "/go-api/assessment-images/" + segment + "/analyze-measurement",
         .body = R"({"userPrompt":"Measure the door","scaleReference":{"object":"door","heightMM":2040}})",
         .label = "triggerImageMeasurementAnalysis",
         .reply = Reply::empty(202),
         .call =
             [](const Http& http) {
                 // The scale reference is passed before the prompt, the reverse of their order in
                 // the expected body. Both may be left out, which the next row expects to send as
                 // "{}".
                 return ImageMeasurementResultsApi(http).triggerMeasurementAnalysis(
                     kNastyId, Json{{"object", "door"}, {"heightMM", 2040}}, "Measure the door");
             },
         .callWithEmptyId =
             [](const Http& http) { return ImageMeasurementResultsApi(http).triggerMeasurementAnalysis(""); }},
        {.operation = "triggerMeasurementAnalysis with nothing",
         .method = "POST",
         .path = "/go-api/assessment-images/i1/analyze-measurement",
         .body = "{}",
         .label = "triggerImageMeasurementAnalysis",
         .reply = Reply::empty(202),
         .call = [](const Http& http) { return ImageMeasurementResultsApi(http).triggerMeasurementAnalysis("i1"); }},
        // A full address in the path still goes to the REST base.
        {.operation = "useDrawingOutline",
         .method = "POST",
         .path = "/go-api/annotations/" + segment + "/use-drawing-outline",
         .body = "{}",
         .label = "useDrawingOutline",
         .reply = Reply::text(200, kMarkText, "application/json"),
         .call = [](const Http& http) -> engine::Future<void> {
             // Host, port, query and fragment are dropped and the path alone is kept. The segment
             // is already encoded in the given address and must arrive unchanged, not encoded a
             // second time.
             auto mark = co_await ImageMeasurementResultsApi(http).useDrawingOutline(
                 std::string("https://elsewhere.example:8443/go-api/annotations/") + kNastySegment +
                 "/use-drawing-outline?token=1#top");
             EXPECT_EQ(mark->id, "m1");
         },
         .callWithEmptyId = [](const Http& http) {
             // There is no id argument to leave empty, so this address has nothing after the REST
             // prefix, which is refused likewise.
             return ignoreValue(ImageMeasurementResultsApi(http).useDrawingOutline("https://elsewhere.example/go-api/"));
         }},
    });
}

// Calls the static function that builds the address, so no request is involved. For
// "//evil.example:9000/annotations/m1" the host and port go, "annotations/m1" remains, and the
// REST prefix is put in front.
TEST(DrawingOutlinePath, OnlyThePathOfTheGivenAddressIsUsed) {
    struct Case {
        std::string given;
        std::optional<std::string> sent;  // after the REST base; none: refused
    };
    // One leading "go-api" is taken as the prefix, so a second one stays in the path. Dot
    // segments, encoded or not, are dropped and not resolved: the "%2E%2E" after "admin" would
    // otherwise remove it, yet "/go-api/admin/users/u1" is expected. Empty segments vanish too.
    // Escapes are kept as given, so "a%2Fb" stays one segment. A path with nothing left, or with a
    // broken escape such as "100%", is refused.
    const Case cases[] = {
        {"/go-api/annotations/m1/use-drawing-outline", "/go-api/annotations/m1/use-drawing-outline"},
        {"go-api/annotations/m1/use-drawing-outline", "/go-api/annotations/m1/use-drawing-outline"},
        {"annotations/m1/use-drawing-outline", "/go-api/annotations/m1/use-drawing-outline"},
        {"http://evil.example/go-api/annotations/m1", "/go-api/annotations/m1"},
        {"//evil.example:9000/annotations/m1", "/go-api/annotations/m1"},
        {"https://user:pw@evil.example", std::nullopt},
        {"/go-api/annotations/a%2Fb/x?next=//evil.example#/../../", "/go-api/annotations/a%2Fb/x"},
        {"/go-api/../../admin/./%2E%2E/users//u1", "/go-api/admin/users/u1"},
        {"/go-api/go-api/x", "/go-api/go-api/x"},
        {"/go-api/annotations/a%20b%C3%BC", "/go-api/annotations/a%20b%C3%BC"},
        {"", std::nullopt},
        {"/go-api/", std::nullopt},
        {"/../.", std::nullopt},
        {"/go-api/annotations/100%", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.given);
        if (!c.sent) {
            // The refusal is thrown at once by the function itself, not delivered through a
            // future.
            EXPECT_THROW(ImageMeasurementResultsApi::drawingOutlineUrl(c.given), std::invalid_argument);
            continue;
        }
        EXPECT_EQ(ImageMeasurementResultsApi::drawingOutlineUrl(c.given), vondi::Config::goRestUrl() + *c.sent);
    }
}

// A 409 with a JSON object becomes the typed conflict; other failures must reach the caller as the
// ApiError they were.
TEST_F(DamageImageClients, ImageDeleteConflicts) {
    // Just one field is sent, so the checks below also cover the defaults of the others.
    answerAll(Reply::json(409, {{"damageItemCount", 2}}));
    try {
        runUntilComplete(AssessmentImagesApi(http).del("i1"));
        ADD_FAILURE() << "no conflict";
    } catch (const ImageDeleteConflictException& e) {
        EXPECT_TRUE(e.conflict().requiresConfirmation);
        EXPECT_EQ(e.conflict().damageItemCount, 2);
        EXPECT_EQ(e.conflict().lineItemCount, 0);
        EXPECT_EQ(e.conflict().totalCost, 0);
    }
    // Plain text, no body, and JSON that is not an object: none of these can describe a conflict,
    // so the original error with its code has to survive.
    for (Reply reply : {Reply::text(409, "image is in use"), Reply::empty(409),
                        Reply::text(409, "[1]", "application/json")}) {
        answerAll(reply);
        try {
            // Passing true here lets the query check after the loop see that cascade is sent.
            runUntilComplete(AssessmentImagesApi(http).del("i1", true));
            ADD_FAILURE() << "no failure";
        } catch (const vondi::ApiError& e) {
            EXPECT_EQ(e.code(), "HTTP_409");
        }
    }
    // Looks at the latest request, so it has to stay ahead of the next call, which sends no
    // cascade.
    EXPECT_EQ(backend.requests().back().rawQuery, "cascade=true");
    // Other failures pass unchanged.
    answerAll(Reply::json(404, {{"error", "gone"}}));
    // The body is a JSON object this time, so it is the status that keeps it from becoming a
    // conflict.
    try {
        runUntilComplete(AssessmentImagesApi(http).del("i1"));
        ADD_FAILURE() << "a 404 passed as success";
    } catch (const vondi::ApiError& e) {
        EXPECT_EQ(e.code(), "HTTP_404");
    }
}

// The first body mixes blank, padded and unusable values. Texts are trimmed, and one that is blank
// afterwards counts as missing.
TEST(DrawingDisagreementRecord, Defaults) {
    auto blank = DrawingDisagreement::fromBody(Json::parse(
        R"({"message": "   ", "details": " Wall is 3.2 m ", "annotationIds": ["m1", "", 3, "m2"],
            "useDrawingOutlinePath": "  ", "reviewKey": " k1 ", "acceptedReason": ""})"));
    // The message was three spaces, so the default takes its place.
    EXPECT_EQ(blank.message, DrawingDisagreement::defaultMessage);
    EXPECT_EQ(blank.details, "Wall is 3.2 m");
    // Of four entries the empty text and the 3 are dropped, and the order of the rest is kept.
    EXPECT_EQ(blank.annotationIds, (std::vector<std::string>{"m1", "m2"}));
    EXPECT_EQ(blank.useDrawingOutlinePath, std::nullopt);
    // The key is called "reviewKey" in the body and goes back to the server as
    // "expectedDrawingDisagreementKey", as acceptanceInput shows below.
    EXPECT_EQ(blank.expectedDrawingDisagreementKey, "k1");
    // An empty acceptedReason does not count as a reason.
    EXPECT_FALSE(blank.kept);

    // Either sign is enough: the flag without a reason here, a reason without the flag on the next
    // line.
    EXPECT_TRUE(DrawingDisagreement::fromBody(Json{{"kept", true}, {"acceptedReason", ""}}).kept);
    EXPECT_TRUE(DrawingDisagreement::fromBody(Json{{"acceptedReason", "As built"}}).kept);
    EXPECT_FALSE(DrawingDisagreement::fromBody(Json{{"kept", false}}).kept);
    // A message of the wrong type is replaced by the default, whereas the ids and the key below
    // are refused when their type is wrong.
    EXPECT_EQ(DrawingDisagreement::fromBody(Json{{"message", 4}}).message, DrawingDisagreement::defaultMessage);
    EXPECT_THROW(DrawingDisagreement::fromBody(Json{{"annotationIds", "m1"}}), TypeError);
    EXPECT_THROW(DrawingDisagreement::fromBody(Json{{"reviewKey", 7}}), TypeError);

    // Keeping the shape needs a key that names the mark, once.
    EXPECT_EQ(blank.acceptanceInput("m2").dump(),
              R"({"acceptDrawingDisagreement":true,"expectedDrawingDisagreementKey":"k1"})");
    const std::string reload = "Reload this measurement before keeping its shape.";
    // Copies of a record that was just accepted, each changed in one respect, so that a refusal
    // can have one cause only.
    auto keptOne = blank;
    keptOne.kept = true;
    auto noKey = blank;
    noKey.expectedDrawingDisagreementKey.reset();
    // The three refusals in turn: "m3" is not among the ids m1 and m2, the shape has been kept
    // already, and there is no key to send.
    for (const auto& [disagreement, mark] : std::vector<std::pair<DrawingDisagreement, std::string>>{
             {blank, "m3"}, {keptOne, "m1"}, {noKey, "m1"}}) {
        try {
            disagreement.acceptanceInput(mark);
            ADD_FAILURE() << "accepted " << mark;
        } catch (const vondi::StateError& e) {
            // The expected text is a std::string, so this compares characters and not pointers.
            EXPECT_EQ(e.what(), reload);
        }
    }
}

// A mark can carry its disagreement in metadata.drawingAgreement. "disputed" is enough by itself,
// "unanswered" needs a message that is not blank, and "agreed" gives none even with a message.
TEST(DrawingDisagreementRecord, FromAMarksMetadata) {
    // Parses the mark afresh for each use, so no metadata carries over from one check to the next.
    auto markWith = [](const Json& agreement) {
        Json json = Json::parse(kMarkText);
        json["metadata"] = Json{{"drawingAgreement", agreement}};
        return vondi::Annotation::fromJson(json);
    };
    EXPECT_FALSE(DrawingDisagreement::fromAnnotation(*markWith(Json{{"status", "unanswered"}, {"message", "  "}})));
    EXPECT_FALSE(DrawingDisagreement::fromAnnotation(*markWith(Json{{"status", "agreed"}, {"message", "ok"}})));
    // A text where the object belongs reads as no disagreement and does not throw.
    EXPECT_FALSE(DrawingDisagreement::fromAnnotation(*markWith("disputed")));
    // The unusable annotationIds is passed over and the mark's own id "m1" is used. Compare
    // fromBody, which throws when it finds a text there.
    auto disputed = DrawingDisagreement::fromAnnotation(*markWith(Json{{"status", "disputed"}, {"annotationIds", 5}}));
    // ASSERT, since the record is dereferenced right after.
    ASSERT_TRUE(disputed);
    EXPECT_EQ(disputed->annotationIds, std::vector<std::string>{"m1"});
    EXPECT_EQ(disputed->message, DrawingDisagreement::defaultMessage);
    auto unanswered =
        DrawingDisagreement::fromAnnotation(*markWith(Json{{"status", "unanswered"}, {"message", " Check width "}}));
    ASSERT_TRUE(unanswered);
    EXPECT_EQ(unanswered->message, "Check width");
}

// One reply is read twice over: for its drawing disagreements and for the changes passed on to
// quantities.
TEST(SavedMeasurementsReply, Shapes) {
    // With neither key present both parts are empty, and requireQuantitiesUpdated has nothing to
    // raise.
    auto plain = SavedMeasurements::fromReply(replyWith(R"({"id": "r1"})"));
    EXPECT_TRUE(plain.disagreements.empty());
    EXPECT_TRUE(plain.mutation.changes.empty());
    EXPECT_EQ(plain.mutation.summary(), "");
    EXPECT_NO_THROW(plain.mutation.requireQuantitiesUpdated());

    // The disagreement has no message and the change has just its required fields, which must be
    // enough for both.
    auto full = SavedMeasurements::fromReply(replyWith(R"({"id": "r1",
        "drawingDisagreements": [{"annotationIds": ["m1"], "reviewKey": "k"}],
        "propagation": [{"uid": "li-1", "status": "LOCKED", "kind": "QUANTITY"}]})"));
    ASSERT_EQ(full.disagreements.size(), 1u);
    EXPECT_EQ(full.disagreements[0].annotationIds, std::vector<std::string>{"m1"});
    // A LOCKED change counts as preserved and needs no review, so the summary has no second half.
    EXPECT_EQ(full.mutation.summary(), "1 approved or locked quantity preserved");

    struct Case {
        const char* body;
        Outcome outcome;
    };
    // Unlike the lists, this reader needs an object, so an empty body is an error. One bad
    // disagreement or one change without "kind" fails the whole reply; nothing is skipped.
    const Case cases[] = {
        {"", Outcome::typeError},
        {"[]", Outcome::typeError},
        {R"({"drawingDisagreements": [3]})", Outcome::typeError},
        {R"({"drawingDisagreements": {}})", Outcome::typeError},
        {R"({"propagation": [{"uid": "a", "status": "LOCKED"}]})", Outcome::typeError},
        {"{", Outcome::formatError},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        EXPECT_EQ(outcomeOf([&] { SavedMeasurements::fromReply(replyWith(c.body)); }), c.outcome);
    }
}

// Shows how one empty 200 is judged by different operations: an error where an object is needed,
// an empty result where a list is.
TEST_F(DamageImageClients, MarkChangesNeedAnObjectReply) {
    answerAll(Reply::empty(200));
    // Both calls are made before the loop body first runs, because the braced list is built in
    // full beforehand. They return the same future type, which such a list requires.
    for (auto future : {ImageMeasurementResultsApi(http).deleteAnnotation("m1"),
                        ImageMeasurementResultsApi(http).updateAnnotation("m1", Json::object())}) {
        // The message names the expected shape, so an empty answer to a mark change is not
        // mistaken for a save without changes.
        EXPECT_EQ(testing_support::failureText(future), "Expected a measurement save result object");
    }
    // The same empty answer gives a TypeError here, as these two calls read their object by the
    // general reply rules.
    EXPECT_THROW(runUntilComplete(DamageItemsApi(http).create(Json::object())), TypeError);
    EXPECT_THROW(runUntilComplete(ImageMeasurementResultsApi(http).create(Json::object())), TypeError);
    EXPECT_TRUE(runUntilComplete(ImageMeasurementResultsApi(http).listForAssessmentImage("i1")).empty());
    EXPECT_TRUE(runUntilComplete(DamageItemsApi(http).listAssessmentDamageItems("a1")).empty());
    // The key is present but null, which must read like a missing one.
    answerAll(Reply::json(200, {{"damageItems", nullptr}}));
    EXPECT_TRUE(runUntilComplete(DamageItemsApi(http).listAssessmentDamageItems("a1")).empty());
}

}  // namespace
