#include "vondi_common/models/integrations/integration_settings.h"

#include "vondi_common/models/json_read.h"

#include <array>
#include <string_view>

namespace vondi {

namespace {

std::string trimmed(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    return std::string(text);
}

constexpr std::array<std::string_view, 8> commonKeys = {"integrationId", "instanceId", "displayName", "isEnabled",
                                                        "isConfigured",  "isDefault",  "customSettings",
                                                        "updatedAt"};

}  // namespace

void IntegrationSettings::readCommon(const Json& json, const char* defaultId, const char* defaultName,
                                     bool strictTime) {
    requireObject(json, "IntegrationSettings");
    integrationId = optionalText(json, "integrationId").value_or(defaultId);
    instanceId = optionalText(json, "instanceId").value_or("");
    displayName = optionalText(json, "displayName").value_or(defaultName);
    isEnabled = optionalBool(json, "isEnabled").value_or(false);
    isConfigured = optionalBool(json, "isConfigured").value_or(false);
    isDefault = optionalBool(json, "isDefault").value_or(false);
    if (const Json* custom = presentMember(json, "customSettings")) {
        if (!custom->is_object()) throwWrongType(*custom, "Map<String, dynamic>?", "customSettings");
        customSettings = *custom;
    }
    if (auto text = optionalText(json, "updatedAt")) {
        if (strictTime) {
            updatedAt = DateTime::parse(*text);
        } else {
            updatedAt = DateTime::tryParse(*text);
        }
    }
}

void IntegrationSettings::writeCommon(Json& json) const {
    json["integrationId"] = integrationId;
    json["instanceId"] = instanceId;
    json["displayName"] = displayName;
    json["isEnabled"] = isEnabled;
    json["isConfigured"] = isConfigured;
    json["isDefault"] = isDefault;
    json["customSettings"] = customSettings;
}

void IntegrationSettings::writeUpdatedAt(Json& json) const {
    if (updatedAt) json["updatedAt"] = updatedAt->toIso8601String();
}

Json IntegrationSettings::toJson() const {
    Json json = Json::object();
    writeCommon(json);
    writeUpdatedAt(json);
    return json;
}

std::optional<std::string> IntegrationSettings::customText(const char* key) const {
    return optionalText(customSettings, key);
}

std::shared_ptr<const FergusSettings> FergusSettings::fromJson(const Json& json) {
    auto settings = std::make_shared<FergusSettings>();
    settings->readCommon(json, "fergus", "Fergus", true);
    return settings;
}

std::vector<LineItemTypeMapping> FergusSettings::lineItemTypeMappings() const {
    const Json* list = presentMember(customSettings, "lineItemTypeMappings");
    if (!list || !list->is_array()) return {};
    return readObjectList(customSettings, "lineItemTypeMappings", LineItemTypeMapping::fromJson);
}

std::shared_ptr<const XeroSettings> XeroSettings::fromJson(const Json& json) {
    auto settings = std::make_shared<XeroSettings>();
    settings->readCommon(json, "xero", "Xero", true);
    return settings;
}

std::shared_ptr<const QuickBooksSettings> QuickBooksSettings::fromJson(const Json& json) {
    auto settings = std::make_shared<QuickBooksSettings>();
    settings->readCommon(json, "quickbooks", "QuickBooks", true);
    return settings;
}

std::shared_ptr<const MyobSettings> MyobSettings::fromJson(const Json& json) {
    auto settings = std::make_shared<MyobSettings>();
    settings->readCommon(json, "myob", "MYOB", true);
    return settings;
}

std::shared_ptr<const DizaredezedSettings> DizaredezedSettings::fromJson(const Json& json) {
    auto settings = std::make_shared<DizaredezedSettings>();
    settings->readCommon(json, "dizaredezed", "Dizaredezed Connect", false);
    return settings;
}

std::vector<DizaredezedTypeMapping> DizaredezedSettings::typeMappings() const {
    return readObjectListSkipping(customSettings, "lineItemTypeMappings", DizaredezedTypeMapping::fromJson);
}

std::shared_ptr<const PrimeEcoSettings> PrimeEcoSettings::fromJson(const Json& json) {
    auto settings = std::make_shared<PrimeEcoSettings>();
    settings->readCommon(json, "primeeco", "Prime Ecosystem", false);
    if (const Json* fields = presentMember(json, "accountFields")) {
        if (!fields->is_object()) throwWrongType(*fields, "Map<String, dynamic>?", "accountFields");
        for (auto it = fields->begin(); it != fields->end(); ++it) {
            if (!it.value().is_string()) throwWrongType(it.value(), "String", it.key());
            settings->accountFields.emplace(it.key(), it.value().get<std::string>());
        }
    }
    return settings;
}

Json PrimeEcoSettings::toJson() const {
    Json json = Json::object();
    writeCommon(json);
    if (!accountFields.empty()) {
        Json fields = Json::object();
        for (const auto& [key, value] : accountFields) fields[key] = value;
        json["accountFields"] = std::move(fields);
    }
    writeUpdatedAt(json);
    return json;
}

std::string PrimeEcoSettings::clientId() const {
    auto it = accountFields.find("clientId");
    return it == accountFields.end() ? "" : it->second;
}

std::string PrimeEcoSettings::username() const {
    auto it = accountFields.find("username");
    return it == accountFields.end() ? "" : it->second;
}

std::shared_ptr<const GenericIntegrationSettings> GenericIntegrationSettings::fromJson(const Json& json,
                                                                                     const std::string& fallbackId) {
    requireObject(json, "GenericIntegrationSettings");
    auto settings = std::make_shared<GenericIntegrationSettings>();
    settings->integrationId = trimmed(optionalText(json, "integrationId").value_or(fallbackId));
    settings->instanceId = optionalText(json, "instanceId").value_or("");
    settings->displayName = optionalText(json, "displayName").value_or("");
    settings->isEnabled = optionalBool(json, "isEnabled").value_or(false);
    settings->isConfigured = optionalBool(json, "isConfigured").value_or(false);
    settings->isDefault = optionalBool(json, "isDefault").value_or(false);
    if (const Json* custom = json.findMember("customSettings"); custom && custom->is_object()) {
        settings->customSettings = *custom;
    }
    if (const Json* time = json.findMember("updatedAt"); time && time->is_string()) {
        settings->updatedAt = DateTime::tryParse(time->get<std::string>());
    }
    for (auto it = json.begin(); it != json.end(); ++it) {
        bool common = false;
        for (std::string_view key : commonKeys) common = common || key == it.key();
        if (!common) settings->extraFields[it.key()] = it.value();
    }
    return settings;
}

Json GenericIntegrationSettings::toJson() const {
    Json json = extraFields;
    writeCommon(json);
    writeUpdatedAt(json);
    return json;
}

}  // namespace vondi
