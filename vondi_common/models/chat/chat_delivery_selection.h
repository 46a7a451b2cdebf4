#pragma once

// How a chat message or an agent run is delivered: at once, after a delay, or
// once every file of the assessment has been indexed.

#include "vondi_common/models/chat/agent_trigger_delay.h"

#include <variant>

namespace vondi {

struct ChatDeliveryImmediate {
    bool operator==(const ChatDeliveryImmediate&) const = default;
};

struct ChatDeliveryDelay {
    AgentTriggerDelay delay;
    bool operator==(const ChatDeliveryDelay&) const = default;
};

struct ChatDeliveryFileIndex {
    bool operator==(const ChatDeliveryFileIndex&) const = default;
};

// Exactly one of the three.
using ChatDeliverySelection = std::variant<ChatDeliveryImmediate, ChatDeliveryDelay, ChatDeliveryFileIndex>;

}  // namespace vondi
