#pragma once

// "Message triggers": how the next chat message is delivered (now, after a
// delay, once every file is indexed), and the session's pending triggers.

#include "engine/async/future.h"
#include "engine/state/ref.h"
#include "vondi_common/models/chat/agent_session_trigger.h"
#include "vondi_common/models/chat/chat_delivery_selection.h"

#include <exception>
#include <functional>
#include <optional>
#include <string>

namespace Gtk {
class Widget;
}

namespace vondi {

namespace chat_triggers {

// The four trigger states whose triggers can still be changed.
bool isMutable(AgentTriggerState state);
// Times through formatDateTime (the locale's short date and time by default).
using DateTimeText = std::function<std::string(const DateTime&)>;
std::string fileIndexCondition(const AgentSessionTrigger& trigger, const DateTimeText& formatDateTime);
std::string triggerSubtitle(const AgentSessionTrigger& trigger, const DateTimeText& formatDateTime);
// The delay an edit starts from: the time left until run_at, in whole minutes
// or hours where it divides, else seconds (at least 1 second).
AgentTriggerDelay seedDelay(const AgentSessionTrigger& trigger, const DateTime& now);
// The server's message of an ApiError or ApiException; anything else formatted for users.
std::string errorText(const std::exception_ptr& error);

}  // namespace chat_triggers

struct ChatTriggerManagerArgs {
    std::string sessionKey;
    ChatDeliverySelection currentDelivery;
    bool questionPending = false;
    std::function<void(std::optional<ChatDeliverySelection>)> onDone;
};

engine::Future<std::optional<ChatDeliverySelection>> showChatTriggerManager(Gtk::Widget& context, const engine::Ref& ref,
                                                                            ChatDeliverySelection currentDelivery,
                                                                            bool questionPending, std::string sessionKey);

// The dialog itself (a View); built by showChatTriggerManager, and by tests.
Gtk::Widget* makeChatTriggerManager(const engine::Ref& ref, ChatTriggerManagerArgs args);

}  // namespace vondi
