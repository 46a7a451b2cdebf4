#pragma once

// The JSON record of one connected account (or of an integration as a
// whole), one class per outside system with its accessors into the vendor
// settings, and a generic record for ids that none of them claims.

#include "vondi_common/models/integrations/dizaredezed_records.h"
#include "vondi_common/models/integrations/line_item_type_mapping.h"
#include "vondi_common/utils/date_time.h"
#include "vondi_common/utils/json.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vondi {

class IntegrationSettings {
public:
    virtual ~IntegrationSettings() = default;

    std::string integrationId;
    // Empty for an integration-level record.
    std::string instanceId;
    std::string displayName;
    bool isEnabled = false;
    bool isConfigured = false;
    bool isDefault = false;
    // Always a JSON object.
    Json customSettings = Json::object();
    std::optional<DateTime> updatedAt;

    // The seven members' keys in order, then "updatedAt" when set.
    virtual Json toJson() const;

protected:
    // The vendors' shared reading; strictTime makes a bad "updatedAt" a FormatException.
    void readCommon(const Json& json, const char* defaultId, const char* defaultName, bool strictTime);
    void writeCommon(Json& json) const;
    void writeUpdatedAt(Json& json) const;
    // A text member of customSettings: none when absent or null, TypeError for another type.
    std::optional<std::string> customText(const char* key) const;
};

using IntegrationSettingsPtr = std::shared_ptr<const IntegrationSettings>;

class FergusSettings final : public IntegrationSettings {
public:
    static std::shared_ptr<const FergusSettings> fromJson(const Json& json);
    // An array under "lineItemTypeMappings" is read element by element (a
    // non-object fails); anything else gives an empty list.
    std::vector<LineItemTypeMapping> lineItemTypeMappings() const;
};

class XeroSettings final : public IntegrationSettings {
public:
    static std::shared_ptr<const XeroSettings> fromJson(const Json& json);
    std::optional<std::string> tenantName() const { return customText("tenantName"); }
    std::optional<std::string> defaultTaxType() const { return customText("defaultTaxType"); }
    std::optional<std::string> defaultAccountCode() const { return customText("defaultAccountCode"); }
    std::optional<std::string> defaultContactId() const { return customText("defaultContactId"); }
};

class QuickBooksSettings final : public IntegrationSettings {
public:
    static std::shared_ptr<const QuickBooksSettings> fromJson(const Json& json);
    std::optional<std::string> companyName() const { return customText("companyName"); }
    std::optional<std::string> defaultTaxCodeRef() const { return customText("defaultTaxCodeRef"); }
    std::optional<std::string> defaultItemId() const { return customText("defaultItemId"); }
    std::optional<std::string> defaultCustomerId() const { return customText("defaultCustomerId"); }
};

class MyobSettings final : public IntegrationSettings {
public:
    static std::shared_ptr<const MyobSettings> fromJson(const Json& json);
    std::optional<std::string> companyName() const { return customText("companyName"); }
    std::optional<std::string> defaultTaxCodeUid() const { return customText("defaultTaxCodeUid"); }
    std::optional<std::string> defaultAccountUid() const { return customText("defaultAccountUid"); }
    std::optional<std::string> defaultCustomerUid() const { return customText("defaultCustomerUid"); }
};

class DizaredezedSettings final : public IntegrationSettings {
public:
    static std::shared_ptr<const DizaredezedSettings> fromJson(const Json& json);
    // "lineItemTypeMappings": an array or absent (else TypeError); non-objects skipped.
    std::vector<DizaredezedTypeMapping> typeMappings() const;
};

class PrimeEcoSettings final : public IntegrationSettings {
public:
    std::map<std::string, std::string> accountFields;

    static std::shared_ptr<const PrimeEcoSettings> fromJson(const Json& json);
    Json toJson() const override;
    // "" when the account fields lack them.
    std::string clientId() const;
    std::string username() const;
};

// The record of an integration id that no vendor class claims; keys the
// client does not read are kept and written back.
class GenericIntegrationSettings final : public IntegrationSettings {
public:
    // Every other key of the object read, with its value.
    Json extraFields = Json::object();

    static std::shared_ptr<const GenericIntegrationSettings> fromJson(const Json& json, const std::string& fallbackId);
    Json toJson() const override;
};

}  // namespace vondi
