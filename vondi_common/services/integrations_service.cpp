/*
 * Talks to the backend's integration endpoints through one shared HTTP client and turns the JSON
 * replies into typed records. Calls that manage accounts fill an IntegrationCall with the url,
 * event texts and properties and hand it to instrumentedIntegrationCall, while the inbound and
 * cost code calls use bareIntegrationCall and the import listings go through getImportReply. The
 * three import starts build a common body and pass it to startImport, which turns a refusal over
 * an active run into an exception of its own. The free functions at the end build queries and urls
 * and choose the settings class of a record by its provider id.
 */
#include "vondi_common/services/integrations_service.h"

#include "vondi_common/api/api_error.h"
#include "vondi_common/api/api_url.h"
#include "vondi_common/api/http_client_wrapper.h"
#include "vondi_common/models/json_read.h"
#include "vondi_common/models/integrations/dizaredezed_records.h"
#include "vondi_common/models/integrations/integration_auth.h"
#include "vondi_common/models/integrations/integration_settings.h"
#include "vondi_common/services/integration_registry.h"
#include "vondi_common/services/integrations_call.h"

#include <algorithm>
#include <cctype>
#include <exception>
#include <utility>

namespace vondi {

IntegrationsService::IntegrationsService(std::shared_ptr<HttpClientWrapper> http) : http_(std::move(http)) {}

engine::Future<IntegrationImportRun> IntegrationsService::integrationImportRun(std::string integrationId,
                                                                              std::string runId) {
    // The coroutine holds its own reference to the client, so the client stays alive across the
    // suspension even if the service is destroyed meanwhile.
    auto http = http_;
    // Each id stays one path segment whatever it holds.
    auto reply = co_await http->get(apiUrl({"integrations", integrationId, "import", runId}),
                                    {.operationName = "integrationImportRun"});
    co_return IntegrationImportRun::fromJson(reply.json());
}

namespace {

// Counts go into the event properties as text, like the ids and the "true" or "false" of
// testConnection.
std::string countText(std::size_t count) { return std::to_string(count); }

// Fills the parts common to updating, deleting and choosing the default of one account. A caller
// that sends a body sets it on the returned call before handing it on, as there is no parameter
// for it.
IntegrationCall instanceCall(std::string method, std::string url, std::string operationName, std::string prefix,
                             std::string before, std::string after, const std::string& integrationId,
                             const std::string& instanceId) {
    IntegrationCall call{.method = std::move(method), .url = std::move(url), .operationName = std::move(operationName)};
    call.failurePrefix = std::move(prefix);
    call.beforeMessage = std::move(before);
    call.afterMessage = std::move(after);
    // The same two ids describe the call before and after it runs, so both events can be matched
    // to one account.
    call.beforeProperties = Json::object({{"integrationId", integrationId}, {"instanceId", instanceId}});
    call.afterProperties = call.beforeProperties;
    // These calls return nothing from the reply, which is why the callers also pass nullptr as the
    // reader.
    call.readReply = false;
    return call;
}

}  // namespace

engine::Future<std::vector<IntegrationSettingsPtr>> IntegrationsService::listIntegrations() {
    IntegrationCall call{.method = "GET", .url = apiUrl({"integrations"}), .operationName = "listIntegrations"};
    call.failurePrefix = "Failed to list integrations: ";
    call.beforeMessage = "Fetching integrations list";
    call.afterMessage = "Integrations list fetched successfully";
    // The list is shared between this coroutine and the reader callback, so the callback has a
    // valid target for as long as the call keeps it.
    auto out = std::make_shared<std::vector<IntegrationSettingsPtr>>();
    co_await instrumentedIntegrationCall(http_, std::move(call), [out](const Json& reply, Json& after) {
        *out = integrationSettingsList(reply, "integrations", std::nullopt);
        // The count is known only once the reply is read, so it is added here and not with the
        // other texts above.
        after["count"] = countText(out->size());
    });
    // Moving leaves the shared list empty, which is fine only because the callback has done its
    // work by the time the await ends.
    co_return std::move(*out);
}

engine::Future<std::vector<IntegrationSettingsPtr>> IntegrationsService::listInstances(std::string integrationId) {
    IntegrationCall call{.method = "GET",
                         .url = apiUrl({"integrations", integrationId, "instances"}),
                         .operationName = "listIntegrationInstances"};
    call.failurePrefix = "Failed to list instances: ";
    call.beforeMessage = "Fetching integration instances";
    call.afterMessage = "Integration instances fetched successfully";
    // The count added by the reader goes to the after properties only; the before event can name
    // just the integration.
    call.beforeProperties = Json::object({{"integrationId", integrationId}});
    call.afterProperties = call.beforeProperties;
    auto out = std::make_shared<std::vector<IntegrationSettingsPtr>>();
    // The callback keeps its own copy of integrationId and passes it as the provider id. It takes
    // precedence over any "integrationId" in the records, so the whole list is read as one class.
    co_await instrumentedIntegrationCall(http_, std::move(call), [out, integrationId](const Json& reply, Json& after) {
        *out = integrationSettingsList(reply, "instances", integrationId);
        after["count"] = countText(out->size());
    });
    co_return std::move(*out);
}

engine::Future<void> IntegrationsService::createInstance(std::string integrationId, std::string displayName,
                                                        std::shared_ptr<const IntegrationAuth> auth,
                                                        std::optional<Json> customSettings) {
    // "auth" is always in the body: a null auth becomes an empty object. updateInstance differs,
    // as it leaves the key out.
    Json body = Json::object({{"displayName", displayName}, {"auth", auth ? auth->toJson() : Json::object()}});
    // "customSettings" is sent only when given, so the backend can tell no settings from an empty
    // object.
    if (customSettings) body["customSettings"] = *customSettings;
    IntegrationCall call{.method = "POST",
                         .url = apiUrl({"integrations", integrationId, "instances"}),
                         .operationName = "createIntegrationInstance",
                         .body = std::move(body),
                         .successStatus = 201};
    call.failurePrefix = "Failed to create instance: ";
    call.beforeMessage = "Creating integration instance";
    call.afterMessage = "Integration instance created successfully";
    call.beforeProperties = Json::object({{"integrationId", integrationId}, {"displayName", displayName}});
    call.afterProperties = call.beforeProperties;
    // The reply is not read, so the new account's id does not reach the caller; listInstances
    // gives the accounts afterwards.
    call.readReply = false;
    co_await instrumentedIntegrationCall(http_, std::move(call), nullptr);
}

engine::Future<void> IntegrationsService::updateInstance(std::string integrationId, std::string instanceId,
                                                        std::optional<std::string> displayName,
                                                        std::shared_ptr<const IntegrationAuth> auth,
                                                        std::optional<Json> customSettings) {
    // Starts from an empty object and adds a key for each part given. Only a new name "Main" gives
    // {"displayName":"Main"}; nothing given still sends {}.
    Json body = Json::object();
    // Tests only whether a name was given, so an empty name is sent as "" and not left out.
    if (displayName) body["displayName"] = *displayName;
    if (auth) body["auth"] = auth->toJson();
    if (customSettings) body["customSettings"] = *customSettings;
    IntegrationCall call = instanceCall("PUT", apiUrl({"integrations", integrationId, "instances", instanceId}),
                                        "updateIntegrationInstance", "Failed to update instance: ",
                                        "Updating integration instance", "Integration instance updated successfully",
                                        integrationId, instanceId);
    // Set after instanceCall, which fills only the parts that the account calls have in common.
    call.body = std::move(body);
    co_await instrumentedIntegrationCall(http_, std::move(call), nullptr);
}

engine::Future<void> IntegrationsService::deleteInstance(std::string integrationId, std::string instanceId) {
    // The path names the account completely, so this is the one instanceCall user that adds
    // nothing to the call.
    co_await instrumentedIntegrationCall(
        http_,
        instanceCall("DELETE", apiUrl({"integrations", integrationId, "instances", instanceId}),
                     "deleteIntegrationInstance", "Failed to delete instance: ", "Deleting integration instance",
                     "Integration instance deleted successfully", integrationId, instanceId),
        nullptr);
}

engine::Future<void> IntegrationsService::setDefaultInstance(std::string integrationId, std::string instanceId) {
    IntegrationCall call = instanceCall(
        "POST", apiUrl({"integrations", integrationId, "instances", instanceId, "default"}),
        "setDefaultIntegrationInstance", "Failed to set default instance: ", "Setting default integration instance",
        "Default integration instance set successfully", integrationId, instanceId);
    // The path already says which account becomes the default; the POST carries an empty object as
    // its body.
    call.body = Json::object();
    co_await instrumentedIntegrationCall(http_, std::move(call), nullptr);
}

engine::Future<bool> IntegrationsService::testConnection(std::string integrationId,
                                                        std::optional<std::string> instanceId) {
    IntegrationCall call{.method = "GET",
                         .url = integrationEndpointUri(integrationId, "test", instanceId),
                         .operationName = "testIntegrationConnection"};
    call.failurePrefix = "Failed to test connection: ";
    call.beforeMessage = "Testing integration connection";
    call.afterMessage = "Integration connection test completed";
    call.beforeProperties = Json::object({{"integrationId", integrationId}});
    call.afterProperties = call.beforeProperties;
    // Starts as false, so the answer is true only if the reader has run and found "success" to be
    // true.
    auto success = std::make_shared<bool>(false);
    // The try covers the request and the reading of the reply alike, so an exception from the
    // reader also ends as false. The url is built before it, so a piece refused by
    // integrationEndpointUri is not caught here.
    try {
        co_await instrumentedIntegrationCall(http_, std::move(call), [success](const Json& reply, Json& after) {
            *success = optionalBool(reply, "success").value_or(false);
            after["success"] = *success ? "true" : "false";
        });
    } catch (...) {
        // Reported already; a failed test is a connection that does not work.
        co_return false;
    }
    co_return *success;
}

engine::Future<void> IntegrationsService::disable() {
    // The provider is fixed to "fergus" in the path and again in the properties below; the two
    // have to change together.
    IntegrationCall call{.method = "DELETE", .url = apiUrl({"integrations", "fergus"}), .operationName = "disableIntegration"};
    call.failurePrefix = "Failed to disable integration: ";
    call.beforeMessage = "Disabling integration";
    call.afterMessage = "Integration disabled successfully";
    call.beforeProperties = Json::object({{"integrationId", "fergus"}});
    call.afterProperties = call.beforeProperties;
    call.readReply = false;
    co_await instrumentedIntegrationCall(http_, std::move(call), nullptr);
}

engine::Future<DizaredezedInboundSettings> IntegrationsService::dizaredezedInboundSettings(
    std::optional<std::string> instanceId) {
    Json reply = co_await bareIntegrationCall(http_, "GET", integrationEndpointUri("dizaredezed", "inbound", instanceId),
                                              "dizaredezedInboundSettings", std::nullopt);
    co_return DizaredezedInboundSettings::fromJson(reply);
}

engine::Future<std::vector<std::string>> IntegrationsService::configureDizaredezedInbound(
    std::vector<std::string> statuses, std::optional<std::string> instanceId) {
    // An empty list is sent as an empty "statuses" list, not left out.
    Json body = Json::object({{"statuses", Json(statuses)}});
    Json reply = co_await bareIntegrationCall(http_, "PUT", integrationEndpointUri("dizaredezed", "inbound", instanceId),
                                              "configureDizaredezedInbound", std::move(body));
    // Returns the list from the reply and not the one passed in, so a caller sees what the backend
    // answered. A reply without "statuses" gives an empty list.
    co_return optionalTextList(reply, "statuses").value_or(std::vector<std::string>{});
}

engine::Future<std::vector<DizaredezedCostCode>> IntegrationsService::dizaredezedCostCodes(
    std::optional<std::string> instanceId) {
    Json reply = co_await bareIntegrationCall(http_, "GET",
                                              integrationEndpointUri("dizaredezed", "cost-codes", instanceId),
                                              "dizaredezedCostCodes", std::nullopt);
    // Each element of "costCodes" is turned into a record by the function passed in.
    co_return readObjectList(reply, "costCodes", DizaredezedCostCode::fromJson);
}

namespace {

// GET url, its reply read with read.
template <typename T>
engine::Future<T> getImportReply(std::shared_ptr<HttpClientWrapper> http, std::string url, std::string operationName,
                                 T (*read)(const Json&)) {
    // Parameters are taken by value, so the coroutine owns the url and name and its callers may
    // return at once, dropping their local queries. The reader is a plain function pointer and
    // captures nothing that could expire during the wait.
    auto reply = co_await http->get(std::move(url), {.operationName = std::move(operationName)});
    co_return read(reply.json());
}

// The active run named by a refused start, when the refusal names one.
std::optional<std::string> activeRunOf(const ApiError& error) {
    // Only HTTP 409, a conflict, can mean an active run. Any other code gives no id, and
    // startImport then rethrows the error as it came.
    if (error.code() != "HTTP_409") return std::nullopt;
    // The run id is searched for in the error's cause text. A 409 that names no run also gives
    // nothing and is treated like any other failure.
    return integrationImportActiveRunId(error.causeText());
}

}  // namespace

engine::Future<IntegrationImportRun> IntegrationsService::cancelIntegrationImport(std::string integrationId,
                                                                                 std::string runId) {
    // Keeps the client alive across the wait, as in integrationImportRun.
    auto http = http_;
    auto reply = co_await http->post(apiUrl({"integrations", integrationId, "import", runId, "cancel"}),
                                     {.operationName = "cancelIntegrationImport"});
    // The reply is read with the same fromJson as integrationImportRun, so a caller can treat the
    // result like a freshly read run.
    co_return IntegrationImportRun::fromJson(reply.json());
}

engine::Future<FergusImportJobPage> IntegrationsService::fergusImportJobs(std::optional<std::string> cursor,
                                                                         FergusImportFilter filter,
                                                                         std::optional<std::string> instanceId) {
    // This is a plain function, not a coroutine: it builds the request and returns the future of
    // getImportReply. An exception while building the query or url is therefore thrown straight at
    // the caller and does not arrive through the future. The other listings below work the same
    // way.
    QueryParameters query = filter.query();
    query.emplace_back("limit", "50");
    // Fergus pages by a cursor, while the Dizaredezed and PrimeEco listings count an offset.
    // Without a cursor only the filter, the limit and the instance are sent.
    if (cursor && !cursor->empty()) query.emplace_back("cursor", *cursor);
    addIntegrationInstance(query, instanceId);
    return getImportReply(http_, apiUrl({"integrations", "fergus", "import", "jobs"}, query), "fergusImportJobs",
                          &FergusImportJobPage::fromJson);
}

engine::Future<std::vector<FergusImportQuote>> IntegrationsService::fergusJobQuotes(
    std::int64_t jobId, std::optional<std::string> instanceId) {
    QueryParameters query;
    addIntegrationInstance(query, instanceId);
    // The numeric job id becomes a decimal path segment: job 42 gives .../fergus/jobs/42/quotes.
    return getImportReply(http_, apiUrl({"integrations", "fergus", "jobs", std::to_string(jobId), "quotes"}, query),
                          "fergusJobQuotes", &fergusQuotesFromReply);
}

engine::Future<DizaredezedImportOpportunityPage> IntegrationsService::dizaredezedImportOpportunities(
    DizaredezedImportFilter filter, std::optional<std::string> instanceId, std::int64_t offset) {
    // The filter's own parameters come first, then offset and instance. Offset 0 adds nothing, so
    // the first page is asked for without "offset".
    QueryParameters query = filter.query();
    addIntegrationOffset(query, offset);
    addIntegrationInstance(query, instanceId);
    return getImportReply(http_, apiUrl({"integrations", "dizaredezed", "import", "opportunities"}, query),
                          "dizaredezedImportOpportunities", &DizaredezedImportOpportunityPage::fromJson);
}

engine::Future<PrimeEcoImportJobPage> IntegrationsService::primeEcoImportJobs(PrimeEcoImportFilter filter,
                                                                             std::optional<std::string> instanceId,
                                                                             std::int64_t offset) {
    // Same build as the Dizaredezed listing; only the path, the filter type and the reader differ.
    QueryParameters query = filter.query();
    addIntegrationOffset(query, offset);
    addIntegrationInstance(query, instanceId);
    return getImportReply(http_, apiUrl({"integrations", "primeeco", "import", "jobs"}, query), "primeEcoImportJobs",
                          &PrimeEcoImportJobPage::fromJson);
}

engine::Future<std::vector<PrimeEcoImportEstimate>> IntegrationsService::primeEcoJobEstimates(
    std::string jobId, std::optional<std::string> instanceId) {
    QueryParameters query;
    addIntegrationInstance(query, instanceId);
    // The PrimeEco job id is text and goes into the path as given, unlike the numeric Fergus one.
    return getImportReply(http_, apiUrl({"integrations", "primeeco", "jobs", jobId, "estimates"}, query),
                          "primeEcoJobEstimates", &primeEcoEstimatesFromReply);
}

Json integrationImportStartBody(const Json& assessmentDefaults, AssessmentType category,
                                IntegrationImportExisting existing, bool includeAttachments,
                                const std::optional<std::string>& instanceId, Json selection) {
    // Keys are added one at a time, in the order the body is meant to have; keep that order when
    // adding one.
    Json body = Json::object();
    // The key is present in every body. With no id, or an empty one, it holds a default Json
    // value, whereas the query helpers leave the parameter out.
    body["instanceId"] = instanceId && !instanceId->empty() ? Json(*instanceId) : Json();
    body["category"] = std::string(category.wireText());
    body["includeAttachments"] = includeAttachments;
    // One enum value becomes two flags that are never both true: skip gives skipImported true and
    // createNew false, createNew gives the reverse, and any other value leaves both false.
    body["skipImported"] = existing == IntegrationImportExisting::skip;
    body["createNew"] = existing == IntegrationImportExisting::createNew;
    body["selection"] = std::move(selection);
    body["assessmentDefaults"] = assessmentDefaults;
    return body;
}

// Posts a finished body to .../<integration id>/import and returns the run id. The three public
// starts differ only in the id, the operation name and the selection type.
engine::Future<std::string> IntegrationsService::startImport(std::string integrationId, std::string operationName,
                                                            Json body) {
    auto http = http_;
    // Declared outside the try because it is read after it, and optional because there is no
    // response until the post succeeds.
    std::optional<HttpResponse> reply;
    try {
        reply = co_await http->post(apiUrl({"integrations", integrationId, "import"}),
                                    {.body = std::move(body), .operationName = operationName});
    } catch (const ApiError& error) {
        // Only a refusal that yields a run id is translated. The new exception carries that id
        // along with the original message, so a caller can turn to the run already going.
        if (auto runId = activeRunOf(error)) throw IntegrationImportActiveException(*runId, error.message());
        // A bare throw passes on the same exception object, with its type and details kept.
        throw;
    }
    // Reading the run id stays outside the try, so an error in a successful reply is not mistaken
    // for a refused start.
    co_return requiredText(reply->json(), "runId");
}

engine::Future<std::string> IntegrationsService::startFergusImport(Json assessmentDefaults, AssessmentType category,
                                                                  IntegrationImportExisting existing,
                                                                  bool includeAttachments,
                                                                  std::optional<std::string> instanceId,
                                                                  FergusImportSelection selection) {
    // The body is complete before startImport is called, and startImport takes it by value. The
    // references given to integrationImportStartBody are therefore not needed once this function
    // returns.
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
    // Adding another provider's start takes the same three things: its path id, its operation name
    // and a selection with toJson.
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

// Appends without looking for an earlier entry, so call it once per query; a second call would
// send "instanceId" twice.
void addIntegrationInstance(QueryParameters& query, const std::optional<std::string>& instanceId) {
    if (instanceId && !instanceId->empty()) query.emplace_back("instanceId", *instanceId);
}

void addIntegrationOffset(QueryParameters& query, std::int64_t offset) {
    // Offsets of 0 and below add nothing: 0 and -5 leave the query as it is, 50 adds offset=50.
    if (offset > 0) query.emplace_back("offset", std::to_string(offset));
}

std::optional<QueryParameters> integrationInstanceQuery(const std::optional<std::string>& instanceId) {
    // Gives nullopt and not an empty list, so a caller can tell that there is no instance;
    // integrationEndpointUri turns it back into an empty query.
    if (!instanceId || instanceId->empty()) return std::nullopt;
    return QueryParameters{{"instanceId", *instanceId}};
}

std::string integrationEndpointUri(const std::string& integrationId, const std::string& path,
                                   const std::optional<std::string>& instanceId) {
    // Splits path at each "/" so that apiUrl gets separate segments; passed whole, the slash would
    // be part of one segment. For "a/b" the first round finds the cut at 1, adds "a" and sets
    // start to 2; the second finds no cut, adds "b" and stops.
    std::vector<std::string> segments = {"integrations", integrationId};
    std::size_t start = 0;
    while (true) {
        const std::size_t cut = path.find('/', start);
        // Without a further "/" the rest of the path is taken. Empty pieces are kept, not skipped:
        // "a//b" gives "a", "" and "b", and the empty one is then refused.
        segments.push_back(path.substr(start, cut == std::string::npos ? std::string::npos : cut - start));
        // The test comes after the push, so the last piece is added too. An empty path still gives
        // one, empty, segment.
        if (cut == std::string::npos) break;
        // For a path ending in "/" start equals its length, which substr accepts; the last piece
        // is then empty.
        start = cut + 1;
    }
    return apiUrl(segments, integrationInstanceQuery(instanceId).value_or(QueryParameters{}));
}

namespace {

// Narrows a view from both ends and copies only the result. Text of nothing but blanks ends as an
// empty string, since emptiness is tested before front and back are read.
std::string trimmedId(std::string_view text) {
    // The parameter is unsigned char because isspace has undefined behaviour for negative values,
    // which a plain char above 127 can be.
    const auto blank = [](unsigned char c) { return std::isspace(c) != 0; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    return std::string(text);
}

}  // namespace

IntegrationSettingsPtr integrationSettingsFromJson(const Json& object, const std::optional<std::string>& providerId) {
    // A given provider id wins even when it is empty; the object's own id is looked at only when
    // none is given. The chosen string may be a temporary, so trimmedId has to return its own copy
    // and not a view.
    const std::string id = trimmedId(providerId ? *providerId : optionalText(object, "integrationId").value_or(""));
    // The lower-case copy is for comparing only. " Xero " is trimmed to "Xero", compared as "xero"
    // and read as XeroSettings.
    std::string lower = id;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (lower == "fergus") return FergusSettings::fromJson(object);
    if (lower == "primeeco") return PrimeEcoSettings::fromJson(object);
    if (lower == "dizaredezed") return DizaredezedSettings::fromJson(object);
    if (lower == "xero") return XeroSettings::fromJson(object);
    if (lower == "quickbooks") return QuickBooksSettings::fromJson(object);
    if (lower == "myob") return MyobSettings::fromJson(object);
    // The generic record gets the trimmed id in its original case, so an unknown " Other " is kept
    // as "Other". A record with no id at all also lands here, with an empty id.
    return GenericIntegrationSettings::fromJson(object, id);
}

std::vector<IntegrationSettingsPtr> integrationSettingsList(const Json& reply, std::string_view key,
                                                            const std::optional<std::string>& providerId) {
    // Checked before the member is looked up, so that a reply of the wrong kind fails instead of
    // passing for one without the list.
    requireObject(reply, "IntegrationsReply");
    // Capturing providerId by reference is enough because the list is complete before this
    // function returns.
    return readObjectList(reply, key, [&](const Json& element) { return integrationSettingsFromJson(element, providerId); });
}

std::vector<IntegrationPtr> integrationsOfInstances(const std::vector<IntegrationSettingsPtr>& instances) {
    std::vector<IntegrationPtr> out;
    // Keeps the order of the input. Entries must not be null, as the id is read through the
    // pointer.
    for (const IntegrationSettingsPtr& instance : instances) {
        // A null result from the registry skips the record, so the output can be shorter than the
        // input and positions in the two lists need not match.
        if (auto integration = IntegrationRegistry::build(instance->integrationId, instance)) {
            out.push_back(std::move(integration));
        }
    }
    return out;
}

}  // namespace vondi
