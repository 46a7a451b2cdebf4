// The previews and lookups of the Dizaredezed Connect and PrimeEco export panels.
#include "vondi_common/services/integrations_call.h"
#include "vondi_common/services/integrations_service.h"

#include "vondi_common/api/http_response.h"
#include "vondi_common/utils/text.h"

namespace vondi {

namespace {

// Builds the query shared by the two panel searches, in the order search, offset, instance. Search
// "  roof " with offset 50 and instance "a1" gives search=roof, offset=50, instanceId=a1. A blank
// search, offset 0 and no instance give an empty query.
QueryParameters searchQuery(const std::optional<std::string>& instanceId, std::int64_t offset,
                            const std::string& search) {
    QueryParameters query;
    // The view points into search, so the text is copied into its own string before it enters the
    // query, which outlives this call.
    const std::string_view trimmed = trimWhitespace(search);
    if (!trimmed.empty()) query.emplace_back("search", std::string(trimmed));
    addIntegrationOffset(query, offset);
    addIntegrationInstance(query, instanceId);
    return query;
}

// With no instance, or an empty one, the result is an empty list and the url carries no
// instanceId.
QueryParameters instanceQuery(const std::optional<std::string>& instanceId) {
    QueryParameters query;
    addIntegrationInstance(query, instanceId);
    return query;
}

// Prime's calls count only 200 as read.
engine::Future<Json> primeEcoCall(std::shared_ptr<HttpClientWrapper> http, std::string method, std::string url,
                                  std::string operationName, std::string failurePrefix) {
    // The body argument is nullopt, so the refresh POST goes out without a body as the GETs do.
    // failurePrefix is not moved here because it is still needed after the reply arrives.
    HttpResponse reply =
        co_await sendIntegrationRequest(std::move(http), std::move(method), std::move(url), std::move(operationName),
                                        std::nullopt);
    // This also turns away other success statuses: a 202 to a job search throws "Prime job search
    // failed: " followed by the reply body, with 202 as the status.
    if (reply.statusCode != 200) throw IntegrationsServiceException(failurePrefix + reply.body, reply.statusCode);
    co_return integrationReplyObject(reply);
}

}  // namespace

engine::Future<DizaredezedExportPreview> IntegrationsService::dizaredezedExportPreview(
    std::string assessmentId, std::optional<std::string> instanceId) {
    Json reply = co_await bareIntegrationCall(
        http_, "GET", apiUrl({"integrations", "dizaredezed", "export-preview", assessmentId}, instanceQuery(instanceId)),
        "dizaredezedExportPreview", std::nullopt);
    co_return DizaredezedExportPreview::fromJson(reply);
}

engine::Future<DizaredezedOpportunityPage> IntegrationsService::searchDizaredezedOpportunities(
    std::optional<std::string> instanceId, std::int64_t offset, std::string search) {
    Json reply = co_await bareIntegrationCall(
        http_, "GET", apiUrl({"integrations", "dizaredezed", "opportunities"}, searchQuery(instanceId, offset, search)),
        "searchDizaredezedOpportunities", std::nullopt);
    co_return DizaredezedOpportunityPage::fromJson(reply);
}

engine::Future<DizaredezedPhotoImport> IntegrationsService::importDizaredezedPhotos(
    std::string assessmentId, std::optional<std::string> instanceId) {
    // A POST whose whole input is in the url: the assessment as the last path segment and the
    // instance as the query; nullopt means no body.
    Json reply = co_await bareIntegrationCall(
        http_, "POST", apiUrl({"integrations", "dizaredezed", "import-photos", assessmentId}, instanceQuery(instanceId)),
        "importDizaredezedPhotos", std::nullopt);
    co_return DizaredezedPhotoImport::fromJson(reply);
}

engine::Future<PrimeEcoExportPreview> IntegrationsService::primeEcoExportPreview(
    std::string assessmentId, bool createEstimate, std::optional<std::string> estimateId,
    std::optional<std::string> instanceId, std::optional<std::string> jobId) {
    // Optional parts are appended after the instance, and an empty id counts as not given. Job
    // "7", no estimate and createEstimate true give jobId=7 and createEstimate=true, after the
    // instanceId if there is one.
    QueryParameters query = instanceQuery(instanceId);
    if (jobId && !jobId->empty()) query.emplace_back("jobId", *jobId);
    if (estimateId && !estimateId->empty()) query.emplace_back("estimateId", *estimateId);
    // False is expressed by leaving the parameter out; "false" is not sent.
    if (createEstimate) query.emplace_back("createEstimate", "true");
    Json reply = co_await primeEcoCall(http_, "GET",
                                       apiUrl({"integrations", "primeeco", "export-preview", assessmentId}, query),
                                       "primeEcoExportPreview", "Prime export preview failed: ");
    co_return PrimeEcoExportPreview::fromJson(reply);
}

engine::Future<PrimeEcoLookups> IntegrationsService::primeEcoLookups(std::optional<std::string> instanceId,
                                                                     bool refresh) {
    std::vector<std::string> path = {"integrations", "primeeco", "lookups"};
    // Refreshing is a separate endpoint: the path grows from .../lookups to .../lookups/refresh,
    // and the method below has to change with it.
    if (refresh) path.emplace_back("refresh");
    // The method, the path and the operation name all follow refresh and must stay in step. Both
    // variants give a reply of the same shape, read by the one fromJson below.
    Json reply = co_await primeEcoCall(http_, refresh ? "POST" : "GET", apiUrl(path, instanceQuery(instanceId)),
                                       refresh ? "refreshPrimeEcoLookups" : "primeEcoLookups",
                                       "Loading Prime lists failed: ");
    co_return PrimeEcoLookups::fromJson(reply);
}

engine::Future<PrimeEcoJobPage> IntegrationsService::searchPrimeEcoJobs(std::optional<std::string> instanceId,
                                                                        std::int64_t offset, std::string search) {
    // Shares searchQuery with the Dizaredezed search, but goes through primeEcoCall and so gets
    // its stricter status check and message prefix.
    Json reply = co_await primeEcoCall(
        http_, "GET", apiUrl({"integrations", "primeeco", "jobs"}, searchQuery(instanceId, offset, search)),
        "searchPrimeEcoJobs", "Prime job search failed: ");
    co_return PrimeEcoJobPage::fromJson(reply);
}

}  // namespace vondi
