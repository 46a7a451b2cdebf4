// The import calls against the fake backend: paths and queries exactly as
// sent, the start body's keys in order, and how a refused start is told apart.
#include "vondi_common/api/api_error.h"
#include "vondi_common/providers/integrations/integrations_provider.h"
#include "vondi_common/services/integrations_service.h"
#include "vondi_common/session/tests/session_fixture.h"

#include <gtest/gtest.h>

#include <functional>

namespace vondi {
namespace {

using session_testing::SessionTest;
using testing_support::LoggedRequest;
using testing_support::Reply;

// Calls the import side of the service directly and judges it mainly by what reached the backend.
// SetUp signs one user in and gives the listing and cancel routes fixed replies, while the start
// route sends whatever startReply holds when the request arrives. Listing calls are checked
// through lastSent, starts through their posted bodies, and refused starts through the exception
// that their future raises.
class IntegrationsImportTest : public SessionTest {
protected:
    std::shared_ptr<IntegrationsService> service;
    // Accepts the start by default. A test that wants a refusal replaces it before calling.
    Reply startReply = Reply::json(200, Json::object({{"runId", "r1"}}));

    void SetUp() override {
        SessionTest::SetUp();
        knowUser("u1", "ann@example.com");
        // An empty object stands in for most listings, so those calls must cope with a reply that
        // lacks its list. The quotes route gets a real entry because its label is checked.
        const Json empty = Json::object();
        backend.on("GET", "/go-api/integrations/fergus/import/jobs", Reply::json(200, empty));
        backend.on("GET", "/go-api/integrations/fergus/jobs/:job/quotes",
                   Reply::json(200, Json::parse(R"({"quotes":[{"id":1,"versionNumber":3,"title":"Roof"}]})")));
        backend.on("GET", "/go-api/integrations/dizaredezed/import/opportunities", Reply::json(200, empty));
        backend.on("GET", "/go-api/integrations/primeeco/import/jobs", Reply::json(200, empty));
        backend.on("GET", "/go-api/integrations/primeeco/jobs/:job/estimates", Reply::json(200, empty));
        // One route serves all three systems through :id, and reading startReply inside the
        // handler lets each table row change the answer.
        backend.on("POST", "/go-api/integrations/:id/import", [this](const LoggedRequest&) { return startReply; });
        backend.on("POST", "/go-api/integrations/:id/import/:run/cancel",
                   Reply::json(200, Json::parse(R"({"id":"r1","status":"RUNNING","cancelRequested":true})")));
        signIn(account("u1", "ann@example.com"));
        service = settle(container->read(integrationsServiceProvider.future()));
    }
    // The path and query of the last request to the integrations.
    std::string lastSent() {
        std::string out;
        // Walks the whole log and overwrites, so the last match remains. The prefix skips requests
        // that went elsewhere, such as any made for the session.
        for (const auto& r : backend.requests()) {
            if (r.path.rfind("/go-api/integrations/", 0) == 0) {
                out = r.method + " " + r.path + (r.rawQuery.empty() ? "" : "?" + r.rawQuery);
            }
        }
        return out;
    }
};

TEST_F(IntegrationsImportTest, ListingCallsSendTheirFiltersAndPagesExactly) {
    struct Case {
        const char* what;
        std::function<void()> call;
        const char* sent;
    };
    const std::string p = "GET /go-api/integrations/";
    // Each row fixes both the order of the query keys and which of them are left out. Blank or
    // unset filters, cursors and instances send nothing, while the Fergus job list sends limit=50
    // in every row.
    const std::vector<Case> cases = {
        {"no filter, no cursor", [&] { settle(service->fergusImportJobs(std::nullopt, {}, std::nullopt)); },
         "fergus/import/jobs?limit=50"},
        {"a blank search and an empty cursor and instance",
         [&] { settle(service->fergusImportJobs("", {.search = "   "}, "")); }, "fergus/import/jobs?limit=50"},
        {"a trimmed search, a status, on hold off, archived on, a cursor and an instance",
         [&] {
             // The search loses its outer spaces, includeOnHold = false sends no key, and
             // includeArchived = true does. The space inside the cursor "c 2" is kept and encoded.
             settle(service->fergusImportJobs(
                 "c 2", {.search = " roof ", .status = "Active", .includeOnHold = false, .includeArchived = true},
                 "f-1"));
         },
         "fergus/import/jobs?search=roof&status=Active&includeArchived=true&limit=50&cursor=c%202&instanceId=f-1"},
        {"a job's quotes", [&] { settle(service->fergusJobQuotes(42, "f-1")); }, "fergus/jobs/42/quotes?instanceId=f-1"},
        {"statuses in the order chosen, 40 loaded",
         [&] {
             // Several statuses travel as one value, joined by a comma that is encoded as %2C. The
             // count already loaded becomes the offset, and a count of 0 sends none, as the next
             // row shows.
             settle(service->dizaredezedImportOpportunities({.statuses = ImportTextSet{"A", "B"}}, std::nullopt, 40));
         },
         "dizaredezed/import/opportunities?statuses=A%2CB&offset=40"},
        {"nothing loaded yet", [&] { settle(service->dizaredezedImportOpportunities({}, "d-1", 0)); },
         "dizaredezed/import/opportunities?instanceId=d-1"},
        {"Prime status ids", [&] {
             // The ids go out as 3 then 1, in the order given and not sorted.
             settle(service->primeEcoImportJobs({.search = "x", .statusIds = ImportTextSet{"3", "1"}}, std::nullopt, 50));
         },
         "primeeco/import/jobs?search=x&statusIds=3%2C1&offset=50"},
        {"a Prime job id stays one segment", [&] { settle(service->primeEcoJobEstimates("J/1 2", std::nullopt)); },
         "primeeco/jobs/J%2F1%202/estimates"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each call settles its future before it returns, so the request is in the log when
        // lastSent looks.
        c.call();
        EXPECT_EQ(lastSent(), p + c.sent);
    }
    auto quotes = settle(service->fergusJobQuotes(42, std::nullopt));
    ASSERT_EQ(quotes.size(), 1u);
    // The label is built from versionNumber 3 and the title.
    EXPECT_EQ(quotes[0].label(), "v3 · Roof");
}

TEST_F(IntegrationsImportTest, AStartPostsItsBodyInOrderAndGivesTheRunId) {
    const Json defaults = Json::object({{"currency", "NZD"}, {"country", "NZ"}});
    // Uses skip, which sets skipImported and leaves createNew false. The other two starts in this
    // test cover the remaining choices.
    EXPECT_EQ(settle(service->startFergusImport(defaults, AssessmentType::tenderAssessment,
                                                IntegrationImportExisting::skip, true, "f-1",
                                                FergusImportSelection::explicitJobs({{.jobId = 5}}))),
              "r1");
    auto sent = requests("POST", "/go-api/integrations/fergus/import");
    ASSERT_EQ(sent.size(), 1u);
    // Both sides are parsed and dumped again, so the line breaks in the literal don't matter. The
    // selected job has nothing but its jobId set and sends no other key.
    EXPECT_EQ(Json::parse(sent[0].body).dump(),
              Json::parse(R"({"instanceId":"f-1","category":"TENDERASSESSMENT","includeAttachments":true,
                  "skipImported":true,"createNew":false,"selection":{"jobs":[{"jobId":5}]},
                  "assessmentDefaults":{"currency":"NZD","country":"NZ"}})")
                  .dump());

    settle(service->startDizaredezedImport(defaults, AssessmentType::basicAssessment,
                                           IntegrationImportExisting::createNew, false, std::nullopt,
                                           DizaredezedImportSelection::explicitOpportunities({"o1"})));
    sent = requests("POST", "/go-api/integrations/dizaredezed/import");
    ASSERT_EQ(sent.size(), 1u);
    const Json body = Json::parse(sent[0].body);
    // A start without an instance reads as null in the body, unlike the listing queries, where the
    // key is dropped.
    EXPECT_TRUE(body["instanceId"].is_null());
    EXPECT_FALSE(body["skipImported"].get<bool>());
    EXPECT_TRUE(body["createNew"].get<bool>());

    // Update is told by both flags being false: skip gives true and false, createNew gives false
    // and true, for skipImported and createNew in that order.
    settle(service->startPrimeEcoImport(defaults, AssessmentType::basicAssessment, IntegrationImportExisting::update,
                                        false, "p-1", PrimeEcoImportSelection::explicitJobs({{.jobId = "J1"}})));
    sent = requests("POST", "/go-api/integrations/primeeco/import");
    ASSERT_EQ(sent.size(), 1u);
    const Json prime = Json::parse(sent[0].body);
    EXPECT_FALSE(prime["skipImported"].get<bool>());
    EXPECT_FALSE(prime["createNew"].get<bool>());
}

TEST_F(IntegrationsImportTest, OnlyAConflictNamingARunBecomesTheActiveRunFailure) {
    struct Case {
        const char* what;
        Reply reply;
        const char* activeRun;  // null: the ApiError comes through
        const char* code;
    };
    // Three things must hold together for the active-run failure: status 409, a JSON body, and a
    // runId that is not empty. Each later row breaks one of them, and the 500 shows that a run id
    // alone is not enough.
    const std::vector<Case> cases = {
        {"a conflict with a run id", Reply::json(409, Json::parse(R"({"runId":"r7","message":"Import already running"})")),
         "r7", nullptr},
        {"a conflict without a run id", Reply::json(409, Json::parse(R"({"message":"busy"})")), nullptr, "HTTP_409"},
        {"a conflict with an empty run id", Reply::json(409, Json::parse(R"({"runId":""})")), nullptr, "HTTP_409"},
        {"a conflict that is no JSON", Reply::text(409, "busy"), nullptr, "HTTP_409"},
        {"a server error with a run id", Reply::json(500, Json::parse(R"({"runId":"r7"})")), nullptr, "SERVER_ERROR"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        startReply = c.reply;
        // The call stands outside the try because its failure is raised when the future is
        // settled, not when the start is made.
        auto start = service->startFergusImport(Json::object(), AssessmentType::basicAssessment,
                                                IntegrationImportExisting::update, false, std::nullopt,
                                                FergusImportSelection::all({}));
        try {
            settle(start);
            // Without this line a start that wrongly succeeded would pass unnoticed, as neither
            // handler would run.
            ADD_FAILURE() << "started";
        } catch (const IntegrationImportActiveException& e) {
            // Ends the test if a row that expects an ApiError lands here, before its null
            // activeRun is compared as text.
            ASSERT_NE(c.activeRun, nullptr) << e.what();
            EXPECT_EQ(e.runId(), c.activeRun);
            EXPECT_EQ(e.message(), "Import already running");
        } catch (const ApiError& e) {
            EXPECT_EQ(c.activeRun, nullptr);
            EXPECT_EQ(e.code(), c.code);
        }
    }
}

TEST_F(IntegrationsImportTest, CancelPostsNoBodyAndGivesTheRun) {
    // The space and the slash in the run id must both be encoded to keep it one segment, giving
    // r%201%2F2.
    auto run = settle(service->cancelIntegrationImport("fergus", "r 1/2"));
    // The scripted run is still RUNNING: a cancel hands back a run marked as asked to stop, which
    // need not have ended.
    EXPECT_TRUE(run.cancelRequested);
    EXPECT_EQ(lastSent(), "POST /go-api/integrations/fergus/import/r%201%2F2/cancel");
    auto sent = requests("POST", "/go-api/integrations/fergus/import/r%201%2F2/cancel");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].body, "");
}

}  // namespace
}  // namespace vondi
