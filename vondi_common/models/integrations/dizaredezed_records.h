#pragma once

// The Dizaredezed Connect records of the integration settings: the line-item
// type mappings, the inbound (opportunity to assessment) settings and the
// cost codes.

#include "vondi_common/models/integrations/import_listings.h"
#include "vondi_common/utils/json.h"

#include <optional>
#include <string>
#include <vector>

namespace vondi {

struct DizaredezedTypeMapping {
    std::string lineItemType;
    std::string itemType = "Material";
    std::string costCodeId;
    std::optional<bool> isTaxable;
    bool isDefault = false;

    // Absent or null values take the defaults above; another type is a TypeError.
    static DizaredezedTypeMapping fromJson(const Json& json);
};

// Which opportunity statuses make the backend create an assessment.
struct DizaredezedInboundSettings {
    std::vector<DizaredezedInboundStatus> statusOptions;
    // The keys of the chosen options.
    std::vector<std::string> statuses;
    // False when the backend cannot create assessments this way at all.
    bool available = false;

    static DizaredezedInboundSettings fromJson(const Json& json);
};

struct DizaredezedCostCode {
    std::string id;
    std::string code;
    std::string name;

    static DizaredezedCostCode fromJson(const Json& json);
};

}  // namespace vondi
