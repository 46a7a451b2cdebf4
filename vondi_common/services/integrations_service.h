#pragma once

// The client of the backend's integrations with outside systems (job
// management, accounting): as much of it as the import runs need, its records,
// and the providers that hand it and the integrations state out.

#include "engine/async/future.h"
#include "engine/state/state.h"
#include "vondi_common/models/assessment_type.h"
#include "vondi_common/models/integrations/import_filters.h"
#include "vondi_common/models/integrations/import_listings.h"
#include "vondi_common/models/integrations/import_selections.h"
#include "vondi_common/models/integrations/integration_import_run.h"
#include "vondi_common/utils/json.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vondi {

class HttpClientWrapper;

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
    // POST …/<integration id>/import/<run id>/cancel without a body: the run as the reply gives it.
    engine::Future<IntegrationImportRun> cancelIntegrationImport(std::string integrationId, std::string runId);

    // One page of Fergus jobs (50 at most) after cursor; an empty cursor or instance is left out.
    engine::Future<FergusImportJobPage> fergusImportJobs(std::optional<std::string> cursor, FergusImportFilter filter,
                                                         std::optional<std::string> instanceId);
    engine::Future<std::vector<FergusImportQuote>> fergusJobQuotes(std::int64_t jobId,
                                                                   std::optional<std::string> instanceId);
    // The opportunities after the first offset ones.
    engine::Future<DizaredezedImportOpportunityPage> dizaredezedImportOpportunities(
        DizaredezedImportFilter filter, std::optional<std::string> instanceId, std::int64_t offset);
    engine::Future<PrimeEcoImportJobPage> primeEcoImportJobs(PrimeEcoImportFilter filter,
                                                             std::optional<std::string> instanceId,
                                                             std::int64_t offset);
    engine::Future<std::vector<PrimeEcoImportEstimate>> primeEcoJobEstimates(std::string jobId,
                                                                             std::optional<std::string> instanceId);

    // Each starts one run and gives its id. A refusal because a run is active
    // already throws IntegrationImportActiveException with that run's id;
    // every other failure comes through unchanged.
    engine::Future<std::string> startFergusImport(Json assessmentDefaults, AssessmentType category,
                                                  IntegrationImportExisting existing, bool includeAttachments,
                                                  std::optional<std::string> instanceId,
                                                  FergusImportSelection selection);
    engine::Future<std::string> startDizaredezedImport(Json assessmentDefaults, AssessmentType category,
                                                       IntegrationImportExisting existing, bool includeAttachments,
                                                       std::optional<std::string> instanceId,
                                                       DizaredezedImportSelection selection);
    engine::Future<std::string> startPrimeEcoImport(Json assessmentDefaults, AssessmentType category,
                                                    IntegrationImportExisting existing, bool includeAttachments,
                                                    std::optional<std::string> instanceId,
                                                    PrimeEcoImportSelection selection);
    // GET /go-api/integrations: the reply's "integrations" objects, in order.
    engine::Future<std::vector<Json>> listIntegrations();
    // GET /go-api/integrations/<integration id>/instances: the reply's "instances" objects.
    engine::Future<std::vector<Json>> listIntegrationInstances(std::string integrationId);

private:
    engine::Future<std::string> startImport(std::string integrationId, std::string operationName, Json body);

    std::shared_ptr<HttpClientWrapper> http_;
};

// The start body, keys in the order the backend documents them.
Json integrationImportStartBody(const Json& assessmentDefaults, AssessmentType category,
                                IntegrationImportExisting existing, bool includeAttachments,
                                const std::optional<std::string>& instanceId, Json selection);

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
