// The overlay pool and mark filing clients against a loopback backend.
#include "app/services/api/mark_filing_api.h"
#include "app/services/api/overlay_pool_api.h"
#include "app/services/api/tests/api_table.h"
#include "app/services/api/tests/client_test_helpers.h"

#include "testing/loop.h"
#include "vondi_common/api/api_error.h"
#include "vondi_common/utils/errors.h"

#include <gtest/gtest.h>

using namespace quillory;
using namespace quillory::api_testing;
using testing_support::runUntilComplete;
using vondi::Json;

namespace {

const std::string kProject = std::string("/go-api/pm/projects/") + kNastySegment + "/proposals";
const std::string kAssessment = std::string("/go-api/assessments/") + kNastySegment;

PooledOverlayChange pooled(const std::string& id) {
    return *PooledOverlayChange::fromJson(
        Json{{"id", id}, {"subjectType", "OVERLAY"}, {"subjectUid", "0x" + id}, {"state", "PROPOSED"}});
}

StagedMeasurementChange linkChange() {
    StagedMeasurementChange change;
    change.changeId = "link-0xA-li2-2026-01-01T00:00:00.000Z";
    change.subjectOverlayId = "0xA";
    change.measurementId = "m1";
    change.baseRevision = "r3";
    change.beforeValue = {"li1"};
    change.afterValue = {"li1", "li2"};
    change.pageSource = Json{{"documentUid", "pg1"}, {"pageNumber", 2}};
    change.affectedLineItemIds = {"li1", "li2"};
    return change;
}

MarkFiling intoItem() {
    MarkFiling filing;
    filing.mode = MarkFilingMode::intoItem;
    filing.lineItemId = "li7";
    return filing;
}

class OverlayPoolClients : public ApiTableTest {};

TEST_F(OverlayPoolClients, EveryOperationSendsItsRequest) {
    runRows({
        {.operation = "pool list",
         .method = "GET",
         .path = kProject,
         .query = {{"limit", "200"}},
         .label = "listOverlayPool",
         .reply = Reply::json(200, Json::array({Json{{"id", "p1"}, {"subjectType", "OVERLAY"}, {"subjectUid", "0x1"},
                                                     {"state", "PROPOSED"}}})),
         .call = [](const Http& http) -> engine::Future<void> {
             auto pool = co_await OverlayPoolApi(http).list(kNastyId);
             EXPECT_EQ(pool.size(), 1u);
         },
         .callWithEmptyId = [](const Http& http) { return ignoreValue(OverlayPoolApi(http).list("")); }},
        {.operation = "stage changes",
         .method = "POST",
         .path = kAssessment + "/measurement-changes",
         .body = R"({"changes":[{"changeId":"link-0xA-li2-2026-01-01T00:00:00.000Z","subjectOverlayId":"0xA",)"
                 R"("measurementId":"m1","field":"lineItems","baseRevision":"r3","beforeValue":["li1"],)"
                 R"("afterValue":["li1","li2"],"pageSource":{"documentUid":"pg1","pageNumber":2},)"
                 R"("affectedLineItemIds":["li1","li2"]}]})",
         .label = "submitMeasurementChanges",
         .reply = jsonText(R"({"proposals":[{"id":"p1"},3,{"id":4},{"id":"p2"}]})", 201),
         .call = [](const Http& http) -> engine::Future<void> {
             auto result = co_await OverlayPoolApi(http).stageMeasurementChanges(kNastyId, {linkChange()});
             EXPECT_EQ(result.proposalIds, (std::vector<std::string>{"p1", "p2"}));
             EXPECT_FALSE(result.conflict);
         },
         .callWithEmptyId =
             [](const Http& http) { return ignoreValue(OverlayPoolApi(http).stageMeasurementChanges("", {})); }},
        {.operation = "overlay state",
         .method = "GET",
         .path = kAssessment + "/measurement-overlays/" + nastySegment("0x") + "/state",
         .label = "measurementOverlayState",
         .reply = jsonText(R"({"id":"0xA","revision":"r4","lineItemIds":["li1"],"pageId":"pg1","pageNumber":2})"),
         .call = [](const Http& http) -> engine::Future<void> {
             auto state = co_await OverlayPoolApi(http).overlayState(kNastyId, nastyId("0x"));
             EXPECT_TRUE(state && state->revision == "r4");
         },
         .callWithEmptyId =
             [](const Http& http) { return ignoreValue(OverlayPoolApi(http).overlayState(kNastyId, "")); }},
        {.operation = "apply proposal ids",
         .method = "POST",
         .path = kProject + "/decisions",
         .body = R"({"decisions":[{"proposalId":"p1","gesture":"APPROVE"},{"proposalId":"p2","gesture":"APPROVE"}]})",
         .label = "applyOverlayPool",
         .reply = jsonText(R"({"appliedCount":2})"),
         .call = [](const Http& http) -> engine::Future<void> {
             auto result = co_await OverlayPoolApi(http).applyProposalIds(kNastyId, {"p1", "p2"});
             EXPECT_EQ(result.appliedCount, 2);
         },
         .callWithEmptyId =
             [](const Http& http) { return ignoreValue(OverlayPoolApi(http).applyProposalIds("", {"p1"})); }},
        {.operation = "apply with an adjustment",
         .method = "POST",
         .path = kProject + "/decisions",
         .body = R"({"decisions":[{"proposalId":"p1","gesture":"APPROVE"},)"
                 R"({"proposalId":"p2","gesture":"ADJUST","adjustedValue":"12.5"}]})",
         .label = "applyOverlayPool",
         .call = [](const Http& http) {
             return ignoreValue(OverlayPoolApi(http).apply(kNastyId, {pooled("p1"), pooled("p2")}, {{"p2", "12.5"}}));
         },
         .callWithEmptyId = [](const Http& http) { return ignoreValue(OverlayPoolApi(http).apply("", {pooled("p1")})); }},
        {.operation = "discard",
         .method = "POST",
         .path = kProject + "/decisions",
         .body = R"({"decisions":[{"proposalId":"p1","gesture":"REJECT"}]})",
         .label = "applyOverlayPool",
         .reply = Reply::empty(200),
         .call = [](const Http& http) { return ignoreValue(OverlayPoolApi(http).discard(kNastyId, {pooled("p1")})); },
         .callWithEmptyId =
             [](const Http& http) { return ignoreValue(OverlayPoolApi(http).discard("", {pooled("p1")})); }},
        {.operation = "file mark",
         .method = "POST",
         .path = kAssessment + "/marks/" + nastySegment("0x") + "/file",
         .body = R"({"mode":"into_item","lineItemId":"li7"})",
         .label = "fileMark",
         .reply = jsonText(R"({"message":"Filed","lineItemIds":["li7"]})"),
         .call = [](const Http& http) -> engine::Future<void> {
             auto result = co_await MarkFilingApi(http).fileMark(nastyId("0x"), kNastyId, intoItem());
             EXPECT_EQ(result.message, "Filed");
         },
         .callWithEmptyId =
             [](const Http& http) { return ignoreValue(MarkFilingApi(http).fileMark("", kNastyId, intoItem())); }},
        {.operation = "preview filing",
         .method = "POST",
         .path = kAssessment + "/marks/" + nastySegment("0x") + "/file",
         .query = {{"preview", "true"}},
         .body = R"({"mode":"into_item","lineItemId":"li7"})",
         .label = "previewMarkFiling",
         .call = [](const Http& http) {
             return ignoreValue(MarkFilingApi(http).fileMark(nastyId("0x"), kNastyId, intoItem(), true));
         }},
        {.operation = "uncounted marks",
         .method = "GET",
         .path = kAssessment + "/uncounted-marks",
         .label = "listUncountedMarks",
         .reply = jsonText(R"({"marks":[{"annotationId":"0x1","page":2,"reason":"linked_to_nothing"}]})"),
         .call = [](const Http& http) -> engine::Future<void> {
             auto marks = co_await MarkFilingApi(http).uncountedMarks(kNastyId);
             EXPECT_TRUE(marks.size() == 1 && marks[0].page == 2);
         },
         .callWithEmptyId = [](const Http& http) { return ignoreValue(MarkFilingApi(http).uncountedMarks("")); }},
        {.operation = "approve the agent's filing",
         .method = "POST",
         .path = kProject + "/decisions",
         .body = R"({"decisions":[{"proposalId":"p9","gesture":"APPROVE"}]})",
         .label = "approveOxasFiling",
         .call = [](const Http& http) { return MarkFilingApi(http).decideOxasFiling(true, kNastyId, "p9"); },
         .callWithEmptyId = [](const Http& http) { return MarkFilingApi(http).decideOxasFiling(true, "", "p9"); }},
        {.operation = "discard the agent's filing",
         .method = "POST",
         .path = kProject + "/decisions",
         .body = R"({"decisions":[{"proposalId":"p9","gesture":"REJECT"}]})",
         .label = "discardOxasFiling",
         .reply = jsonText(R"({"results":[{"proposalId":"p9","error":""}]})"),
         .call = [](const Http& http) { return MarkFilingApi(http).decideOxasFiling(false, kNastyId, "p9"); }},
    });
}

TEST_F(OverlayPoolClients, StagingTurnsConflictsIntoResults) {
    OverlayPoolApi pool(http);
    answerAll(Reply::json(409, {{"code", "stale_revision"}, {"error", "The mark changed"}}));
    auto stale = runUntilComplete(pool.stageMeasurementChanges("a", {linkChange()}));
    EXPECT_TRUE(stale.conflict);
    EXPECT_EQ(stale.error, "The mark changed");
    EXPECT_TRUE(stale.proposalIds.empty());
    EXPECT_FALSE(stale.ambiguous);

    answerAll(Reply::json(409, {{"code", "ambiguous_measurement"},
                                {"error", "Which wall?"},
                                {"candidates", Json::array({Json{{"measurementId", "w1"}, {"value", 3}}, 5})}}));
    auto ambiguous = runUntilComplete(pool.stageMeasurementChanges("a", {linkChange()}));
    EXPECT_FALSE(ambiguous.conflict);
    EXPECT_EQ(ambiguous.error, "Which wall?");
    ASSERT_TRUE(ambiguous.ambiguous);
    ASSERT_EQ(ambiguous.ambiguous->candidates.size(), 1u);
    EXPECT_EQ(ambiguous.ambiguous->candidates[0].value, 3.0);

    answerAll(Reply::text(409, "conflict, try later"));
    try {
        runUntilComplete(pool.stageMeasurementChanges("a", {linkChange()}));
        FAIL() << "a plain-text 409 became a result";
    } catch (const vondi::ApiError& e) {
        EXPECT_EQ(e.code(), "HTTP_409");
    }

    answerAll(Reply::empty(201));
    auto staged = runUntilComplete(pool.stageMeasurementChanges("a", {linkChange()}));
    EXPECT_TRUE(staged.proposalIds.empty());
    EXPECT_EQ(staged.error, std::nullopt);
    EXPECT_FALSE(staged.conflict);

    answerAll(Reply::text(201, "created", "text/plain"));
    EXPECT_THROW(runUntilComplete(pool.stageMeasurementChanges("a", {linkChange()})), vondi::FormatException);
}

TEST_F(OverlayPoolClients, PostsAnswered503AreSentOnce) {
    answerAll(Reply::json(503, {{"error", "busy"}}));
    std::size_t sent = 0;
    const std::function<engine::Future<void>()> calls[] = {
        [&] { return ignoreValue(OverlayPoolApi(http).stageMeasurementChanges("a", {linkChange()})); },
        [&] { return ignoreValue(MarkFilingApi(http).fileMark("0x1", "a", intoItem())); },
        [&] { return ignoreValue(OverlayPoolApi(http).applyProposalIds("a", {"p1"})); },
    };
    for (const auto& call : calls) {
        EXPECT_THROW(runUntilComplete(call()), vondi::ServerError);
        EXPECT_EQ(backend.requests().size(), ++sent);
    }
}

TEST_F(OverlayPoolClients, LenientReplies) {
    OverlayPoolApi pool(http);
    for (const char* body : {"", "[]", "\"x\"", "3"}) {
        answerAll(jsonText(body));
        EXPECT_EQ(runUntilComplete(pool.overlayState("a", "0x1")), std::nullopt) << body;
        EXPECT_TRUE(runUntilComplete(pool.list("a")).empty()) << body;
    }
    answerAll(jsonText(R"({"items":[]})"));
    EXPECT_TRUE(runUntilComplete(pool.list("a")).empty());
    answerAll(jsonText(R"([{"id":"p1","subjectType":"OVERLAY","subjectUid":"0x1","state":"PROPOSED"},
                          {"id":"p2","subjectType":"OVERLAY","subjectUid":"0x2","state":"APPROVED"},
                          {"id":"p3","subjectType":"TASK","subjectUid":"t","state":"PROPOSED"}, 4])"));
    auto open = runUntilComplete(pool.list("a"));
    ASSERT_EQ(open.size(), 1u);
    EXPECT_EQ(open[0].id, "p1");

    struct Case {
        const char* body;
        std::int64_t applied;
        std::map<std::string, std::string> errors;
    };
    const Case decisions[] = {
        {R"({"appliedCount":1,"results":[{"proposalId":"p1","error":"locked"},{"proposalId":"p2","error":""},)"
         R"({"proposalId":3,"error":"x"},{"error":"orphan"},"y"]})",
         1,
         {{"p1", "locked"}}},
        {R"({"appliedCount":2.7,"results":[{"proposalId":"p1","error":"a"},{"proposalId":"p1","error":"b"}]})", 2,
         {{"p1", "b"}}},
        {R"({"appliedCount":"2","results":{"p1":"x"}})", 0, {}},
        {"", 0, {}},
        {"[1]", 0, {}},
        {"\"done\"", 0, {}},
    };
    for (const Case& c : decisions) {
        SCOPED_TRACE(c.body);
        answerAll(jsonText(c.body));
        auto result = runUntilComplete(pool.discard("a", {pooled("p1")}));
        EXPECT_EQ(result.appliedCount, c.applied);
        EXPECT_EQ(result.errors, c.errors);
        EXPECT_EQ(result.allApplied(), c.errors.empty());
    }
    answerAll(jsonText("{broken"));
    EXPECT_THROW(runUntilComplete(pool.discard("a", {pooled("p1")})), vondi::FormatException);
}

TEST_F(OverlayPoolClients, TheAgentsFilingFailsOnAnError) {
    MarkFilingApi filing(http);
    answerAll(jsonText(R"({"results":[{"proposalId":"p9","error":""},{"proposalId":"p9","error":"Already decided"},{"error":"later"}]})"));
    try {
        runUntilComplete(filing.decideOxasFiling(true, "a", "p9"));
        FAIL() << "the error was ignored";
    } catch (const vondi::ValidationError& e) {
        EXPECT_EQ(e.message(), "Already decided");
        EXPECT_EQ(e.code(), "VALIDATION_ERROR");
    }
    for (const char* body : {"", "[]", R"({"results":["x"]})", R"({"results":{}})", R"({"results":[{"error":3}]})"}) {
        answerAll(jsonText(body));
        EXPECT_THROW(runUntilComplete(filing.decideOxasFiling(true, "a", "p9")), vondi::TypeError) << body;
    }
    answerAll(jsonText("{}"));
    EXPECT_NO_THROW(runUntilComplete(filing.decideOxasFiling(false, "a", "p9")));
}

// Decoding --------------------------------------------------------------------

TEST(OverlayRevision, DecodingEdgeCases) {
    struct Case {
        const char* json;
        std::optional<Json> pageSource;
    };
    const Case cases[] = {
        {R"({"pageId":"","fileId":"f1","pageNumber":0})", Json{{"documentUid", "f1"}, {"locator", "page"}}},
        {R"({"pageId":"","fileId":"f1","pageNumber":3})", Json{{"documentUid", "f1"}, {"pageNumber", 3}}},
        {R"({"pageId":"pg","fileId":"f1","pageNumber":2.9})", Json{{"documentUid", "pg"}, {"pageNumber", 2}}},
        {R"({"pageId":"","fileId":""})", std::nullopt},
        {R"({})", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        const auto revision = MeasurementOverlayRevision::fromJson(Json::parse(c.json));
        const auto source = revision.pageSource();
        ASSERT_EQ(source.has_value(), c.pageSource.has_value());
        if (source) EXPECT_EQ(source->dump(), c.pageSource->dump());
    }
    const auto revision = MeasurementOverlayRevision::fromJson(Json::parse(R"({"id":"0x1","lineItemIds":"li","label":"W"})"));
    EXPECT_TRUE(revision.lineItemIds.empty());
    EXPECT_EQ(revision.revision, "");
    EXPECT_EQ(MeasurementOverlayRevision::fromJson(Json::parse(R"({"lineItemIds":["a",2,"b"]})")).lineItemIds,
              (std::vector<std::string>{"a", "b"}));
    for (const char* bad : {R"({"label":1})", R"({"revision":3})", R"({"pageNumber":"2"})"}) {
        EXPECT_THROW(MeasurementOverlayRevision::fromJson(Json::parse(bad)), vondi::TypeError) << bad;
    }
}

TEST(UncountedMarkRecord, DecodingEdgeCases) {
    const UncountedMark mark = UncountedMark::fromJson(Json::parse(R"({"annotationId":"0x1","label":"W1",
      "fileName":"A.pdf","page":3,"reason":"headings_only","reading":{"value":2.5,"unit":"m"},
      "stagedProposalId":"p1","fileId":"f","drawnBy":"agent","lineItemIds":["li"]})"));
    EXPECT_EQ(mark.page, 3);
    EXPECT_EQ(mark.reasonText, "headings_only");
    EXPECT_EQ(mark.reason(), quillory::UncountedReason::headingsOnly);
    ASSERT_TRUE(mark.reading);
    EXPECT_EQ(mark.reading->unit, "m");
    EXPECT_EQ(mark.stagedProposalId, "p1");
    const UncountedMark bare = UncountedMark::fromJson(Json::parse(R"({"annotationId":"0x2","reading":"n/a"})"));
    EXPECT_EQ(bare.label, "");
    EXPECT_FALSE(bare.reading);
    for (const char* bad : {R"({"label":"W"})", R"({"annotationId":"0x1","lineItemIds":["li",3]})",
                            R"({"annotationId":"0x1","lineItemIds":"li"})", R"({"annotationId":"0x1","page":1.5})",
                            R"({"annotationId":"0x1","drawnBy":2})", R"({"annotationId":"0x1","reading":{"unit":"m"}})"}) {
        EXPECT_THROW(UncountedMark::fromJson(Json::parse(bad)), vondi::TypeError) << bad;
    }
}

}  // namespace
