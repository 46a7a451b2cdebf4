#pragma once

// The agent chat panel as a host places it: a floating window, a bubble when
// minimised, or a column docked to the right edge of its bounds. Until the
// chat panel itself lands this draws a plain card with the agent's name.

#include "vondi_common/providers/chat/global_chat_context.h"
#include "vondi_common/widgets/chat/floating_chat_panel_controller.h"

#include <memory>
#include <string>

namespace Gtk {
class Widget;
}

namespace engine {
class Ref;
}

namespace vondi {

class ChatDomainAdapter;

struct FloatingChatPanelArgs {
    std::string sessionKey;
    std::shared_ptr<ChatDomainAdapter> adapter;
    // The area the panel floats or docks in.
    ChatPanelSize bounds;
    ChatPanelMode mode = ChatPanelMode::primary;
    // Embedded: the host lays the panel out itself; otherwise it places itself inside the bounds.
    bool embedded = false;
    // Stays mounted and keeps its session, drawing nothing.
    bool hidden = false;
    std::string agentDisplayName = "Oxa";
    // The widget's name.
    std::string identityKey;

    friend bool operator==(const FloatingChatPanelArgs&, const FloatingChatPanelArgs&) = default;
};

// Gtk::manage'd and shown. Draws nothing while nobody is signed in. The card
// inside is "floating_chat_panel_card" (its width request is the panel's width).
Gtk::Widget* makeFloatingChatPanel(const engine::Ref& ref, FloatingChatPanelArgs args);

// Hands new arguments to a panel made by makeFloatingChatPanel, which places
// itself again; does nothing for any other widget.
void setFloatingChatPanelArgs(Gtk::Widget& panel, FloatingChatPanelArgs args);

// Where the panel's card goes inside the bounds for a panel state.
struct ChatPanelPlacement {
    ChatPanelOffset position;
    ChatPanelSize size;
};
ChatPanelPlacement placeFloatingChatPanel(const FloatingChatPanelState& state, ChatPanelSize bounds);

}  // namespace vondi
