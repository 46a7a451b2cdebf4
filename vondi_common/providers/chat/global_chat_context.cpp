/*
 * Publishes one chat context at a time and decides who may hide it. Showing registers the adapter,
 * advances the lease counter and replaces the state; hiding keeps the context but publishes a copy
 * that is not visible. Equality and hash both go through the adapter's context signature, so they
 * have to be changed together.
 */
#include "vondi_common/providers/chat/global_chat_context.h"

#include "vondi_common/providers/chat/chat_adapter_registry.h"

#include <functional>

namespace vondi {

namespace {

// No adapter and an adapter without a signature both give nullopt, and so compare equal.
std::optional<std::string> signatureOf(const std::shared_ptr<ChatDomainAdapter>& adapter) {
    return adapter ? adapter->contextSignature() : std::nullopt;
}

}  // namespace

GlobalChatContextState GlobalChatContextState::copyWith() const {
    GlobalChatContextState copy = *this;
    copy.visible = false;
    return copy;
}

bool GlobalChatContextState::operator==(const GlobalChatContextState& other) const {
    return sessionKey == other.sessionKey && mode == other.mode && visible == other.visible &&
           hostRendered == other.hostRendered && signatureOf(adapter) == signatureOf(other.adapter);
}

std::size_t GlobalChatContextState::hash() const {
    std::size_t h = std::hash<std::string>{}(sessionKey);
    auto mix = [&h](std::size_t v) { h ^= v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2); };
    mix(static_cast<std::size_t>(mode));
    mix(visible ? 1 : 2);
    mix(hostRendered ? 1 : 2);
    mix(std::hash<std::optional<std::string>>{}(signatureOf(adapter)));
    return h;
}

std::int64_t GlobalChatContext::show(std::shared_ptr<ChatDomainAdapter> adapter, ChatPanelMode mode,
                                     std::string sessionKey, bool hostRendered) {
    // Registering comes before publishing, so whoever reacts to the new state finds the adapter
    // under its key. It also has to precede the moves out of sessionKey and adapter below.
    ref().read(chatAdapterRegistryProvider)->registerAdapter(sessionKey, adapter);
    const std::int64_t lease = ++leaseCounter_;
    setState(GlobalChatContextState{std::move(sessionKey), std::move(adapter), mode, true, hostRendered});
    return lease;
}

void GlobalChatContext::release(std::int64_t lease) {
    // After two shows the leases are 1 and 2: release(1) does nothing, release(2) hides. Hiding
    // does not advance the counter.
    if (!mounted() || lease != leaseCounter_ || !state()) return;
    setState(state()->copyWith());
}

void GlobalChatContext::hide() {
    if (mounted() && state()) setState(state()->copyWith());
}

const engine::NotifierProvider<GlobalChatContext> globalChatContextProvider =
    engine::notifierProvider<GlobalChatContext>("globalChatContextProvider");

}  // namespace vondi
