#include "vondi_common/models/damage_item.h"
#include "vondi_common/models/wire_names.h"

#include "vondi_common/models/assessment_image.h"
#include "vondi_common/models/json_read.h"
#include "vondi_common/utils/text.h"
#include "vondi_common/models/line_item.h"
#include "vondi_common/utils/errors.h"

namespace vondi {

namespace {

constexpr std::array<WireName, 7> kDamageTypeNames = {{
    {"ABRASION", "abrasion"},
    {"IMPACT", "impact"},
    {"EXPANSION_CONTRACTION", "expansionContraction"},
    {"MOISTURE_WATER", "moistureWater"},
    {"TEMPERATURE", "temperature"},
    {"CHEMICAL", "chemical"},
    {"FIRE", "fire"},
}};

constexpr std::array<std::string_view, 7> kDamageTypeDisplay = {
    "Abrasion", "Impact", "Expansion & Contraction", "Moisture & Water", "Temperature", "Chemical", "Fire",
};

constexpr std::array<WireName, 4> kDamageCauseNames = {{
    {"ACCIDENTAL", "accidental"},
    {"WEARANDTEAR", "wearAndTear"},
    {"GRADUAL", "gradual"},
    {"MAINTENANCE", "maintenance"},
}};

constexpr std::array<WireName, 2> kPayoutNames = {{
    {"GRADUAL", "gradual"},
    {"SUDDEN", "sudden"},
}};

// First value when absent or unmatched; upper-cased, separators must match.
template <typename E>
E parseEnum(const std::optional<std::string>& text) {
    const auto& all = E::values();
    if (!text) return all.front();
    const std::string upper = upperCaseForMatching(*text);
    for (E value : all) {
        if (value.wireText() == upper) return value;
    }
    return all.front();
}

template <typename E>
std::optional<E> optionalEnum(const Json& json, const char* key) {
    if (auto text = optionalText(json, key)) return parseEnum<E>(text);
    return std::nullopt;
}

// A text as a number, or none when it does not parse.
std::optional<double> parsedNumber(const std::string& text) {
    try {
        return optionalDoubleOrText(Json{{"value", text}}, "value");
    } catch (const FormatException&) {
        return std::nullopt;
    }
}

std::optional<double> lenientNumber(const Json* value) {
    if (!value) return std::nullopt;
    if (value->is_number()) return value->get<double>();
    if (value->is_string()) return parsedNumber(value->get_ref<const std::string&>());
    return std::nullopt;
}

std::optional<std::vector<double>> readBoundingBox(const Json& json) {
    const Json* value = presentMember(json, "boundingBox");
    if (!value || !value->is_array()) return std::nullopt;
    std::vector<double> box;
    box.reserve(value->size());
    for (const Json& element : *value) box.push_back(lenientNumber(&element).value_or(0.0));
    return box;
}

std::optional<double> readConfidence(const Json& json) {
    const Json* value = presentMember(json, "confidenceScore");
    if (!value) return std::nullopt;
    if (value->is_string()) return parsedNumber(value->get_ref<const std::string&>());
    if (!value->is_number()) throwWrongType(*value, "num?", "confidenceScore");
    return value->get<double>();
}

template <typename F>
auto optionalObjectList(const Json& json, const char* key, F read) -> std::optional<decltype(readObjectList(json, key, read))> {
    if (!presentMember(json, key)) return std::nullopt;
    return readObjectList(json, key, read);
}

// Stable across runs, so an item keeps its colour between sessions too.
std::uint32_t hashOf(std::string_view text) {
    std::uint32_t hash = 2166136261u;
    for (unsigned char c : text) {
        hash ^= c;
        hash *= 16777619u;
    }
    return hash;
}

}  // namespace

// DamageType

std::string_view DamageType::wireText() const { return kDamageTypeNames[v_].wire; }
std::string_view DamageType::name() const { return kDamageTypeNames[v_].name; }
std::string DamageType::toString() const { return std::string(kDamageTypeDisplay[v_]); }
DamageType DamageType::fromString(const std::optional<std::string>& text) { return parseEnum<DamageType>(text); }
const std::array<DamageType, 7>& DamageType::values() {
    static const std::array<DamageType, 7> all = {abrasion,    impact,   expansionContraction, moistureWater,
                                                  temperature, chemical, fire};
    return all;
}

// DamageCause

std::string_view DamageCause::wireText() const { return kDamageCauseNames[v_].wire; }
std::string_view DamageCause::name() const { return kDamageCauseNames[v_].name; }
std::string DamageCause::toString() const { return "DamageCause." + std::string(name()); }
DamageCause DamageCause::fromString(const std::optional<std::string>& text) { return parseEnum<DamageCause>(text); }
const std::array<DamageCause, 4>& DamageCause::values() {
    static const std::array<DamageCause, 4> all = {accidental, wearAndTear, gradual, maintenance};
    return all;
}

// PolicyPayoutType

std::string_view PolicyPayoutType::wireText() const { return kPayoutNames[v_].wire; }
std::string_view PolicyPayoutType::name() const { return kPayoutNames[v_].name; }
std::string PolicyPayoutType::toString() const { return "PolicyPayoutType." + std::string(name()); }
PolicyPayoutType PolicyPayoutType::fromString(const std::optional<std::string>& text) {
    return parseEnum<PolicyPayoutType>(text);
}
const std::array<PolicyPayoutType, 2>& PolicyPayoutType::values() {
    static const std::array<PolicyPayoutType, 2> all = {gradual, sudden};
    return all;
}

// DamageItem

DamageItemPtr DamageItem::fromJson(const Json& json) {
    ReadDepthGuard depth;
    if (!json.is_object()) {
        throw TypeError("type '" + jsonTypeName(json) + "' is not a subtype of type 'Map<String, dynamic>'");
    }
    auto fixArea = lenientNumber(presentMember(json, "fixArea"));
    auto boundingBox = readBoundingBox(json);
    auto item = std::make_shared<DamageItem>(requiredText(json, "id"));
    item->fixArea = fixArea;
    item->boundingBox = std::move(boundingBox);
    item->isChecked = optionalBool(json, "isChecked").value_or(true);
    item->damageType = optionalEnum<DamageType>(json, "damageType");
    item->damageCause = optionalEnum<DamageCause>(json, "damageCause");
    item->damageZone = optionalText(json, "damageZone");
    item->materials = optionalText(json, "materials");
    item->policyPayoutType = optionalEnum<PolicyPayoutType>(json, "policyPayoutType");
    item->codeCompliances = optionalObjectList(json, "codeCompliances", CodeCompliance::fromJson);
    item->name = optionalText(json, "name");
    item->severity = optionalText(json, "severity");
    item->fixMethod = optionalText(json, "fixMethod");
    item->description = optionalText(json, "description");
    item->explanation = optionalText(json, "explanation");
    item->detailsHtml = optionalText(json, "detailsHtml");
    if (const Json* details = presentMember(json, "details")) item->details = tryParseRemoteUiDocument(*details);
    item->detailsBodySHA256 = optionalText(json, "detailsBodySHA256");
    item->detailsUpdatedAt = optionalDateTime(json, "detailsUpdatedAt");
    item->confidenceScore = readConfidence(json);
    if (const Json* image = presentMember(json, "assessmentImage")) {
        if (!image->is_object()) throwWrongType(*image, "Map<String, dynamic>?", "assessmentImage");
        item->assessmentImage = AssessmentImage::fromJson(*image);
    }
    item->lineItems = optionalObjectList(json, "lineItems", LineItem::fromJson);
    if (auto status = optionalText(json, "status")) item->status = ProcessingStatus::fromString(status);
    item->errorMessage = optionalText(json, "errorMessage");
    item->createdAt = optionalDateTime(json, "createdAt");
    item->updatedAt = optionalDateTime(json, "updatedAt");
    item->deletedAt = optionalDateTime(json, "deletedAt");
    return item;
}

Json DamageItem::toJson() const {
    Json json = BaseModelWithStatus::toJson();
    json["isChecked"] = isChecked;
    if (damageType) json["damageType"] = damageType->toJson();
    if (damageCause) json["damageCause"] = damageCause->toJson();
    if (damageZone) json["damageZone"] = *damageZone;
    if (materials) json["materials"] = *materials;
    if (policyPayoutType) json["policyPayoutType"] = policyPayoutType->toJson();
    if (codeCompliances && !codeCompliances->empty()) {
        Json list = Json::array();
        for (const auto& compliance : *codeCompliances) list.push_back(compliance.toJson());
        json["codeCompliances"] = std::move(list);
    }
    if (boundingBox && !boundingBox->empty()) json["boundingBox"] = *boundingBox;
    if (lineItems && !lineItems->empty()) {
        Json list = Json::array();
        for (const auto& lineItem : *lineItems) list.push_back(lineItem ? lineItem->toJson() : Json());
        json["lineItem"] = std::move(list);
    }
    if (name) json["name"] = *name;
    if (severity) json["severity"] = *severity;
    if (fixMethod) json["fixMethod"] = *fixMethod;
    if (fixArea) json["fixArea"] = *fixArea;
    if (description) json["description"] = *description;
    if (explanation) json["explanation"] = *explanation;
    if (detailsHtml) json["detailsHtml"] = *detailsHtml;
    if (details) json["details"] = details->toJson();
    if (detailsBodySHA256) json["detailsBodySHA256"] = *detailsBodySHA256;
    if (detailsUpdatedAt) json["detailsUpdatedAt"] = detailsUpdatedAt->toIso8601String();
    if (confidenceScore) json["confidenceScore"] = *confidenceScore;
    if (assessmentImage) json["assessmentImage"] = assessmentImage->toJson();
    return json;
}

AnyMap DamageItem::toMap() const {
    AnyMap map = BaseModelWithStatus::toMap();
    map.set("isChecked", isChecked);
    map.set("damageType", damageType);
    map.set("damageCause", damageCause);
    map.set("damageZone", damageZone);
    map.set("policyPayoutType", policyPayoutType);
    map.set("codeCompliances", codeCompliances);
    map.set("boundingBox", boundingBox && !boundingBox->empty() ? AnyValue(*boundingBox) : AnyValue());
    map.set("lineItems", lineItems);
    map.set("materials", materials);
    map.set("name", name);
    map.set("severity", severity);
    map.set("fixMethod", fixMethod);
    map.set("fixArea", fixArea);
    map.set("description", description);
    map.set("explanation", explanation);
    map.set("detailsHtml", detailsHtml);
    map.set("details", details ? AnyValue(details->toMap()) : AnyValue());
    map.set("detailsBodySHA256", detailsBodySHA256);
    map.set("detailsUpdatedAt", detailsUpdatedAt);
    map.set("confidenceScore", confidenceScore);
    map.set("assessmentImage", assessmentImage);
    return map;
}

Color DamageItem::color() const {
    if (!colorCache_) {
        const auto index = static_cast<std::int64_t>(hashOf(id) % conspicuousColors.size());
        colorCache_ = getColor(index);
    }
    return *colorCache_;
}

}  // namespace vondi
