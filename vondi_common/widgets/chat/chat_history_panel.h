#pragma once

// The full-window history of one agent session: a page of the dialogue in
// numbered turns, and an index of the user's messages to jump from.

#include "engine/async/future.h"
#include "engine/state/ref.h"
#include "vondi_common/models/chat/agent_message.h"
#include "vondi_common/widgets/chat/chat_widgets_bubble.h"
#include "vondi_common/widgets/chat/chat_widgets_markdown.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Gtk {
class Widget;
}

namespace vondi {

struct ChatMessage;

namespace chat_history {

// A user message and the agent's replies to it; number 0 continues a turn of the page before.
struct Turn {
    std::int64_t number = 0;
    std::optional<AgentMessage> userMessage;
    std::vector<AgentMessage> replies;
};

struct Transcript {
    std::vector<Turn> turns;
    static Transcript fromMessages(const std::vector<AgentMessage>& messages);
};

// Every run of white space one blank, trimmed.
std::string previewText(std::string_view text);

// The page a field's text names when it is within 1..totalPages; none for
// blank, non-digit or out-of-range text (never wraps).
std::optional<std::int64_t> pageFromField(std::string_view text, std::int64_t totalPages);

// The message as a bubble shows it; a message without id becomes "history_<sequence>".
ChatMessage bubbleMessage(const AgentMessage& message);

}  // namespace chat_history

struct ChatHistoryPanelArgs {
    std::string sessionId;
    std::function<void()> onClose;
    ChatNotify onNotify;
    ChatCitationHandler onCitationTap;
};

// Opens the panel over the window; the future completes once, when it closes.
engine::Future<void> showChatHistoryPanel(Gtk::Widget& context, const engine::Ref& ref,
                                          ChatCitationHandler onCitationTap, ChatNotify onNotify,
                                          std::string sessionId);

// The panel itself (a View); built by showChatHistoryPanel, and by tests.
Gtk::Widget* makeChatHistoryPanel(const engine::Ref& ref, ChatHistoryPanelArgs args);

}  // namespace vondi
