#pragma once

// The dialog that edits a pending trigger's message and, for a delay
// trigger, its delay.

#include "engine/async/future.h"
#include "vondi_common/models/chat/agent_trigger_delay.h"
#include "vondi_common/triggers/trigger_timing_mode.h"

#include <cstdint>
#include <optional>
#include <string_view>
#include <string>

namespace Gtk {
class Widget;
}

namespace vondi {

struct TriggerEditResult {
    std::string message;  // trimmed
    std::optional<AgentTriggerDelay> delay;  // delay mode only, value at least 1
};

// None when dismissed. A delay that is not a whole number of at least 1 keeps
// the dialog open with an error.
engine::Future<std::optional<TriggerEditResult>> showTriggerEditDialog(
    Gtk::Widget& context, std::string initialText, TriggerTimingMode mode,
    std::optional<AgentTriggerDelay> initialDelay = std::nullopt);

// Lets only digits into an entry (typed or pasted).
void acceptDigitsOnly(Gtk::Widget& entry);

}  // namespace vondi
