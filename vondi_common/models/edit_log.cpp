#include "vondi_common/models/edit_log.h"

#include "vondi_common/models/json_read.h"
#include "vondi_common/models/record_members.h"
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

namespace {

template <typename W>
void putEditLogMembers(const EditLog& log, W& w) {
    w.put("id", log.id);
    if (log.user) w.putRecord("user", *log.user);
    w.putTime("createdAt", log.createdAt);
    w.putTime("updatedAt", log.updatedAt);
    w.putTime("deletedAt", log.deletedAt);
}

}  // namespace

Json EditLog::toJson() const {
    Json json = Json::object();
    TreeMembers w(json);
    putEditLogMembers(*this, w);
    return json;
}

void EditLog::writeJson(JsonTextWriter& writer) const {
    writer.beginObject();
    TextMembers w(writer);
    putEditLogMembers(*this, w);
    writer.endObject();
}

}  // namespace vondi
