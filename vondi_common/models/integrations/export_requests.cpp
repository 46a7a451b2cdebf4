#include "vondi_common/models/integrations/export_requests.h"

#include "vondi_common/models/json_read.h"
#include "vondi_common/utils/text.h"

namespace vondi {

namespace {

Json withOverrides(const std::string& assessmentId, Json overrides) {
    Json body = Json::object({{"assessmentId", assessmentId}});
    if (!overrides.empty()) body["overrides"] = std::move(overrides);
    return body;
}

void putFergusId(Json& json, const char* key, const std::optional<std::string>& id) {
    if (id) json[key] = parseWholeNumber(*id).value_or(0);
}

void putIfNotEmpty(Json& json, const char* key, const std::optional<std::string>& text) {
    if (text && !text->empty()) json[key] = *text;
}

Json assignments(const std::map<std::string, std::string>& map) {
    Json json = Json::object();
    for (const auto& [from, to] : map) json[from] = to;
    return json;
}

}  // namespace

bool exportIsQueued(std::string_view integrationId) {
    return integrationId == "fergus" || integrationId == "dizaredezed" || integrationId == "primeeco";
}

Json FergusExportRequest::toJson() const {
    Json overrides = Json::object();
    putFergusId(overrides, "customerId", customerId);
    putFergusId(overrides, "siteId", siteId);
    putFergusId(overrides, "jobId", jobId);
    return withOverrides(assessmentId, std::move(overrides));
}

Json XeroExportRequest::toJson() const {
    Json body = Json::object({{"assessmentId", assessmentId}});
    putIfSet(body, "contactId", contactId);
    putIfSet(body, "accountCode", accountCode);
    putIfSet(body, "taxType", taxType);
    return body;
}

Json QuickBooksExportRequest::toJson() const {
    Json overrides = Json::object();
    putIfSet(overrides, "customerId", customerId);
    putIfSet(overrides, "itemId", itemId);
    putIfSet(overrides, "taxCodeRef", taxCodeRef);
    putIfSet(overrides, "groupBy", groupBy);
    return withOverrides(assessmentId, std::move(overrides));
}

Json MyobExportRequest::toJson() const {
    Json overrides = Json::object();
    putIfSet(overrides, "customerUid", customerUid);
    putIfSet(overrides, "accountUid", accountUid);
    putIfSet(overrides, "taxCodeUid", taxCodeUid);
    putIfSet(overrides, "groupBy", groupBy);
    return withOverrides(assessmentId, std::move(overrides));
}

Json DizaredezedExportRequest::overrides() const {
    Json json = Json::object();
    putIfSet(json, "opportunityId", opportunityId);
    if (createOpportunity) json["createOpportunity"] = true;
    if (opportunityName) {
        const std::string_view name = trimWhitespace(*opportunityName);
        if (!name.empty()) json["opportunityName"] = std::string(name);
    }
    if (allowExistingItems) json["allowExistingItems"] = true;
    if (replaceExistingItems) json["replaceExistingItems"] = true;
    return json;
}

Json DizaredezedExportRequest::toJson() const { return Json::object({{"overrides", overrides()}}); }

Json PrimeEcoExportRequest::overrides() const {
    Json json = Json::object();
    putIfNotEmpty(json, "jobId", jobId);
    if (newJob) json["newJob"] = newJob->toJson();
    json["estimateType"] = estimateType;
    if (!tradeAssignments.empty()) json["tradeAssignments"] = assignments(tradeAssignments);
    if (!unitAssignments.empty()) json["unitAssignments"] = assignments(unitAssignments);
    if (rememberMappings) json["rememberMappings"] = true;
    putIfNotEmpty(json, "estimateId", estimateId);
    if (createEstimate) json["createEstimate"] = true;
    return json;
}

Json PrimeEcoExportRequest::toJson() const { return Json::object({{"overrides", overrides()}}); }

}  // namespace vondi
