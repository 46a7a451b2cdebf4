#pragma once

// Free-text instructions to a tender assessment's agent: the dialog that
// collects them, and the delivery of any instruction text by the
// assessment's chat delivery choice (now, after a delay, or once its files
// are indexed).

#include "engine/async/future.h"
#include "engine/state/ref.h"
#include "vondi_common/models/chat/chat_delivery_selection.h"

#include <exception>
#include <optional>
#include <string>

namespace Gtk {
class Widget;
}

namespace quillory {

struct AgentInstructionDialog {
    // Unicode characters, enforced on insert: a paste is cut to fit.
    static constexpr int kMaxCharacters = 5000;

    // The sent text, trimmed and never empty; none when cancelled or dismissed.
    static engine::Future<std::optional<std::string>> show(Gtk::Widget& context);
};

// The agent service refuses a file-index trigger with a conflict once the
// indexing has finished: an ApiException with status 409, or an ApiError
// with the code "HTTP_409".
bool agentInstructionConditionAlreadyMet(std::exception_ptr error);

// Completes with the delivery actually used. A failure reaches the caller and
// leaves the delivery choice as it was, so a retry goes the same way; the
// choice is cleared only after a delivery went out.
engine::Future<vondi::ChatDeliverySelection> dispatchAgentInstruction(engine::Ref ref, std::string assessmentId,
                                                                     std::string text);

}  // namespace quillory
