#pragma once

// The full-window history of one agent session: a page of the dialogue in
// numbered turns, and an index of the user's messages to jump from.

#include "engine/async/future.h"
#include "engine/state/ref.h"
#include "vondi_common/widgets/chat/chat_history_panel_turns.h"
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

// Shows another session's history in a panel makeChatHistoryPanel made: both panes go back
// to their first request (no page, no anchor), with empty page fields and no jump targets.
void setChatHistoryPanelSession(Gtk::Widget& panel, std::string sessionId);

}  // namespace vondi
