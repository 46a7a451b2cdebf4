#pragma once

// Two small views of the chat panel: the event stream's connection strip and
// the tinted box of a failed turn.

#include "vondi_common/models/chat/agent_enums.h"
#include "vondi_common/models/chat/agent_rest_records.h"

#include <gtkmm/box.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace vondi {

// Draws nothing while connected; a spinner and the label while connecting or
// reconnecting; the label and "Tap to reconnect" (running onReconnect) when down.
class ConnectionStatusBanner : public Gtk::Box {
public:
    ConnectionStatusBanner();
    void set(SseConnectionStatus status, std::optional<std::string> label, std::function<void()> onReconnect);

private:
    std::function<void()> onReconnect_;
};

class ChatPeerSessionsSource;

// In place of the composer while a colleague's session is viewed: "Back"
// selects no colleague session, which returns to the user's own.
class ChatReadonlyBanner : public Gtk::Box {
public:
    ChatReadonlyBanner(const PeerSession& colleague, std::shared_ptr<ChatPeerSessionsSource> source);

private:
    std::shared_ptr<ChatPeerSessionsSource> source_;
};

class ChatErrorMessage : public Gtk::Box {
public:
    explicit ChatErrorMessage(const std::string& error);
};

}  // namespace vondi
