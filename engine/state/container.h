#pragma once

// The container that holds the state of every provider in use, and the
// process-wide container.

#include "engine/state/observer.h"
#include "engine/state/ref.h"
#include "engine/state/scopes.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace engine {

struct ProviderContainerOptions {
    // Providers built differently in this container (tests, start-up wiring).
    std::vector<Override> overrides{};
    std::vector<std::shared_ptr<ProviderObserver>> observers{};
    // The retry of providers that have no policy of their own; none by default.
    RetryPolicy retry = nullptr;
};

// Holds the state of every provider in use. Disposing it (or destroying it)
// disposes every provider, dependents before what they depend on.
class ProviderContainer {
public:
    explicit ProviderContainer(ProviderContainerOptions options = {});
    ProviderContainer(const ProviderContainer&) = delete;
    ProviderContainer& operator=(const ProviderContainer&) = delete;
    ~ProviderContainer();

    template <typename L>
    decltype(auto) read(const L& listenable) {
        return detail::readFrom(*state_, listenable);
    }

    template <typename L, typename F>
    Subscription listen(const L& listenable, F&& onChange, ListenOptions options = {}) {
        state_->checkUsable();
        auto [element, node] = detail::subscribe(*state_, listenable, std::forward<F>(onChange), options);
        ListenerHandle handle(std::move(element), std::move(node));
        return Subscription([handle]() mutable { handle.close(); }, [handle] { return handle.active(); });
    }

    template <typename P>
    void invalidate(const P& provider) {
        state_->checkUsable();
        provider.invalidateIn(*state_);
    }

    template <typename L>
    decltype(auto) refresh(const L& listenable) {
        invalidate(listenable);
        return read(listenable);
    }

    template <typename P>
    bool exists(const P& provider) const {
        return !state_->disposed() && provider.existsIn(*state_);
    }

    void dispose();
    bool disposed() const { return state_->disposed(); }

    detail::ContainerState& state() { return *state_; }

private:
    std::shared_ptr<detail::ContainerState> state_;
};

// The process-wide container, for code outside any view. Replacing it (a new
// container after a backend-environment switch) runs the replaced hooks.
void initializeGlobalProviderContainer(std::shared_ptr<ProviderContainer> container);
// The registered container, or null.
std::shared_ptr<ProviderContainer> globalProviderContainer();
// The registered container; StateError when there is none.
ProviderContainer& requireGlobalProviderContainer();
inline constexpr const char* kGlobalContainerMissingMessage =
    "Global provider container not initialized. Call initializeGlobalProviderContainer() first.";

// Process-wide caches register here to clear themselves when the global
// container is replaced by another (or removed). Returns an id for removal.
std::uint64_t addGlobalContainerReplacedHook(std::function<void()> hook);
void removeGlobalContainerReplacedHook(std::uint64_t id);

}  // namespace engine
