// The reply rules all clients share, and the typed 409 outcomes as the HTTP
// layer really delivers them.
#include "app/services/api/annotation_mutation_result.h"
#include "app/services/api/api_refusal.h"
#include "app/services/api/api_reply.h"
#include "app/services/api/image_delete_conflict.h"
#include "app/services/api/tests/api_table.h"

#include "testing/loop.h"
#include "vondi_common/api/api_error.h"
#include "vondi_common/api/api_url.h"
#include "vondi_common/utils/errors.h"

#include <gtest/gtest.h>

using namespace quillory;
using namespace quillory::api_testing;
using vondi::FormatException;
using vondi::TypeError;

namespace {


// Canned replies go through the decoding helpers, and the tests pin the value or the kind of error
// that comes out. The plain tests wrap a body with replyWith or hand a JSON value straight to
// fromJson. The TypedOutcomes fixture instead makes a call through the HTTP client, so that
// ApiRefusal::from sees the exception that call really raised. Larger tests are tables: a row
// holds an input beside its expectations, and SCOPED_TRACE shows which row a failure belongs to.
std::string idOf(const Json& json) { return json.value("id", ""); }


// Runs one body through four readers and compares how each ends. For the array with two objects, a
// 7 and a "t", the lenient list keeps 2 ids, the strict list fails on the 7, and both the object
// and the envelope reader refuse an array outright.
TEST(ReplyRules, ShapesOfReplies) {
    struct Case {
        std::string body;
        // The rows fill these by position and the four share one type, so a swapped pair would
        // still compile. Keep the order object, lenient list, strict list, lenient envelope.
        Outcome object, lenient, strict, envelope;
        // Only the two lenient reads that keep their result are counted.
        std::size_t lenientCount, envelopeCount;
    };
    // An envelope whose "items" is missing or null reads as empty, while a text there is a type
    // error. A bare array is never taken for an envelope, nor an envelope for a list.
    const Case cases[] = {
        // An empty body is no value: no object, but an empty list or envelope.
        {"", Outcome::typeError, Outcome::ok, Outcome::ok, Outcome::ok, 0, 0},
        {"null", Outcome::typeError, Outcome::ok, Outcome::ok, Outcome::ok, 0, 0},
        {"not json", Outcome::formatError, Outcome::formatError, Outcome::formatError, Outcome::formatError, 0, 0},
        {"[{\"id\":\"a\"}, {\"id\":", Outcome::formatError, Outcome::formatError, Outcome::formatError, Outcome::formatError,
         0, 0},
        {"{}", Outcome::ok, Outcome::typeError, Outcome::typeError, Outcome::ok, 0, 0},
        {R"({"items": null})", Outcome::ok, Outcome::typeError, Outcome::typeError, Outcome::ok, 0, 0},
        {R"({"items": [{"id":"a"}, 7, {"id":"b"}]})", Outcome::ok, Outcome::typeError, Outcome::typeError, Outcome::ok,
         0, 2},
        {R"({"items": "x"})", Outcome::ok, Outcome::typeError, Outcome::typeError, Outcome::typeError, 0, 0},
        {R"( [{"id":"a"}, 7, "t", {"id":"b"}])", Outcome::typeError, Outcome::ok, Outcome::typeError,
         Outcome::typeError, 2, 0},
        {"[]", Outcome::typeError, Outcome::ok, Outcome::ok, Outcome::typeError, 0, 0},
        {"42", Outcome::typeError, Outcome::typeError, Outcome::typeError, Outcome::typeError, 0, 0},
        // Not JSON, whatever the elements read before the fault held.
        {R"([7, {"id":"a"},)", Outcome::formatError, Outcome::formatError, Outcome::formatError, Outcome::formatError,
         0, 0},
        {R"({"items": [7, {"id":"a"},]})", Outcome::formatError, Outcome::formatError, Outcome::formatError,
         Outcome::formatError, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        const HttpResponse reply = replyWith(c.body);
        EXPECT_EQ(outcomeOf([&] { replyObject(reply); }), c.object);
        // Declared outside the lambdas so that a read that throws leaves them empty. That is why
        // the failing rows can expect a count of 0.
        std::vector<std::string> lenient, envelope;
        EXPECT_EQ(outcomeOf([&] { lenient = replyList(reply, ListStyle::lenient, idOf); }), c.lenient);
        // The strict result is dropped, since its rows differ in outcome and not in count.
        EXPECT_EQ(outcomeOf([&] { replyList(reply, ListStyle::strict, idOf); }), c.strict);
        EXPECT_EQ(outcomeOf([&] { envelope = replyEnvelope(reply, "items", ListStyle::lenient, idOf); }), c.envelope);
        EXPECT_EQ(lenient.size(), c.lenientCount);
        EXPECT_EQ(envelope.size(), c.envelopeCount);
    }
    // A strict envelope fails on the number a lenient one skips.
    EXPECT_THROW(replyEnvelope(replyWith(R"({"items": [{"id":"a"}, 7]})"), "items", ListStyle::strict, idOf),
                 TypeError);
    // The 7 would be a type error by itself, but the trailing comma makes the whole text invalid
    // JSON, and that fault must be the one reported.
    EXPECT_THROW(replyEnvelope(replyWith(R"({"items": [7, {"id":"a"},]})"), "items", ListStyle::strict, idOf),
                 FormatException);
    // Checks the ids themselves and their order, which the counts in the table do not cover.
    EXPECT_EQ(replyList(replyWith(R"([{"id":"a"},{"id":"b"}])"), ListStyle::strict, idOf),
              (std::vector<std::string>{"a", "b"}));
}

// The typed outcomes read from 409 replies as the HTTP client raises them.
class TypedOutcomes : public ApiTableTest {
protected:
    // The error a POST answered with `reply` fails with.
    std::exception_ptr failureFor(Reply reply) {
        // The answer has to be in place before the call below is made.
        answerAll(std::move(reply));
        // What is posted does not matter here; the tests look at the failure alone.
        auto future = http->post(vondi::apiUrl({"refusals"}), {.body = Json::object(), .operationName = "stage"});
        try {
            // Drives the loop until the call ends and lets its error out as an exception.
            testing_support::runUntilComplete(future);
        } catch (...) {
            // Keeps the exception object with its real type, which a copy made through a base
            // class would lose.
            return std::current_exception();
        }
        // This marks the test failed without stopping it, so the caller carries on with the null
        // returned below.
        ADD_FAILURE() << "the call did not fail";
        return nullptr;
    }
};

// Reads in two steps: the exception becomes a general refusal, then the refusal becomes the typed
// one. The 12 among the candidates is not an object and is expected to be dropped, leaving one of
// two.
TEST_F(TypedOutcomes, AmbiguousMeasurementGivesItsCandidates) {
    auto thrown = failureFor(Reply::json(
        409, {{"code", "ambiguous_measurement"},
              {"error", "Which wall?"},
              {"annotationId", "m1"},
              {"candidates", Json::array({Json{{"measurementId", "w1"}}, 12})}}));
    auto refusal = ApiRefusal::from(thrown);
    // ASSERT, because the lines below dereference the refusal.
    ASSERT_TRUE(refusal);
    EXPECT_EQ(refusal->code, "ambiguous_measurement");
    EXPECT_EQ(refusal->error, "Which wall?");
    auto ambiguous = AmbiguousMeasurementRefusal::fromRefusal(*refusal);
    EXPECT_EQ(ambiguous.error, "Which wall?");
    ASSERT_EQ(ambiguous.candidates.size(), 1u);
    EXPECT_EQ(ambiguous.candidates[0].measurementId, "w1");
    // The candidate carried nothing but its id, so label and unit fall back to empty texts and the
    // value to 0.
    EXPECT_EQ(ambiguous.candidates[0].label, "");
    EXPECT_EQ(ambiguous.candidates[0].unit, "");
    EXPECT_EQ(ambiguous.candidates[0].value, 0);
}

// A code that is not a text counts as no code and does not spoil the refusal. With no "error" in
// the body, "message" supplies the text.
TEST_F(TypedOutcomes, RefusalFallsBackToTheErrorMessage) {
    auto thrown = failureFor(Reply::json(409, {{"code", 7}, {"message", "Already staged"}}));
    auto refusal = ApiRefusal::from(thrown);
    ASSERT_TRUE(refusal);
    EXPECT_EQ(refusal->code, std::nullopt);
    EXPECT_EQ(refusal->error, "Already staged");
    // The raw body stays available, including the 7 that was not accepted as a code.
    EXPECT_EQ(refusal->body["code"], 7);
}

// A refusal takes both a 409 and a JSON object as its body; each line here lacks one of them.
TEST_F(TypedOutcomes, NoRefusalWithoutAJsonObjectOrAConflict) {
    EXPECT_FALSE(ApiRefusal::from(failureFor(Reply::text(409, "conflict, try later"))));
    // Valid JSON with the right content type, but an array.
    EXPECT_FALSE(ApiRefusal::from(failureFor(Reply::text(409, "[1,2]", "application/json"))));
    EXPECT_FALSE(ApiRefusal::from(failureFor(Reply::empty(409))));
    // The code is a known one, yet the status is not 409.
    EXPECT_FALSE(ApiRefusal::from(failureFor(Reply::json(422, {{"code", "ambiguous_measurement"}}))));
    // Carrying the text of the error code is not enough; the exception must be of the right kind.
    EXPECT_FALSE(ApiRefusal::from(std::make_exception_ptr(std::runtime_error("HTTP_409"))));
    // A body whose "error" is not a text is a broken refusal, not a message.
    EXPECT_THROW(ApiRefusal::from(failureFor(Reply::json(409, {{"error", 5}}))), TypeError);
}

// The runner itself: the id stays one segment, the query is decoded, "no
// body" differs from {}, and the label is the one handed to the HTTP layer.
TEST_F(TypedOutcomes, TableRunnerChecksEveryColumn) {
    // The second and third rows differ in whether a body is given. The second also names no
    // operation, so its expected label is the method and path.
    runRows({
        {.operation = "probe get",
         .method = "GET",
         .path = std::string("/go-api/things/") + kNastySegment,
         .query = {{"q", kNastyId}},
         .label = "probeThing",
         .call = [](const Http& http) {
             // The same raw id goes into the path and the query. The row expects it as the encoded
             // segment in the path and as the raw text in the decoded query.
             return ignoreValue(http->get(vondi::apiUrl({"things", kNastyId}, {{"q", kNastyId}}),
                                          {.operationName = "probeThing"}));
         },
         .callWithEmptyId =
             [](const Http& http) { return ignoreValue(http->get(vondi::apiUrl({"things", ""}))); }},
        {.operation = "probe post",
         .method = "POST",
         .path = "/go-api/things",
         .body = "{}",
         .label = "POST /go-api/things",
         .call = [](const Http& http) {
             return ignoreValue(http->post(vondi::apiUrl({"things"}), {.body = Json::object()}));
         }},
        {.operation = "probe post without body",
         .method = "POST",
         .path = "/go-api/things",
         .label = "postNothing",
         .call = [](const Http& http) {
             // No body is passed and the row has no .body column, unlike the row above with its
             // "{}".
             return ignoreValue(http->post(vondi::apiUrl({"things"}), {.operationName = "postNothing"}));
         }},
    });
}

// An empty object must still ask for confirmation, so a reply that leaves the flag out never reads
// as permission to delete.
TEST(ImageDeleteConflictRecord, DefaultsAndTextForm) {
    auto conflict = ImageDeleteConflict::fromJson(Json::object());
    EXPECT_TRUE(conflict.requiresConfirmation);
    EXPECT_EQ(conflict.damageItemCount, 0);
    EXPECT_EQ(conflict.lineItemCount, 0);
    EXPECT_EQ(conflict.totalCost, 0);
    EXPECT_EQ(ImageDeleteConflictException(conflict).toString(), "ImageDeleteConflictException: requiresConfirmation=true");
    // The cost may arrive as an integer: 12 is read as 12.0. A count is stricter and refuses 2.0.
    auto full = ImageDeleteConflict::fromJson(
        Json{{"requiresConfirmation", false}, {"damageItemCount", 2}, {"lineItemCount", 3}, {"totalCost", 12}});
    EXPECT_EQ(full.totalCost, 12.0);
    EXPECT_STREQ(ImageDeleteConflictException(full).what(), "ImageDeleteConflictException: requiresConfirmation=false");
    // Counts are integers.
    EXPECT_THROW(ImageDeleteConflict::fromJson(Json::parse(R"({"damageItemCount": 2.0})")), TypeError);
}

// Builds one valid change. "kind" is present because a change without it is refused, and note and
// error are left out when not given, not sent as null. The uid comes from the status, so two
// changes of the same status share a uid and must still be counted twice.
Json change(const std::string& status, std::optional<std::string> note = std::nullopt,
            std::optional<std::string> error = std::nullopt) {
    Json json{{"uid", "li-" + status}, {"status", status}, {"kind", "QUANTITY"}};
    if (note) json["note"] = *note;
    if (error) json["error"] = *error;
    return json;
}

// Checks two views of one reply: the summary shown to the user and the reason
// requireQuantitiesUpdated raises. In the second row two LOCKED and one IMPACTED give "2 ...
// preserved" and "1 ... need review", and the text "skipped" is ignored.
TEST(AnnotationMutation, SummariesAndRequiredUpdates) {
    struct Case {
        std::string name;
        Json reply;
        std::string summary;
        std::optional<std::string> raised;  // none: requireQuantitiesUpdated returns
    };
    // The raised reason is picked in order: propagationError, then the first error of a change,
    // then the notes and statuses without repeats. In the last row four of five changes need
    // review, UPDATED being fine. Two share the note "check walls" and two the status
    // GROUP_UNIT_REQUIRED, so two reasons remain. APPROVED counts as preserved and as needing
    // review, LOCKED just as preserved.
    const Case cases[] = {
        {"nothing moved", Json::object(), "", std::nullopt},
        {"two locked, one impacted",
         Json{{"propagation", Json::array({change("LOCKED"), change("LOCKED"), change("IMPACTED"), "skipped"})}},
         "2 approved or locked quantities preserved \u00B7 1 dependent quantities need review", "impacted"},
        {"one approved", Json{{"propagation", Json::array({change("APPROVED")})}},
         "1 approved or locked quantity preserved \u00B7 1 dependent quantities need review", "approved"},
        {"propagation error wins",
         Json{{"propagation", Json::array({change("IMPACTED", "check walls"), change("OK", std::nullopt, "boom")})},
              {"propagationError", "Recalculation failed"}},
         "Recalculation failed \u00B7 2 dependent quantities need review", "Recalculation failed"},
        {"first change error", Json{{"propagation", Json::array({change("OK"), change("UPDATED", std::nullopt, "no rate")})}},
         "1 dependent quantities need review", "no rate"},
        {"notes and statuses, each once",
         Json{{"propagation", Json::array({change("GROUP_UNIT_REQUIRED"), change("IMPACTED", "check walls"),
                                           change("BLOCKED", "check walls"), change("GROUP_UNIT_REQUIRED"),
                                           change("UPDATED")})}},
         "4 dependent quantities need review", "group unit required; check walls"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto result = AnnotationMutationResult::fromJson(c.reply);
        EXPECT_EQ(result.summary(), c.summary);
        if (!c.raised) {
            EXPECT_NO_THROW(result.requireQuantitiesUpdated());
            continue;
        }
        // Caught by hand because both texts of the exception are checked.
        try {
            result.requireQuantitiesUpdated();
            ADD_FAILURE() << "nothing raised";
        } catch (const MeasurementPropagationException& e) {
            EXPECT_EQ(e.message(), *c.raised);
            // message() holds the bare reason, while toString() puts the fixed lead-in before it.
            EXPECT_EQ(e.toString(), "Measurement saved; quantities need attention: " + *c.raised);
        }
    }
}

TEST(AnnotationMutation, ReplyShapes) {
    // Apart from the empty body these are valid JSON, so the failure comes from the shape and not
    // from parsing.
    for (const char* body : {"", "[]", "\"saved\"", "3"}) {
        SCOPED_TRACE(body);
        try {
            AnnotationMutationResult::fromJson(replyJson(replyWith(body)));
            ADD_FAILURE() << "accepted";
        } catch (const FormatException& e) {
            EXPECT_STREQ(e.what(), "Expected a measurement save result object");
        }
    }
    // A change without a text "kind", or with a text where a number belongs, is broken.
    EXPECT_THROW(AnnotationMutationResult::fromJson(Json{{"propagation", Json::array({Json{{"uid", "a"}}})}}),
                 TypeError);
    // Starts from a valid change so that "previous" is the one thing wrong with it.
    Json badNumber = change("UPDATED");
    badNumber["previous"] = "3";
    EXPECT_THROW(AnnotationMutationResult::fromJson(Json{{"propagation", Json::array({badNumber})}}), TypeError);
    EXPECT_THROW(AnnotationMutationResult::fromJson(Json{{"propagationError", 1}}), TypeError);
}

}  // namespace
