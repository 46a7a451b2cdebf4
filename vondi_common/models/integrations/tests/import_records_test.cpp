// The import records read from the wire and written back: pages, items,
// runs, filters and selections, including the members the backend leaves out.
#include "vondi_common/models/integrations/import_filters.h"
#include "vondi_common/models/integrations/import_listings.h"
#include "vondi_common/models/integrations/import_selections.h"
#include "vondi_common/models/integrations/integration_import_run.h"
#include "vondi_common/utils/errors.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace vondi {
namespace {

TEST(ImportRecordsTest, ReadsWhatTheBackendSendsAndFillsWhatItLeavesOut) {
    struct Case {
        const char* what;
        const char* json;
        std::function<void(const Json&)> check;
    };
    const std::vector<Case> cases = {
        {"a Fergus page with more and an empty cursor", R"({"jobs":[{"id":4}],"hasMore":true,"nextCursor":""})",
         [](const Json& j) {
             auto page = FergusImportJobPage::fromJson(j);
             EXPECT_TRUE(page.hasMore);
             EXPECT_FALSE(page.nextCursor.has_value());
             EXPECT_EQ(page.matchingTotal, 0);
             EXPECT_FALSE(page.matchingTotalExact);
             ASSERT_EQ(page.jobs.size(), 1u);
             EXPECT_EQ(page.jobs[0].id, 4);
         }},
        {"a Fergus job's address, customer and quote",
         R"({"id":7,"jobNo":"J7","customer":"Ann","siteAddress":{"address1":" 1 Main St ","addressCity":"Wellington",
             "addressPostcode":""},"activeQuote":{"id":3,"versionNumber":2,"totals":{"total":12.5}},
             "importedAssessmentId":""})",
         [](const Json& j) {
             auto job = FergusImportJob::fromJson(j);
             EXPECT_EQ(job.siteAddress, "1 Main St, Wellington");
             EXPECT_EQ(job.customerFullName, "");
             EXPECT_FALSE(job.importedAssessmentId.has_value());
             ASSERT_TRUE(job.activeQuote.has_value());
             EXPECT_EQ(job.activeQuote->total, 12.5);
             EXPECT_EQ(job.activeQuote->label(), "v2 · Quote");
         }},
        {"a quote's own total wins, an active quote that is no object is none",
         R"({"id":8,"customer":{"customerFullName":"Bo"},"activeQuote":5,"siteAddress":"x"})",
         [](const Json& j) {
             auto job = FergusImportJob::fromJson(j);
             EXPECT_EQ(job.customerFullName, "Bo");
             EXPECT_FALSE(job.activeQuote.has_value());
             EXPECT_EQ(job.siteAddress, "");
             auto quote = FergusImportQuote::fromJson(Json::parse(R"({"id":1,"title":"Roof","total":3,"totals":{"total":9}})"));
             EXPECT_EQ(quote.total, 3);
             EXPECT_EQ(quote.label(), "v0 · Roof");
             EXPECT_FALSE(FergusImportQuote::fromJson(Json::parse(R"({"id":1})")).total.has_value());
         }},
        {"an estimate without a total, an opportunity without an id",
         R"({"estimates":[{"id":"e1","label":"Main"}]})",
         [](const Json& j) {
             auto estimates = primeEcoEstimatesFromReply(j);
             ASSERT_EQ(estimates.size(), 1u);
             EXPECT_EQ(estimates[0].totalIncludingTax, 0);
             EXPECT_FALSE(estimates[0].locked);
             auto opportunity = DizaredezedImportOpportunity::fromJson(Json::parse(R"({"domain":"Service"})"));
             EXPECT_EQ(opportunity.id, "");
             EXPECT_TRUE(opportunity.isServiceJob());
         }},
        {"Prime names and status options", R"({"jobs":[{"id":"J/1","jobNumber":"P-9","clientReference":"Ref"},
             {"id":"J2","jobNumber":"P-10","clientReference":""}],"statusOptions":[{"id":"s1"}]})",
         [](const Json& j) {
             auto page = PrimeEcoImportJobPage::fromJson(j);
             ASSERT_EQ(page.jobs.size(), 2u);
             EXPECT_EQ(page.jobs[0].displayName(), "P-9 · Ref");
             EXPECT_EQ(page.jobs[1].displayName(), "P-10");
             ASSERT_EQ(page.statusOptions.size(), 1u);
             EXPECT_EQ(page.statusOptions[0].label, "");
         }},
        {"a run of only an id", R"({"id":"r1","lastError":""})",
         [](const Json& j) {
             auto run = IntegrationImportRun::fromJson(j);
             EXPECT_EQ(run.status, "QUEUED");
             EXPECT_TRUE(run.isActive());
             EXPECT_EQ(run.total + run.done + run.imported + run.updated + run.skipped + run.failed, 0);
             EXPECT_FALSE(run.lastError.has_value());
             for (const char* ended : {"COMPLETED", "CANCELLED", "FAILED"}) {
                 EXPECT_FALSE(IntegrationImportRun::fromJson(Json::object({{"id", "r"}, {"status", ended}})).isActive());
             }
         }},
        {"a result without an outcome", R"({"id":"r2","results":[{"itemId":"i"}],"failures":[{"itemId":"f"}]})",
         [](const Json& j) {
             auto run = IntegrationImportRun::fromJson(j);
             ASSERT_EQ(run.results.size(), 1u);
             EXPECT_EQ(run.results[0].outcome, "skipped");
             ASSERT_EQ(run.failures.size(), 1u);
             EXPECT_EQ(run.failures[0].attachment, "");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.check(Json::parse(c.json));
    }
}

TEST(ImportRecordsTest, MalformedRepliesAreTypeOrFormatErrors) {
    struct Case {
        const char* what;
        const char* json;
        std::function<void(const Json&)> read;
    };
    const std::vector<Case> cases = {
        {"a Fergus job without an id", R"({"jobNo":"J"})", [](const Json& j) { FergusImportJob::fromJson(j); }},
        {"a Fergus job with a text id", R"({"id":"7"})", [](const Json& j) { FergusImportJob::fromJson(j); }},
        {"a quote id beyond 64 bits", R"({"id":18446744073709551615})",
         [](const Json& j) { FergusImportQuote::fromJson(j); }},
        {"a counter beyond 64 bits", R"({"id":"r","done":99999999999999999999999})",
         [](const Json& j) { IntegrationImportRun::fromJson(j); }},
        {"a run without an id", R"({"status":"RUNNING"})", [](const Json& j) { IntegrationImportRun::fromJson(j); }},
        {"a page that is a list", R"([])", [](const Json& j) { DizaredezedImportOpportunityPage::fromJson(j); }},
        {"jobs that are no list", R"({"jobs":{}})", [](const Json& j) { PrimeEcoImportJobPage::fromJson(j); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Json json = Json::parse(c.json);
        try {
            c.read(json);
            ADD_FAILURE() << "read without an error";
        } catch (const TypeError&) {
        } catch (const FormatException&) {
        }
    }
}

TEST(ImportRecordsTest, FiltersAreValuesWhoseSetsIgnoreOrder) {
    const DizaredezedImportFilter ab{.search = "x", .statuses = ImportTextSet{"A", "B"}};
    const DizaredezedImportFilter ba = DizaredezedImportFilter{}.withSearch("x").withStatuses(ImportTextSet{"B", "A"});
    EXPECT_EQ(ab, ba);
    EXPECT_EQ(ab.hash(), ba.hash());
    EXPECT_NE(ab, ab.withStatuses(ab.statuses.without("B")));
    EXPECT_EQ(ImportTextSet({"A", "B", "A"}).items(), (std::vector<std::string>{"A", "B"}));

    const FergusImportFilter open = FergusImportFilter{}.withStatus("Active").withIncludeOnHold(true);
    EXPECT_EQ(open.withStatus(std::nullopt), FergusImportFilter{}.withIncludeOnHold(true));
    EXPECT_EQ(open.withStatus(std::nullopt).withIncludeOnHold(false).hash(), FergusImportFilter{}.hash());
    EXPECT_NE(PrimeEcoImportFilter{}.withStatusIds(ImportTextSet{"1"}), PrimeEcoImportFilter{});
}

TEST(ImportRecordsTest, SelectionsWriteOnlyWhatWasChosen) {
    struct Case {
        const char* what;
        Json selection;
        const char* json;
    };
    const std::vector<Case> cases = {
        {"Fergus jobs, one with its quote",
         FergusImportSelection::explicitJobs({{.jobId = 1, .quoteId = 9}, {.jobId = 2}}).toJson(),
         R"({"jobs":[{"jobId":1,"quoteId":9},{"jobId":2}]})"},
        {"all Fergus jobs matching, none left out",
         FergusImportSelection::all(FergusImportFilter{.search = " roof ", .includeArchived = true}).toJson(),
         R"({"all":true,"filter":{"search":"roof","includeArchived":true}})"},
        {"all Fergus jobs but two", FergusImportSelection::all({}, {3, 4}).toJson(),
         R"({"all":true,"filter":{},"excludeJobIds":[3,4]})"},
        {"Dizaredezed opportunities", DizaredezedImportSelection::explicitOpportunities({"o1", "o2"}).toJson(),
         R"({"opportunityIds":["o1","o2"]})"},
        {"all Dizaredezed opportunities of two statuses but one",
         DizaredezedImportSelection::all({.search = "  ", .statuses = ImportTextSet{"A", "B"}}, {"o3"}).toJson(),
         R"({"all":true,"filter":{"statuses":["A","B"]},"excludeOpportunityIds":["o3"]})"},
        {"Prime jobs, one with estimates",
         PrimeEcoImportSelection::explicitJobs({{.jobId = "J1", .estimateIds = {"e1", "e2"}}, {.jobId = "J2"}}).toJson(),
         R"({"jobs":[{"jobId":"J1","estimateIds":["e1","e2"]},{"jobId":"J2"}]})"},
        {"all Prime jobs of a status", PrimeEcoImportSelection::all({.statusIds = ImportTextSet{"7"}}).toJson(),
         R"({"all":true,"filter":{"statusIds":["7"]}})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.selection.dump(), Json::parse(c.json).dump());
    }
}

}  // namespace
}  // namespace vondi
