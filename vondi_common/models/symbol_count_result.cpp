#include "vondi_common/models/symbol_count_result.h"

#include "vondi_common/models/json_read.h"
#include "vondi_common/utils/errors.h"

namespace vondi {

namespace {

void requireNumberOrNull(const Json& map, const char* key) {
    const Json& value = memberOrNull(map, key);
    if (!value.is_null() && !value.is_number()) throwWrongType(value, "num?", key);
}

// A point object {"x", "y"}; null is the point (0, 0).
MarkPoint pointOrOrigin(const Json& value, const char* key) {
    if (value.is_null()) return {};
    if (!value.is_object()) throwWrongType(value, "Map<String, dynamic>?", key);
    return {numberOrZero(value, "x"), numberOrZero(value, "y")};
}

std::string trimmedTextOrEmpty(const Json& map, const char* key) {
    std::optional<std::string> text = optionalText(map, key);
    return text ? marks::trimmed(*text) : std::string();
}

}  // namespace

SymbolInstance SymbolInstance::fromJson(const Json& json) {
    requireObject(json);
    SymbolInstance instance;
    pointOrOrigin(memberOrNull(json, "point"), "point");
    const Json& ring = memberOrNull(json, "ring");
    if (!ring.is_null()) {
        if (!ring.is_array()) throwWrongType(ring, "List<dynamic>?", "ring");
        instance.ring.reserve(ring.size());
        for (const Json& element : ring) instance.ring.push_back(pointOrOrigin(element, "ring"));
    }
    requireNumberOrNull(json, "widthMM");
    requireNumberOrNull(json, "heightMM");
    instance.symbolNearby = trimmedTextOrEmpty(json, "nearby");
    return instance;
}

SymbolCountResult SymbolCountResult::fromJson(const Json& json) {
    requireObject(json);
    SymbolCountResult result;
    result.success = optionalBool(json, "success").value_or(false);
    result.instances = readObjectList(json, "instances", [](const Json& e) { return SymbolInstance::fromJson(e); });
    const Json& picked = memberOrNull(json, "picked");
    if (!picked.is_null()) {
        if (!picked.is_number()) throwWrongType(picked, "num?", "picked");
        result.picked = picked.is_number_integer() && !picked.is_number_unsigned()
                            ? picked.get<std::int64_t>()
                            : marks::truncateToInt(picked.get<double>());
    }
    result.identity = trimmedTextOrEmpty(json, "identity");
    result.message = trimmedTextOrEmpty(json, "message");
    requireNumberOrNull(json, "totalLengthMM");
    requireNumberOrNull(json, "scaleDenominator");
    return result;
}

bool SymbolCountResult::fromBlocks() const { return identity.find("block") != std::string::npos; }

}  // namespace vondi
