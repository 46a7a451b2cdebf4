/*
 * Reads and writes one mapping row whose object form carries all three members, and gives it a
 * hash and a printable form.
 */
#include "vondi_common/models/integrations/line_item_type_mapping.h"

#include "vondi_common/models/json_read.h"

#include <functional>

namespace vondi {

LineItemTypeMapping LineItemTypeMapping::fromJson(const Json& json) {
    requireObject(json, "LineItemTypeMapping");
    // Braces evaluate left to right, so a missing type is reported before a missing cost code.
    return {requiredText(json, "lineItemType"), requiredText(json, "targetCostCode"),
            optionalBool(json, "isDefault").value_or(false)};
}

Json LineItemTypeMapping::toJson() const {
    return Json::object({{"lineItemType", lineItemType}, {"targetCostCode", targetCostCode}, {"isDefault", isDefault}});
}

std::size_t LineItemTypeMapping::hash() const {
    // Mixes the members the defaulted == compares, so equal rows hash alike.
    return std::hash<std::string>{}(lineItemType) ^ std::hash<std::string>{}(targetCostCode) ^
           std::hash<bool>{}(isDefault);
}

std::string LineItemTypeMapping::toString() const {
    return "LineItemTypeMapping(lineItemType: " + lineItemType + ", targetCostCode: " + targetCostCode +
           ", isDefault: " + (isDefault ? "true" : "false") + ")";
}

}  // namespace vondi
