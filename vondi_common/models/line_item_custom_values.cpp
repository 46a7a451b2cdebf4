#include "vondi_common/models/line_item_custom_values.h"

#include "vondi_common/models/edit_log.h"
#include "vondi_common/models/json_read.h"
#include "vondi_common/models/line_item.h"
#include "vondi_common/models/line_item_source_anchors.h"
#include "vondi_common/utils/errors.h"
#include "vondi_common/utils/small_view_set.h"

#include <cmath>
#include <string_view>

namespace vondi {

namespace {

constexpr const char* kBlank = " \t\n\r\f\v";

std::string_view trimmed(std::string_view text) {
    const auto begin = text.find_first_not_of(kBlank);
    if (begin == std::string_view::npos) return {};
    return text.substr(begin, text.find_last_not_of(kBlank) - begin + 1);
}

// Copying and encoding a decoded document recurse once per level, so a
// document nested deeper than any real one is treated as unreadable.
constexpr int kMaxDocumentNesting = 256;

bool nestedWithinLimit(std::string_view text) {
    int depth = 0;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char ch = text[i];
        if (inString) {
            if (ch == '\\') {
                ++i;
            } else if (ch == '"') {
                inString = false;
            }
        } else if (ch == '"') {
            inString = true;
        } else if (ch == '[' || ch == '{') {
            if (++depth > kMaxDocumentNesting) return false;
        } else if (ch == ']' || ch == '}') {
            --depth;
        }
    }
    return true;
}

const Json* topLevel(const Json& document, const std::string& key) {
    auto found = document.find(key);
    return found == document.end() ? nullptr : &*found;
}

}  // namespace

LineItemCustomValues::LineItemCustomValues(const std::optional<std::string>& text) : document_(Json::object()) {
    if (!text || text->empty() || !nestedWithinLimit(*text)) return;
    // Never throws: malformed text, or JSON that is not an object, counts as an empty document.
    Json parsed = Json::parse(*text, nullptr, /*allow_exceptions=*/false);
    if (parsed.is_object()) document_ = std::move(parsed);
}

Json LineItemCustomValues::fields() const {
    const Json* fields = topLevel(document_, "fields");
    return fields && fields->is_object() ? *fields : Json::object();
}

std::optional<std::string> LineItemCustomValues::reservedString(const std::string& key) const {
    const Json* value = topLevel(document_, key);
    if (!value || !value->is_string()) return std::nullopt;
    std::string_view word = trimmed(value->get_ref<const std::string&>());
    if (word.empty()) return std::nullopt;
    return std::string(word);
}

std::optional<double> LineItemCustomValues::reservedDouble(const std::string& key) const {
    const Json* value = topLevel(document_, key);
    if (!value) return std::nullopt;
    if (value->is_number()) return value->get<double>();
    if (!value->is_string()) return std::nullopt;
    try {
        Json single = Json::object();
        single["v"] = std::string(trimmed(value->get_ref<const std::string&>()));
        return optionalDoubleOrText(single, "v");
    } catch (const FormatException&) {
        return std::nullopt;
    }
}

MaterialSpec LineItemCustomValues::materialSpec() const {
    MaterialSpec properties;
    const Json* value = topLevel(document_, "material_spec");
    if (!value || !value->is_object()) return properties;
    for (const auto& [name, entry] : value->items()) {
        if (entry.is_string()) properties.emplace_back(name, entry.get<std::string>());
    }
    return properties;
}

std::string LineItemCustomValues::withField(const std::string& fieldId, const Json& value) const {
    Json changed = fields();
    changed[fieldId] = value;
    return encodeWithFields(std::move(changed));
}

std::string LineItemCustomValues::withoutField(const std::string& fieldId) const {
    Json changed = fields();
    changed.erase(fieldId);
    return encodeWithFields(std::move(changed));
}

std::string LineItemCustomValues::encodeWithFields(Json fields) const {
    Json document = document_;
    Json& version = document["v"];
    if (version.is_null()) version = 1;
    document["fields"] = std::move(fields);
    try {
        return document.dump();
    } catch (const Json::type_error& error) {
        // Text that is not valid UTF-8 has no JSON form.
        throw ArgumentError(std::string("Custom field values cannot be encoded: ") + error.what());
    }
}

// --- The line item's custom values ---

Json LineItem::customFieldValuesMap() const { return LineItemCustomValues(customFieldValues).fields(); }

std::string LineItem::setCustomFieldValue(const std::string& fieldId, const Json& value) const {
    return LineItemCustomValues(customFieldValues).withField(fieldId, value);
}

std::string LineItem::removeCustomFieldValue(const std::string& fieldId) const {
    return LineItemCustomValues(customFieldValues).withoutField(fieldId);
}

std::optional<std::string> LineItem::labourKind() const {
    return LineItemCustomValues(customFieldValues).reservedString("labour_kind");
}

std::optional<std::string> LineItem::purchaseSupplier() const {
    return LineItemCustomValues(customFieldValues).reservedString("supplier");
}

std::optional<std::string> LineItem::purchaseProductId() const {
    return LineItemCustomValues(customFieldValues).reservedString("product_id");
}

std::optional<double> LineItem::purchaseUnitPrice() const {
    return LineItemCustomValues(customFieldValues).reservedDouble("price_per_unit");
}

MaterialSpec LineItem::materialSpec() const { return LineItemCustomValues(customFieldValues).materialSpec(); }

// --- Derived values ---

std::optional<LineItemFinding> LineItem::lumpSumNotSplit() const {
    for (const LineItemFinding& finding : findings) {
        if (finding.type == "LUMP_SUM_NOT_SPLIT") return finding;
    }
    return std::nullopt;
}

bool LineItem::isGroupItem() const { return lineItemType == "GROUP"; }

UserPtr LineItem::lastModifiedByUser() const {
    if (modifiedBy.empty() || !modifiedBy.back()) return nullptr;
    return modifiedBy.back()->user;
}

namespace {

// The measurements anchoredMeasurements lists, in its order, read in place:
// each measurement's chain (pre-order, an id once within it), an id once in all.
template <typename F>
void forEachAnchoredMeasurement(const std::vector<AssessmentMeasurement>& measurements, F&& onMeasurement) {
    SmallViewSet taken;
    SmallViewSet seen;
    std::vector<const AssessmentMeasurement*> pending;
    for (const AssessmentMeasurement& measurement : measurements) {
        if (measurement.derivedFrom.empty()) {
            // A chain of one: nothing within it repeats.
            if (!measurement.id.empty() && !taken.insert(measurement.id)) continue;
            onMeasurement(measurement);
            continue;
        }
        seen.clear();
        pending.assign(1, &measurement);
        while (!pending.empty()) {
            const AssessmentMeasurement* m = pending.back();
            pending.pop_back();
            if (!m->id.empty() && !seen.insert(m->id)) continue;
            for (auto it = m->derivedFrom.rbegin(); it != m->derivedFrom.rend(); ++it) pending.push_back(&*it);
            if (!m->id.empty() && !taken.insert(m->id)) continue;
            onMeasurement(*m);
        }
    }
}

}  // namespace

std::vector<AssessmentMeasurement> LineItem::anchoredMeasurements() const {
    std::vector<AssessmentMeasurement> result;
    forEachAnchoredMeasurement(measurements, [&](const AssessmentMeasurement& m) { result.push_back(m); });
    return result;
}

std::vector<MeasurementRef> LineItem::sourceMeasurementRefs() const {
    std::vector<MeasurementRef> refs;
    forEachAnchoredMeasurement(measurements, [&refs](const AssessmentMeasurement& measurement) {
        for (const SourceAnchor& anchor : measurement.sourceAnchors) {
            MeasurementRef ref(anchor.annotationId.value_or(anchor.id));
            ref.label = measurement.label;
            ref.resultId = measurement.id;
            ref.source = measurement.method;
            ref.pageId = anchor.pageId;
            ref.pageNumber = anchor.pageNumber;
            ref.fileId = anchor.fileId;
            ref.imageId = anchor.imageId;
            ref.value = measurement.value;
            ref.unit = measurement.unit;
            ref.sourceAnchor = anchor;
            ref.colour = anchor.colour;
            ref.layer = anchor.layer;
            ref.origin = anchor.origin;
            refs.push_back(std::move(ref));
        }
    });
    return refs;
}

void forEachSourceAnchor(const LineItem& item,
                         void (*each)(void* context, const AssessmentMeasurement& measurement, const SourceAnchor& anchor),
                         void* context) {
    forEachAnchoredMeasurement(item.measurements, [&](const AssessmentMeasurement& measurement) {
        for (const SourceAnchor& anchor : measurement.sourceAnchors) each(context, measurement, anchor);
    });
}

std::optional<double> LineItem::aggregateMargin(std::optional<double> costBeforeMargin, double total) {
    if (!costBeforeMargin || !(*costBeforeMargin > 0)) return std::nullopt;
    if (!(total > 1e-9)) return std::nullopt;
    const double m = 1 - *costBeforeMargin / total;
    if (!(std::abs(m) > 1e-9)) return std::nullopt;
    return m;
}

}  // namespace vondi
