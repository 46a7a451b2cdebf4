#pragma once

// Where a scheduled agent trigger stands.

#include <cstdint>
#include <string>
#include <string_view>

namespace vondi {

class Json;

class AgentTriggerState {
public:
    enum Value : std::uint8_t { active, paused, firing, blocked, error, disabled, complete };
    constexpr AgentTriggerState(Value v) : v_(v) {}
    constexpr operator Value() const { return v_; }
    // "ACTIVE", …
    std::string_view wireValue() const;
    std::string_view name() const;
    // A text, trimmed and upper-cased, matched against the wire values. Null
    // or an unknown word raises FormatException "Unknown agent trigger state:
    // <value>"; another JSON type raises TypeError.
    static AgentTriggerState fromJson(const Json& value);

private:
    Value v_;
};

}  // namespace vondi
