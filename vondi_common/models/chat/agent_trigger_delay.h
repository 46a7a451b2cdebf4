#pragma once

// How long a scheduled agent message or run waits: a whole number of seconds,
// minutes or hours.

#include "vondi_common/utils/json.h"

#include <cstdint>
#include <optional>
#include <string_view>

namespace vondi {

class AgentTriggerDelayUnit {
public:
    enum Value : std::uint8_t { seconds, minutes, hours };
    constexpr AgentTriggerDelayUnit(Value v) : v_(v) {}
    constexpr operator Value() const { return v_; }
    // "seconds", "minutes", "hours": also the word shown after the number.
    std::string_view wireValue() const;
    // "Seconds", "Minutes", "Hours", for unit pickers.
    std::string_view label() const;
    // Exact match; anything else gives none.
    static std::optional<AgentTriggerDelayUnit> fromWire(std::string_view text);

private:
    Value v_;
};

struct AgentTriggerDelay {
    std::int64_t value = 0;
    AgentTriggerDelayUnit unit = AgentTriggerDelayUnit::minutes;

    // {"value": value, "unit": the unit's wire value}.
    Json toJson() const;
    bool operator==(const AgentTriggerDelay& other) const {
        return value == other.value && unit == other.unit;
    }
};

}  // namespace vondi
