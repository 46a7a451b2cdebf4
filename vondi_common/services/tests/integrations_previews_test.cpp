// The export panels' previews and lookups against the fake backend: paths and
// queries exactly as sent, and which replies Prime's calls refuse.
#include "vondi_common/api/api_error.h"
#include "vondi_common/providers/integrations/integrations_provider.h"
#include "vondi_common/services/integrations_call.h"
#include "vondi_common/services/integrations_service.h"
#include "vondi_common/session/tests/session_fixture.h"
#include "vondi_common/utils/errors.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

namespace vondi {
namespace {

using session_testing::SessionTest;
using testing_support::Reply;

// Fixture that signs a user in against the fake backend and then hands each test an
// IntegrationsService read from the container. Tests steer the backend through `replies` and read
// back what was sent through lastSent().
class IntegrationsPreviewsTest : public SessionTest {
protected:
    std::shared_ptr<IntegrationsService> service;
    // Keyed by the route pattern, with ":id" left in, and not by the path of a request: a reply
    // stored under ".../export-preview/:id" answers both a1 and a%201.
    std::map<std::string, Reply> replies;

    void SetUp() override {
        SessionTest::SetUp();
        knowUser("u1", "ann@example.com");
        // Each route answers what `replies` holds for it, 200 with an empty object by default.
        const auto route = [this](const char* method, const char* path) {
            // The map is searched when a request arrives, so a test can change a reply after
            // SetUp. Only the pointer `path` is captured, which holds because each route is a
            // string literal.
            backend.on(method, path, [this, path](const testing_support::LoggedRequest&) {
                const auto found = replies.find(path);
                return found != replies.end() ? found->second : Reply::json(200, Json::object());
            });
        };
        for (const char* path :
             {"/go-api/integrations/dizaredezed/export-preview/:id", "/go-api/integrations/dizaredezed/opportunities",
              "/go-api/integrations/primeeco/export-preview/:id", "/go-api/integrations/primeeco/lookups",
              "/go-api/integrations/primeeco/jobs"}) {
            route("GET", path);
        }
        route("POST", "/go-api/integrations/dizaredezed/import-photos/:id");
        route("POST", "/go-api/integrations/primeeco/lookups/refresh");
        // These two replies carry real content because the first test also checks how they are
        // parsed. A test that needs another reply uses insert_or_assign, since emplace leaves an
        // existing key as it is.
        replies.emplace("/go-api/integrations/dizaredezed/import-photos/:id",
                        Reply::json(201, Json::parse(R"({"imported":3,"skipped":1,"opportunityId":"o1"})")));
        replies.emplace("/go-api/integrations/primeeco/lookups/refresh",
                        Reply::json(200, Json::parse(R"({"trades":{"entries":[{"id":"t1","label":"Roofing"}]}})")));
        signIn(account("u1", "ann@example.com"));
        service = settle(container->read(integrationsServiceProvider.future()));
    }
    // Renders the newest integrations request as "METHOD path?query body", leaving out the query
    // or body when it is empty. Other traffic, such as that of the sign-in, is skipped by the path
    // prefix. The query is the raw one, so parameter order and percent-encoding are part of the
    // comparison.
    std::string lastSent() {
        std::string out;
        for (const auto& r : backend.requests()) {
            if (r.path.rfind("/go-api/integrations/", 0) == 0) {
                out = r.method + " " + r.path + (r.rawQuery.empty() ? "" : "?" + r.rawQuery) +
                      (r.body.empty() ? "" : " " + r.body);
            }
        }
        return out;
    }
};

// Pins the exact request of each call, including what is left out: a blank search, offset 0, empty
// or absent ids and a false createEstimate add no parameter. For example, " roof " after 40
// becomes search=roof&offset=40.
TEST_F(IntegrationsPreviewsTest, EachCallSendsItsPathAndQueryInOrder) {
    struct Case {
        const char* what;
        std::function<void()> call;
        const char* sent;
    };
    const std::vector<Case> cases = {
        {"a preview for an instance", [&] { settle(service->dizaredezedExportPreview("a 1", "d-1")); },
         "GET /go-api/integrations/dizaredezed/export-preview/a%201?instanceId=d-1"},
        {"a search of spaces from the start", [&] { settle(service->searchDizaredezedOpportunities("", 0, "   ")); },
         "GET /go-api/integrations/dizaredezed/opportunities"},
        {"a trimmed search after 40", [&] { settle(service->searchDizaredezedOpportunities("d-1", 40, " roof ")); },
         "GET /go-api/integrations/dizaredezed/opportunities?search=roof&offset=40&instanceId=d-1"},
        {"photos pulled in, without a body", [&] { settle(service->importDizaredezedPhotos("a1", std::nullopt)); },
         "POST /go-api/integrations/dizaredezed/import-photos/a1"},
        {"a Prime preview with every choice",
         [&] { settle(service->primeEcoExportPreview("a1", true, "e1", "p-1", "j1")); },
         "GET /go-api/integrations/primeeco/export-preview/a1?instanceId=p-1&jobId=j1&estimateId=e1&createEstimate=true"},
        {"a Prime preview with empty choices", [&] { settle(service->primeEcoExportPreview("a1", false, "", "", "")); },
         "GET /go-api/integrations/primeeco/export-preview/a1"},
        {"the lists", [&] { settle(service->primeEcoLookups("p-1", false)); },
         "GET /go-api/integrations/primeeco/lookups?instanceId=p-1"},
        {"the lists fetched again", [&] { settle(service->primeEcoLookups(std::nullopt, true)); },
         "POST /go-api/integrations/primeeco/lookups/refresh"},
        {"a job search", [&] { settle(service->searchPrimeEcoJobs(std::nullopt, 20, "smith")); },
         "GET /go-api/integrations/primeeco/jobs?search=smith&offset=20"},
        {"an id with reserved characters, one segment",
         [&] { settle(service->dizaredezedExportPreview("a?b#c", std::nullopt)); },
         "GET /go-api/integrations/dizaredezed/export-preview/a%3Fb%23c"},
    };
    // The request log keeps growing over the cases. No two cases expect the same string, so a call
    // that sent nothing would show the previous case's request and fail.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.call();
        EXPECT_EQ(lastSent(), c.sent);
    }
    // Repeats two of the calls for their results, as the table above looks only at what was sent.
    const auto photos = settle(service->importDizaredezedPhotos("a1", std::nullopt));
    EXPECT_EQ(photos.imported, 3);
    EXPECT_EQ(photos.skipped, 1);
    const auto refreshed = settle(service->primeEcoLookups(std::nullopt, true));
    // ASSERT stops the test here when the list is empty, before the next line indexes it.
    ASSERT_EQ(refreshed.trades.entries.size(), 1u);
    EXPECT_EQ(refreshed.trades.entries[0].label, "Roofing");
}

// Separates three outcomes: a 2xx status other than 200 makes a Prime call throw the service's own
// exception, an HTTP error arrives as ApiError, and an empty 200 body for the Dizaredezed search
// ends in TypeError.
TEST_F(IntegrationsPreviewsTest, PrimeReadsOnly200AndEveryCallPassesHttpErrorsThrough) {
    replies.insert_or_assign("/go-api/integrations/primeeco/lookups", Reply::text(204, ""));
    replies.insert_or_assign("/go-api/integrations/primeeco/jobs", Reply::text(202, "queued"));
    replies.insert_or_assign("/go-api/integrations/primeeco/export-preview/:id", Reply::json(500, Json::object()));
    replies.insert_or_assign("/go-api/integrations/dizaredezed/export-preview/:id",
                             Reply::json(409, Json::parse(R"({"existingItemCount":4})")));
    replies.insert_or_assign("/go-api/integrations/dizaredezed/opportunities", Reply::text(200, ""));

    // Turns the outcome of a call into a string, so one EXPECT_EQ checks both the exception type
    // and its text. The parameter is `auto` because the calls return futures of different types.
    // An exception of another type escapes and fails the test.
    const auto message = [&](auto future) -> std::string {
        try {
            settle(std::move(future));
        } catch (const IntegrationsServiceException& e) {
            return std::string("plain: ") + e.what();
        } catch (const ApiError& e) {
            return "api: " + e.code().value_or("");
        } catch (const TypeError&) {
            return "type error";
        }
        return "no error";
    };
    // The reply body is appended to the message: nothing after the colon for the empty 204,
    // "queued" for the 202.
    EXPECT_EQ(message(service->primeEcoLookups(std::nullopt, false)), "plain: Loading Prime lists failed: ");
    EXPECT_EQ(message(service->searchPrimeEcoJobs(std::nullopt, 0, "")), "plain: Prime job search failed: queued");
    EXPECT_EQ(message(service->primeEcoExportPreview("a1", false, {}, {}, {})), "api: SERVER_ERROR");
    EXPECT_EQ(message(service->searchDizaredezedOpportunities({}, 0, "")), "type error");

    // The export panel reads the refusal from the error as it came.
    try {
        settle(service->dizaredezedExportPreview("a1", std::nullopt));
        FAIL() << "a 409 is an error";
    } catch (const ApiError&) {
        // Must run inside the handler, because std::current_exception() returns the caught error
        // only while it is being handled.
        const auto refusal = DizaredezedExportRefusal::fromError(std::current_exception());
        ASSERT_TRUE(refusal);
        EXPECT_EQ(refusal->existingItemCount, 4);
    }
    // rfind with position 0 can match only at the start, so npos means that the context doesn't
    // begin with "API Error: ". No error record may carry that prefix after the refused calls
    // above.
    for (const Json& r : records("error")) EXPECT_EQ(r.value("context", "").rfind("API Error: ", 0), std::string::npos);
}

}  // namespace
}  // namespace vondi
