#include "app/screens/assessments/line_item_document_data.h"

#include "app/screens/assessments/widgets/line_items/qs_format.h"
#include "vondi_common/models/cost_code.h"
#include "vondi_common/models/damage_item.h"
#include "vondi_common/models/line_item.h"
#include "vondi_common/utils/currency_format.h"
#include "vondi_common/utils/text.h"

#include <charconv>
#include <cmath>
#include <string_view>

namespace quillory {

using vondi::RemoteUiHostValue;
using HostMap = RemoteUiHostValue::Map;
using HostList = RemoteUiHostValue::List;

namespace {

// One map entry. Its key is a text: a bare literal would pick the key's flag alternative.
struct Entry {
    const char* key;
    RemoteUiHostValue value;
};

// Moves the values in (a braced list would copy each one).
template <typename... Entries>
HostMap hostMap(Entries&&... entries) {
    HostMap out;
    out.reserve(sizeof...(entries));
    (out.emplace_back(std::string(entries.key), std::move(entries.value)), ...);
    return out;
}

template <typename Text>
std::optional<std::string> nonBlank(const Text& text) {
    if (!text) return std::nullopt;
    const std::string_view trimmed = vondi::trimWhitespace(*text);
    if (trimmed.empty()) return std::nullopt;
    return std::string(trimmed);
}

template <typename Value>
RemoteUiHostValue hostValue(const Value& value) {
    if (!value) return {};
    return RemoteUiHostValue(*value);
}

std::optional<double> finite(std::optional<double> value) {
    if (!value || !std::isfinite(*value)) return std::nullopt;
    return value;
}

std::optional<std::string> formatMoney(std::optional<double> value, const std::string& symbol) {
    if (!finite(value)) return std::nullopt;
    return symbol + groupedFixed(2, *value);
}

// The value printed with places decimals, rounded on its binary value (1.15
// is 1.1); to_chars ignores the process locale.
std::string printedFixed(double value, int places) {
    char printed[400];
    return std::string(printed,
                       std::to_chars(printed, printed + sizeof printed, value, std::chars_format::fixed, places).ptr);
}

std::optional<std::string> formatPercent(std::optional<double> value) {
    if (!finite(value)) return std::nullopt;
    const double p = *value * 100;
    if (!std::isfinite(p)) return std::nullopt;
    return printedFixed(p, isWholeNumber(p) ? 0 : 1) + "%";
}

template <typename Text>
std::optional<std::string> formatToken(const Text& text) {
    std::optional<std::string> token = nonBlank(text);
    if (!token) return std::nullopt;
    for (char& c : *token) {
        if (c == '_') c = ' ';
    }
    std::string out = vondi::lowerAscii(*token);
    if (out[0] >= 'a' && out[0] <= 'z') out[0] = static_cast<char>(out[0] - 'a' + 'A');
    return out;
}

RemoteUiHostValue lookup(const DetailsFieldValues& values, std::string_view key) {
    for (const auto& [k, v] : values) {
        if (k == key) return v;
    }
    return {};
}

// The figure media reference of a measurement: its page, else its photo.
RemoteUiHostValue measurementFigureRef(const vondi::MeasurementRef& ref) {
    if (auto page = nonBlank(ref.pageId)) return "assessment-page:" + *page;
    if (auto image = nonBlank(ref.imageId)) return "assessment-image:" + *image;
    return {};
}

RemoteUiHostValue joinedOrAbsent(const std::vector<std::string>& parts) {
    if (parts.empty()) return {};
    std::string out;
    for (const std::string& part : parts) {
        if (!out.empty()) out += " - ";
        out += part;
    }
    return out;
}

bool blank(const std::optional<std::string>& text) { return !nonBlank(text); }

RemoteUiHostValue citationBinding(const vondi::LineItemCitation& citation) {
    std::string label = citation.label ? *citation.label
                                       : citation.fileName ? *citation.fileName : std::string("Source citation");
    std::vector<std::string> parts;
    if (!blank(citation.fileName)) parts.push_back(*citation.fileName);
    if (citation.pageNumber) parts.push_back("page " + std::to_string(*citation.pageNumber));
    RemoteUiHostValue subtitle = parts.empty() ? hostValue(citation.sourceUrl) : joinedOrAbsent(parts);
    return hostMap(
        Entry{"id", citation.id},
        Entry{"label", label},
        Entry{"excerpt", hostValue(citation.excerpt)},
        Entry{"subtitle", subtitle},
        Entry{"fileId", hostValue(citation.fileId)},
        Entry{"pageNumber", hostValue(citation.pageNumber)},
        Entry{"imageId", hostValue(citation.imageId)},
        Entry{"annotationId", hostValue(citation.annotationId)}
    );
}

bool hasResultId(const vondi::MeasurementRef& ref) { return ref.resultId && !ref.resultId->empty(); }

RemoteUiHostValue measurementBinding(const vondi::MeasurementRef& ref) {
    RemoteUiHostValue value;
    if (auto quantity = formatDetailsQuantity(ref.value)) {
        std::string text = *quantity;
        if (auto unit = nonBlank(ref.unit)) text += " " + *unit;
        value = text;
    }
    std::vector<std::string> parts;
    if (ref.pageNumber) parts.push_back("page " + std::to_string(*ref.pageNumber));
    if (!blank(ref.source)) parts.push_back(*ref.source);
    return hostMap(
        Entry{"id", hasResultId(ref) ? *ref.resultId : ref.annotationId},
        Entry{"annotationId", ref.annotationId},
        Entry{"resultId", hostValue(ref.resultId)},
        Entry{"ref", measurementFigureRef(ref)},
        Entry{"pageId", hostValue(ref.pageId)},
        Entry{"imageId", hostValue(ref.imageId)},
        // The record's label is a plain text, so an empty one is the missing one.
        Entry{"label", ref.label && !ref.label->empty() ? *ref.label : std::string("Measurement")},
        Entry{"value", value},
        Entry{"unit", hostValue(ref.unit)},
        Entry{"subtitle", joinedOrAbsent(parts)}
    );
}

RemoteUiHostValue relationship(const std::string& id, const std::optional<std::string>& name,
                               const char* fallback, const char* type) {
    return hostMap(Entry{"id", id}, Entry{"label", name ? *name : std::string(fallback)}, Entry{"type", type});
}

HostList lineItemRelationships(const vondi::LineItem& item) {
    HostList out;
    if (item.damageItem) out.push_back(relationship(item.damageItem->id, item.damageItem->name, "Related damage item", "damageItem"));
    if (item.parentLineItem) out.push_back(relationship(item.parentLineItem->id, item.parentLineItem->name, "Parent line item", "parent"));
    for (const auto& child : item.childLineItems) {
        if (child) out.push_back(relationship(child->id, child->name, "Child line item", "child"));
    }
    for (const auto& dependency : item.dependencyLineItems) {
        if (dependency) out.push_back(relationship(dependency->id, dependency->name, "Dependency", "dependency"));
    }
    return out;
}

HostList complianceRecords(const vondi::LineItem& item) {
    HostList out;
    if (!item.codeCompliances) return out;
    for (const vondi::CodeCompliance& entry : *item.codeCompliances) {
        RemoteUiHostValue status;
        if (entry.status) status = std::string(entry.status->wireText());
        out.push_back(hostMap(Entry{"id", entry.id}, Entry{"label", entry.code}, Entry{"excerpt", hostValue(entry.description)}, Entry{"status", status}));
    }
    return out;
}

}  // namespace

std::optional<std::string> formatDetailsQuantity(std::optional<double> value) {
    if (!finite(value)) return std::nullopt;
    // Rounded as printed with three decimals (1.0005 is 1.000), then read back.
    const std::string printed = printedFixed(*value, 3);
    double rounded = 0;
    std::from_chars(printed.data(), printed.data() + printed.size(), rounded);
    std::string text = groupedFixed(3, rounded);
    if (const std::size_t dot = text.find('.'); dot != std::string::npos) {
        while (text.back() == '0') text.pop_back();
        if (text.back() == '.') text.pop_back();
    }
    if (text == "-0") text = "0";
    return text;
}

std::optional<std::string> groundingBandLabel(const std::optional<std::string>& token) {
    const std::optional<std::string> trimmed = nonBlank(token);
    if (!trimmed) return std::nullopt;
    std::string upper = *trimmed;
    for (char& c : upper) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    if (upper == "GROUNDED") return "Grounded - measured, printed on the source, or user-supplied";
    if (upper == "INFERRED") return "Inferred - fixed by other stated facts in this assessment";
    if (upper == "ASSUMED") return "Assumed - convention or a match from outside this assessment";
    if (upper == "ALLOWED") return "Allowance - provisional, not yet fixed by evidence";
    return formatToken(trimmed);
}

DetailsFieldValues detailsFieldValuesForLineItem(const vondi::LineItem& item, const vondi::CurrencyFormat& currency) {
    DetailsFieldValues out;
    auto put = [&out](const char* key, const std::optional<std::string>& value) {
        if (value) out.emplace_back(key, *value);
    };
    put("quantity", formatDetailsQuantity(item.quantity));
    put("unit", nonBlank(item.unit));
    put("unit_price", formatMoney(item.unitPrice, currency.symbol));
    put("cost", formatMoney(item.cost(), currency.symbol));
    put("margin", formatPercent(item.margin));
    put("discount", formatPercent(item.discount));
    if (const auto m = finite(item.margin); m && 1 - *m > 0) put("markup", formatPercent(*m / (1 - *m)));
    put("group_cost", formatMoney(item.groupCost, currency.symbol));
    put("cost_source", formatToken(item.costSource));
    put("qty_source", formatToken(item.qtySource));
    put("cost_grounding", formatToken(item.costGrounding));
    put("qty_grounding", formatToken(item.qtyGrounding));
    put("source_ref", nonBlank(item.sourceRef));
    put("location_ref", nonBlank(item.locationRef));
    return out;
}

vondi::RemoteUiHostData lineItemRemoteUiData(const vondi::LineItem& item, const vondi::CurrencyFormat& currency) {
    HostMap identity = hostMap(
        Entry{"id", item.id},
        Entry{"name", item.name ? *item.name : std::string("Unnamed line item")},
        Entry{"type", hostValue(item.lineItemType)},
        Entry{"location", hostValue(item.location)}
    );
    const DetailsFieldValues fields = detailsFieldValuesForLineItem(item, currency);
    HostMap commercial;
    commercial.reserve(fields.size() + 6);
    for (const auto& [key, value] : fields) commercial.emplace_back(std::string(key), value);
    for (const auto& [alias, key] : {std::pair{"unitPrice", "unit_price"}, {"groupCost", "group_cost"},
                                     {"costSource", "cost_source"}, {"quantitySource", "qty_source"},
                                     {"costGrounding", "cost_grounding"}, {"quantityGrounding", "qty_grounding"}}) {
        commercial.emplace_back(std::string(alias), lookup(fields, key));
    }
    HostMap provenance = hostMap(
        Entry{"costSource", hostValue(formatToken(item.costSource))},
        Entry{"quantitySource", hostValue(formatToken(item.qtySource))},
        Entry{"costGrounding", hostValue(groundingBandLabel(item.costGrounding))},
        Entry{"quantityGrounding", hostValue(groundingBandLabel(item.qtyGrounding))},
        Entry{"locationRef", hostValue(item.locationRef)}
    );
    HostList citations;
    citations.reserve(item.citations.size());
    for (const auto& citation : item.citations) citations.push_back(citationBinding(citation));
    HostList measurements;
    for (const auto& ref : item.sourceMeasurementRefs()) measurements.push_back(measurementBinding(ref));
    return {
        {"lineItem.identity", std::move(identity)},
        {"lineItem.commercial", std::move(commercial)},
        {"lineItem.provenance", std::move(provenance)},
        {"item.citations", std::move(citations)},
        {"item.measurements", std::move(measurements)},
        {"item.relationships", lineItemRelationships(item)},
        {"item.compliance", complianceRecords(item)},
    };
}

vondi::RemoteUiHostData lineItemDocumentData(const vondi::LineItem& item, const vondi::CurrencyFormat& currency) {
    vondi::RemoteUiHostData flat = lineItemRemoteUiData(item, currency);
    // In the order lineItemRemoteUiData writes them.
    auto take = [&flat](std::size_t index) { return std::move(flat[index].second); };
    RemoteUiHostValue relationships = take(5);
    RemoteUiHostValue citations = take(3);
    RemoteUiHostValue measurements = take(4);
    RemoteUiHostValue compliance = take(6);
    HostMap itemMap = hostMap(
        Entry{"relationships", relationships},
        Entry{"citations", citations},
        Entry{"measurements", measurements},
        Entry{"compliance", compliance}
    );
    HostMap lineItem;
    lineItem.reserve(7);
    lineItem.emplace_back(std::string("identity"), take(0));
    lineItem.emplace_back(std::string("commercial"), take(1));
    lineItem.emplace_back(std::string("provenance"), take(2));
    lineItem.emplace_back(std::string("relationships"), std::move(relationships));
    lineItem.emplace_back(std::string("citations"), std::move(citations));
    lineItem.emplace_back(std::string("measurements"), std::move(measurements));
    lineItem.emplace_back(std::string("compliance"), std::move(compliance));
    return {{"lineItem", std::move(lineItem)}, {"item", std::move(itemMap)}};
}

std::optional<vondi::MeasurementRef> remoteUiMeasurementById(const std::vector<vondi::LineItemPtr>& items,
                                                             const std::string& id) {
    if (id.empty()) return std::nullopt;
    for (const auto& item : items) {
        if (!item) continue;
        for (auto& ref : item->sourceMeasurementRefs()) {
            if ((ref.resultId && *ref.resultId == id) || ref.annotationId == id) return std::move(ref);
        }
    }
    return std::nullopt;
}

std::optional<vondi::LineItemCitation> remoteUiCitationById(const std::vector<vondi::LineItemPtr>& items,
                                                            const std::string& id) {
    if (id.empty()) return std::nullopt;
    for (const auto& item : items) {
        if (!item) continue;
        for (const auto& citation : item->citations) {
            if (citation.id == id) return citation;
        }
    }
    return std::nullopt;
}

}  // namespace quillory
