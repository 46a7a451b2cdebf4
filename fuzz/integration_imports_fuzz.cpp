// Arbitrary bytes as every import reply, and arbitrary texts through the
// filters and selections: a type or format error, never a crash.
#include "fuzz/fuzz_guard.h"
#include "vondi_common/api/http_response.h"
#include "vondi_common/models/integrations/import_filters.h"
#include "vondi_common/models/integrations/import_listings.h"
#include "vondi_common/models/integrations/import_selections.h"
#include "vondi_common/models/integrations/integration_import_run.h"
#include "vondi_common/models/json_read.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace {

// The input cut at zero bytes into a few texts.
std::vector<std::string> texts(const std::string& body) {
    std::vector<std::string> out(1);
    for (char c : body) {
        if (c == '\0' && out.size() < 6) {
            out.emplace_back();
        } else {
            out.back() += c;
        }
    }
    while (out.size() < 6) out.emplace_back();
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    vondi::HttpResponse reply;
    reply.statusCode = 200;
    reply.body.assign(reinterpret_cast<const char*>(data), size);
    fuzzing::guarded("FergusImportJobPage", [&] {
        auto page = vondi::FergusImportJobPage::fromJson(reply.json());
        for (const auto& job : page.jobs) {
            if (job.activeQuote) (void)job.activeQuote->label();
        }
    });
    fuzzing::guarded("DizaredezedImportOpportunityPage", [&] {
        auto page = vondi::DizaredezedImportOpportunityPage::fromJson(reply.json());
        for (const auto& o : page.opportunities) (void)o.isServiceJob();
    });
    fuzzing::guarded("PrimeEcoImportJobPage", [&] {
        auto page = vondi::PrimeEcoImportJobPage::fromJson(reply.json());
        for (const auto& job : page.jobs) (void)job.displayName();
    });
    fuzzing::guarded("FergusJobQuotes", [&] {
        for (const auto& quote : vondi::fergusQuotesFromReply(reply.json())) (void)quote.label();
    });
    fuzzing::guarded("PrimeEcoJobEstimates", [&] { (void)vondi::primeEcoEstimatesFromReply(reply.json()); });
    fuzzing::guarded("startReply", [&] { (void)vondi::requiredText(reply.json(), "runId"); });
    fuzzing::guarded("conflictBody", [&] { (void)vondi::integrationImportActiveRunId(reply.body); });
    fuzzing::guarded("IntegrationImportRun", [&] {
        auto run = vondi::IntegrationImportRun::fromJson(reply.json());
        (void)run.isActive();
    });
    fuzzing::mustNotThrow("filters and selections", [&] {
        const auto t = texts(reply.body);
        const vondi::FergusImportFilter fergus{
            .search = t[0], .status = t[1].empty() ? std::nullopt : std::optional<std::string>(t[1]),
            .includeOnHold = t[2].size() % 2 == 1, .includeArchived = t[3].size() % 2 == 1};
        (void)fergus.query();
        (void)fergus.hash();
        (void)(fergus == fergus.withStatus(std::nullopt));
        const vondi::ImportTextSet set({t[1], t[2], t[3]});
        const vondi::ImportTextSet reversed({t[3], t[2], t[1]});
        if (!(set == reversed) || set.hash() != reversed.hash()) __builtin_trap();
        const vondi::DizaredezedImportFilter dizaredezed{.search = t[4], .statuses = set};
        const vondi::PrimeEcoImportFilter prime{.search = t[5], .statusIds = reversed};
        (void)dizaredezed.query();
        (void)prime.query();
        (void)(dizaredezed.hash() ^ prime.hash());
        std::string out;
        vondi::FergusImportSelection::all(fergus, {static_cast<std::int64_t>(size)}).toJson().writeTo(out);
        vondi::FergusImportSelection::explicitJobs({{.jobId = static_cast<std::int64_t>(size), .quoteId = 1}})
            .toJson()
            .writeTo(out);
        vondi::DizaredezedImportSelection::all(dizaredezed, {t[0]}).toJson().writeTo(out);
        vondi::DizaredezedImportSelection::explicitOpportunities({t[0], t[1]}).toJson().writeTo(out);
        vondi::PrimeEcoImportSelection::all(prime, {t[2]}).toJson().writeTo(out);
        vondi::PrimeEcoImportSelection::explicitJobs({{.jobId = t[3], .estimateIds = {t[4]}}}).toJson().writeTo(out);
    });
    return 0;
}
