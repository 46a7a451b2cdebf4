// Arbitrary bytes as every export preview and lookup reply and as a refused
// export's body, and arbitrary texts through the request bodies, the new job
// and name resolution: a type or format error, never a crash.
#include "fuzz/fuzz_guard.h"
#include "vondi_common/api/api_error.h"
#include "vondi_common/api/http_response.h"
#include "vondi_common/models/integrations/accounting_options.h"
#include "vondi_common/models/integrations/dizaredezed_export_records.h"
#include "vondi_common/models/integrations/export_requests.h"
#include "vondi_common/models/integrations/prime_eco_records.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace {

// The input cut at zero bytes into a few texts.
std::vector<std::string> texts(const std::string& body) {
    std::vector<std::string> out(1);
    for (char c : body) {
        if (c == '\0' && out.size() < 8) {
            out.emplace_back();
        } else {
            out.back() += c;
        }
    }
    while (out.size() < 8) out.emplace_back();
    return out;
}

template <typename Record>
void readAndWrite(const char* what, const vondi::Json& json) {
    fuzzing::guarded(what, [&] { (void)fuzzing::written(what, Record::fromJson(json)); });
}

void readAll(const vondi::Json& json, const std::vector<std::string>& t) {
    fuzzing::guarded("DizaredezedExportPreview", [&] { (void)vondi::DizaredezedExportPreview::fromJson(json); });
    fuzzing::guarded("DizaredezedOpportunityPage", [&] {
        for (const auto& o : vondi::DizaredezedOpportunityPage::fromJson(json).opportunities) (void)o.isServiceJob();
    });
    fuzzing::guarded("DizaredezedPhotoImport", [&] { (void)vondi::DizaredezedPhotoImport::fromJson(json); });
    fuzzing::guarded("PrimeEcoExportPreview", [&] {
        const auto preview = vondi::PrimeEcoExportPreview::fromJson(json);
        if (preview.linkedJob) (void)preview.linkedJob->displayName();
        if (preview.targetSource) (void)vondi::toString(*preview.targetSource);
        (void)preview.tradeOptions.resolve(t[0]);
        if (preview.newJobOptions) {
            const auto& o = *preview.newJobOptions;
            (void)o.workflows.resolve(o.defaults.workflowId);
            (void)o.clients.resolve(o.defaults.clientId);
        }
    });
    fuzzing::guarded("PrimeEcoLookups", [&] {
        const auto lookups = vondi::PrimeEcoLookups::fromJson(json);
        for (const auto& text : t) (void)lookups.units.resolve(text);
    });
    fuzzing::guarded("PrimeEcoJobPage", [&] {
        for (const auto& job : vondi::PrimeEcoJobPage::fromJson(json).jobs) (void)job.displayName();
    });
    readAndWrite<vondi::MyobAccount>("MyobAccount", json);
    readAndWrite<vondi::MyobTaxCode>("MyobTaxCode", json);
    readAndWrite<vondi::XeroAccountCode>("XeroAccountCode", json);
    readAndWrite<vondi::XeroTaxRate>("XeroTaxRate", json);
    readAndWrite<vondi::QuickBooksTaxCode>("QuickBooksTaxCode", json);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    vondi::HttpResponse reply;
    reply.statusCode = 200;
    reply.body.assign(reinterpret_cast<const char*>(data), size);
    const auto t = texts(reply.body);
    // Parsed once: every reader below sees the same value.
    std::optional<vondi::Json> parsed;
    fuzzing::guarded("reply", [&] { parsed = reply.json(); });
    if (parsed) readAll(*parsed, t);
    fuzzing::mustNotThrow("refusal and bodies", [&] {
        (void)vondi::DizaredezedExportRefusal::fromError(
            std::make_exception_ptr(vondi::ApiError("refused", "HTTP_409", vondi::ApiErrorCause{reply.body})));
        std::string out;
        vondi::FergusExportRequest fergus(t[0]);
        fergus.customerId = t[1];
        fergus.siteId = t[2];
        fergus.jobId = t[3];
        fergus.toJson().writeTo(out);
        vondi::XeroExportRequest xero(t[0]);
        xero.taxType = t[4];
        xero.toJson().writeTo(out);
        vondi::DizaredezedExportRequest dz(t[0]);
        dz.opportunityName = t[5];
        dz.createOpportunity = size % 2 == 1;
        dz.toJson().writeTo(out);
        vondi::PrimeEcoNewJob job;
        job.clientReference = t[1];
        job.customer.isIndividual = size % 3 == 0;
        job.customer.firstName = t[2];
        job.customer.name = t[3];
        job.address.addressLine1 = t[4];
        job.address.postcode = t[5];
        (void)job.missingFields();
        vondi::PrimeEcoExportRequest prime(t[0], t[6]);
        prime.jobId = t[7];
        prime.newJob = job;
        prime.tradeAssignments = {{t[1], t[2]}, {t[3], t[4]}};
        prime.toJson().writeTo(out);
        (void)vondi::XeroTaxRate{t[0], t[1], static_cast<double>(size) / 7.0}.toString();
    });
    return 0;
}
