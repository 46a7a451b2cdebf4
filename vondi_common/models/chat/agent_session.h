#pragma once

// The server's agent session, as creating or reading a session returns it.

#include "vondi_common/models/chat/agent_enums.h"

#include <cstdint>
#include <optional>
#include <string>

namespace vondi {

class Json;

struct AgentSession {
    std::string sessionId;
    std::optional<std::string> name;
    AgentType agentType = AgentType::build;
    SessionRuntimeStatus status = SessionRuntimeStatus::unknown;
    std::int64_t messageCount = 0;
    bool workerConnected = false;
    std::optional<std::string> dispatchPolicy;

    // "session_id", "created_at" and "expires_at" are required, the times must
    // parse, and every known key must hold its kind even when not kept;
    // otherwise TypeError or FormatException.
    static AgentSession fromJson(const Json& json);
    // The session runs only on the user's own worker.
    bool requiresOwnWorker() const { return dispatchPolicy && *dispatchPolicy == "byo_required"; }
};

}  // namespace vondi
