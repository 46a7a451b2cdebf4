#include "vondi_common/models/integrations/import_listings.h"

#include "vondi_common/models/json_read.h"
#include "vondi_common/utils/text.h"

#include <utility>

namespace vondi {

namespace {

std::int64_t requiredInt(const Json& json, std::string_view key, const char* what) {
    auto value = optionalInt(json, key);
    if (!value) throw TypeError(std::string(what) + ": \"" + std::string(key) + "\" is not an integer");
    return *value;
}

std::string joinedAddress(const Json& json) {
    const Json* address = presentMember(json, "siteAddress");
    if (!address || !address->is_object()) return "";
    std::string out;
    for (const char* key : {"address1", "address2", "addressSuburb", "addressCity", "addressRegion", "addressPostcode"}) {
        const auto text = optionalText(*address, key);
        if (!text) continue;
        const std::string_view part = trimWhitespace(*text);
        if (part.empty()) continue;
        if (!out.empty()) out += ", ";
        out += part;
    }
    return out;
}

}  // namespace

std::string FergusImportQuote::label() const {
    return "v" + std::to_string(versionNumber) + " · " + (title.empty() ? std::string("Quote") : title);
}

FergusImportQuote FergusImportQuote::fromJson(const Json& json) {
    requireObject(json, "FergusImportQuote");
    FergusImportQuote q;
    q.id = requiredInt(json, "id", "FergusImportQuote");
    q.versionNumber = optionalInt(json, "versionNumber").value_or(0);
    q.title = textOrEmpty(json, "title");
    q.isAccepted = optionalBool(json, "isAccepted").value_or(false);
    q.isDraft = optionalBool(json, "isDraft").value_or(false);
    q.total = optionalDouble(json, "total");
    if (!q.total) {
        if (const Json* totals = presentMember(json, "totals"); totals && totals->is_object()) {
            q.total = optionalDouble(*totals, "total");
        }
    }
    return q;
}

FergusImportJob FergusImportJob::fromJson(const Json& json) {
    requireObject(json, "FergusImportJob");
    FergusImportJob j;
    j.id = requiredInt(json, "id", "FergusImportJob");
    j.jobNo = textOrEmpty(json, "jobNo");
    j.description = textOrEmpty(json, "description");
    j.status = textOrEmpty(json, "status");
    if (const Json* customer = presentMember(json, "customer"); customer && customer->is_object()) {
        j.customerFullName = textOrEmpty(*customer, "customerFullName");
    }
    j.siteAddress = joinedAddress(json);
    j.onHold = optionalBool(json, "onHold").value_or(false);
    j.archived = optionalBool(json, "archived").value_or(false);
    if (const Json* quote = presentMember(json, "activeQuote"); quote && quote->is_object()) {
        j.activeQuote = FergusImportQuote::fromJson(*quote);
    }
    j.importedAssessmentId = nonEmptyText(json, "importedAssessmentId");
    return j;
}

FergusImportJobPage FergusImportJobPage::fromJson(const Json& json) {
    requireObject(json, "FergusImportJobPage");
    FergusImportJobPage page;
    page.jobs = readObjectList(json, "jobs", FergusImportJob::fromJson);
    page.hasMore = optionalBool(json, "hasMore").value_or(false);
    page.nextCursor = nonEmptyText(json, "nextCursor");
    page.matchingTotal = optionalInt(json, "matchingTotal").value_or(0);
    page.matchingTotalExact = optionalBool(json, "matchingTotalExact").value_or(false);
    (void)optionalText(json, "instanceId");
    return page;
}

DizaredezedInboundStatus DizaredezedInboundStatus::fromJson(const Json& json) {
    requireObject(json, "DizaredezedInboundStatus");
    return {textOrEmpty(json, "key"), textOrEmpty(json, "label"), textOrEmpty(json, "value")};
}

DizaredezedImportOpportunity DizaredezedImportOpportunity::fromJson(const Json& json) {
    requireObject(json, "DizaredezedImportOpportunity");
    DizaredezedImportOpportunity o;
    static_cast<DizaredezedOpportunity&>(o) = DizaredezedOpportunity::fromJson(json);
    o.propertyAddress = textOrEmpty(json, "propertyAddress");
    o.importedAssessmentId = nonEmptyText(json, "importedAssessmentId");
    return o;
}

DizaredezedImportOpportunityPage DizaredezedImportOpportunityPage::fromJson(const Json& json) {
    requireObject(json, "DizaredezedImportOpportunityPage");
    DizaredezedImportOpportunityPage page;
    page.opportunities = readObjectList(json, "opportunities", DizaredezedImportOpportunity::fromJson);
    page.hasMore = optionalBool(json, "hasMore").value_or(false);
    page.matchingTotal = optionalInt(json, "matchingTotal").value_or(0);
    page.statusOptions = readObjectList(json, "statusOptions", DizaredezedInboundStatus::fromJson);
    return page;
}

PrimeEcoImportJob PrimeEcoImportJob::fromJson(const Json& json) {
    requireObject(json, "PrimeEcoImportJob");
    PrimeEcoImportJob j;
    static_cast<PrimeEcoJob&>(j) = PrimeEcoJob::fromJson(json);
    j.statusName = textOrEmpty(json, "statusName");
    j.importedAssessmentId = nonEmptyText(json, "importedAssessmentId");
    return j;
}

PrimeEcoImportJobPage PrimeEcoImportJobPage::fromJson(const Json& json) {
    requireObject(json, "PrimeEcoImportJobPage");
    PrimeEcoImportJobPage page;
    page.jobs = readObjectList(json, "jobs", PrimeEcoImportJob::fromJson);
    page.hasMore = optionalBool(json, "hasMore").value_or(false);
    page.matchingTotal = optionalInt(json, "matchingTotal").value_or(0);
    page.statusOptions = readObjectList(json, "statusOptions", PrimeEcoLookupEntry::fromJson);
    return page;
}

PrimeEcoImportEstimate PrimeEcoImportEstimate::fromJson(const Json& json) {
    requireObject(json, "PrimeEcoImportEstimate");
    PrimeEcoImportEstimate e;
    e.id = textOrEmpty(json, "id");
    e.label = textOrEmpty(json, "label");
    e.estimateStatus = textOrEmpty(json, "estimateStatus");
    e.locked = optionalBool(json, "locked").value_or(false);
    e.totalIncludingTax = optionalDouble(json, "totalIncludingTax").value_or(0);
    e.isDefault = optionalBool(json, "isDefault").value_or(false);
    e.importedAssessmentId = nonEmptyText(json, "importedAssessmentId");
    return e;
}

std::vector<FergusImportQuote> fergusQuotesFromReply(const Json& reply) {
    requireObject(reply, "FergusJobQuotes");
    return readObjectList(reply, "quotes", FergusImportQuote::fromJson);
}

std::vector<PrimeEcoImportEstimate> primeEcoEstimatesFromReply(const Json& reply) {
    requireObject(reply, "PrimeEcoJobEstimates");
    return readObjectList(reply, "estimates", PrimeEcoImportEstimate::fromJson);
}

}  // namespace vondi
