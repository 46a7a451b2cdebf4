#include "vondi_common/services/integrations_service.h"

#include "vondi_common/api/api_error.h"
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

namespace {

void addInstance(QueryParameters& query, const std::optional<std::string>& instanceId) {
    if (instanceId && !instanceId->empty()) query.emplace_back("instanceId", *instanceId);
}

void addOffset(QueryParameters& query, std::int64_t offset) {
    if (offset > 0) query.emplace_back("offset", std::to_string(offset));
}

// GET url, its reply read with read.
template <typename T>
engine::Future<T> getImportReply(std::shared_ptr<HttpClientWrapper> http, std::string url, std::string operationName,
                                 T (*read)(const Json&)) {
    auto reply = co_await http->get(std::move(url), {.operationName = std::move(operationName)});
    co_return read(reply.json());
}

// The active run named by a refused start, when the refusal names one.
std::optional<std::string> activeRunOf(const ApiError& error) {
    if (error.code() != "HTTP_409") return std::nullopt;
    return integrationImportActiveRunId(error.causeText());
}

}  // namespace

engine::Future<IntegrationImportRun> IntegrationsService::cancelIntegrationImport(std::string integrationId,
                                                                                 std::string runId) {
    auto http = http_;
    auto reply = co_await http->post(apiUrl({"integrations", integrationId, "import", runId, "cancel"}),
                                     {.operationName = "cancelIntegrationImport"});
    co_return IntegrationImportRun::fromJson(reply.json());
}

engine::Future<FergusImportJobPage> IntegrationsService::fergusImportJobs(std::optional<std::string> cursor,
                                                                         FergusImportFilter filter,
                                                                         std::optional<std::string> instanceId) {
    QueryParameters query = filter.query();
    query.emplace_back("limit", "50");
    if (cursor && !cursor->empty()) query.emplace_back("cursor", *cursor);
    addInstance(query, instanceId);
    return getImportReply(http_, apiUrl({"integrations", "fergus", "import", "jobs"}, query), "fergusImportJobs",
                          &FergusImportJobPage::fromJson);
}

engine::Future<std::vector<FergusImportQuote>> IntegrationsService::fergusJobQuotes(
    std::int64_t jobId, std::optional<std::string> instanceId) {
    QueryParameters query;
    addInstance(query, instanceId);
    return getImportReply(http_, apiUrl({"integrations", "fergus", "jobs", std::to_string(jobId), "quotes"}, query),
                          "fergusJobQuotes", &fergusQuotesFromReply);
}

engine::Future<DizaredezedImportOpportunityPage> IntegrationsService::dizaredezedImportOpportunities(
    DizaredezedImportFilter filter, std::optional<std::string> instanceId, std::int64_t offset) {
    QueryParameters query = filter.query();
    addOffset(query, offset);
    addInstance(query, instanceId);
    return getImportReply(http_, apiUrl({"integrations", "dizaredezed", "import", "opportunities"}, query),
                          "dizaredezedImportOpportunities", &DizaredezedImportOpportunityPage::fromJson);
}

engine::Future<PrimeEcoImportJobPage> IntegrationsService::primeEcoImportJobs(PrimeEcoImportFilter filter,
                                                                             std::optional<std::string> instanceId,
                                                                             std::int64_t offset) {
    QueryParameters query = filter.query();
    addOffset(query, offset);
    addInstance(query, instanceId);
    return getImportReply(http_, apiUrl({"integrations", "primeeco", "import", "jobs"}, query), "primeEcoImportJobs",
                          &PrimeEcoImportJobPage::fromJson);
}

engine::Future<std::vector<PrimeEcoImportEstimate>> IntegrationsService::primeEcoJobEstimates(
    std::string jobId, std::optional<std::string> instanceId) {
    QueryParameters query;
    addInstance(query, instanceId);
    return getImportReply(http_, apiUrl({"integrations", "primeeco", "jobs", jobId, "estimates"}, query),
                          "primeEcoJobEstimates", &primeEcoEstimatesFromReply);
}

Json integrationImportStartBody(const Json& assessmentDefaults, AssessmentType category,
                                IntegrationImportExisting existing, bool includeAttachments,
                                const std::optional<std::string>& instanceId, Json selection) {
    Json body = Json::object();
    body["instanceId"] = instanceId && !instanceId->empty() ? Json(*instanceId) : Json();
    body["category"] = std::string(category.wireText());
    body["includeAttachments"] = includeAttachments;
    body["skipImported"] = existing == IntegrationImportExisting::skip;
    body["createNew"] = existing == IntegrationImportExisting::createNew;
    body["selection"] = std::move(selection);
    body["assessmentDefaults"] = assessmentDefaults;
    return body;
}

engine::Future<std::string> IntegrationsService::startImport(std::string integrationId, std::string operationName,
                                                            Json body) {
    auto http = http_;
    std::optional<HttpResponse> reply;
    try {
        reply = co_await http->post(apiUrl({"integrations", integrationId, "import"}),
                                    {.body = std::move(body), .operationName = operationName});
    } catch (const ApiError& error) {
        if (auto runId = activeRunOf(error)) throw IntegrationImportActiveException(*runId, error.message());
        throw;
    }
    co_return requiredText(reply->json(), "runId");
}

engine::Future<std::string> IntegrationsService::startFergusImport(Json assessmentDefaults, AssessmentType category,
                                                                  IntegrationImportExisting existing,
                                                                  bool includeAttachments,
                                                                  std::optional<std::string> instanceId,
                                                                  FergusImportSelection selection) {
    return startImport("fergus", "startFergusImport",
                       integrationImportStartBody(assessmentDefaults, category, existing, includeAttachments,
                                                  instanceId, selection.toJson()));
}

engine::Future<std::string> IntegrationsService::startDizaredezedImport(Json assessmentDefaults,
                                                                       AssessmentType category,
                                                                       IntegrationImportExisting existing,
                                                                       bool includeAttachments,
                                                                       std::optional<std::string> instanceId,
                                                                       DizaredezedImportSelection selection) {
    return startImport("dizaredezed", "startDizaredezedImport",
                       integrationImportStartBody(assessmentDefaults, category, existing, includeAttachments,
                                                  instanceId, selection.toJson()));
}

engine::Future<std::string> IntegrationsService::startPrimeEcoImport(Json assessmentDefaults, AssessmentType category,
                                                                    IntegrationImportExisting existing,
                                                                    bool includeAttachments,
                                                                    std::optional<std::string> instanceId,
                                                                    PrimeEcoImportSelection selection) {
    return startImport("primeeco", "startPrimeEcoImport",
                       integrationImportStartBody(assessmentDefaults, category, existing, includeAttachments,
                                                  instanceId, selection.toJson()));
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
