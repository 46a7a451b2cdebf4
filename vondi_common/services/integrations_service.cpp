#include "vondi_common/services/integrations_service.h"

#include "vondi_common/api/api_url.h"
#include "vondi_common/api/http_client_wrapper.h"
#include "vondi_common/models/json_read.h"
#include "vondi_common/providers/http_client_provider.h"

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

IntegrationsService::IntegrationsService(std::shared_ptr<HttpClientWrapper> http) : http_(std::move(http)) {}

engine::Future<IntegrationImportRun> IntegrationsService::integrationImportRun(std::string integrationId,
                                                                              std::string runId) {
    auto http = http_;
    // Each id stays one path segment whatever it holds.
    auto reply = co_await http->get(apiUrl({"integrations", integrationId, "import", runId}),
                                    {.operationName = "integrationImportRun"});
    co_return IntegrationImportRun::fromJson(reply.json());
}

std::vector<IntegrationPtr> IntegrationsState::getInstances(const std::string& integrationId) const {
    auto it = integrations.find(integrationId);
    if (it == integrations.end()) return {};
    return it->second;
}

const engine::FutureProvider<std::shared_ptr<IntegrationsService>> integrationsServiceProvider =
    engine::futureProvider("integrationsServiceProvider",
                           [](engine::Ref& ref) -> engine::Future<std::shared_ptr<IntegrationsService>> {
                               auto client = ref.watch(httpClientProvider.future());
                               co_return std::make_shared<IntegrationsService>(co_await client);
                           })
        .autoDispose();

const engine::NotifierProvider<IntegrationsController> integrationsControllerProvider =
    engine::notifierProvider<IntegrationsController>("integrationsControllerProvider");

}  // namespace vondi
