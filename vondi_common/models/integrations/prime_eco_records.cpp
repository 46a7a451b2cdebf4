/*
 * Reads PrimeEco replies into plain records and writes a new job back out. Each fromJson insists
 * on an object, fills its record through the shared readers and hands nested objects to the
 * fromJson of their own type, so one preview pulls in resolutions, lookup lists, jobs and
 * estimates. How strict a member is depends on the reader picked for it: absent members mostly get
 * defaults, while a wrong type mostly fails. In the other direction PrimeEcoNewJob writes its
 * customer and address along with itself, trimming free text on the way. missingFields is a
 * separate check that toJson does not run.
 */
#include "vondi_common/models/integrations/prime_eco_records.h"

#include "vondi_common/models/json_read.h"
#include "vondi_common/utils/text.h"

namespace vondi {

namespace {

// A time that does not parse is no time; a member of another type is still a TypeError.
std::optional<DateTime> lenientTime(const Json& json, std::string_view key) {
    const auto text = optionalText(json, key);
    if (!text) return std::nullopt;
    return DateTime::tryParse(*text);
}

// An absent list becomes an empty one, so callers can search it without a check. A member of
// another type still fails: "tradeOptions":"x" is a TypeError.
PrimeEcoLookupList lookupListOf(const Json& json, std::string_view key) {
    return readObject(json, key, PrimeEcoLookupList::fromJson)
        .value_or(PrimeEcoLookupList{});
}

bool isAscii(std::string_view text) {
    // The cast matters where plain char is signed: the byte 0xC3 would be -61 there, below 0x80,
    // and would pass as ASCII.
    for (const char c : text)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

std::string trimmedText(std::string_view text) { return std::string(trimWhitespace(text)); }

// The emptiness test runs after trimming, so " 021 " is written as "021" and a text of spaces adds
// no key at all.
void putTrimmedIfNotEmpty(Json& json, const char* key, std::string_view text) {
    std::string value = trimmedText(text);
    if (!value.empty()) json[key] = std::move(value);
}

}  // namespace

// The match is exact and case-sensitive. "new" becomes created, since new is a C++ keyword and
// cannot name an enumerator.
std::optional<PrimeEcoEstimateTarget> primeEcoEstimateTargetFromWire(std::string_view wire) {
    if (wire == "exported") return PrimeEcoEstimateTarget::exported;
    if (wire == "imported") return PrimeEcoEstimateTarget::imported;
    if (wire == "chosen") return PrimeEcoEstimateTarget::chosen;
    if (wire == "new") return PrimeEcoEstimateTarget::created;
    return std::nullopt;
}

std::string toString(PrimeEcoEstimateTarget target) {
    switch (target) {
        case PrimeEcoEstimateTarget::exported: return "PrimeEcoEstimateTarget.exported";
        case PrimeEcoEstimateTarget::imported: return "PrimeEcoEstimateTarget.imported";
        case PrimeEcoEstimateTarget::chosen: return "PrimeEcoEstimateTarget.chosen";
        case PrimeEcoEstimateTarget::created: return "PrimeEcoEstimateTarget.created";
    }
    // Reached only for a value outside the enumerators; it gives the function a result on every
    // path.
    return "PrimeEcoEstimateTarget.created";
}

PrimeEcoEstimateChoice PrimeEcoEstimateChoice::fromJson(const Json& json) {
    requireObject(json, "PrimeEcoEstimateChoice");
    PrimeEcoEstimateChoice e;
    e.id = requiredText(json, "id");
    e.label = textOrEmpty(json, "label");
    e.estimateType = textOrEmpty(json, "estimateType");
    e.status = textOrEmpty(json, "status");
    e.locked = optionalBool(json, "locked").value_or(false);
    e.isVariation = optionalBool(json, "isVariation").value_or(false);
    // An absent total reads as 0 and cannot be told from a real zero afterwards.
    e.totalIncludingTax = optionalDouble(json, "totalIncludingTax").value_or(0);
    e.quillory = optionalBool(json, "quillory").value_or(false);
    return e;
}

PrimeEcoResolution PrimeEcoResolution::fromJson(const Json& json) {
    requireObject(json, "PrimeEcoResolution");
    PrimeEcoResolution r;
    r.name = textOrEmpty(json, "name");
    r.rowCount = optionalInt(json, "rowCount").value_or(0);
    r.source = optionalText(json, "source").value_or("unmapped");
    // An empty id reads as none, so has_value is enough to tell whether there is an entry.
    r.primeId = nonEmptyText(json, "primeId");
    r.staleMapping = nonEmptyText(json, "staleMapping");
    r.candidates = optionalTextList(json, "candidates").value_or(std::vector<std::string>{});
    return r;
}

PrimeEcoLookupEntry PrimeEcoLookupEntry::fromJson(const Json& json) {
    requireObject(json, "PrimeEcoLookupEntry");
    return {textOrEmpty(json, "id"), textOrEmpty(json, "label"), textOrEmpty(json, "description"),
            textOrEmpty(json, "statusType")};
}

// Two passes, so that an id match anywhere beats a label match nearer the front. With {T1,
// Roofing} before {roofing, Other}, the key "roofing" gives the second entry by id, while "ROOFING
// " matches no id and gives T1 by label. The pointer leads into entries, so it holds only while
// the list lives and entries is not changed.
const PrimeEcoLookupEntry* PrimeEcoLookupList::resolve(const std::optional<std::string>& key) const {
    // Entries read without an id hold "", so an empty key would otherwise match the first of
    // those.
    if (!key || key->empty()) return nullptr;
    for (const auto& entry : entries)
        if (entry.id == *key) return &entry;
    // Only the label pass trims; the id pass above compares the key as it came.
    const std::string_view trimmedKey = trimWhitespace(*key);
    const bool asciiKey = isAscii(trimmedKey);
    // A non-ASCII key is lowered once for the whole loop. For an ASCII key this stays empty and is
    // never compared: the key is lowered in the loop instead, and only when a non-ASCII label
    // turns up.
    const std::string wanted = asciiKey ? std::string() : lowerCaseForMatching(trimmedKey);
    for (const auto& entry : entries) {
        const std::string_view label = trimWhitespace(entry.label);
        // Long lists (thousands of clients) are mostly ASCII: compare those without building texts.
        if (asciiKey && isAscii(label)) {
            if (equalsIgnoringAsciiCase(label, trimmedKey)) return &entry;
        } else if (lowerCaseForMatching(label) == (asciiKey ? lowerCaseForMatching(trimmedKey) : wanted)) {
            return &entry;
        }
    }
    return nullptr;
}

PrimeEcoLookupList PrimeEcoLookupList::fromJson(const Json& json) {
    requireObject(json, "PrimeEcoLookupList");
    PrimeEcoLookupList list;
    list.entries = readObjectList(json, "entries", PrimeEcoLookupEntry::fromJson);
    list.fetchedAt = lenientTime(json, "fetchedAt");
    list.expiresAt = lenientTime(json, "expiresAt");
    // Taken from the reply as it stands, not worked out from expiresAt.
    list.stale = optionalBool(json, "stale").value_or(false);
    list.refreshError = optionalText(json, "refreshError");
    return list;
}

PrimeEcoLookups PrimeEcoLookups::fromJson(const Json& json) {
    requireObject(json, "PrimeEcoLookups");
    return {lookupListOf(json, "trades"), lookupListOf(json, "units")};
}

PrimeEcoNewJobDefaults PrimeEcoNewJobDefaults::fromJson(const Json& json) {
    requireObject(json, "PrimeEcoNewJobDefaults");
    PrimeEcoNewJobDefaults d;
    d.workflowId = nonEmptyText(json, "workflowId");
    d.statusId = nonEmptyText(json, "statusId");
    d.jobTypeId = nonEmptyText(json, "jobTypeId");
    d.divisionId = nonEmptyText(json, "divisionId");
    d.clientId = nonEmptyText(json, "clientId");
    d.assignedId = nonEmptyText(json, "assignedId");
    return d;
}

// Absent lists come out empty and absent defaults come out all none, so a reply of {} is a valid,
// empty set of options.
PrimeEcoNewJobOptions PrimeEcoNewJobOptions::fromJson(const Json& json) {
    requireObject(json, "PrimeEcoNewJobOptions");
    PrimeEcoNewJobOptions o;
    o.workflows = lookupListOf(json, "workflows");
    o.statuses = lookupListOf(json, "statuses");
    o.jobTypes = lookupListOf(json, "jobTypes");
    o.divisions = lookupListOf(json, "divisions");
    o.clients = lookupListOf(json, "clients");
    o.users = lookupListOf(json, "users");
    o.defaults = readObject(json, "defaults", PrimeEcoNewJobDefaults::fromJson)
                     .value_or(PrimeEcoNewJobDefaults{});
    return o;
}

std::string PrimeEcoJob::displayName() const {
    if (!clientReference || clientReference->empty()) return jobNumber;
    return jobNumber + " · " + *clientReference;
}

// The "primeUrl" member is read and dropped: its value is not kept, but a wrong type, such as a
// number, still fails the whole job.
PrimeEcoJob PrimeEcoJob::fromJson(const Json& json) {
    requireObject(json, "PrimeEcoJob");
    PrimeEcoJob j;
    j.id = textOrEmpty(json, "id");
    j.jobNumber = textOrEmpty(json, "jobNumber");
    j.clientReference = optionalText(json, "clientReference");
    j.description = optionalText(json, "description");
    j.jobType = optionalText(json, "jobType");
    j.address = optionalText(json, "address");
    (void)optionalText(json, "primeUrl");
    return j;
}

// "hasMore" is read for its type check alone and its value is discarded, so the page does not tell
// a caller whether more follows.
PrimeEcoJobPage PrimeEcoJobPage::fromJson(const Json& json) {
    requireObject(json, "PrimeEcoJobPage");
    PrimeEcoJobPage page;
    page.jobs = readObjectList(json, "jobs", PrimeEcoJob::fromJson);
    (void)optionalBool(json, "hasMore");
    return page;
}

PrimeEcoExportPreview PrimeEcoExportPreview::fromJson(const Json& json) {
    requireObject(json, "PrimeEcoExportPreview");
    PrimeEcoExportPreview p;
    p.trades = readObjectList(json, "trades", PrimeEcoResolution::fromJson);
    p.units = readObjectList(json, "units", PrimeEcoResolution::fromJson);
    p.tradeOptions = lookupListOf(json, "tradeOptions");
    p.unitOptions = lookupListOf(json, "unitOptions");
    // These two use the forgiving reader: "linkedJob":"J-1" gives none instead of a TypeError,
    // unlike the lookup lists above.
    p.linkedJob = readIfObject(json, "linkedJob", PrimeEcoJob::fromJson);
    p.newJobOptions = readIfObject(json, "newJobOptions", PrimeEcoNewJobOptions::fromJson);
    p.jobEstimates = readObjectList(json, "jobEstimates", PrimeEcoEstimateChoice::fromJson);
    p.targetEstimateId = nonEmptyText(json, "targetEstimateId");
    // An unknown source leaves targetSource none and the rest of the preview is still read.
    if (const auto source = optionalText(json, "targetSource")) p.targetSource = primeEcoEstimateTargetFromWire(*source);
    p.targetProblem = nonEmptyText(json, "targetProblem");
    return p;
}

// The first line alone decides: an address with only a postcode counts as empty, and
// PrimeEcoNewJob::toJson then leaves it out whole.
bool PrimeEcoJobAddress::isEmpty() const { return trimWhitespace(addressLine1).empty(); }

Json PrimeEcoJobAddress::toJson() const {
    Json json = Json::object({{"addressLine1", trimmedText(addressLine1)}});
    putTrimmedIfNotEmpty(json, "suburb", suburb);
    putTrimmedIfNotEmpty(json, "state", state);
    putTrimmedIfNotEmpty(json, "postcode", postcode);
    return json;
}

Json PrimeEcoNewCustomer::toJson() const {
    Json json = Json::object({{"isIndividual", isIndividual}});
    // Only the names of the chosen kind are written, even when blank; whatever the other kind's
    // fields still hold is dropped.
    if (isIndividual) {
        json["firstName"] = trimmedText(firstName);
        json["lastName"] = trimmedText(lastName);
    } else {
        json["name"] = trimmedText(name);
    }
    putTrimmedIfNotEmpty(json, "mobileNumber", mobileNumber);
    putTrimmedIfNotEmpty(json, "contactEmail", contactEmail);
    return json;
}

// Keys come out in the order they are assigned, and the tests compare the dumped text, so moving a
// statement changes the result they see.
Json PrimeEcoNewJob::toJson() const {
    Json json = Json::object({{"clientReference", trimmedText(clientReference)}});
    // These ids go out untrimmed, and one that is set but empty is still written as "".
    putIfSet(json, "workflowId", workflowId);
    putIfSet(json, "statusId", statusId);
    putIfSet(json, "jobTypeId", jobTypeId);
    putIfSet(json, "divisionId", divisionId);
    putIfSet(json, "clientId", clientId);
    putIfSet(json, "assignedId", assignedId);
    json["customer"] = customer.toJson();
    putTrimmedIfNotEmpty(json, "description", description);
    if (!address.isEmpty()) json["address"] = address.toJson();
    return json;
}

// divisionId is not asked for, although toJson writes it when set. The customer part depends on
// isIndividual, and both halves of a person's name share one entry.
std::vector<std::string> PrimeEcoNewJob::missingFields() const {
    std::vector<std::string> missing;
    if (trimWhitespace(clientReference).empty()) missing.emplace_back("client reference");
    if (!workflowId) missing.emplace_back("workflow");
    if (!statusId) missing.emplace_back("status");
    if (!jobTypeId) missing.emplace_back("job type");
    if (!clientId) missing.emplace_back("client");
    if (!assignedId) missing.emplace_back("assignee");
    if (customer.isIndividual) {
        if (trimWhitespace(customer.firstName).empty() || trimWhitespace(customer.lastName).empty())
            missing.emplace_back("customer first and last name");
    } else if (trimWhitespace(customer.name).empty()) {
        missing.emplace_back("customer name");
    }
    return missing;
}

}  // namespace vondi
