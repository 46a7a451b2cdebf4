#pragma once

#include "vondi_common/services/chat/go_agent_event_type.h"
#include "vondi_common/utils/date_time.h"
#include "vondi_common/utils/json.h"

#include <cstdint>
#include <optional>
#include <string>

namespace vondi {

// One decoded event of the agent's stream. Fields other than the common four
// are set only by the event types that carry them.
struct GoAgentEvent {
    GoAgentEventType type = GoAgentEventType::stateUpdate;
    std::string sessionId;
    std::int64_t sequence = 0;
    DateTime timestamp;
    std::optional<std::string> content;
    std::optional<std::string> error;

    // eventName from the "event:" line, data the decoded JSON object,
    // sequence from the "id:" line. Throws TypeError for a value of the wrong
    // JSON type, FormatException for a "snapshot" without a sessions list;
    // an unknown name gives stateUpdate with a warning.
    static GoAgentEvent fromSseData(const std::string& eventName, const Json& data, std::int64_t sequence);
};

}  // namespace vondi
