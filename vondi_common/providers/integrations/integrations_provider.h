#pragma once

// Which accounts of which outside systems the company has connected, for the
// whole container: the state screens watch, the controller that loads it and
// makes the changes, and the providers that hand them out.

#include "engine/async/future.h"
#include "engine/state/state.h"
#include "vondi_common/models/integrations/integration.h"
#include "vondi_common/utils/json.h"
#include "vondi_common/utils/latest_call.h"
#include "vondi_common/utils/ordered_map.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vondi {

class IntegrationsService;
class IntegrationAuth;
class ExportRequest;
// Defined with the exports.
class ExportResponse;

using IntegrationLists = OrderedMap<std::string, std::vector<IntegrationPtr>>;

// Immutable; replaced as a whole on every change.
class IntegrationsState {
public:
    bool isLoading = false;
    std::optional<std::string> error;
    // Integration id → its accounts, both in load order.
    IntegrationLists integrations;
    // The last export per integration, or per integration and account.
    std::map<std::string, std::shared_ptr<const ExportResponse>> lastExports;

    static IntegrationsState initial() { return {}; }

    // Naming no error clears it; the lists stay unless given.
    IntegrationsState copyWith(bool loading, std::optional<std::string> newError = std::nullopt,
                               std::optional<IntegrationLists> newIntegrations = std::nullopt,
                               std::optional<std::map<std::string, std::shared_ptr<const ExportResponse>>>
                                   newLastExports = std::nullopt) const;

    // The accounts held for the id; a new empty list when there are none.
    std::vector<IntegrationPtr> getInstances(const std::string& integrationId) const;
    IntegrationPtr getInstance(const std::string& integrationId, const std::string& instanceId) const;
    std::size_t getInstanceCount(const std::string& integrationId) const;
    // The default account, else the first; none without accounts.
    IntegrationPtr getIntegration(const std::string& integrationId) const;
    bool hasEnabledInstance(const std::string& integrationId) const;
};

// Kept for the signed-in user; starts empty until a screen loads it.
class IntegrationsController : public engine::Notifier<IntegrationsState> {
public:
    // Never fails: a failure is logged and kept as the state's error beside
    // the lists held before. The latest started load wins.
    engine::Future<void> loadIntegrations();

    // Each reloads after success; a failure is kept as the error and rethrown, with no reload.
    engine::Future<void> createInstance(std::string integrationId, std::string displayName,
                                        std::shared_ptr<const IntegrationAuth> auth,
                                        std::optional<Json> customSettings = std::nullopt);
    engine::Future<void> updateInstance(std::string integrationId, std::string instanceId,
                                        std::optional<std::string> displayName = std::nullopt,
                                        std::shared_ptr<const IntegrationAuth> auth = nullptr,
                                        std::optional<Json> customSettings = std::nullopt);
    engine::Future<void> deleteInstance(std::string integrationId, std::string instanceId);
    engine::Future<void> setDefaultInstance(std::string integrationId, std::string instanceId);
    // Disables the Fergus integration.
    engine::Future<void> disableIntegration();

    // False for every failure; the state is left as it is.
    engine::Future<bool> testConnection(std::string integrationId, std::optional<std::string> instanceId = std::nullopt);

    // The export through the integration's default account, or a named one.
    // isLoading stays set for the whole export, a queued run's wait too; the
    // result is kept in lastExports under "<integration>" or
    // "<integration>:<instance>". A failure is kept as the error, the earlier
    // results stay, and it is rethrown.
    engine::Future<std::shared_ptr<const ExportResponse>> exportViaIntegration(
        std::string integrationId, std::shared_ptr<const ExportRequest> request);
    engine::Future<std::shared_ptr<const ExportResponse>> exportViaInstance(
        std::string integrationId, std::string instanceId, std::shared_ptr<const ExportRequest> request);

protected:
    IntegrationsState build() override { return IntegrationsState::initial(); }

private:
    engine::Future<std::shared_ptr<const ExportResponse>> runExport(std::string integrationId,
                                                                    std::optional<std::string> instanceId,
                                                                    std::shared_ptr<const ExportRequest> request);
    engine::Future<void> change(std::function<engine::Future<void>(IntegrationsService&)> call, std::string success,
                                std::string failure, Json properties);

    LatestCall loads_;
};

// The service on the container's HTTP client; rebuilt when the client changes.
extern const engine::FutureProvider<std::shared_ptr<IntegrationsService>> integrationsServiceProvider;
extern const engine::NotifierProvider<IntegrationsController> integrationsControllerProvider;
// getIntegration of the id, following the controller's state.
extern const engine::ProviderFamily<IntegrationPtr, std::string> integrationProvider;

}  // namespace vondi
