#pragma once

// What a host screen uses to publish its chat context to the global chat
// overlay. A host view owns one, calls activate when its page is shown again
// and deactivate when it is left or covered, and calls syncGlobalChat from a
// callback each build schedules after the frame. The lease keeps an older
// publication from hiding a newer one; the generation drops callbacks
// scheduled before a (de)activation.

#include "engine/state/ref.h"
#include "vondi_common/providers/chat/global_chat_context.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace vondi {

class ChatDomainAdapter;

struct GlobalChatHostOptions {
    ChatPanelMode mode = ChatPanelMode::primary;
    // The shell's layout draws the panel for this host, not the overlay.
    bool hostedByShell = false;
    // The session key for an adapter; its own key when not given.
    std::function<std::string(const ChatDomainAdapter&)> sessionKeyFor;
};

class GlobalChatHost {
public:
    // ref: the host view's; tickersEnabled: whether the host's subtree is the visible, active one.
    GlobalChatHost(const engine::Ref& ref, std::function<bool()> tickersEnabled, GlobalChatHostOptions options = {});
    GlobalChatHost(const GlobalChatHost&) = delete;
    GlobalChatHost& operator=(const GlobalChatHost&) = delete;

    void activate();
    // Withdraws in a later turn of the loop, so the screen that replaces this one publishes first.
    void deactivate();
    // Publishes the adapter's context, or withdraws it when hidden, without an
    // adapter or off the visible route. A generation other than the current one does nothing.
    void syncGlobalChat(std::shared_ptr<ChatDomainAdapter> adapter, bool hidden,
                        std::optional<std::int64_t> generation = std::nullopt);
    // Hides whatever is published (a screen that never shows the global panel).
    void hideGlobalChat(std::optional<std::int64_t> generation = std::nullopt);

    std::int64_t globalChatLifecycleGeneration() const { return generation_; }
    std::optional<std::int64_t> lease() const { return lease_; }

private:
    void withdraw();

    std::weak_ptr<GlobalChatContext> context_;
    std::function<bool()> tickersEnabled_;
    GlobalChatHostOptions options_;
    std::optional<std::int64_t> lease_;
    std::int64_t generation_ = 0;
};

}  // namespace vondi
