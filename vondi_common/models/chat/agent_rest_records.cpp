#include "vondi_common/models/chat/agent_rest_records.h"

#include "vondi_common/models/chat/chat_sync_records.h"
#include "vondi_common/models/json_read.h"

namespace vondi {

SendMessageResult SendMessageResult::fromJson(const Json& json) {
    if (json.is_null()) return {};
    requireObject(json);
    for (std::string_view key : {"status", "trigger_id", "request_id", "wake"}) (void)optionalText(json, key);
    SendMessageResult result{optionalText(json, "admission_id"), optionalText(json, "event_cursor")};
    // Read for its type checks only; nothing uses it yet.
    (void)readIfObject(json, "projection_revisions", &ChatSyncRevisions::fromJson);
    return result;
}

std::string_view FilesScopeKind::name() const {
    switch (v_) {
        case root: return "root";
        case path: return "path";
        case assessment: return "assessment";
    }
    return "root";
}

Json FilesScope::toJson() const {
    Json json = Json::object();
    json["kind"] = std::string(kind.name());
    json["value"] = value;
    return json;
}

std::string AgentMessageHistoryRole::toString() const {
    return v_ == user ? "AgentMessageHistoryRole.user" : "AgentMessageHistoryRole.dialogue";
}

}  // namespace vondi
