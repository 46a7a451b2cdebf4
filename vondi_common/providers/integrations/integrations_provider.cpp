/*
 * Loads the user's configured integrations into an immutable state and runs the changes,
 * connection tests and exports made through them. Each operation awaits the service from its
 * provider, which is built on the shared HTTP client. Changes go through one routine that reloads
 * all lists on success, so the state is taken from the service and not patched locally. Exports
 * share another routine that records the last response. State is published after an await only
 * while the controller is mounted, and a load must also still be the newest.
 */
#include "vondi_common/providers/integrations/integrations_provider.h"

#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/models/integrations/integration_settings.h"
#include "vondi_common/providers/http_client_provider.h"
#include "vondi_common/services/integration_registry.h"
#include "vondi_common/services/integrations_service.h"
#include "vondi_common/utils/error_text.h"

#include <algorithm>

namespace vondi {

// The flag and the error are replaced on every call, so leaving the error out clears it. Lists and
// exports are kept unless new ones are passed; an empty map that is passed does replace the old
// one.
IntegrationsState IntegrationsState::copyWith(
    bool loading, std::optional<std::string> newError, std::optional<IntegrationLists> newIntegrations,
    std::optional<std::map<std::string, std::shared_ptr<const ExportResponse>>> newLastExports) const {
    IntegrationsState next;
    next.isLoading = loading;
    next.error = std::move(newError);
    next.integrations = newIntegrations ? std::move(*newIntegrations) : integrations;
    next.lastExports = newLastExports ? std::move(*newLastExports) : lastExports;
    return next;
}

std::vector<IntegrationPtr> IntegrationsState::getInstances(const std::string& integrationId) const {
    const auto it = integrations.find(integrationId);
    if (it == integrations.end()) return {};
    return it->second;
}

// Gives null both for an unknown integration and for an unknown instance; null entries are
// skipped.
IntegrationPtr IntegrationsState::getInstance(const std::string& integrationId, const std::string& instanceId) const {
    const auto it = integrations.find(integrationId);
    if (it == integrations.end()) return nullptr;
    for (const auto& integration : it->second) {
        if (integration && integration->instanceId() == instanceId) return integration;
    }
    return nullptr;
}

std::size_t IntegrationsState::getInstanceCount(const std::string& integrationId) const {
    const auto it = integrations.find(integrationId);
    return it == integrations.end() ? 0 : it->second.size();
}

// Prefers the first instance marked as default. With three accounts and no default among them, the
// first in the list stands in; null means there are no instances at all.
IntegrationPtr IntegrationsState::getIntegration(const std::string& integrationId) const {
    const auto it = integrations.find(integrationId);
    if (it == integrations.end() || it->second.empty()) return nullptr;
    for (const auto& integration : it->second) {
        if (integration && integration->isDefault()) return integration;
    }
    return it->second.front();
}

bool IntegrationsState::hasEnabledInstance(const std::string& integrationId) const {
    const auto it = integrations.find(integrationId);
    if (it == integrations.end()) return false;
    return std::any_of(it->second.begin(), it->second.end(),
                       [](const IntegrationPtr& integration) { return integration && integration->isEnabled(); });
}

namespace {

// Takes the properties by value, so a caller can either hand over its own or keep them.
Json withFailure(Json properties, const std::string& text, const std::string& stack) {
    properties["error"] = text;
    properties["stackTrace"] = stack;
    return properties;
}

}  // namespace

engine::Future<void> IntegrationsController::loadIntegrations() {
    // Held in the coroutine frame so that the controller outlives every suspension below, even if
    // its container lets go of it.
    auto self = shared_from_this();
    const LatestCall::Ticket load = loads_.begin();
    // A newer load owns the state, and a disposed controller publishes nothing.
    auto current = [&] { return mounted() && load.current(); };
    // Clears the previous error but keeps the old lists, so they can still be read while the new
    // ones load.
    setState(state().copyWith(true));
    std::exception_ptr failure;
    std::string stack;
    try {
        std::shared_ptr<IntegrationsService> service = co_await ref().read(integrationsServiceProvider.future());
        if (!current()) co_return;
        std::vector<IntegrationSettingsPtr> listed = co_await service->listIntegrations();
        if (!current()) co_return;
        IntegrationLists lists;
        std::size_t totalInstances = 0;
        // Files each instance under the id it reports itself, which creates the list on first use.
        const auto append = [&](IntegrationPtr integration) {
            ++totalInstances;
            lists[integration->id()].push_back(std::move(integration));
        };
        for (const IntegrationSettingsPtr& entry : listed) {
            // An integration that is not configured gets no entry, so its instance count reads 0.
            if (!entry->isConfigured) continue;
            const std::string id = entry->integrationId;
            // Confines a failure to one integration, so the others still load. The exception is
            // kept and dealt with after the handler, once the load is known to be current.
            std::exception_ptr instancesFailure;
            try {
                const std::vector<IntegrationSettingsPtr> instances = co_await service->listInstances(id);
                if (!current()) co_return;
                // One by one, so what was built before a misfit stays.
                for (const IntegrationSettingsPtr& instance : instances) {
                    // A null from the registry leaves that instance out without counting as a
                    // failure. If the third of three builds throws, the first two stay and the
                    // integration's own record is appended behind them, giving three entries.
                    if (auto built = IntegrationRegistry::build(instance->integrationId, instance)) append(std::move(built));
                }
            } catch (...) {
                instancesFailure = std::current_exception();
            }
            // Needed again here because a throwing listing skips the check inside the try block,
            // and a newer load may have begun during that wait.
            if (!current()) co_return;
            if (instancesFailure) {
                logWarning("Failed to list instances for " + id + ", using default",
                           Json::object({{"error", errorText(instancesFailure)}}));
                // The integration's own record stands in for its accounts.
                if (auto own = IntegrationRegistry::build(id, entry)) append(std::move(own));
            }
        }
        logInfo("Loaded integrations", Json::object({{"providers", std::to_string(lists.size())},
                                                     {"totalInstances", std::to_string(totalInstances)}}));
        // Replaces the lists as a whole, so integrations that are gone from the service disappear;
        // the last exports are kept.
        setState(state().copyWith(false, std::nullopt, std::move(lists)));
        co_return;
    } catch (...) {
        failure = std::current_exception();
        stack = engine::detail::stackTextForCurrentException();
    }
    const std::string text = errorText(failure);
    logError("Failed to load integrations", withFailure(Json::object(), text, stack));
    // The failure is logged even for an outdated load, but only the current one may show its
    // error. The lists of the last successful load stay beside it.
    if (!current()) co_return;
    setState(state().copyWith(false, text));
}

// Common path of the create, update, delete, set-default and disable calls: mark as loading, run
// the call, then either reload or publish the error and pass it on. The function is taken by value
// so that it lives in the coroutine frame while its future is pending.
engine::Future<void> IntegrationsController::change(std::function<engine::Future<void>(IntegrationsService&)> call,
                                                    std::string success, std::string failure, Json properties) {
    auto self = shared_from_this();
    setState(state().copyWith(true));
    std::exception_ptr error;
    std::string stack;
    try {
        std::shared_ptr<IntegrationsService> service = co_await ref().read(integrationsServiceProvider.future());
        co_await call(*service);
        logInfo(success, properties);
    } catch (...) {
        error = std::current_exception();
        stack = engine::detail::stackTextForCurrentException();
    }
    if (!error) {
        // The reload also lowers the loading flag. It handles its own failures, so a change that
        // succeeded is still reported as a success when only the reload fails; the reload's error
        // then stands in the state.
        if (mounted()) co_await loadIntegrations();
        co_return;
    }
    const std::string text = errorText(error);
    logError(failure, withFailure(std::move(properties), text, stack));
    // A later load already owns the flag and the lists.
    if (mounted()) setState(state().copyWith(false, text));
    // The state is updated first, then the caller gets the original exception and can react to it
    // as well.
    std::rethrow_exception(error);
}

// The lambda captures copies because this function returns as soon as change first suspends,
// before the service has been obtained. The properties name only the id and the display name,
// which keeps credentials and custom settings out of them.
engine::Future<void> IntegrationsController::createInstance(std::string integrationId, std::string displayName,
                                                            std::shared_ptr<const IntegrationAuth> auth,
                                                            std::optional<Json> customSettings) {
    Json properties = Json::object({{"integrationId", integrationId}, {"displayName", displayName}});
    return change(
        [integrationId, displayName, auth, customSettings](IntegrationsService& service) {
            return service.createInstance(integrationId, displayName, auth, customSettings);
        },
        "Created integration instance", "Failed to create integration instance", std::move(properties));
}

// An absent display name or custom settings is passed on as absent, leaving its meaning to the
// service.
engine::Future<void> IntegrationsController::updateInstance(std::string integrationId, std::string instanceId,
                                                            std::optional<std::string> displayName,
                                                            std::shared_ptr<const IntegrationAuth> auth,
                                                            std::optional<Json> customSettings) {
    Json properties = Json::object({{"integrationId", integrationId}, {"instanceId", instanceId}});
    return change(
        [integrationId, instanceId, displayName, auth, customSettings](IntegrationsService& service) {
            return service.updateInstance(integrationId, instanceId, displayName, auth, customSettings);
        },
        "Updated integration instance", "Failed to update integration instance", std::move(properties));
}

engine::Future<void> IntegrationsController::deleteInstance(std::string integrationId, std::string instanceId) {
    Json properties = Json::object({{"integrationId", integrationId}, {"instanceId", instanceId}});
    return change([integrationId, instanceId](
                      IntegrationsService& service) { return service.deleteInstance(integrationId, instanceId); },
                  "Deleted integration instance", "Failed to delete integration instance", std::move(properties));
}

engine::Future<void> IntegrationsController::setDefaultInstance(std::string integrationId, std::string instanceId) {
    Json properties = Json::object({{"integrationId", integrationId}, {"instanceId", instanceId}});
    return change([integrationId, instanceId](
                      IntegrationsService& service) { return service.setDefaultInstance(integrationId, instanceId); },
                  "Set default integration instance", "Failed to set default instance", std::move(properties));
}

// The id in the properties only labels the log records; the service call takes none.
engine::Future<void> IntegrationsController::disableIntegration() {
    return change([](IntegrationsService& service) { return service.disable(); }, "Disabled integration",
                  "Failed to disable integration", Json::object({{"integrationId", "fergus"}}));
}

// Leaves the state alone, so no loading flag or error appears. False stands both for a test that
// failed and for a call that threw; only the log tells them apart.
engine::Future<bool> IntegrationsController::testConnection(std::string integrationId,
                                                            std::optional<std::string> instanceId) {
    auto self = shared_from_this();
    std::exception_ptr error;
    std::string stack;
    try {
        std::shared_ptr<IntegrationsService> service = co_await ref().read(integrationsServiceProvider.future());
        const bool success = co_await service->testConnection(integrationId, instanceId);
        logInfo("Integration connection test",
                Json::object({{"integrationId", integrationId}, {"success", success ? "true" : "false"}}));
        co_return success;
    } catch (...) {
        error = std::current_exception();
        stack = engine::detail::stackTextForCurrentException();
    }
    logError("Failed to test integration connection",
             withFailure(Json::object({{"integrationId", integrationId}}), errorText(error), stack));
    co_return false;
}

engine::Future<std::shared_ptr<const ExportResponse>> IntegrationsController::exportViaIntegration(
    std::string integrationId, std::shared_ptr<const ExportRequest> request) {
    return runExport(std::move(integrationId), std::nullopt, std::move(request));
}

engine::Future<std::shared_ptr<const ExportResponse>> IntegrationsController::exportViaInstance(
    std::string integrationId, std::string instanceId, std::shared_ptr<const ExportRequest> request) {
    return runExport(std::move(integrationId), std::move(instanceId), std::move(request));
}

// Body of both export calls; whether an instance id is present picks the service call, the log
// text and the key of the result. The request must not be null, as its assessment id is read
// before the try block.
engine::Future<std::shared_ptr<const ExportResponse>> IntegrationsController::runExport(
    std::string integrationId, std::optional<std::string> instanceId, std::shared_ptr<const ExportRequest> request) {
    auto self = shared_from_this();
    Json properties = Json::object({{"integrationId", integrationId}});
    if (instanceId) properties["instanceId"] = *instanceId;
    properties["assessmentId"] = request->assessmentId;
    setState(state().copyWith(true));
    std::exception_ptr error;
    std::string stack;
    try {
        std::shared_ptr<IntegrationsService> service = co_await ref().read(integrationsServiceProvider.future());
        ExportResponsePtr result = instanceId ? co_await service->exportWithInstance(integrationId, *instanceId, request)
                                              : co_await service->exportAssessment(integrationId, request);
        // A copy, so the success entry does not end up in the failure record if something later in
        // the block throws.
        Json done = properties;
        done["success"] = result->success ? "true" : "false";
        logInfo(instanceId ? "Exported via integration instance" : "Exported via integration", done);
        // Ended with its user: the next user's state is not this export's.
        if (mounted()) {
            auto exports = state().lastExports;
            // An export through instance "b" of integration "a" is kept under "a:b", one without
            // an instance under "a", so neither overwrites the other. A response that reports no
            // success is stored too, and a later export with the same key replaces it.
            exports[instanceId ? integrationId + ":" + *instanceId : integrationId] = result;
            setState(state().copyWith(false, std::nullopt, std::nullopt, std::move(exports)));
        }
        co_return result;
    } catch (...) {
        error = std::current_exception();
        stack = engine::detail::stackTextForCurrentException();
    }
    const std::string text = errorText(error);
    logError(instanceId ? "Failed to export via integration instance" : "Failed to export via integration",
             withFailure(std::move(properties), text, stack));
    if (mounted()) setState(state().copyWith(false, text));
    // The caller gets the exception even when the controller is no longer mounted and the state
    // was left alone.
    std::rethrow_exception(error);
}

const engine::FutureProvider<std::shared_ptr<IntegrationsService>> integrationsServiceProvider =
    engine::futureProvider("integrationsServiceProvider",
                           [](engine::Ref& ref) -> engine::Future<std::shared_ptr<IntegrationsService>> {
                               // Watched and not just read, so a change of client rebuilds the
                               // service around the new one.
                               auto client = ref.watch(httpClientProvider.future());
                               co_return std::make_shared<IntegrationsService>(co_await client);
                           })
        .autoDispose();

const engine::NotifierProvider<IntegrationsController> integrationsControllerProvider =
    engine::notifierProvider<IntegrationsController>("integrationsControllerProvider").userScoped();

// Depends on the whole controller state, so it is worked out again on any state change, and gives
// null until a load has found an instance.
const engine::ProviderFamily<IntegrationPtr, std::string> integrationProvider = engine::providerFamily<std::string>(
    "integrationProvider", [](engine::Ref& ref, const std::string& integrationId) {
        return ref.watch(integrationsControllerProvider).getIntegration(integrationId);
    });

}  // namespace vondi
