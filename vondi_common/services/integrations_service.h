#pragma once

// The client of the backend's integrations with outside systems (job
// management, accounting): the integrations and their connected accounts,
// the import runs and the settings dispatch. The state and its providers are
// in vondi_common/providers/integrations/.

#include "engine/async/clock.h"
#include "engine/async/future.h"
#include "vondi_common/api/api_url.h"
#include "vondi_common/models/assessment_type.h"
#include "vondi_common/models/integrations/import_filters.h"
#include "vondi_common/models/integrations/dizaredezed_export_records.h"
#include "vondi_common/models/integrations/export_links.h"
#include "vondi_common/models/integrations/export_requests.h"
#include "vondi_common/models/integrations/export_response.h"
#include "vondi_common/models/integrations/import_listings.h"
#include "vondi_common/models/integrations/import_selections.h"
#include "vondi_common/models/integrations/integration.h"
#include "vondi_common/models/integrations/integration_export_run.h"
#include "vondi_common/models/integrations/integration_import_run.h"
#include "vondi_common/models/integrations/prime_eco_records.h"
#include "vondi_common/utils/json.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vondi {

class HttpClientWrapper;

class IntegrationSettings;
class IntegrationAuth;
struct DizaredezedInboundSettings;
struct DizaredezedCostCode;

using IntegrationSettingsPtr = std::shared_ptr<const IntegrationSettings>;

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
    // The integration-level records, each of the class its own "integrationId" names.
    engine::Future<std::vector<IntegrationSettingsPtr>> listIntegrations();
    // The integration's accounts, each read as that integration's class.
    engine::Future<std::vector<IntegrationSettingsPtr>> listInstances(std::string integrationId);
    // Only 201 counts as created.
    engine::Future<void> createInstance(std::string integrationId, std::string displayName,
                                        std::shared_ptr<const IntegrationAuth> auth,
                                        std::optional<Json> customSettings = std::nullopt);
    // Sends only the parts given (a null auth is none).
    engine::Future<void> updateInstance(std::string integrationId, std::string instanceId,
                                        std::optional<std::string> displayName = std::nullopt,
                                        std::shared_ptr<const IntegrationAuth> auth = nullptr,
                                        std::optional<Json> customSettings = std::nullopt);
    engine::Future<void> deleteInstance(std::string integrationId, std::string instanceId);
    engine::Future<void> setDefaultInstance(std::string integrationId, std::string instanceId);
    // The reply's "success"; false for every failure, which it never throws.
    engine::Future<bool> testConnection(std::string integrationId, std::optional<std::string> instanceId = std::nullopt);
    // Disables the Fergus integration.
    engine::Future<void> disable();

    // Bare calls: nothing logged or reported, every failure comes through unchanged.
    engine::Future<DizaredezedInboundSettings> dizaredezedInboundSettings(
        std::optional<std::string> instanceId = std::nullopt);
    // The statuses the backend stored.
    engine::Future<std::vector<std::string>> configureDizaredezedInbound(
        std::vector<std::string> statuses, std::optional<std::string> instanceId = std::nullopt);
    engine::Future<std::vector<DizaredezedCostCode>> dizaredezedCostCodes(
        std::optional<std::string> instanceId = std::nullopt);

    // The export panels' previews and lookups: bare calls, HTTP errors
    // through unchanged. The PrimeEco ones accept only 200; another success
    // status throws IntegrationsServiceException with the reply body.
    engine::Future<DizaredezedExportPreview> dizaredezedExportPreview(std::string assessmentId,
                                                                      std::optional<std::string> instanceId);
    // One page; the search is trimmed.
    engine::Future<DizaredezedOpportunityPage> searchDizaredezedOpportunities(std::optional<std::string> instanceId,
                                                                             std::int64_t offset, std::string search);
    engine::Future<DizaredezedPhotoImport> importDizaredezedPhotos(std::string assessmentId,
                                                                   std::optional<std::string> instanceId);
    engine::Future<PrimeEcoExportPreview> primeEcoExportPreview(std::string assessmentId, bool createEstimate,
                                                                std::optional<std::string> estimateId,
                                                                std::optional<std::string> instanceId,
                                                                std::optional<std::string> jobId);
    // With refresh, the backend fetches the lists from Prime again first.
    engine::Future<PrimeEcoLookups> primeEcoLookups(std::optional<std::string> instanceId, bool refresh);
    engine::Future<PrimeEcoJobPage> searchPrimeEcoJobs(std::optional<std::string> instanceId, std::int64_t offset,
                                                       std::string search);

    // Exports the request's assessment: 200 gives the result at once, 202 a
    // queued run followed to its end (Fergus, Dizaredezed and PrimeEco are
    // asked to queue). A refusal while an export of the integration runs
    // throws IntegrationExportActiveException, unreported; every other
    // failure is reported and rethrown.
    engine::Future<ExportResponsePtr> exportAssessment(std::string integrationId, ExportRequestPtr request);
    engine::Future<ExportResponsePtr> exportWithInstance(std::string integrationId, std::string instanceId,
                                                         ExportRequestPtr request);
    // Reads the run every exportPollInterval until it ends; no bound of its
    // own: the backend ends every run, and a failed read ends the wait.
    engine::Future<ExportResponsePtr> awaitExportRun(std::string integrationId, std::string runId);
    engine::Future<IntegrationExportRun> integrationExportRun(std::string integrationId, std::string runId);
    // Unreported; HTTP errors reach the caller.
    engine::Future<std::vector<AssessmentExportLink>> assessmentExportLinks(std::string assessmentId);
    engine::Future<FergusExportLink> fergusExportLink(std::string assessmentId,
                                                      std::optional<std::string> instanceId = std::nullopt);

    engine::Duration exportPollInterval = engine::seconds(2);

private:
    engine::Future<ExportResponsePtr> runExport(std::string integrationId, std::optional<std::string> instanceId,
                                                ExportRequestPtr request);
    engine::Future<std::string> startImport(std::string integrationId, std::string operationName, Json body);

    std::shared_ptr<HttpClientWrapper> http_;
};

// The start body, keys in the order the backend documents them.
Json integrationImportStartBody(const Json& assessmentDefaults, AssessmentType category,
                                IntegrationImportExisting existing, bool includeAttachments,
                                const std::optional<std::string>& instanceId, Json selection);

// "instanceId" when the id is given and not empty.
void addIntegrationInstance(QueryParameters& query, const std::optional<std::string>& instanceId);
// "offset" in decimal when above 0.
void addIntegrationOffset(QueryParameters& query, std::int64_t offset);
// {"instanceId": id} when the id is given and not empty, else none.
std::optional<QueryParameters> integrationInstanceQuery(const std::optional<std::string>& instanceId);
// "<REST base>/go-api/integrations/<integration id>/<path>" with the instance
// query; every piece of path between "/" is one encoded segment, and an
// empty, "." or ".." piece is refused (std::invalid_argument).
std::string integrationEndpointUri(const std::string& integrationId, const std::string& path,
                                   const std::optional<std::string>& instanceId);

// One settings record: the class follows providerId when given, else the
// object's own "integrationId" (trimmed, any case); an id no vendor claims
// gives the generic record.
IntegrationSettingsPtr integrationSettingsFromJson(const Json& object,
                                                   const std::optional<std::string>& providerId = std::nullopt);
// The records of a reply's list member key (none when absent or null);
// TypeError for a reply that is no object, a member that is no list, or an
// element that is no object.
std::vector<IntegrationSettingsPtr> integrationSettingsList(const Json& reply, std::string_view key,
                                                            const std::optional<std::string>& providerId);
// The accounts built through the registry from their own "integrationId";
// records of an unregistered id are left out, one of another system's class
// is a TypeError.
std::vector<IntegrationPtr> integrationsOfInstances(const std::vector<IntegrationSettingsPtr>& instances);

}  // namespace vondi
