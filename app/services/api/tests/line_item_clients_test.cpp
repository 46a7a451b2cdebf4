// The line item clients: every operation on the wire, the batch edit's
// logging and retries, and the decoding of their result records.
#include "app/services/api/line_item_edit_service.h"
#include "app/services/api/line_item_explain_api.h"
#include "app/services/api/line_item_group_summary_api.h"
#include "app/services/api/line_items_api.h"
#include "app/services/api/tests/api_table.h"

#include "testing/loop.h"
#include "vondi_common/api/api_error.h"
#include "vondi_common/config/config.h"
#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/models/line_item.h"
#include "vondi_common/utils/errors.h"
#include "vondi_common/utils/preferences.h"

#include <gtest/gtest.h>

using namespace quillory;
using namespace quillory::api_testing;
using namespace std::chrono_literals;
using testing_support::runUntilComplete;
using vondi::TypeError;

namespace {

// Reply body shared by several rows below. The id "li-1" is what the get row checks, and in the
// batch create row it sits first, so that row checks the second item's id instead.
const Json kLineItem = Json{{"id", "li-1"}, {"name", "Skirting"}};

// Adds a private log to the API fixture. Each test installs its own logging service as the
// process-wide instance, runs the clients, then reads back what they logged through the two
// filters below.
class LineItemClients : public ApiTableTest {
protected:
    std::shared_ptr<vondi::AppLoggingService> logs = std::make_shared<vondi::AppLoggingService>();
    // Whatever instance was installed before the test. It is kept so that TearDown can put it
    // back; otherwise later tests would go on writing to this test's log.
    std::shared_ptr<vondi::AppLoggingService> previousLogs;

    void SetUp() override {
        ApiTableTest::SetUp();
        // The base fixture is set up first and the log swapped second; TearDown undoes the two in
        // reverse order, so the base teardown already runs with the earlier logger back in place.
        previousLogs = vondi::AppLoggingService::replaceInstanceForTesting(logs);
        logs->initialize("test");
    }
    void TearDown() override {
        vondi::AppLoggingService::replaceInstanceForTesting(previousLogs);
        ApiTableTest::TearDown();
    }

    // Returns matching messages in buffer order. The level must match exactly and the message must
    // start with the prefix: rfind with position 0 can only match at the very start. A record
    // without either field is read as having an empty string there.
    std::vector<std::string> loggedMessages(const std::string& level, const std::string& prefix) const {
        std::vector<std::string> out;
        for (const Json& record : logs->bufferedRecords()) {
            std::string message = record.value("message", "");
            if (record.value("level", "") == level && message.rfind(prefix, 0) == 0) out.push_back(message);
        }
        return out;
    }
    // Picks out error handler records by either of two marks: a handlerSource that mentions
    // handleApiError anywhere, or a context that begins with "API Error: ". A record with both
    // marks is still returned once, so the size of the result can be used as a count of logged
    // failures.
    std::vector<Json> errorHandlerRecords() const {
        std::vector<Json> out;
        for (const Json& record : logs->bufferedRecords()) {
            if (record.value("handlerSource", "").find("handleApiError") != std::string::npos ||
                record.value("context", "").rfind("API Error: ", 0) == 0) {
                out.push_back(record);
            }
        }
        return out;
    }

    // Lets the retry wait of `after` pass once it is scheduled.
    void advanceWhenDue(engine::Duration after) {
        // The due time is fixed before pumping, and the next timer must match it exactly, so a
        // retry with another delay fails here instead of being skipped over. Advancing before the
        // wait is registered would start that wait from the later time, and it would not come due.
        auto due = clock->monotonicNow() + after;
        ASSERT_TRUE(testing_support::pumpUntil([&] { return clock->nextDue() == due; }));
        clock->advance(after);
    }
};

// Each row pairs a client call with the request it must produce and the reply it gets. Rows
// without callWithEmptyId are the create and the two batch operations, whose calls take no ID
// argument.
TEST_F(LineItemClients, EveryOperationOnTheWire) {
    const std::string li = std::string("/go-api/line-items/") + kNastySegment;
    // The two IDs carry different prefixes, so a client that swapped the assessment and the line
    // item would produce a different path and fail its row.
    const std::string nested =
        "/go-api/assessments/" + nastySegment("as-") + "/line-items/" + nastySegment("li-");
    // The raw IDs are what the clients are given; the matching nastySegment values above are the
    // form expected in the path.
    const std::string a = nastyId("as-");
    const std::string l = nastyId("li-");
    runRows({
        {.operation = "get",
         .method = "GET",
         .path = li,
         .label = "getLineItem",
         .reply = Reply::json(200, kLineItem),
         .call = [](const Http& http) -> engine::Future<void> {
             auto item = co_await LineItemsApi(http).get(kNastyId);
             EXPECT_EQ(item->id, "li-1");
         },
         .callWithEmptyId = [](const Http& http) { return ignoreValue(LineItemsApi(http).get("")); }},
        {.operation = "create",
         .method = "POST",
         .path = "/go-api/line-items",
         .body = R"({"name":"Skirting","assessmentImage":{"id":"img-1"},"parentLineItem":{"id":"g-1"}})",
         .label = "createLineItem",
         .reply = Reply::json(201, kLineItem),
         .call =
             [](const Http& http) {
                 // The client is a temporary that is destroyed when this lambda returns, so the
                 // returned future has to finish without it. In the co_await rows the client lives
                 // until the awaited expression ends.
                 return ignoreValue(LineItemsApi(http).create(Json{{"name", "Skirting"},
                                                                   {"assessmentImage", Json{{"id", "img-1"}}},
                                                                   {"parentLineItem", Json{{"id", "g-1"}}}}));
             }},
        {.operation = "delete",
         .method = "DELETE",
         .path = li,
         .label = "deleteLineItem",
         .reply = Reply::empty(204),
         .call = [](const Http& http) { return LineItemsApi(http).del(kNastyId); },
         .callWithEmptyId = [](const Http& http) { return LineItemsApi(http).del(""); }},
        {.operation = "batchCreate",
         .method = "POST",
         .path = "/go-api/line-items/batch-create",
         .body = R"({"items":[{"name":"A"},{"name":"B","orderKey":2}]})",
         .label = "batchCreateLineItems",
         .reply = Reply::json(200, {{"items", Json::array({kLineItem, Json{{"id", "li-2"}}})}}),
         .call = [](const Http& http) -> engine::Future<void> {
             auto items = co_await LineItemsApi(http).batchCreate(
                 {Json{{"name", "A"}}, Json{{"name", "B"}, {"orderKey", 2}}});
             EXPECT_EQ(items.size(), 2u);
             // EXPECT_EQ does not stop the test, so the size is checked again before indexing; a
             // short reply would otherwise read past the end.
             if (items.size() == 2) EXPECT_EQ(items[1]->id, "li-2");
         }},
        {.operation = "undoLastChangeLink",
         .method = "POST",
         .path = nested + "/last-change/undo",
         .label = "undoLineItemLastChangeLink",
         .reply = Reply::json(200, kLineItem),
         .call = [a, l](const Http& http) { return ignoreValue(LineItemsApi(http).undoLastChangeLink(a, l)); },
         .callWithEmptyId = [l](const Http& http) { return ignoreValue(LineItemsApi(http).undoLastChangeLink("", l)); }},
        {.operation = "markLastChangeSeen",
         .method = "POST",
         .path = nested + "/last-change/seen",
         .label = "markLineItemLastChangeSeen",
         .reply = Reply::json(200, kLineItem),
         .call = [a, l](const Http& http) { return ignoreValue(LineItemsApi(http).markLastChangeSeen(a, l)); },
         .callWithEmptyId = [a](const Http& http) { return ignoreValue(LineItemsApi(http).markLastChangeSeen(a, "")); }},
        {.operation = "batchEditLineItems",
         .method = "PUT",
         .path = "/go-api/line-items/batch-edit",
         .body = R"({"items":[{"uid":"li-1","orderKey":3},{"uid":"li-2","parentLineItem":null},)"
                 R"({"uid":"li-3","removeSupplier":true}]})",
         .label = "batchEditLineItems",
         .reply = Reply::json(200, {{"items", Json::array({Json{{"uid", "li-1"}, {"orderKey", 3}}})}}),
         .call = [](const Http& http) -> engine::Future<void> {
             // The three edits cover a plain value, an explicit null and a flag. The null must
             // appear in the body as null, not be dropped as if the field had not been given.
             auto edited = co_await LineItemEditService(http).batchEditLineItems(
                 {Json{{"uid", "li-1"}, {"orderKey", 3}}, Json{{"uid", "li-2"}, {"parentLineItem", nullptr}},
                  Json{{"uid", "li-3"}, {"removeSupplier", true}}});
             // Three edits are sent but the reply holds one, so this shows that the result is
             // taken from the reply and not from the request. Comparing dumped text also pins the
             // key order, uid before orderKey.
             EXPECT_EQ(Json(Json::array_t(edited)).dump(), R"([{"uid":"li-1","orderKey":3}])");
         }},
        {.operation = "explain",
         .method = "POST",
         .path = nested + "/explain",
         .label = "explainLineItem",
         .reply = Reply::json(200, {{"why", "Walls need it"}}),
         .call = [a, l](const Http& http) -> engine::Future<void> {
             // The captured IDs live in the lambda object, not in the coroutine's frame, so the
             // row must stay alive until the future has completed.
             auto explanation = co_await LineItemExplainApi(http).explain(a, l);
             EXPECT_EQ(explanation.why, std::vector<std::string>{"Walls need it"});
         },
         .callWithEmptyId = [a](const Http& http) { return ignoreValue(LineItemExplainApi(http).explain(a, "")); }},
        {.operation = "group summary",
         .method = "GET",
         .path = nested + "/summary",
         .label = "getLineItemGroupSummary",
         .reply = Reply::json(200, Json::object()),
         .call = [a, l](const Http& http) { return ignoreValue(LineItemGroupSummaryApi(http).get(a, l)); },
         .callWithEmptyId = [l](const Http& http) { return ignoreValue(LineItemGroupSummaryApi(http).get("", l)); }},
    });
}

// The REST base is read at each call: a client made before the switch
// follows it.
TEST_F(LineItemClients, AnEnvironmentSwitchAppliesToTheNextCall) {
    // Second server, reached only through the test environment's address. The two servers answer
    // with different ids, so each result shows which one was called.
    FakeBackend other;
    other.on("GET", "/go-api/line-items/li-1", Reply::json(200, Json{{"id", "from-test"}}));
    auto store = vondi::Preferences::inMemory();
    vondi::Preferences::setInstance(store);
    auto settings = vondi::Config::deploymentSettings();
    // Only the test address is changed in a copy of the current settings; the others stay as the
    // fixture left them.
    settings.testRestUrl = other.baseUrl();
    vondi::Config::setDeploymentSettings(settings);

    // One client object serves both calls, so an address stored at construction would send the
    // second call to the first server.
    LineItemsApi api(http);
    answerAll(Reply::json(200, Json{{"id", "from-prod"}}));
    EXPECT_EQ(runUntilComplete(api.get("li-1"))->id, "from-prod");
    runUntilComplete(vondi::Config::setBackendOverride(vondi::ConfigEnvironment::test));
    EXPECT_EQ(runUntilComplete(api.get("li-1"))->id, "from-test");
    // Still one request here after two calls: the second went only to the other server, and it
    // carried the same bearer token.
    EXPECT_EQ(backend.requests().size(), 1u);
    ASSERT_EQ(other.requests().size(), 1u);
    EXPECT_EQ(other.requests()[0].header("Authorization"), std::string("Bearer ") + kToken);
    vondi::Preferences::setInstance(nullptr);
}

TEST_F(LineItemClients, BatchEditRepliesWithoutItemsGiveNoneAndAreLoggedAsSuccess) {
    const std::string endpoint = backend.baseUrl() + "/go-api/line-items/batch-edit";
    // Four successful replies without a usable items list: no body, a bare array, null items and
    // an object lacking the key. The bare array does hold an edit, yet it must not be taken for
    // the list itself.
    for (Reply reply : {Reply::empty(200), Reply::text(200, "[{\"uid\":\"li-1\"}]", "application/json"),
                        Reply::json(200, {{"items", nullptr}}), Reply::json(200, Json::object())}) {
        answerAll(reply);
        auto edited = runUntilComplete(LineItemEditService(http).batchEditLineItems({Json{{"uid", "li-1"}}}));
        EXPECT_TRUE(edited.empty());
    }
    // One success line for each of the four replies, and no others starting with "PUT ".
    EXPECT_EQ(loggedMessages("info", "PUT "), std::vector<std::string>(4, "PUT " + endpoint + " - SUCCESS (200)"));
    EXPECT_TRUE(errorHandlerRecords().empty());
}

TEST_F(LineItemClients, BatchEditFailureIsLoggedOnceAfterTheRetriesAndReachesTheCaller) {
    answerAll(Reply::json(500, {{"error", "database down"}}));
    // The future outlives the temporary service that made it, and the retries below run after that
    // service is gone.
    auto future = LineItemEditService(http).batchEditLineItems({Json{{"uid", "li-1"}, {"approved", true}}});
    // Each step waits for the attempt to reach the server before moving the clock: request 1, wait
    // 1 s, request 2, wait 2 s, request 3. That last failure ends the call.
    ASSERT_TRUE(backend.waitForRequests(1));
    advanceWhenDue(1s);
    ASSERT_TRUE(backend.waitForRequests(2));
    advanceWhenDue(2s);
    try {
        runUntilComplete(future);
        // Without this line a call that wrongly succeeded would skip the catch block and its
        // checks without failing there.
        ADD_FAILURE() << "the edit did not fail";
    } catch (const vondi::ServerError& error) {
        EXPECT_EQ(error.statusCode(), 500);
        // The message is taken from the "error" field of the reply body.
        EXPECT_EQ(error.message(), "database down");
    }
    EXPECT_EQ(backend.requests().size(), 3u);
    auto records = errorHandlerRecords();
    // Three failed attempts give one record: the handler runs for the call as a whole, not for
    // each attempt.
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].value("context", ""), "API Error: " + backend.baseUrl() + "/go-api/line-items/batch-edit");
    // The duration spans the whole call including the waits, 1000 + 2000 = 3000 ms on the test
    // clock, and is logged as a string.
    EXPECT_EQ(records[0].value("durationMs", ""), "3000");
    // A reply of the wrong shape fails the same way.
    answerAll(Reply::json(200, {{"items", "li-1"}}));
    // The edit list is empty, so the error can only stem from the reply, whose items is a string.
    // The log is not cleared in between, hence the count goes from 1 to 2.
    EXPECT_THROW(runUntilComplete(LineItemEditService(http).batchEditLineItems({})), TypeError);
    EXPECT_EQ(errorHandlerRecords().size(), 2u);
}



// The text lists are decoded leniently: a single string becomes a list of one, entries are trimmed
// and blank ones dropped, and a number gives an empty list. The other string fields are strict:
// absent means empty, but a wrong type throws.
TEST(LineItemRecords, Explanation) {
    auto explanation = LineItemExplanation::fromJson(
        Json::parse(R"({"why": "Because walls", "how": ["  ", "  measured twice  "], "explainedAt": "2026-01-02"})"));
    EXPECT_EQ(explanation.why, std::vector<std::string>{"Because walls"});
    EXPECT_EQ(explanation.how, std::vector<std::string>{"measured twice"});
    EXPECT_EQ(explanation.factsHash, "");
    EXPECT_FALSE(explanation.isStale);
    EXPECT_TRUE(LineItemExplanation::fromJson(Json{{"why", 3}, {"isStale", true}}).why.empty());
    EXPECT_THROW(LineItemExplanation::fromJson(Json{{"explainedAt", 5}}), TypeError);
    EXPECT_THROW(LineItemExplanation::fromJson(Json{{"currentBasisHash", Json::array()}}), TypeError);
}

TEST(LineItemRecords, GroupSummary) {
    auto summary = LineItemGroupSummary::fromJson(Json::parse(R"({
        "children": ["text", {"id": "c1", "quantity": 2, "total": 10, "share": 0.5, "openCount": 1, "locked": true}],
        "assumptions": [{"text": "Ceiling 2.4 m", "lineItemIds": ["c1", 4, "c2"]}]})"));
    // Two entries came in and one is left: an entry that is not an object is skipped, not treated
    // as an error.
    ASSERT_EQ(summary.children.size(), 1u);
    EXPECT_EQ(summary.children[0].quantity, 2.0);
    EXPECT_EQ(summary.children[0].total, 10.0);
    EXPECT_EQ(summary.children[0].openCount, 1);
    EXPECT_TRUE(summary.children[0].locked);
    EXPECT_EQ(summary.children[0].unit, "");
    EXPECT_TRUE(summary.sheets.empty());
    // The number 4 between the two ids is dropped and the order of the rest is kept.
    EXPECT_EQ(summary.assumptions[0].lineItemIds, (std::vector<std::string>{"c1", "c2"}));

    // Sheets are nested under "evidence" in the reply but are a direct member of the decoded
    // summary.
    auto sheets = LineItemGroupSummary::fromJson(
        Json::parse(R"({"evidence": {"sheets": [{"fileId": "f1", "page": 2, "markCount": 3}, 1]}})"));
    ASSERT_EQ(sheets.sheets.size(), 1u);
    EXPECT_EQ(sheets.sheets[0].page, 2);
    EXPECT_EQ(sheets.sheets[0].label, "");

    struct Case {
        const char* body;
        Outcome outcome;
    };
    // Tolerance stops at stray list entries. A list or object of the wrong type throws, as does a
    // wrong field inside an object entry, while null counts as absent. Page 2.0 is refused
    // although it is whole, because the parser keeps it as a floating-point number; quantity above
    // accepts the integer 2.
    const Case cases[] = {
        {R"({"evidence": {"sheets": [{"page": 2.0}]}})", Outcome::typeError},
        {R"({"children": [{"openCount": 1.5}]})", Outcome::typeError},
        {R"({"children": [{"quantity": "2"}]})", Outcome::typeError},
        {R"({"evidence": []})", Outcome::typeError},
        {R"({"children": {}})", Outcome::typeError},
        {R"({"assumptions": [{"lineItemIds": "c1"}]})", Outcome::typeError},
        {R"({"evidence": null, "children": null})", Outcome::ok},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        EXPECT_EQ(outcomeOf([&] { LineItemGroupSummary::fromJson(Json::parse(c.body)); }), c.outcome);
    }
}

// Runs the same bodies through both batch decoders. Create insists on an items list made of
// objects; edit treats an empty body, a bare array, or missing or null items as no edits. Both
// refuse an items value that is an object, and both report broken JSON as a format error.
TEST(LineItemRecords, BatchRepliesOfTheWrongShape) {
    struct Case {
        const char* body;
        Outcome create;  // batch create
        std::size_t edited;  // batch edit, when it succeeds
        Outcome edit;
    };
    const Case cases[] = {
        {"", Outcome::typeError, 0, Outcome::ok},
        {"{}", Outcome::typeError, 0, Outcome::ok},
        {R"({"items": null})", Outcome::typeError, 0, Outcome::ok},
        {R"({"items": [{"uid": "a"}, 3]})", Outcome::typeError, 2, Outcome::ok},
        {R"({"items": {"uid": "a"}})", Outcome::typeError, 0, Outcome::typeError},
        {R"([{"uid": "a"}])", Outcome::typeError, 0, Outcome::ok},
        {R"({"items": [{"uid": "a"}]})", Outcome::ok, 1, Outcome::ok},
        {"{", Outcome::formatError, 0, Outcome::formatError},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        EXPECT_EQ(outcomeOf([&] { LineItemsApi::decodeBatchCreate(replyWith(c.body)); }), c.create);
        // Stays empty when the decoder throws, which is why the failing rows expect a size of 0.
        std::vector<Json> edited;
        EXPECT_EQ(outcomeOf([&] { edited = LineItemEditService::decodeBatchEdit(replyWith(c.body)); }), c.edit);
        EXPECT_EQ(edited.size(), c.edited);
    }
}

// An empty body and a bare array, both of which batch edit accepts as no edits, must make these
// six calls throw, since each of them has a single object to return.
TEST_F(LineItemClients, ObjectRepliesMustBeObjects) {
    const std::string a = "as-1", l = "li-1";
    for (Reply reply : {Reply::empty(200), Reply::text(200, "[]", "application/json")}) {
        answerAll(reply);
        EXPECT_THROW(runUntilComplete(LineItemsApi(http).get(l)), TypeError);
        EXPECT_THROW(runUntilComplete(LineItemsApi(http).create(Json::object())), TypeError);
        EXPECT_THROW(runUntilComplete(LineItemsApi(http).undoLastChangeLink(a, l)), TypeError);
        EXPECT_THROW(runUntilComplete(LineItemsApi(http).markLastChangeSeen(a, l)), TypeError);
        EXPECT_THROW(runUntilComplete(LineItemExplainApi(http).explain(a, l)), TypeError);
        EXPECT_THROW(runUntilComplete(LineItemGroupSummaryApi(http).get(a, l)), TypeError);
    }
}

}  // namespace
