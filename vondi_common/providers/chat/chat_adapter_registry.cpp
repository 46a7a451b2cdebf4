#include "vondi_common/providers/chat/chat_adapter_registry.h"

#include <algorithm>

namespace vondi {

void ChatAdapterRegistry::registerAdapter(const std::string& sessionKey, std::shared_ptr<ChatDomainAdapter> adapter) {
    plain_[sessionKey] = Registration{std::move(adapter), ++counter_};
}

void ChatAdapterRegistry::unregister(const std::string& sessionKey, const ChatDomainAdapter* adapter) {
    auto it = plain_.find(sessionKey);
    // Identity, not equality: another screen's adapter for the same key stays.
    if (it != plain_.end() && it->second.adapter.get() == adapter) plain_.erase(it);
}

std::int64_t ChatAdapterRegistry::registerOwner(const std::string& sessionKey,
                                                std::shared_ptr<ChatDomainAdapter> adapter) {
    const std::int64_t id = ++counter_;
    owners_[sessionKey].push_back(Registration{std::move(adapter), id});
    return id;
}

void ChatAdapterRegistry::unregisterOwner(const std::string& sessionKey, std::int64_t registrationId) {
    auto it = owners_.find(sessionKey);
    if (it == owners_.end()) return;
    std::erase_if(it->second, [&](const Registration& r) { return r.number == registrationId; });
    if (it->second.empty()) owners_.erase(it);
}

std::shared_ptr<ChatDomainAdapter> ChatAdapterRegistry::maybeAdapterFor(const std::string& sessionKey) const {
    const Registration* plain = nullptr;
    if (auto it = plain_.find(sessionKey); it != plain_.end()) plain = &it->second;
    const Registration* owner = nullptr;
    if (auto it = owners_.find(sessionKey); it != owners_.end() && !it->second.empty()) owner = &it->second.back();
    if (!plain) return owner ? owner->adapter : nullptr;
    if (owner && owner->number > plain->number) return owner->adapter;
    return plain->adapter;
}

bool ChatAdapterRegistry::hasOwnerRegistration(const std::string& sessionKey) const {
    auto it = owners_.find(sessionKey);
    return it != owners_.end() && !it->second.empty();
}

bool ChatAdapterRegistry::hasAnyRegistration(const std::string& sessionKey) const {
    return plain_.contains(sessionKey) || hasOwnerRegistration(sessionKey);
}

const engine::Provider<std::shared_ptr<ChatAdapterRegistry>> chatAdapterRegistryProvider =
    engine::provider("chatAdapterRegistryProvider", [](engine::Ref&) { return std::make_shared<ChatAdapterRegistry>(); });

}  // namespace vondi
