#pragma once

// The full state of an agent session as the state call returns it. Other
// parts of the program build one directly (every field is public), so it is
// a plain aggregate.

#include "vondi_common/models/chat/agent_enums.h"
#include "vondi_common/models/chat/agent_message.h"
#include "vondi_common/models/chat/agent_payloads.h"
#include "vondi_common/models/chat/agent_session_records.h"
#include "vondi_common/models/chat/lenient_json.h"
#include "vondi_common/utils/big_int.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vondi {

class Json;

struct SessionStateBuffer {
    BigInt version;
    std::vector<ClientMessage> messages;
    SessionRuntimeStatus status = SessionRuntimeStatus::unknown;
    // An AgentStatus wire value.
    std::string agentStatus = "idle";
    std::optional<std::string> currentTool;
    std::shared_ptr<const PendingQuestion> pendingQuestion;
    std::string agentType = "build";
    std::string modelName;
    std::optional<TokenCounters> tokenUsage;
    std::optional<GoAgentContextUsage> contextUsage;
    std::int64_t llmInputTokens = 0;
    std::int64_t llmOutputTokens = 0;
    std::int64_t currentContextTokens = 0;
    std::string currentContextSource;
    std::int64_t contextLimit = 0;
    // The exact cost from the token usage; the counters hold only its integer part.
    double cost = 0.0;
    std::int64_t compactionThresholdTokens = 0;
    std::optional<std::string> error;
    bool subagentActive = false;
    std::optional<std::string> subagentTool;
    std::optional<std::string> subagentStatus;
    std::string streamingText;
    std::optional<std::int64_t> streamingTextOffset;
    bool autoAnswer = false;
    std::optional<std::vector<GoAgentTodoItem>> todos;
    std::optional<GoAgentPlanSummary> plan;
    std::optional<GoAgentGoalSummary> goal;
    std::optional<std::vector<SubagentRosterEntry>> subagents;

    // A member of a JSON type the reply may not hold there raises TypeError;
    // an "updated_at" that is no ISO-8601 time raises FormatException.
    static SessionStateBuffer fromJson(const Json& json);
};

}  // namespace vondi
