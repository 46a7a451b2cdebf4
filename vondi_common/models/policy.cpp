/*
 * Converts a policy between JSON and the typed record through three hand-written member lists that
 * have to stay in step. Reading raises on badly typed members, writing leaves out what is unset,
 * and the map form lists its keys even when their values are none.
 */
#include "vondi_common/models/policy.h"

#include "vondi_common/models/json_read.h"

namespace vondi {

PolicyPtr Policy::fromJson(const Json& json) {
    // Held until the return, so it spans the nested document reads as well.
    ReadDepthGuard guard;
    requireObject(json);
    auto policy = std::make_shared<Policy>(requiredText(json, "id"));
    policy->name = optionalText(json, "name");
    policy->description = optionalText(json, "description");
    policy->documents = readObjectList(json, "documents", &S3Object::fromJson);
    policy->createdAt = optionalDateTime(json, "createdAt");
    policy->updatedAt = optionalDateTime(json, "updatedAt");
    policy->deletedAt = optionalDateTime(json, "deletedAt");
    return policy;
}

Json Policy::toJson() const {
    Json json = Json::object();
    json["id"] = id;
    if (name) json["name"] = *name;
    if (description) json["description"] = *description;
    // With no documents the key is left out rather than written as an empty list.
    if (!documents.empty()) json["documents"] = toJsonList(documents);
    if (createdAt) json["createdAt"] = *formatDateTime(createdAt);
    if (updatedAt) json["updatedAt"] = *formatDateTime(updatedAt);
    if (deletedAt) json["deletedAt"] = *formatDateTime(deletedAt);
    return json;
}

AnyMap Policy::toMap() const {
    return AnyMap{
        {"id", id},
        {"name", name},
        {"description", description},
        {"documents", documents},
        {"createdAt", createdAt},
        {"updatedAt", updatedAt},
        {"deletedAt", deletedAt},
    };
}

}  // namespace vondi
