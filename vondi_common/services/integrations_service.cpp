#include "vondi_common/services/integrations_service.h"

#include "vondi_common/api/api_url.h"
#include "vondi_common/api/http_client_wrapper.h"
#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/utils/error_text.h"
#include "vondi_common/models/json_read.h"
#include "vondi_common/providers/http_client_provider.h"

#include <algorithm>
#include <exception>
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

engine::Future<std::vector<Json>> IntegrationsService::listIntegrations() {
    auto http = http_;
    auto reply = co_await http->get(apiUrl({"integrations"}), {.operationName = "listIntegrations"});
    co_return integrationReplyObjects(reply.json(), "integrations", "Integrations");
}

engine::Future<std::vector<Json>> IntegrationsService::listIntegrationInstances(std::string integrationId) {
    auto http = http_;
    auto reply = co_await http->get(apiUrl({"integrations", integrationId, "instances"}),
                                    {.operationName = "listIntegrationInstances"});
    co_return integrationReplyObjects(reply.json(), "instances", "IntegrationInstances");
}

const std::vector<std::string>& knownIntegrationIds() {
    static const std::vector<std::string> ids = {"fergus", "xero", "quickbooks", "myob", "primeeco", "dizaredezed"};
    return ids;
}

std::vector<Json> integrationReplyObjects(const Json& reply, std::string_view key, const char* what) {
    requireObject(reply, what);
    std::vector<Json> out;
    const Json* list = presentMember(reply, key);
    if (!list) return out;
    if (!list->is_array()) throw TypeError(std::string(what) + ": \"" + std::string(key) + "\" is not a list");
    for (const Json& element : *list) {
        requireObject(element, what);
        out.push_back(element);
    }
    return out;
}

IntegrationPtr integrationFromJson(const Json& object, const std::string& integrationId) {
    auto integration = std::make_shared<Integration>();
    integration->id = integrationId;
    integration->displayName = optionalText(object, "displayName").value_or("");
    integration->name = optionalText(object, "name").value_or("");
    integration->instanceId = optionalText(object, "instanceId").value_or("");
    integration->isEnabled = optionalBool(object, "isEnabled").value_or(false);
    integration->isDefault = optionalBool(object, "isDefault").value_or(false);
    return integration;
}

std::vector<IntegrationPtr> knownIntegrationInstances(const std::vector<Json>& instances) {
    const auto& known = knownIntegrationIds();
    std::vector<IntegrationPtr> out;
    for (const Json& instance : instances) {
        const std::string own = optionalText(instance, "integrationId").value_or("");
        if (std::find(known.begin(), known.end(), own) == known.end()) continue;
        out.push_back(integrationFromJson(instance, own));
    }
    return out;
}

engine::Future<void> IntegrationsController::loadIntegrations() {
    auto self = shared_from_this();
    const std::uint64_t load = ++loads_;
    auto current = [&] { return mounted() && loads_ == load; };
    {
        IntegrationsState loading = state();
        loading.isLoading = true;
        loading.error.reset();
        setState(std::move(loading));
    }
    std::exception_ptr failure;
    try {
        std::shared_ptr<IntegrationsService> service = co_await ref().read(integrationsServiceProvider.future());
        if (!current()) co_return;
        std::vector<Json> listed = co_await service->listIntegrations();
        if (!current()) co_return;
        std::map<std::string, std::vector<IntegrationPtr>> integrations;
        std::size_t totalInstances = 0;
        for (const Json& entry : listed) {
            if (!optionalBool(entry, "isConfigured").value_or(false)) continue;
            const std::string id = requiredText(entry, "id");
            std::vector<IntegrationPtr> instances;
            std::exception_ptr instancesFailure;
            try {
                instances = knownIntegrationInstances(co_await service->listIntegrationInstances(id));
            } catch (...) {
                instancesFailure = std::current_exception();
            }
            if (!current()) co_return;
            if (instancesFailure) {
                logWarning("Failed to list instances for " + id + ", using default",
                           Json::object({{"error", errorText(instancesFailure)}}));
                instances = {integrationFromJson(entry, id)};
            }
            totalInstances += instances.size();
            integrations[id] = std::move(instances);
        }
        logInfo("Loaded integrations", Json::object({{"providers", static_cast<std::int64_t>(integrations.size())},
                                                     {"totalInstances", static_cast<std::int64_t>(totalInstances)}}));
        IntegrationsState loaded;
        loaded.integrations = std::move(integrations);
        setState(std::move(loaded));
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!current()) co_return;
    const std::string text = errorText(failure);
    logError("Failed to load integrations", Json::object({{"error", text}}));
    IntegrationsState failed = state();
    failed.isLoading = false;
    failed.error = text;
    setState(std::move(failed));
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
    engine::notifierProvider<IntegrationsController>("integrationsControllerProvider").userScoped();

}  // namespace vondi
