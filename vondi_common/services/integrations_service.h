#pragma once

// The client of the backend's integrations with outside systems (job
// management, accounting): as much of it as the import runs need, its records,
// and the providers that hand it and the integrations state out.

#include "engine/async/future.h"
#include "engine/state/state.h"
#include "vondi_common/utils/json.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vondi {

class HttpClientWrapper;

// One item an import run failed on.
struct IntegrationImportFailure {
    std::string itemId;
    std::string itemLabel;
    std::string attachment;
    std::string error;

    static IntegrationImportFailure fromJson(const Json& json);
};

// One item an import run handled.
struct IntegrationImportResult {
    std::string itemId;
    std::string itemLabel;
    std::string assessmentId;
    // "imported", "updated", "skipped" (the default) or "failed".
    std::string outcome = "skipped";

    static IntegrationImportResult fromJson(const Json& json);
};

// One snapshot of a server-side import run, as the backend reports it.
struct IntegrationImportRun {
    std::string id;
    // "QUEUED" when the server leaves it out.
    std::string status = "QUEUED";
    bool cancelRequested = false;
    std::int64_t total = 0;
    std::int64_t done = 0;
    std::int64_t imported = 0;
    std::int64_t updated = 0;
    std::int64_t skipped = 0;
    std::int64_t failed = 0;
    std::vector<IntegrationImportFailure> failures;
    std::vector<IntegrationImportResult> results;
    // None when absent or empty.
    std::optional<std::string> lastError;

    // While "QUEUED" or "RUNNING"; every other status is final.
    bool isActive() const { return status == "QUEUED" || status == "RUNNING"; }

    // TypeError for a reply that is not an object, a missing id or a member of the wrong type.
    static IntegrationImportRun fromJson(const Json& json);
};

// One connected account (instance) of an outside system.
class Integration {
public:
    // The fixed integration id ("fergus", "xero", ...).
    std::string id;
    std::string name;
    std::string displayName;
    std::string instanceId;
    bool isEnabled = false;
    bool isDefault = false;
};

using IntegrationPtr = std::shared_ptr<const Integration>;

class IntegrationsService {
public:
    explicit IntegrationsService(std::shared_ptr<HttpClientWrapper> http);

    // GET /go-api/integrations/<integration id>/import/<run id>; an empty or
    // non-object reply fails with TypeError.
    engine::Future<IntegrationImportRun> integrationImportRun(std::string integrationId, std::string runId);
    // GET /go-api/integrations: the reply's "integrations" objects, in order.
    engine::Future<std::vector<Json>> listIntegrations();
    // GET /go-api/integrations/<integration id>/instances: the reply's "instances" objects.
    engine::Future<std::vector<Json>> listIntegrationInstances(std::string integrationId);

private:
    std::shared_ptr<HttpClientWrapper> http_;
};

// Immutable; replaced as a whole on every change.
class IntegrationsState {
public:
    bool isLoading = false;
    std::optional<std::string> error;
    // Integration id → its instances, in load order.
    std::map<std::string, std::vector<IntegrationPtr>> integrations;

    static IntegrationsState initial() { return {}; }

    // The instances held for the id; a new empty list when there are none.
    std::vector<IntegrationPtr> getInstances(const std::string& integrationId) const;
};

// The ids of the outside systems this client knows, exact case.
const std::vector<std::string>& knownIntegrationIds();

// The objects of a reply's list member key (none when absent); TypeError for
// a reply that is no object, a member that is no list, or an element that is
// no object.
std::vector<Json> integrationReplyObjects(const Json& reply, std::string_view key, const char* what);
// One instance (or an integration's own default) under the integration id.
IntegrationPtr integrationFromJson(const Json& object, const std::string& integrationId);
// The instances whose own "integrationId" is a known id.
std::vector<IntegrationPtr> knownIntegrationInstances(const std::vector<Json>& instances);

// Which instances of which outside systems the company has connected. Kept
// for the signed-in user; starts empty until something loads it.
class IntegrationsController : public engine::Notifier<IntegrationsState> {
public:
    // Never fails: a failure is logged and kept as the state's error beside
    // the lists held before. The latest started load wins.
    engine::Future<void> loadIntegrations();

protected:
    IntegrationsState build() override { return IntegrationsState::initial(); }

private:
    std::uint64_t loads_ = 0;
};

// The service on the container's HTTP client; rebuilt when the client changes.
extern const engine::FutureProvider<std::shared_ptr<IntegrationsService>> integrationsServiceProvider;
extern const engine::NotifierProvider<IntegrationsController> integrationsControllerProvider;

}  // namespace vondi
