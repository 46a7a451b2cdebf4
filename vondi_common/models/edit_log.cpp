#include "vondi_common/models/edit_log.h"

#include "vondi_common/models/json_read.h"
#include "vondi_common/models/user.h"
#include "vondi_common/utils/errors.h"

namespace vondi {

EditLogPtr EditLog::fromJson(const Json& json) {
    ReadDepthGuard guard;
    if (!json.is_object()) {
        throw TypeError("type '" + jsonTypeName(json) + "' is not a subtype of type 'Map<String, dynamic>'");
    }
    auto log = std::make_shared<EditLog>(optionalText(json, "id").value_or(""));
    log->user = readIfIdPresent(json, "user", [](const Json& value) { return User::fromJson(value); });
    log->createdAt = optionalDateTime(json, "createdAt");
    log->updatedAt = optionalDateTime(json, "updatedAt");
    log->deletedAt = optionalDateTime(json, "deletedAt");
    return log;
}

AnyMap EditLog::toMap() const {
    AnyMap map;
    map.set("id", id);
    map.set("user", user);
    map.set("createdAt", createdAt);
    map.set("updatedAt", updatedAt);
    map.set("deletedAt", deletedAt);
    return map;
}

Json EditLog::toJson() const {
    Json json = Json::object();
    json["id"] = id;
    if (user) json["user"] = user->toJson();
    if (createdAt) json["createdAt"] = createdAt->toIso8601String();
    if (updatedAt) json["updatedAt"] = updatedAt->toIso8601String();
    if (deletedAt) json["deletedAt"] = deletedAt->toIso8601String();
    return json;
}

}  // namespace vondi
