#include "vondi_common/models/edit_log.h"

#include "vondi_common/models/json_members.h"
#include "vondi_common/models/json_read.h"
#include "vondi_common/models/user.h"
#include "vondi_common/utils/errors.h"

namespace vondi {

constexpr auto kEditLogKeys = memberKeys({"id", "user", "createdAt", "updatedAt", "deletedAt"});

EditLogPtr EditLog::fromJson(const Json& json) {
    ReadDepthGuard guard;
    const RecordMembers<kEditLogKeys> in(json);
    if (!json.is_object()) {
        throw TypeError("type '" + jsonTypeName(json) + "' is not a subtype of type 'Map<String, dynamic>'");
    }
    auto log = std::make_shared<EditLog>(optionalText(in["id"]).value_or(""));
    log->user = readIfIdPresent(in["user"], [](const Json& value) { return User::fromJson(value); });
    log->createdAt = optionalDateTime(in["createdAt"]);
    log->updatedAt = optionalDateTime(in["updatedAt"]);
    log->deletedAt = optionalDateTime(in["deletedAt"]);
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
