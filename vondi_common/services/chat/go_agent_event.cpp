#include "vondi_common/services/chat/go_agent_event.h"

#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/utils/errors.h"

#include <array>
#include <string_view>

namespace vondi {

namespace agent_event_detail {
namespace {

constexpr std::array<std::string_view, goAgentEventTypeCount> kTypeNames = {
    "connected",
    "disconnected",
    "token",
    "part",
    "thinking",
    "toolCall",
    "toolResult",
    "stateUpdate",
    "runCompleted",
    "userMessage",
    "clearChat",
    "stateChanged",
    "transcriptSnapshot",
    "boardSnapshot",
    "subagentsSnapshot",
    "runtimeSnapshot",
    "chatChanged",
    "chatResetRequired",
    "statusChanged",
    "compaction",
    "backgroundTaskCreated",
    "backgroundTaskStarted",
    "backgroundTaskCompleted",
    "backgroundTaskFailed",
    "backgroundTaskCancelled",
    "backgroundTaskEvent",
    "question",
    "questionAnswered",
    "questionTimeout",
    "permissionRequest",
    "permissionResult",
    "todosUpdated",
    "mcpConnecting",
    "mcpReady",
    "mcpFailed",
    "lspInstalling",
    "lspReady",
    "imageAnalysis",
    "assessmentEntityChanged",
    "peerStatusSnapshot",
    "peerStatus",
    "workspaceChanged",
    "chatTriggerUpdated",
    "complete",
    "error",
    "heartbeat",
    "close",
};

}  // namespace
}  // namespace agent_event_detail

std::string_view goAgentEventTypeName(GoAgentEventType type) { return agent_event_detail::kTypeNames.at(static_cast<std::size_t>(type)); }

std::string toString(GoAgentEventType type) { return "GoAgentEventType." + std::string(goAgentEventTypeName(type)); }

GoAgentEvent GoAgentEvent::fromSseData(const std::string& eventName, const Json& data, std::int64_t sequence) {
    GoAgentEvent event;
    event.sequence = sequence;
    event.timestamp = DateTime::now();
    if (const Json* id = data.findMember("session_id"); id && id->is_string()) event.sessionId = id->get<std::string>();
    if (eventName == "close") {
        event.type = GoAgentEventType::close;
    } else if (eventName == "error") {
        event.type = GoAgentEventType::error;
        if (const Json* e = data.findMember("error"); e && e->is_string()) event.error = e->get<std::string>();
    } else if (eventName == "snapshot") {
        event.type = GoAgentEventType::peerStatusSnapshot;
    } else if (eventName == "token") {
        event.type = GoAgentEventType::token;
        if (const Json* c = data.findMember("content")) {
            if (!c->is_string() && !c->is_null()) throw TypeError("\"content\" must be a text");
            if (c->is_string()) event.content = c->get<std::string>();
        }
    } else {
        event.type = GoAgentEventType::stateUpdate;
    }
    return event;
}

}  // namespace vondi
