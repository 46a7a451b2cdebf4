/*
 * Translates trigger states to and from the service's words by way of tables indexed by the enum
 * value. Reading ignores case and surrounding blanks; writing gives the upper-case form.
 */
#include "vondi_common/models/chat/agent_trigger_state.h"

#include "vondi_common/models/json_read.h"
#include "vondi_common/utils/errors.h"
#include "vondi_common/utils/json.h"
#include "vondi_common/utils/text.h"

#include <array>

namespace vondi {

namespace {
// The entries stand in enumerator order, active at 0 to complete at 6, here and in the names
// below. fromJson casts the matching index back to a state, so a swapped pair would silently yield
// the wrong one.
constexpr std::array<std::string_view, 7> kTriggerStateWire = {"ACTIVE", "PAUSED",   "FIRING",  "BLOCKED",
                                                               "ERROR",  "DISABLED", "COMPLETE"};
constexpr std::array<std::string_view, 7> kTriggerStateNames = {"active", "paused",   "firing",  "blocked",
                                                                "error",  "disabled", "complete"};
}  // namespace

std::string_view AgentTriggerState::wireValue() const { return kTriggerStateWire[v_]; }
std::string_view AgentTriggerState::name() const { return kTriggerStateNames[v_]; }

AgentTriggerState AgentTriggerState::fromJson(const Json& value) {
    // Null is tested first; otherwise it would fail the text check below and raise the wrong kind
    // of error.
    if (value.is_null()) throw FormatException("Unknown agent trigger state: null");
    if (!value.is_string()) throwWrongType(value, "String?", "state");
    const std::string& text = value.get_ref<const std::string&>();
    std::string word = upperCaseForMatching(trimWhitespace(text));
    for (std::size_t i = 0; i < kTriggerStateWire.size(); ++i) {
        if (kTriggerStateWire[i] == word) return static_cast<Value>(i);
    }
    // The message shows the text as received, before trimming and upper-casing.
    throw FormatException("Unknown agent trigger state: " + text);
}

}  // namespace vondi
