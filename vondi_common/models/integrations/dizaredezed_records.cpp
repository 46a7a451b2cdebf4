#include "vondi_common/models/integrations/dizaredezed_records.h"

#include "vondi_common/models/json_read.h"

namespace vondi {

DizaredezedTypeMapping DizaredezedTypeMapping::fromJson(const Json& json) {
    requireObject(json, "DizaredezedTypeMapping");
    DizaredezedTypeMapping mapping;
    mapping.lineItemType = optionalText(json, "lineItemType").value_or("");
    mapping.itemType = optionalText(json, "itemType").value_or("Material");
    mapping.costCodeId = optionalText(json, "costCodeId").value_or("");
    mapping.isTaxable = optionalBool(json, "isTaxable");
    mapping.isDefault = optionalBool(json, "isDefault").value_or(false);
    return mapping;
}

DizaredezedInboundSettings DizaredezedInboundSettings::fromJson(const Json& json) {
    requireObject(json, "DizaredezedInboundSettings");
    DizaredezedInboundSettings settings;
    settings.statusOptions = readObjectList(json, "statusOptions", DizaredezedInboundStatus::fromJson);
    settings.statuses = optionalTextList(json, "statuses").value_or(std::vector<std::string>{});
    settings.available = optionalBool(json, "available").value_or(false);
    return settings;
}

DizaredezedCostCode DizaredezedCostCode::fromJson(const Json& json) {
    requireObject(json, "DizaredezedCostCode");
    return {optionalText(json, "id").value_or(""), optionalText(json, "code").value_or(""),
            optionalText(json, "name").value_or("")};
}

}  // namespace vondi
