#pragma once

// Triggers: chat messages the agent service holds back and sends into a
// session by itself later, after a delay or once the assessment's files are
// indexed. The records, and the requests that create and change them.

#include "vondi_common/models/chat/agent_trigger_delay.h"
#include "vondi_common/models/chat/agent_trigger_state.h"
#include "vondi_common/utils/date_time.h"
#include "vondi_common/utils/json.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vondi {

class AgentTriggerType {
public:
    enum Value : std::uint8_t { delay, assessmentFileIndexFinished };
    constexpr AgentTriggerType(Value v) : v_(v) {}
    constexpr operator Value() const { return v_; }
    // "delay", "assessment_file_index_finished".
    std::string_view wireValue() const;
    // Exact; "assessment_file_index_succeeded" reads as the file-index type.
    // Null or another word raises FormatException "Unknown agent trigger
    // type: <value>", another JSON type TypeError.
    static AgentTriggerType fromJson(const Json& value);

private:
    Value v_;
};

struct AgentTriggerMessage {
    std::string content;
    Json metadata = Json::object();
    std::vector<std::string> imageUrls;
    std::optional<std::string> agent;
    // Set by the service only; never written.
    std::optional<std::string> label;

    static AgentTriggerMessage fromJson(const Json& json);
    Json toJson() const;
    // Created by the service rather than typed by the user.
    bool isServerOwned() const;
    // The trimmed label of a server-owned trigger, else the content.
    std::string displayTitle() const;
};

struct AgentSessionTrigger {
    std::string id;
    AgentTriggerType type = AgentTriggerType::delay;
    AgentTriggerState state = AgentTriggerState::active;
    AgentTriggerMessage message;
    DateTime createdAt;
    DateTime updatedAt;
    std::optional<DateTime> runAt;
    std::optional<std::string> assessmentUid;
    std::int64_t filesTotal = 0;
    std::int64_t filesFinished = 0;
    std::int64_t filesTimedOut = 0;
    std::optional<DateTime> waitUntil;
    std::optional<std::string> lastError;

    // Keys in order, the first failure failing the record: TypeError for a
    // value of the wrong JSON type, FormatException for an unknown type or
    // state and for a missing or unparsable "created_at"/"updated_at"
    // ("Invalid <key>: <value>").
    static AgentSessionTrigger fromJson(const Json& json);
    // Disabled and complete triggers never fire again.
    bool isFinished() const {
        return state == AgentTriggerState::disabled || state == AgentTriggerState::complete;
    }
};

class AgentTriggerUpdateAction {
public:
    enum Value : std::uint8_t { pause, resume, update, runNow };
    constexpr AgentTriggerUpdateAction(Value v) : v_(v) {}
    constexpr operator Value() const { return v_; }
    // "pause", "resume", "update", "run_now".
    std::string_view wireValue() const;

private:
    Value v_;
};

struct AgentTriggerCreateRequest {
    AgentTriggerType type = AgentTriggerType::delay;
    AgentTriggerMessage message;
    std::optional<AgentTriggerDelay> delay;

    static AgentTriggerCreateRequest delayed(AgentTriggerDelay delay, AgentTriggerMessage message);
    static AgentTriggerCreateRequest assessmentFileIndexFinished(AgentTriggerMessage message);
    // "request_id", "type", "delay" (delay triggers only), "message".
    Json toJson(const std::string& resolvedRequestId) const;
};

struct AgentTriggerUpdateRequest {
    AgentTriggerUpdateAction action = AgentTriggerUpdateAction::update;
    std::optional<AgentTriggerMessage> message;
    std::optional<AgentTriggerDelay> delay;

    // "action", then "message" and "delay" when present.
    Json toJson() const;
};

}  // namespace vondi
