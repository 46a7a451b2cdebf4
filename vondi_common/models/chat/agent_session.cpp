/*
 * Reads an agent session reply, checking more of it than it keeps. Members are read in a fixed
 * order, and the first missing required text, wrong type or malformed time ends the read with an
 * exception, so no partly filled session is returned.
 */
#include "vondi_common/models/chat/agent_session.h"

#include "vondi_common/models/json_read.h"
#include "vondi_common/utils/date_time.h"
#include "vondi_common/utils/json.h"

namespace vondi {

namespace {

// Parses only for the exception a malformed time raises; the parsed time is discarded.
void requireTime(const std::string& text) { DateTime::parse(text); }

}  // namespace

AgentSession AgentSession::fromJson(const Json& json) {
    requireObject(json);
    AgentSession session;
    session.sessionId = requiredText(json, "session_id");
    session.name = optionalText(json, "name");
    session.agentType = AgentType::fromString(optionalText(json, "agent_type"));
    // The result is dropped; the call is there to reject a wrong type, as are the other bare reads
    // below.
    optionalText(json, "agent_name");
    session.status = SessionRuntimeStatus::fromString(optionalText(json, "status"));
    optionalText(json, "error");
    session.messageCount = optionalInt(json, "message_count").value_or(0);
    std::string createdAt = requiredText(json, "created_at");
    requireTime(createdAt);
    // Without "updated_at" this parses the creation time again, which has already passed.
    requireTime(optionalText(json, "updated_at").value_or(createdAt));
    requireTime(requiredText(json, "expires_at"));
    session.workerConnected = optionalBool(json, "worker_connected").value_or(false);
    optionalText(json, "worker_kind");
    optionalText(json, "worker_id");
    optionalText(json, "worker_network_id");
    if (const Json* capabilities = presentMember(json, "worker_capabilities")) {
        // Only the list itself is checked; its elements may be of any kind.
        if (!capabilities->is_array()) throwWrongType(*capabilities, "List<dynamic>?", "worker_capabilities");
    }
    session.dispatchPolicy = optionalText(json, "dispatch_policy");
    return session;
}

}  // namespace vondi
