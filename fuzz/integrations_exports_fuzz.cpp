// Arbitrary bytes as an export's result for each integration, a queued
// reply, a run, a refused export's body and the export links: a type or
// format error, never a crash.
#include "fuzz/fuzz_guard.h"
#include "vondi_common/api/http_response.h"
#include "vondi_common/models/integrations/export_links.h"
#include "vondi_common/models/integrations/export_response.h"
#include "vondi_common/models/integrations/integration_export_run.h"
#include "vondi_common/models/integrations/integration_import_run.h"
#include "vondi_common/models/json_read.h"

#include <cstddef>
#include <cstdint>
#include <optional>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    vondi::HttpResponse reply;
    reply.statusCode = 200;
    reply.body.assign(reinterpret_cast<const char*>(data), size);
    fuzzing::mustNotThrow("conflict body", [&] { (void)vondi::integrationImportActiveRunId(reply.body); });
    // Parsed once: every reader below sees the same value.
    std::optional<vondi::Json> parsed;
    fuzzing::guarded("reply", [&] { parsed = reply.json(); });
    if (!parsed) return 0;
    const vondi::Json& json = *parsed;
    for (const char* id : {"fergus", "xero", "quickbooks", "myob", "dizaredezed", "primeeco", "other"}) {
        fuzzing::guarded(id, [&] {
            const auto result = vondi::exportResponseFromJson(id, json);
            (void)result->toString();
            (void)result->metadata.dump();
        });
    }
    fuzzing::guarded("queued", [&] { (void)vondi::requiredText(json, "runId"); });
    fuzzing::guarded("IntegrationExportRun", [&] {
        const auto run = vondi::IntegrationExportRun::fromJson(json);
        if (run.status == "COMPLETED") (void)vondi::exportResponseFromJson("xero", run.response.value_or(vondi::Json::object()));
        (void)run.hasEnded();
    });
    fuzzing::guarded("AssessmentExportLinks", [&] { (void)vondi::assessmentExportLinksFromReply(json); });
    fuzzing::guarded("FergusExportLink", [&] { (void)vondi::FergusExportLink::fromJson(json); });
    return 0;
}
