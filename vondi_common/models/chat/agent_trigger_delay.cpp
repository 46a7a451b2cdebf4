/*
 * Maps delay units to their wire words and picker labels through two tables indexed by the enum
 * value, and writes a delay as JSON.
 */
#include "vondi_common/models/chat/agent_trigger_delay.h"

#include <array>

namespace vondi {

namespace {

// Both tables follow the order of the enumerators (seconds 0, minutes 1, hours 2). A new unit
// needs an entry at the same position in each.
constexpr std::array<std::string_view, 3> kDelayUnitWire = {"seconds", "minutes", "hours"};
constexpr std::array<std::string_view, 3> kDelayUnitLabel = {"Seconds", "Minutes", "Hours"};

}  // namespace

std::string_view AgentTriggerDelayUnit::wireValue() const { return kDelayUnitWire[v_]; }

std::string_view AgentTriggerDelayUnit::label() const { return kDelayUnitLabel[v_]; }

std::optional<AgentTriggerDelayUnit> AgentTriggerDelayUnit::fromWire(std::string_view text) {
    for (std::size_t i = 0; i < kDelayUnitWire.size(); ++i) {
        // The index found is the enum value itself: "hours" matches at 2 and gives hours.
        if (kDelayUnitWire[i] == text) return AgentTriggerDelayUnit(static_cast<Value>(i));
    }
    return std::nullopt;
}

Json AgentTriggerDelay::toJson() const {
    return Json::object({{"value", value}, {"unit", std::string(unit.wireValue())}});
}

}  // namespace vondi
