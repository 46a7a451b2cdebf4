#include "vondi_common/models/edit_log.h"

#include "vondi_common/models/json_members.h"
#include "vondi_common/models/json_read.h"
#include "vondi_common/models/tape_read.h"
#include "vondi_common/models/record_members.h"
#include "vondi_common/models/user.h"
#include "vondi_common/utils/errors.h"

namespace vondi {

constexpr auto kEditLogKeys = memberKeys({"id", "user", "createdAt", "updatedAt", "deletedAt"});

namespace {

template <typename J>
EditLogPtr readEditLog(const J& json) {
    ReadDepthGuard guard;
    const auto in = recordMembers<kEditLogKeys>(json);
    requireObject(json);
    auto log = std::make_shared<EditLog>(optionalText(in["id"]).value_or(""));
    log->user = readIfIdPresent(in["user"], readFromSource<User>);
    log->createdAt = optionalDateTime(in["createdAt"]);
    log->updatedAt = optionalDateTime(in["updatedAt"]);
    log->deletedAt = optionalDateTime(in["deletedAt"]);
    return log;
}

}  // namespace

EditLogPtr EditLog::fromJson(const Json& json) { return readEditLog(json); }

EditLogPtr EditLog::fromTape(const JsonTapeValue& json) { return readEditLog(json); }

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
