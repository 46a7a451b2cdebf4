#pragma once

// The agent chat panel: one view showing one agent session on behalf of a
// screen's chat adapter. It floats, docks to the right edge of its area,
// shrinks to a bubble, or sits embedded in a host's tab. Hosts make it with
// makeFloatingChatPanel and hand it new arguments with setFloatingChatPanelArgs.

#include "engine/state/providers.h"
#include "vondi_common/providers/chat/global_chat_context.h"
#include "vondi_common/widgets/chat/floating_chat_panel_controller.h"

#include <memory>
#include <optional>
#include <string>

namespace Gtk {
class Overlay;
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
    // The area the panel floats or docks in (the host tab's size when embedded).
    ChatPanelSize bounds;
    ChatPanelMode mode = ChatPanelMode::primary;
    // A tab of a host screen: no drag, resize, dock, bubble or "Clear chat".
    bool embedded = false;
    // Stays mounted and keeps its session, drawing nothing.
    bool hidden = false;
    // The widget's name.
    std::string identityKey;
    // How much of the bottom of the bounds a page keeps for itself (a totals bar): the panel's
    // corner sits above it unless the user moves the panel there.
    double keepClearBottom = 0;
    // The same along the top (the page's app bar): the anchored panel is sized to stay below it.
    double keepClearTop = 0;

    friend bool operator==(const FloatingChatPanelArgs&, const FloatingChatPanelArgs&) = default;
};

// Gtk::manage'd and shown. Draws nothing while nobody is signed in. The card
// inside is "floating_chat_panel_card" (its width request is the panel's width).
Gtk::Widget* makeFloatingChatPanel(const engine::Ref& ref, FloatingChatPanelArgs args);

// Hands new arguments to a panel made by makeFloatingChatPanel; does nothing
// for any other widget.
void setFloatingChatPanelArgs(Gtk::Widget& panel, FloatingChatPanelArgs args);

// Puts a panel made by makeFloatingChatPanel above the content of overlay. Its
// window there covers what it draws (the card, the column or the bubble) and
// nothing else, so the pointer and the keyboard reach the panel and the
// content beside it alike.
void addFloatingChatPanelOverlay(Gtk::Overlay& overlay, Gtk::Widget& panel);

// True while a user is signed in with a non-blank access token.
extern const engine::Provider<bool> authenticatedChatSessionProvider;

// The speech-input choice every panel of the run starts from (none until known).
std::optional<bool> rememberedUseSpeechInput();
void rememberUseSpeechInput(bool value);
void setRememberedUseSpeechInputForTesting(std::optional<bool> value);

// Where the docked column or the bubble goes inside the bounds.
struct ChatPanelPlacement {
    ChatPanelOffset position;
    ChatPanelSize size;
};
ChatPanelPlacement placeFloatingChatPanel(const FloatingChatPanelState& state, ChatPanelSize bounds);

// --- resizing the floating card ---

enum class ChatResizeHandle { topLeft, topRight, bottomLeft, bottomRight, top, bottom, left, right };

// The handle under a pointer at `local` inside a card of `card` size, if any.
std::optional<ChatResizeHandle> resizeHandleAt(ChatPanelOffset local, ChatPanelSize card);

struct ChatPanelFrame {
    ChatPanelOffset position;
    ChatPanelSize size;
    friend bool operator==(const ChatPanelFrame&, const ChatPanelFrame&) = default;
};
// The frame a resize asks for (before the controller's clamps): the size held at
// 400 x 300 at least, the position following the pointer alone.
ChatPanelFrame resizedFrame(ChatResizeHandle handle, ChatPanelFrame start, ChatPanelOffset delta);

}  // namespace vondi
