#include "vondi_common/models/chat/agent_rest_records.h"

#include "vondi_common/models/chat/chat_sync_records.h"
#include "vondi_common/models/chat/lenient_json.h"
#include "vondi_common/models/json_read.h"
#include "vondi_common/utils/text.h"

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

namespace {

bool flagOrFalse(const Json& json, std::string_view key) { return optionalBool(json, key).value_or(false); }

}  // namespace

PeerSession PeerSession::fromJson(const Json& json) {
    requireObject(json);
    PeerSession peer;
    peer.sessionId = optionalText(json, "session_id").value_or("");
    peer.userUid = optionalText(json, "user_uid").value_or("");
    peer.userName = optionalText(json, "user_name").value_or("");
    peer.userEmail = optionalText(json, "user_email").value_or("");
    if (auto first = optionalText(json, "first_name")) {
        const std::string_view trimmed = trimWhitespace(*first);
        if (!trimmed.empty()) peer.firstName = std::string(trimmed);
    }
    peer.status = SessionRuntimeStatus::fromString(optionalText(json, "status"));
    peer.isActive = flagOrFalse(json, "is_active");
    peer.hasSubscribers = flagOrFalse(json, "has_subscribers");
    peer.messageCount = optionalInt(json, "message_count").value_or(0);
    peer.agentType = AgentType::fromString(optionalText(json, "agent_type"));
    peer.createdAt = optionalDateTime(json, "created_at").value_or(DateTime::now());
    peer.updatedAt = optionalDateTime(json, "updated_at").value_or(DateTime::now());
    return peer;
}

AgentMessageHistoryPage AgentMessageHistoryPage::fromJson(const Json& json) {
    requireObject(json);
    AgentMessageHistoryPage page;
    page.messages = readObjectListSkipping(json, "messages", &AgentMessage::fromJson);
    page.page = intMember(json, "page");
    page.pageSize = intMember(json, "page_size");
    page.totalCount = intMember(json, "total_count");
    page.totalPages = intMember(json, "total_pages");
    (void)optionalText(json, "session_id");
    return page;
}

}  // namespace vondi
