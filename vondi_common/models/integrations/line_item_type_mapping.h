#pragma once

// One row of the Fergus mapping from an estimate's line-item type to a cost code.

#include "vondi_common/utils/json.h"

#include <cstddef>
#include <string>

namespace vondi {

struct LineItemTypeMapping {
    std::string lineItemType;
    std::string targetCostCode;
    bool isDefault = false;

    // Both texts are required (TypeError otherwise); "isDefault" is false when absent.
    static LineItemTypeMapping fromJson(const Json& json);
    Json toJson() const;
    bool operator==(const LineItemTypeMapping&) const = default;
    std::size_t hash() const;
    std::string toString() const;
};

}  // namespace vondi

template <>
struct std::hash<vondi::LineItemTypeMapping> {
    std::size_t operator()(const vondi::LineItemTypeMapping& mapping) const { return mapping.hash(); }
};
