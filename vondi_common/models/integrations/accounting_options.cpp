#include "vondi_common/models/integrations/accounting_options.h"

#include "vondi_common/models/json_read.h"
#include "vondi_common/utils/decimal_text.h"
#include "vondi_common/utils/errors.h"

namespace vondi {

namespace {


std::optional<std::string> eitherText(const Json& json, std::string_view first, std::string_view second) {
    if (presentMember(json, first)) return optionalText(json, first);
    return optionalText(json, second);
}

std::string requiredEither(const Json& json, std::string_view first, std::string_view second) {
    if (presentMember(json, first) || !presentMember(json, second)) return requiredText(json, first);
    return requiredText(json, second);
}

std::string joined(const std::string& head, const std::optional<std::string>& tail) {
    return tail ? head + " - " + *tail : head;
}

}  // namespace

MyobAccount MyobAccount::fromJson(const Json& json) {
    requireObject(json, "MyobAccount");
    return {requiredEither(json, "UID", "uid"), requiredEither(json, "Name", "name"),
            eitherText(json, "DisplayID", "accountNumber"), eitherText(json, "Type", "type")};
}

Json MyobAccount::toJson() const {
    Json json = Json::object({{"UID", uid}, {"Name", name}});
    putIfSet(json, "DisplayID", accountNumber);
    putIfSet(json, "Type", type);
    return json;
}

std::string MyobAccount::toString() const { return accountNumber ? *accountNumber + " - " + name : name; }

MyobTaxCode MyobTaxCode::fromJson(const Json& json) {
    requireObject(json, "MyobTaxCode");
    return {requiredEither(json, "UID", "uid"), requiredEither(json, "Code", "code"),
            eitherText(json, "Description", "description")};
}

Json MyobTaxCode::toJson() const {
    Json json = Json::object({{"UID", uid}, {"Code", code}});
    putIfSet(json, "Description", description);
    return json;
}

std::string MyobTaxCode::toString() const { return joined(code, description); }

XeroAccountCode XeroAccountCode::fromJson(const Json& json) {
    requireObject(json, "XeroAccountCode");
    return {requiredText(json, "code"), requiredText(json, "name"), requiredText(json, "type")};
}

Json XeroAccountCode::toJson() const { return Json::object({{"code", code}, {"name", name}, {"type", type}}); }

std::string XeroAccountCode::toString() const { return code + " - " + name; }

XeroTaxRate XeroTaxRate::fromJson(const Json& json) {
    requireObject(json, "XeroTaxRate");
    XeroTaxRate rate{requiredText(json, "taxType"), requiredText(json, "name")};
    const auto value = optionalDouble(json, "rate");
    if (!value) throw TypeError("XeroTaxRate: \"rate\" is required");
    rate.rate = *value;
    return rate;
}

Json XeroTaxRate::toJson() const { return Json::object({{"taxType", taxType}, {"name", name}, {"rate", rate}}); }

std::string XeroTaxRate::toString() const {
    std::string text;
    if (const auto decimal = DecimalText::fromDouble(rate)) {
        text = decimal->plain();
        if (text.find('.') == std::string::npos) text += ".0";
    } else {
        text = std::to_string(rate);
    }
    return name + " (" + text + "%)";
}

QuickBooksTaxCode QuickBooksTaxCode::fromJson(const Json& json) {
    requireObject(json, "QuickBooksTaxCode");
    return {requiredEither(json, "Id", "id"), requiredEither(json, "Name", "name")};
}

Json QuickBooksTaxCode::toJson() const { return Json::object({{"Id", id}, {"Name", name}}); }

}  // namespace vondi
