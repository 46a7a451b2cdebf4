#pragma once

// What an agent session is doing, which kind of agent runs it, and the
// server's runtime status of the session; plus the stream transport status.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vondi {

class AgentStatus {
public:
    enum Value : std::uint8_t {
        idle,
        thinking,
        sending,
        analyzing,
        continuing,
        reasoning,
        resuming,
        callingAi,
        streaming,
        toolCalling,
        tokenUsage,
        compacting,
        retrying,
        saving,
    };
    constexpr AgentStatus(Value v) : v_(v) {}
    constexpr operator Value() const { return v_; }
    // "calling_ai", …: the chat panel picks its progress text by it.
    std::string_view wireValue() const;
    std::string_view name() const;
    // Exact, case-sensitive; none and anything else give idle.
    static AgentStatus fromString(std::optional<std::string_view> text);

private:
    Value v_;
};

class AgentType {
public:
    enum Value : std::uint8_t { build, plan, orchestrator, explore, general };
    constexpr AgentType(Value v) : v_(v) {}
    constexpr operator Value() const { return v_; }
    std::string_view wireValue() const;
    std::string_view name() const { return wireValue(); }
    // Exact, case-sensitive; none and anything else give build.
    static AgentType fromString(std::optional<std::string_view> text);

private:
    Value v_;
};

class SessionRuntimeStatus {
public:
    enum Value : std::uint8_t { idle, running, queued, waiting, unattached, unknown };
    constexpr SessionRuntimeStatus(Value v) : v_(v) {}
    constexpr operator Value() const { return v_; }
    // "running", …: also how logs write it.
    std::string_view name() const;
    bool isOccupied() const { return v_ == running || v_ == queued || v_ == waiting; }
    // Trimmed and lower-cased; none and anything else give unknown.
    static SessionRuntimeStatus fromString(std::optional<std::string_view> text);

private:
    Value v_;
};

// The event stream's transport, as the stream client publishes it.
class SseConnectionStatus {
public:
    enum Value : std::uint8_t { disconnected, connecting, connected, reconnecting };
    constexpr SseConnectionStatus(Value v) : v_(v) {}
    constexpr operator Value() const { return v_; }
    std::string_view name() const;
    // "SseConnectionStatus.connected"
    std::string toString() const;

private:
    Value v_;
};

}  // namespace vondi
