/*
 * Reads and writes price lists and answers whether a list applies on a given day. Basis and
 * enforcement travel as fixed wire texts looked up by enum value, and unknown texts fall back to a
 * default instead of failing. Validity is decided on whole calendar days, never on the time of
 * day. The filter record at the end doubles as a lookup key and as the source of the query
 * parameters.
 */
#include "vondi_common/models/price_list.h"

#include "vondi_common/models/json_read.h"
#include "vondi_common/models/skeleton_model.h"

#include <functional>
#include <tuple>

namespace vondi {

namespace {

// Indexed by the enum's number, so cost must stay at 0 and sell at 1. Reordering the enum without
// this array would swap the texts with no error.
constexpr std::array<std::string_view, 2> kBasisWire = {"COST", "SELL"};
constexpr std::array<std::string_view, 2> kBasisNames = {"cost", "sell"};
constexpr std::array<std::string_view, 2> kEnforcementWire = {"PREFERRED", "REQUIRED"};
constexpr std::array<std::string_view, 2> kEnforcementNames = {"preferred", "required"};

// The calendar day as the value holds it (UTC or local); the time of day is dropped.
std::tuple<std::int64_t, int, int> calendarDay(const DateTime& time) {
    // Tuples compare year first, then month, then day, so (2024, 12, 31) sorts before (2025, 1,
    // 1).
    return {time.year(), time.month(), time.day()};
}

}  // namespace

// PriceBasis

std::string_view PriceBasis::wireText() const { return kBasisWire[v_]; }
std::string_view PriceBasis::name() const { return kBasisNames[v_]; }
std::string PriceBasis::toString() const { return "PriceBasis." + std::string(name()); }

PriceBasis PriceBasis::fromString(const std::optional<std::string>& text) {
    if (text) {
        for (PriceBasis basis : values()) {
            if (basis.wireText() == *text) return basis;
        }
    }
    return cost;
}

const std::array<PriceBasis, 2>& PriceBasis::values() {
    // Built once on first use; the returned reference stays valid for the rest of the program.
    static const std::array<PriceBasis, 2> all = {cost, sell};
    return all;
}

// PriceEnforcement

std::string_view PriceEnforcement::wireText() const { return kEnforcementWire[v_]; }
std::string_view PriceEnforcement::name() const { return kEnforcementNames[v_]; }
std::string PriceEnforcement::toString() const { return "PriceEnforcement." + std::string(name()); }

PriceEnforcement PriceEnforcement::fromString(const std::optional<std::string>& text) {
    if (text) {
        for (PriceEnforcement enforcement : values()) {
            if (enforcement.wireText() == *text) return enforcement;
        }
    }
    return preferred;
}

const std::array<PriceEnforcement, 2>& PriceEnforcement::values() {
    static const std::array<PriceEnforcement, 2> all = {preferred, required};
    return all;
}

// PriceListRef

PriceListRef PriceListRef::fromJson(const Json& json) {
    requireObject(json);
    // An absent member turns into an empty text, and toJson then writes it back as "" rather than
    // leaving the key out.
    return PriceListRef(optionalText(json, "id").value_or(std::string{}),
                        optionalText(json, "name").value_or(std::string{}));
}

Json PriceListRef::toJson() const {
    Json json = Json::object();
    json["id"] = id;
    json["name"] = name;
    return json;
}

// PriceList

std::vector<PriceListRef> PriceList::refs(const Json& value) {
    std::vector<PriceListRef> out;
    if (!value.is_array()) return out;
    for (const Json& element : value) {
        // An array of {"id": "a"}, 5 and null yields one reference. An object whose "id" has the
        // wrong type is not skipped: it raises and ends the whole read.
        if (element.is_object()) out.push_back(PriceListRef::fromJson(element));
    }
    return out;
}

PriceList PriceList::fromJson(const Json& json) {
    requireObject(json);
    PriceList list;
    list.deletedAt = optionalDateTime(json, "deletedAt");
    list.validFrom = optionalDateTime(json, "validFrom");
    list.validTo = optionalDateTime(json, "validTo");
    list.createdAt = optionalDateTime(json, "createdAt");
    list.updatedAt = optionalDateTime(json, "updatedAt");
    list.id = optionalText(json, "id").value_or(std::string{});
    list.name = optionalText(json, "name").value_or(std::string{});
    list.description = optionalText(json, "description");
    list.priority = optionalTruncatedInt(json, "priority").value_or(0);
    list.assessmentCount = optionalTruncatedInt(json, "assessmentCount").value_or(0);
    list.rateCount = optionalTruncatedInt(json, "rateCount").value_or(0);
    list.priceBasis = PriceBasis::fromString(optionalText(json, "priceBasis"));
    list.enforcement = PriceEnforcement::fromString(optionalText(json, "enforcement"));
    if (const Json* customers = presentMember(json, "customers")) list.customers = refs(*customers);
    if (const Json* assessments = presentMember(json, "assessments")) list.assessments = refs(*assessments);
    // Needs deletedAt to be read already. An explicit "deleted" wins over the time: with a
    // deletion time and "deleted": false the list counts as not deleted; without the flag, a
    // deletion time alone makes it deleted.
    list.deleted = optionalBool(json, "deleted").value_or(list.deletedAt.has_value());
    return list;
}

Json PriceList::toJson() const {
    Json json = Json::object();
    json["id"] = id;
    json["name"] = name;
    if (description) json["description"] = *description;
    json["priority"] = priority;
    json["priceBasis"] = priceBasis.toJson();
    json["enforcement"] = enforcement.toJson();
    putFormattedTime(json, "validFrom", validFrom);
    putFormattedTime(json, "validTo", validTo);
    json["customers"] = toJsonList(customers);
    // Left out when empty, while "customers" is written even as an empty list.
    if (!assessments.empty()) json["assessments"] = toJsonList(assessments);
    json["assessmentCount"] = assessmentCount;
    json["rateCount"] = rateCount;
    putFormattedTime(json, "createdAt", createdAt);
    putFormattedTime(json, "updatedAt", updatedAt);
    putFormattedTime(json, "deletedAt", deletedAt);
    json["deleted"] = deleted;
    return json;
}

bool PriceList::isValidOn(const DateTime& moment) const {
    const auto day = calendarDay(moment);
    // Each bound uses the day its own value holds; nothing is converted to the moment's zone. With
    // validTo on 31 March at 00:00, 31 March 23:59 is still valid and 1 April is not.
    if (validFrom && day < calendarDay(*validFrom)) return false;
    if (validTo && day > calendarDay(*validTo)) return false;
    return true;
}

bool PriceList::isExpiredOn(const DateTime& moment) const {
    // False without a last day. A moment before validFrom is neither valid nor expired, so this is
    // not the opposite of isValidOn.
    return validTo && calendarDay(moment) > calendarDay(*validTo);
}

// PriceListFilters

QueryParameters PriceListFilters::toQueryParams() const {
    QueryParameters params;
    // An empty customer sends the same query as none, yet the two are unequal as keys.
    if (customer && !customer->empty()) params.emplace_back("customer", *customer);
    return params;
}

std::size_t PriceListFilters::hash() const {
    // None takes 0; the added 1 keeps a text whose own hash is 0 from landing there too.
    return customer ? std::hash<std::string>{}(*customer) + 1 : 0;
}

std::string PriceListFilters::toString() const {
    return "PriceListFilters(customer: " + customer.value_or("null") + ")";
}

}  // namespace vondi
