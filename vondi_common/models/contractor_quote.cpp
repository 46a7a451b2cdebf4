/*
 * Turns contractor quotes and their priced lines from JSON into values and back into JSON or a
 * map. Reading a quote reads its lines too: ContractorQuote::fromJson hands each element of
 * "quoteLines" to QuoteLine::fromJson, and toJson writes the list back the same way. Where a value
 * has two possible wire names the readers accept both, while the writers emit one. The JSON forms
 * leave out unset optional values; the map forms have an entry for every member they name, set or
 * not.
 */
#include "vondi_common/models/contractor_quote.h"
#include "vondi_common/models/wire_names.h"

#include "vondi_common/models/json_read.h"
#include "vondi_common/utils/text.h"

namespace vondi {

namespace {

// Both tables are indexed by the enum value (open 0, submitted 1, applied 2), so their order must
// follow the declaration of Value.
constexpr std::array<std::string_view, 3> kContractorQuoteStatusWire = {"OPEN", "SUBMITTED", "APPLIED"};
constexpr std::array<std::string_view, 3> kContractorQuoteStatusNames = {"open", "submitted", "applied"};

}  // namespace

// ContractorQuoteStatus

std::string_view ContractorQuoteStatus::wireText() const { return kContractorQuoteStatusWire[v_]; }
std::string_view ContractorQuoteStatus::name() const { return kContractorQuoteStatusNames[v_]; }
std::string ContractorQuoteStatus::toString() const { return "ContractorQuoteStatus." + std::string(name()); }

// Compares the upper-cased text with each status's wire text: "submitted" becomes "SUBMITTED" and
// matches, while "DECLINED" matches nothing and falls through to open.
ContractorQuoteStatus ContractorQuoteStatus::fromString(const std::optional<std::string>& text) {
    if (!text) return open;
    const std::string upper = upperCaseForMatching(*text);
    for (ContractorQuoteStatus status : values()) {
        if (status.wireText() == upper) return status;
    }
    return open;
}

const std::array<ContractorQuoteStatus, 3>& ContractorQuoteStatus::values() {
    static const std::array<ContractorQuoteStatus, 3> all = {open, submitted, applied};
    return all;
}

// QuoteLine

QuoteLine QuoteLine::fromJson(const Json& json) {
    requireObject(json);
    QuoteLine line;
    line.sourceLineItemId = preferredText(json, "sourceLineItemUID", "sourceLineItemId");
    line.id = preferredText(json, "uid", "id");
    line.unitPrice = optionalDouble(json, "unitPrice");
    line.quantity = optionalDouble(json, "quantity");
    line.totalPrice = optionalDouble(json, "totalPrice");
    line.notes = optionalText(json, "notes");
    line.name = optionalText(json, "name");
    line.description = optionalText(json, "description");
    line.unit = optionalText(json, "unit");
    // Needs sourceLineItemId to be read already, as the default comes from it: with source "s1"
    // and no flag the line is not ad hoc, with neither it is. An explicit flag wins, even where it
    // disagrees with the source.
    line.isAdHoc = optionalBool(json, "isAdHoc").value_or(line.sourceLineItemId.empty());
    return line;
}

Json QuoteLine::toJson() const {
    Json json = Json::object();
    json["id"] = id;
    json["sourceLineItemId"] = sourceLineItemId;
    putIfSet(json, "unitPrice", unitPrice);
    putIfSet(json, "quantity", quantity);
    putIfSet(json, "totalPrice", totalPrice);
    putIfSet(json, "notes", notes);
    putIfSet(json, "name", name);
    putIfSet(json, "description", description);
    putIfSet(json, "unit", unit);
    json["isAdHoc"] = isAdHoc;
    return json;
}

// Unset optionals are entered as they are, so a reader of the map finds all ten keys.
AnyMap QuoteLine::toMap() const {
    return AnyMap{
        {"id", id},
        {"sourceLineItemId", sourceLineItemId},
        {"unitPrice", unitPrice},
        {"quantity", quantity},
        {"totalPrice", totalPrice},
        {"notes", notes},
        {"name", name},
        {"description", description},
        {"unit", unit},
        {"isAdHoc", isAdHoc},
    };
}

// ContractorQuote

ContractorQuote ContractorQuote::fromJson(const Json& json) {
    // Declared before any reading and held until return, so it is still in force while the nested
    // quote lines are read.
    ReadDepthGuard guard;
    requireObject(json);
    ContractorQuote quote(preferredText(json, "uid", "id"));
    quote.contractorName = optionalText(json, "contractorName").value_or(std::string{});
    quote.contractorEmail = optionalText(json, "contractorEmail");
    quote.status = ContractorQuoteStatus::fromString(optionalText(json, "status"));
    quote.submittedAt = optionalDateTime(json, "submittedAt");
    quote.appliedAt = optionalDateTime(json, "appliedAt");
    quote.totalAmount = optionalDouble(json, "totalAmount");
    quote.notes = optionalText(json, "notes");
    quote.quoteLines = readObjectList(json, "quoteLines", [](const Json& line) { return QuoteLine::fromJson(line); });
    quote.contactUid = optionalText(json, "contactUID");
    // The fallback spelling is tried when "contactUID" gave nothing; toJson writes "contactUID"
    // whichever was read.
    if (!quote.contactUid) quote.contactUid = optionalText(json, "contactUid");
    quote.inclusions = optionalText(json, "inclusions");
    quote.exclusions = optionalText(json, "exclusions");
    return quote;
}

Json ContractorQuote::toJson() const {
    Json json = Json::object();
    json["id"] = id;
    json["contractorName"] = contractorName;
    putIfSet(json, "contractorEmail", contractorEmail);
    json["status"] = status.toJson();
    // The result of formatDateTime is dereferenced, so the check that the time is set has to come
    // first.
    if (submittedAt) json["submittedAt"] = *formatDateTime(submittedAt);
    if (appliedAt) json["appliedAt"] = *formatDateTime(appliedAt);
    putIfSet(json, "totalAmount", totalAmount);
    putIfSet(json, "notes", notes);
    // An empty list is left out, so the written form does not tell "no lines" from "lines not
    // given".
    if (!quoteLines.empty()) json["quoteLines"] = toJsonList(quoteLines);
    putIfSet(json, "contactUID", contactUid);
    putIfSet(json, "inclusions", inclusions);
    putIfSet(json, "exclusions", exclusions);
    return json;
}

// Status, times and lines go in as typed values here, not as the wire text that toJson produces.
AnyMap ContractorQuote::toMap() const {
    return AnyMap{
        {"id", id},
        {"contractorName", contractorName},
        {"contractorEmail", contractorEmail},
        {"status", status},
        {"submittedAt", submittedAt},
        {"appliedAt", appliedAt},
        {"totalAmount", totalAmount},
        {"notes", notes},
        {"quoteLines", quoteLines},
        {"contactUid", contactUid},
        {"inclusions", inclusions},
        {"exclusions", exclusions},
    };
}

}  // namespace vondi
