#pragma once

// Which screen's chat adapter serves a session key. Plain registrations (one
// per key) and a stack of owner registrations (chat panels) share one
// counter, so the newest registration wins. Registering changes no provider
// state: readers see a change only when rebuilt for another reason.

#include "engine/state/state.h"
#include "vondi_common/models/chat/chat_domain_adapter.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace vondi {

class ChatAdapterRegistry {
public:
    // register (a keyword in C++): replaces the key's plain registration.
    void registerAdapter(const std::string& sessionKey, std::shared_ptr<ChatDomainAdapter> adapter);
    // Removes the key's plain registration only when it holds this very object.
    void unregister(const std::string& sessionKey, const ChatDomainAdapter* adapter);
    // Pushes an owner onto the key's stack; returns its registration id.
    std::int64_t registerOwner(const std::string& sessionKey, std::shared_ptr<ChatDomainAdapter> adapter);
    // Removes the key's owner entries with that id; an unknown key or id does nothing.
    void unregisterOwner(const std::string& sessionKey, std::int64_t registrationId);

    // The newest of the plain registration and the top owner, or null.
    std::shared_ptr<ChatDomainAdapter> maybeAdapterFor(const std::string& sessionKey) const;
    bool hasOwnerRegistration(const std::string& sessionKey) const;
    bool hasAnyRegistration(const std::string& sessionKey) const;

private:
    struct Registration {
        std::shared_ptr<ChatDomainAdapter> adapter;
        std::int64_t number = 0;
    };
    std::map<std::string, Registration> plain_;
    std::map<std::string, std::vector<Registration>> owners_;
    std::int64_t counter_ = 0;
};

// One registry per container, kept alive, created empty.
extern const engine::Provider<std::shared_ptr<ChatAdapterRegistry>> chatAdapterRegistryProvider;

}  // namespace vondi
