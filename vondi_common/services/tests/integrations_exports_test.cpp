// Exports against the fake backend on the virtual clock: the header each
// system is sent, results at once or after a queued run, refusals, what is
// reported, the export links, and what the controller keeps of each export.
#include "vondi_common/api/api_error.h"
#include "vondi_common/models/integrations/export_requests.h"
#include "vondi_common/providers/integrations/integrations_provider.h"
#include "vondi_common/services/integrations_call.h"
#include "vondi_common/services/integrations_service.h"
#include "vondi_common/session/auth_controller.h"
#include "vondi_common/session/tests/session_fixture.h"
#include "vondi_common/utils/errors.h"
#include "testing/loop.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

namespace vondi {
namespace {

using session_testing::SessionTest;
using testing_support::LoggedRequest;
using testing_support::Reply;

// Runs the service and the controller inside a signed-in session whose backend answers from tables
// that each test fills. The two POST routes look up exportReplies by integration id, and the GET
// route plays runReplies in order, with runReads as both its position and its count. An export
// answered with 202 moves on to that GET route, so a test that scripts one must fill runReplies
// first and restart runReads for a second script. Results are taken with settle, while failure
// turns an error into text that a table can compare.
class IntegrationsExportsTest : public SessionTest {
protected:
    std::shared_ptr<IntegrationsService> service;
    // The export's reply per integration id, 200 {"success": true} by default.
    std::map<std::string, Reply> exportReplies;
    // Must hold at least one reply before a run is read: the last one repeats, and an empty list
    // has no last one to give.
    std::vector<Reply> runReplies;
    // Set back to 0 together with a new runReplies, or the new script starts part way through.
    std::size_t runReads = 0;

    // The base SetUp comes first because the backend and container used below belong to it. Both
    // users are made known here, so a test can switch to u2 without further setup.
    void SetUp() override {
        SessionTest::SetUp();
        knowUser("u1", "ann@example.com");
        knowUser("u2", "bob@example.com");
        // Looks the reply up when the request arrives, so a test can change exportReplies between
        // two exports without registering the route again.
        const auto exportReply = [this](const LoggedRequest& r) {
            const auto found = exportReplies.find(r.params.at("id"));
            return found != exportReplies.end() ? found->second
                                                : Reply::json(200, Json::parse(R"({"success":true,"message":"Done"})"));
        };
        // Both routes name their first parameter :id, which the shared handler relies on. The
        // instance is not looked at, so an entry for "xero" also answers exports through any xero
        // instance.
        backend.on("POST", "/go-api/integrations/:id/export/:assessment", exportReply);
        backend.on("POST", "/go-api/integrations/:id/instances/:instance/export/:assessment", exportReply);
        backend.on("GET", "/go-api/integrations/:id/export-runs/:run", [this](const LoggedRequest&) {
            // With three replies, reads 0, 1 and 2 take them in turn, and a fourth read takes
            // index min(3, 2) = 2, the last again.
            const Reply reply = runReplies.at(std::min(runReads, runReplies.size() - 1));
            ++runReads;
            return reply;
        });
        signIn(account("u1", "ann@example.com"));
        service = settle(container->read(integrationsServiceProvider.future()));
    }
    // One request serves every system in these tests, since the integration id passed beside it
    // picks the path and the result type. Its "a1" is the assessment id seen in the paths and the
    // body.
    static ExportRequestPtr xero() { return std::make_shared<XeroExportRequest>("a1"); }
    // Counts over the whole log of the test, so a caller that wants the reports of one call must
    // subtract the count taken before it.
    std::size_t reports(const std::string& endpointTail) {
        std::size_t count = 0;
        for (const Json& r : records("error")) {
            const std::string context = r.value("context", "");
            // A search by rfind from position 0 can match nowhere but at the start, so the context
            // must begin with the prefix, while the endpoint may stand anywhere in it.
            if (context.rfind("API Error: ", 0) == 0 && context.find(endpointTail) != std::string::npos) ++count;
        }
        return count;
    }
    // The failure as "<class>: <code or text>".
    template <typename T>
    std::string failure(engine::Future<T> future) {
        // The first handler that fits wins, so std::exception has to stay last, or it would take
        // the errors derived from it that have a text of their own.
        try {
            settle(std::move(future));
        } catch (const IntegrationExportActiveException& e) {
            return std::string("active: ") + e.what();
        } catch (const IntegrationsServiceException& e) {
            return std::string("plain: ") + e.what();
        } catch (const ApiError& e) {
            // An ApiError without a code leaves that place empty and the message follows after two
            // spaces. With a code the text runs like "ApiError: HTTP_409 ...".
            return e.errorTypeName() + ": " + e.code().value_or("") + " " + e.message();
        } catch (const TypeError&) {
            return "type error";
        } catch (const std::exception& e) {
            return std::string("other: ") + e.what();
        }
        // Reached when the future gave a value, so a test that expects some failure compares
        // against "none".
        return "none";
    }
    std::shared_ptr<IntegrationsController> controller() {
        return container->read(integrationsControllerProvider.notifier());
    }
    // Reads through the container on each call, so after a user switch it shows the new user's
    // state.
    const IntegrationsState& state() { return container->read(integrationsControllerProvider); }
};

TEST_F(IntegrationsExportsTest, OnlyTheJobSystemsAreAskedToQueueAndEachGetsItsOwnResult) {
    struct Case {
        const char* integration;
        bool queued;
        const char* text;
    };
    // The default 200 goes to every row, so the systems asked to queue must also accept a result
    // given at once. The "acme" row has no response type of its own: it is read as a Fergus result
    // but is not asked to queue.
    for (const auto& c : std::vector<Case>{
             {"xero", false, "XeroExportResponse(success: true, message: Done, xeroQuoteId: null, externalUrl: null)"},
             {"quickbooks", false,
              "QuickBooksExportResponse(success: true, message: Done, quickBooksInvoiceId: null, externalUrl: null)"},
             {"myob", false, "MyobExportResponse(success: true, message: Done, myobInvoiceUid: null, externalUrl: null)"},
             {"fergus", true, "FergusExportResponse(success: true, message: Done, fergusJobId: null, externalUrl: null)"},
             {"dizaredezed", true, "DizaredezedExportResponse(success: true, message: Done, externalUrl: null)"},
             {"primeeco", true, "PrimeEcoExportResponse(success: true, message: Done, externalUrl: null)"},
             {"acme", false, "FergusExportResponse(success: true, message: Done, fergusJobId: null, externalUrl: null)"},
         }) {
        SCOPED_TRACE(c.integration);
        const auto result = settle(service->exportAssessment(c.integration, xero()));
        EXPECT_EQ(result->toString(), c.text);
        const LoggedRequest& sent = backend.requests().back();
        EXPECT_EQ(sent.path, std::string("/go-api/integrations/") + c.integration + "/export/a1");
        // Comparing with nullopt demands that the header is absent for the others, which an empty
        // value would not meet.
        EXPECT_EQ(sent.header("Prefer"), c.queued ? std::optional<std::string>("respond-async") : std::nullopt);
        EXPECT_EQ(sent.body, R"({"assessmentId":"a1"})");
    }
    // This reply has no message, which reads as an empty text, and carries metadata, which the
    // result's text leaves out.
    exportReplies["xero"] = Reply::json(
        200, Json::parse(R"({"success":true,"xeroQuoteId":"q1","externalUrl":"https://x.example/q1","metadata":{"n":1}})"));
    // The space in "x 2" has to reach the path as %20.
    EXPECT_EQ(settle(service->exportWithInstance("xero", "x 2", xero()))->toString(),
              "XeroExportResponse(success: true, message: , xeroQuoteId: q1, externalUrl: https://x.example/q1)");
    EXPECT_EQ(backend.requests().back().path, "/go-api/integrations/xero/instances/x%202/export/a1");
    EXPECT_TRUE(loggedStartingWith("Assessment exported via instance successfully"));
}

TEST_F(IntegrationsExportsTest, AQueuedRunIsReadEveryTwoSecondsUntilItEnds) {
    // The slash in the run id must be sent as %2F, or the id would split into two segments and
    // miss the :run route.
    exportReplies["fergus"] = Reply::json(202, Json::parse(R"({"runId":"r/1"})"));
    // RUNNING and QUEUED both mean that the run has not ended, even when QUEUED follows RUNNING.
    runReplies = {Reply::json(200, Json::parse(R"({"id":"r/1","status":"RUNNING"})")),
                  Reply::json(200, Json::parse(R"({"id":"r/1","status":"QUEUED"})")),
                  Reply::json(200, Json::parse(R"({"id":"r/1","status":"COMPLETED","response":{"success":true,
                      "fergusJobId":"77","metadata":{}}})"))};
    const auto started = clock->monotonicNow();
    const auto result = settle(service->exportAssessment("fergus", xero()));
    EXPECT_EQ(runReads, 3u);
    // Three reads fall at 0, 2 and 4 seconds: the first needs no wait, so two waits of two seconds
    // make four.
    EXPECT_EQ(clock->monotonicNow() - started, engine::seconds(4));
    EXPECT_EQ(requests("GET", "/go-api/integrations/fergus/export-runs/r%2F1").size(), 3u);
    EXPECT_EQ(std::dynamic_pointer_cast<const FergusExportResponse>(result)->fergusJobId, "77");
    // Lets any leftover timer fire, so the unchanged count shows that reading stopped at
    // COMPLETED.
    testing_support::pumpUntilIdle();
    EXPECT_EQ(runReads, 3u);

    struct Ending {
        const char* what;
        const char* run;
        const char* outcome;
    };
    // A completed run without a response is a result with success false, not an error. A failed
    // run takes its error class from errorStatus: a missing one gives ServerError, while 200,
    // which is no failure status, gives a plain ApiError with EXPORT_FAILED. The fractional 422.9
    // is accepted too, and the code then comes from the run's own error object.
    for (const auto& c : std::vector<Ending>{
             {"completed without a response", R"({"id":"r","status":"COMPLETED"})",
              "FergusExportResponse(success: false, message: , fergusJobId: null, externalUrl: null)"},
             {"failed without a status", R"({"id":"r","status":"FAILED"})", "ServerError: SERVER_ERROR"},
             {"failed with a success status", R"({"id":"r","status":"FAILED","errorStatus":200})",
              "ApiError: EXPORT_FAILED Export failed"},
             {"failed with a locked quote", R"({"id":"r","status":"FAILED","errorStatus":422.9,
                 "error":{"code":"QUOTE_LOCKED","message":"The quote is locked"}})",
              "ApiError: QUOTE_LOCKED"},
             {"a run without an id", R"({"status":"COMPLETED"})", "type error"},
         }) {
        SCOPED_TRACE(c.what);
        runReads = 0;
        runReplies = {Reply::json(200, Json::parse(c.run))};
        auto future = service->exportAssessment("fergus", xero());
        std::string outcome;
        try {
            // The future is passed without being moved, so that the handler below can settle it
            // again and turn the same error into text.
            outcome = settle(future)->toString();
        } catch (...) {
            outcome = failure(future);
        }
        // Compares as many characters as the expected text has, so a row can stop after the error
        // code and leave the message open.
        EXPECT_EQ(outcome.substr(0, std::string(c.outcome).size()), c.outcome);
    }
    // A run read that fails ends the wait with that error.
    runReads = 0;
    // Needs runReads back at 0. Left at 1, the first read would already take the 403 and the
    // RUNNING step would be skipped.
    runReplies = {Reply::json(200, Json::parse(R"({"id":"r","status":"RUNNING"})")),
                  Reply::json(403, Json::object({{"message", "no"}}))};
    EXPECT_EQ(failure(service->exportAssessment("fergus", xero())).rfind("AuthorizationError", 0), 0u);
    EXPECT_EQ(runReads, 2u);
}

TEST_F(IntegrationsExportsTest, RefusalsAndOddRepliesAreToldApartAndReportedAsWritten) {
    struct Case {
        const char* what;
        Reply reply;
        const char* failure;
        std::size_t reported;
    };
    // A 409 counts as an active export when its JSON names a run, and is then not reported as an
    // error. Without a usable run id it stays an ApiError and is reported once. The 202 row shows
    // that xero, though not asked to queue, may still get a queued reply, whose run id must be a
    // string: the number 5 is a type error.
    const std::vector<Case> cases = {
        {"another export runs", Reply::json(409, Json::parse(R"({"runId":"r1","message":"Export already running"})")),
         "active: Export already running", 0},
        {"a conflict with an empty run id", Reply::json(409, Json::parse(R"({"runId":""})")), "ApiError: HTTP_409", 1},
        {"a conflict that is no JSON", Reply::text(409, "busy"), "ApiError: HTTP_409", 1},
        {"a success the export does not take", Reply::text(201, "made"), "plain: Failed to export assessment: made", 2},
        {"a queued reply without a run id", Reply::json(202, Json::parse(R"({"runId":5})")), "type error", 1},
        {"a result of the wrong type", Reply::json(200, Json::parse(R"({"success":"yes"})")), "type error", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        exportReplies["xero"] = c.reply;
        // Earlier rows have already logged reports for the same endpoint, so the row is judged by
        // the difference.
        const std::size_t before = reports("/xero/export/a1");
        const std::string got = failure(service->exportAssessment("xero", xero()));
        EXPECT_EQ(got.substr(0, std::string(c.failure).size()), c.failure);
        EXPECT_EQ(reports("/xero/export/a1") - before, c.reported);
    }
    exportReplies["xero"] = Reply::json(200, Json::parse(R"({"success":false,"message":"Contact missing"})"));
    // A 200 that says success false is handed back as a result with its flag, not thrown, so
    // callers have to check success.
    EXPECT_FALSE(settle(service->exportAssessment("xero", xero()))->success);
}

TEST_F(IntegrationsExportsTest, ExportLinksAreReadAsTheBackendGivesThem) {
    backend.on("GET", "/go-api/integrations/export-links/:id", Reply::json(200, Json::object()));
    backend.on("GET", "/go-api/integrations/fergus/export-link/:id", [](const LoggedRequest& r) {
        // One route gives two answers, chosen by whether the query has an instanceId. The first
        // holds 0 and "" to show that these read as no job id and no job number.
        return r.queryValue("instanceId") ? Reply::json(200, Json::parse(R"({"jobId":0,"jobNumber":"","quoteId":null})"))
                                          : Reply::json(200, Json::parse(R"({"jobId":12.8,"jobNumber":"J-12",
                                                "quoteEditable":true,"quoteId":4})"));
    });
    EXPECT_TRUE(settle(service->assessmentExportLinks("a1")).empty());
    const auto none = settle(service->fergusExportLink("a1", "f-1"));
    EXPECT_FALSE(none.jobId);
    EXPECT_FALSE(none.jobNumber);
    EXPECT_FALSE(none.quoteEditable);
    EXPECT_EQ(backend.requests().back().rawQuery, "instanceId=f-1");
    // An empty instance id sends no query at all, so the second answer comes back, and its jobId
    // 12.8 is cut to 12.
    const auto linked = settle(service->fergusExportLink("a1", ""));
    EXPECT_EQ(linked.jobId, 12);
    EXPECT_EQ(linked.jobNumber, "J-12");
    EXPECT_TRUE(linked.quoteEditable);
    EXPECT_EQ(backend.requests().back().rawQuery, "");

    backend.on("GET", "/go-api/integrations/export-links/:id", Reply::json(200, Json::object()));
    // This entry lacks recordId, recordNumber and linkedAt and is refused. The one below is
    // accepted although two of those are null.
    EXPECT_THROW(AssessmentExportLink::fromJson(Json::parse(R"({"integrationId":"xero","instanceId":"x1"})")),
                 TypeError);
    const auto links = assessmentExportLinksFromReply(Json::parse(
        R"({"links":[{"integrationId":"xero","instanceId":"x1","recordId":"q1","recordNumber":null,"linkedAt":null}]})"));
    ASSERT_EQ(links.size(), 1u);
    EXPECT_EQ(links[0].instanceId, "x1");
}

TEST_F(IntegrationsExportsTest, TheControllerKeepsEachResultUnderItsAccountAndEndsWithItsUser) {
    auto kept = container->listen(integrationsControllerProvider, [](const IntegrationsState&) {});
    settle(controller()->exportViaIntegration("xero", xero()));
    settle(controller()->exportViaInstance("myob", "i2", xero()));
    std::vector<std::string> keys;
    for (const auto& [key, result] : state().lastExports) keys.push_back(key);
    // An export through an instance is kept under "integration:instance", a plain one under the
    // integration id alone. The xero export ran first, so the order here is that of the keys.
    EXPECT_EQ(keys, (std::vector<std::string>{"myob:i2", "xero"}));
    EXPECT_FALSE(state().isLoading);

    exportReplies["xero"] = Reply::json(200, Json::parse(R"({"success":false})"));
    settle(controller()->exportViaIntegration("xero", xero()));
    std::string lastSuccess;
    // Keeps the last match, because the first xero export logged the same message. The success
    // field is compared as the text "false".
    for (const Json& r : records("info"))
        if (r.value("message", "") == "Exported via integration") lastSuccess = r.value("success", "");
    EXPECT_EQ(lastSuccess, "false");

    exportReplies["xero"] = Reply::json(500, Json::object({{"message", "down"}}));
    EXPECT_NE(failure(controller()->exportViaIntegration("xero", xero())), "none");
    EXPECT_TRUE(state().error.has_value());
    // The failed export sets the error but removes nothing: "myob:i2" and "xero" are both still
    // there.
    EXPECT_EQ(state().lastExports.size(), 2u);
    EXPECT_TRUE(loggedStartingWith("Failed to export via integration"));

    // An export still running when its user signs out records nothing for the next one.
    exportReplies["fergus"] = Reply::json(202, Json::parse(R"({"runId":"r1"})"));
    runReplies = {Reply::json(200, Json::parse(R"({"id":"r1","status":"RUNNING"})")),
                  Reply::json(200, Json::parse(R"({"id":"r1","status":"COMPLETED","response":{"success":true}})"))};
    auto late = engine::outlivingTheCaller(controller()->exportViaIntegration("fergus", xero()));
    // Stops after the first read answered RUNNING, so the sign-out falls while the export still
    // waits for its second read.
    ASSERT_TRUE(testing_support::pumpUntil([&] { return runReads == 1; }));
    settle(auth()->signOut());
    signIn(account("u2", "bob@example.com"));
    auto keptNext = container->listen(integrationsControllerProvider, [](const IntegrationsState&) {});
    // The old user's export must end with an error, neither hanging nor yielding the COMPLETED
    // result that the script still holds.
    EXPECT_NE(failure(late), "none");
    EXPECT_TRUE(state().lastExports.empty());
    EXPECT_FALSE(state().error);
    EXPECT_FALSE(state().isLoading);
}

}  // namespace
}  // namespace vondi
