#pragma once

// The chat context a screen publishes to the application-wide chat overlay.
// Every show hands out a new lease; releasing an older lease does nothing, so
// a screen that left after another one published cannot hide the newer context.

#include "engine/state/state.h"
#include "vondi_common/models/chat/chat_domain_adapter.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace vondi {

enum class ChatPanelMode : std::uint8_t { primary, document };

struct GlobalChatContextState {
    std::string sessionKey;
    std::shared_ptr<ChatDomainAdapter> adapter;
    ChatPanelMode mode = ChatPanelMode::primary;
    bool visible = false;
    // The host screen draws the chat itself: the overlay draws no panel and reserves no width.
    bool hostRendered = false;

    // A copy with visible false (only ever used to hide).
    GlobalChatContextState copyWith() const;
    // The adapters compare by their context signatures, not as objects.
    bool operator==(const GlobalChatContextState& other) const;
    std::size_t hash() const;
};

class GlobalChatContext : public engine::Notifier<std::optional<GlobalChatContextState>> {
public:
    // Registers the adapter plainly under the key and publishes a visible
    // context; returns the new lease.
    std::int64_t show(std::shared_ptr<ChatDomainAdapter> adapter, ChatPanelMode mode, std::string sessionKey,
                      bool hostRendered = false);
    // Hides the context when lease is still the newest.
    void release(std::int64_t lease);
    // Hides the context whatever the lease.
    void hide();
    std::int64_t leases() const { return leaseCounter_; }

protected:
    std::optional<GlobalChatContextState> build() override { return std::nullopt; }

private:
    std::int64_t leaseCounter_ = 0;
};

// One per container, kept alive; none until the first show.
extern const engine::NotifierProvider<GlobalChatContext> globalChatContextProvider;

}  // namespace vondi
