#include "vondi_common/models/custom_field_definition.h"

#include "vondi_common/models/json_read.h"
#include "vondi_common/utils/text.h"

#include <stdexcept>

namespace vondi {

namespace {

constexpr std::array<std::string_view, 6> kTypeNames = {"TEXT",          "NUMBER",       "DATE",
                                                        "SINGLE_SELECT", "MULTI_SELECT", "PEOPLE"};

// Options are a short flat list: deep nesting or a huge object is as
// unreadable as bad JSON (and would cost stack or memory).
std::optional<Json> parseOptionsText(const std::string& text) { return parseBoundedJson(text, 16, 1000); }

}  // namespace

std::string_view CustomFieldType::wireText() const { return kTypeNames[v_]; }

std::string CustomFieldType::toString() const { return "CustomFieldType." + std::string(name()); }

const std::array<CustomFieldType, 6>& CustomFieldType::values() {
    static const std::array<CustomFieldType, 6> all = {TEXT, NUMBER, DATE, SINGLE_SELECT, MULTI_SELECT, PEOPLE};
    return all;
}

CustomFieldType CustomFieldType::fromString(const std::optional<std::string>& text) {
    if (!text) return TEXT;
    const std::string upper = upperCaseForMatching(*text);
    for (std::size_t i = 0; i < kTypeNames.size(); ++i) {
        if (kTypeNames[i] == upper) return CustomFieldType(static_cast<Value>(i));
    }
    return TEXT;
}

CustomFieldOption CustomFieldOption::fromJson(const Json& json) {
    requireObject(json, "CustomFieldOption");
    CustomFieldOption option;
    option.id = requiredText(json, "id");
    option.label = requiredText(json, "label");
    option.color = optionalText(json, "color");
    return option;
}

Json CustomFieldOption::toJson() const {
    Json json = Json::object();
    json["id"] = id;
    json["label"] = label;
    if (color) json["color"] = *color;
    return json;
}

CustomFieldDefinition CustomFieldDefinition::fromJson(const Json& json) {
    requireObject(json, "CustomFieldDefinition");
    CustomFieldDefinition definition(optionalText(json, "id").value_or(""));
    definition.name = optionalText(json, "name").value_or("");
    if (const Json* type = presentMember(json, "fieldType")) {
        if (!type->is_string()) throwWrongType(*type, "String?", "fieldType");
        definition.fieldType = CustomFieldType::fromString(type->get<std::string>());
    }
    definition.options = optionalText(json, "options");
    definition.orderKey = optionalInt(json, "orderKey");
    definition.createdAt = optionalDateTime(json, "createdAt");
    definition.updatedAt = optionalDateTime(json, "updatedAt");
    definition.deletedAt = optionalDateTime(json, "deletedAt");
    return definition;
}

Json CustomFieldDefinition::toJson() const {
    Json json = BaseModel::toJson();
    json["name"] = name;
    json["fieldType"] = fieldType.toJson();
    if (options) json["options"] = *options;
    if (orderKey) json["orderKey"] = *orderKey;
    return json;
}

AnyMap CustomFieldDefinition::toMap() const {
    AnyMap map = BaseModel::toMap();
    map.set("name", name);
    map.set("fieldType", fieldType);
    map.set("options", options);
    map.set("orderKey", orderKey);
    return map;
}

void CustomFieldDefinition::updateFromJson(const Json& json) {
    BaseModel::updateFromJson(json);
    if (!json.is_object()) return;
    if (auto text = optionalText(json, "name")) name = std::move(*text);
    if (const Json* type = presentMember(json, "fieldType")) {
        if (!type->is_string()) throwWrongType(*type, "String?", "fieldType");
        fieldType = CustomFieldType::fromString(type->get<std::string>());
    }
    if (json.contains("options")) options = optionalText(json, "options");
    if (json.contains("orderKey")) orderKey = optionalInt(json, "orderKey");
}

std::vector<CustomFieldOption> CustomFieldDefinition::optionsList() const {
    if (!options || options->empty()) return {};
    const std::optional<Json> parsed = parseOptionsText(*options);
    if (!parsed || !parsed->is_array()) return {};
    std::vector<CustomFieldOption> out;
    try {
        for (const Json& element : *parsed) {
            if (element.is_object()) out.push_back(CustomFieldOption::fromJson(element));
        }
    } catch (const std::exception&) {
        // One unreadable option makes the whole list unreadable.
        return {};
    }
    return out;
}

}  // namespace vondi
