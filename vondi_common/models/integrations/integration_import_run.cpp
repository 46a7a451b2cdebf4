#include "vondi_common/models/integrations/integration_import_run.h"

#include "vondi_common/api/api_error.h"
#include "vondi_common/models/json_read.h"

#include <utility>

namespace vondi {

IntegrationImportFailure IntegrationImportFailure::fromJson(const Json& json) {
    requireObject(json);
    IntegrationImportFailure f;
    f.itemId = optionalText(json, "itemId").value_or("");
    f.itemLabel = optionalText(json, "itemLabel").value_or("");
    f.attachment = optionalText(json, "attachment").value_or("");
    f.error = optionalText(json, "error").value_or("");
    return f;
}

IntegrationImportResult IntegrationImportResult::fromJson(const Json& json) {
    requireObject(json);
    IntegrationImportResult r;
    r.itemId = optionalText(json, "itemId").value_or("");
    r.itemLabel = optionalText(json, "itemLabel").value_or("");
    r.assessmentId = optionalText(json, "assessmentId").value_or("");
    r.outcome = optionalText(json, "outcome").value_or("skipped");
    return r;
}

IntegrationImportRun IntegrationImportRun::fromJson(const Json& json) {
    requireObject(json, "IntegrationImportRun");
    IntegrationImportRun run;
    run.id = requiredText(json, "id");
    run.status = optionalText(json, "status").value_or("QUEUED");
    run.cancelRequested = optionalBool(json, "cancelRequested").value_or(false);
    run.total = optionalInt(json, "total").value_or(0);
    run.done = optionalInt(json, "done").value_or(0);
    run.imported = optionalInt(json, "imported").value_or(0);
    run.updated = optionalInt(json, "updated").value_or(0);
    run.skipped = optionalInt(json, "skipped").value_or(0);
    run.failed = optionalInt(json, "failed").value_or(0);
    run.failures = readObjectList(json, "failures", IntegrationImportFailure::fromJson);
    run.results = readObjectList(json, "results", IntegrationImportResult::fromJson);
    // Read for its type only.
    (void)optionalText(json, "integrationId");
    auto lastError = optionalText(json, "lastError");
    if (lastError && !lastError->empty()) run.lastError = std::move(lastError);
    return run;
}

IntegrationImportActiveException::IntegrationImportActiveException(std::string runId, std::string message)
    : runId_(std::move(runId)), message_(std::move(message)) {}

std::optional<std::string> integrationImportActiveRunId(const std::string& conflictBody) {
    const Json body = parseErrorBody(conflictBody);
    if (!body.is_object()) return std::nullopt;
    const Json* runId = body.findMember("runId");
    if (!runId || !runId->is_string()) return std::nullopt;
    std::string id = runId->get<std::string>();
    if (id.empty()) return std::nullopt;
    return id;
}

}  // namespace vondi
