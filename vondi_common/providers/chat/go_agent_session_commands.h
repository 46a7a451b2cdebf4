#pragma once

// What the session commands give back besides the controller's state.

#include <stdexcept>
#include <string>

namespace vondi {

// The outcome of compacting a conversation.
struct GoAgentCompactionResult {
    bool success = false;
    std::string message;
};

// A send found the session's event stream down and could not bring it back.
class AgentTransportUnavailableException : public std::runtime_error {
public:
    AgentTransportUnavailableException()
        : std::runtime_error("Could not reach the assistant. Check your connection and try again.") {}
};

}  // namespace vondi
