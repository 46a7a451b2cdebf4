#include "vondi_common/models/brand_logo.h"

#include "vondi_common/models/json_read.h"
#include "vondi_common/utils/errors.h"

namespace vondi {

BrandLogo BrandLogo::fromJson(const Json& json) {
    if (json.is_null()) throw ArgumentError("BrandLogo JSON cannot be null");
    requireObject(json, "BrandLogo");
    if (!presentMember(json, "id")) {
        throw ArgumentError("BrandLogo id cannot be null. Received JSON: " + redactedJsonText(json));
    }
    return BrandLogo(requiredText(json, "id"), optionalText(json, "name"), optionalText(json, "imageUrl"));
}

Json BrandLogo::toJson() const {
    Json json = Json::object();
    json["id"] = id;
    if (name) json["name"] = *name;
    if (imageUrl) json["imageUrl"] = *imageUrl;
    return json;
}

}  // namespace vondi
