#pragma once

// The container that holds the state of every provider in use, and the
// process-wide container.

#include "engine/state/observer.h"
#include "engine/state/ref.h"
#include "engine/state/scopes.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace engine {

struct ProviderContainerOptions {
    // Providers built differently in this container (tests, start-up wiring).
    std::vector<Override> overrides{};
    std::vector<std::shared_ptr<ProviderObserver>> observers{};
    // The retry of providers that have no policy of their own; none by default.
    RetryPolicy retry = nullptr;
};

// The user scope
//
// A provider that holds one user's data is declared `.userScoped()` (a
// family: every member). It belongs to the container's user scope, whose key
// is the signed-in user's id: the application registers a source that feeds
// the key into each container (setUserScopeSource); the engine knows nothing
// else of users. When the key changes (another user signs in) or goes (the
// user signs out), every user-scoped provider is disposed in that turn,
// dependents first: its build's outcome is dropped when it arrives, its
// notifier is no longer mounted(), its listeners end and its onDispose
// callbacks run; providers that watched it are built again. A later read
// builds it afresh for the new user. While there is no key, reading, watching
// or listening on the container to a user-scoped provider throws
// SignedOutError and builds nothing, so no request goes out.
//
// A listen through a Ref (a view's listen, a provider's ref.listen) follows
// the scope instead: while nobody is signed in it waits quietly, building and
// sending nothing; once a key comes, and again after every switch, it listens
// to that user's provider and is called at once with its value. It never
// hears the previous user's after a switch.
//
// Work remembers the user it began for. A coroutine (a view's task, a save
// handed to outlivingTheCaller, a loop reading a stream, a retry waiting out
// its delay, and every coroutine such work starts) that began while a user
// was signed in reads no user-scoped provider once that user's scope ended:
// through any Ref or container, the read throws SignedOutError, so the reply
// that comes in for Ann never lands in Bob's holder, whatever form the screen
// code takes. Work that began while nobody was signed in (a sign-in) reads the
// user it signs in. Providers' builds and listeners run for their own owners,
// whichever task set them off.
//
// So a holder writes no "new user" code: it checks mounted() after each await
// (a reply for the previous user then changes nothing), and a provider
// computed from user-scoped ones is user data as well and is declared so.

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
        return listenAdapted(listenable, detail::adaptListener<typename L::Value>(std::forward<F>(onChange)),
                             options);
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

    // The user scope's key: none while nobody is signed in. Asking binds the
    // registered source once.
    std::optional<std::string> userScope();
    // Ends the user-scoped providers when the key differs from the current one.
    void setUserScope(std::optional<std::string> key);

    detail::ContainerState& state() { return *state_; }

private:
    template <typename L>
    Subscription listenAdapted(const L& listenable, const detail::ListenCallback<L>& callback,
                               const ListenOptions& options) {
        state_->checkUsable();
        auto [element, node] = detail::subscribe(*state_, listenable, callback, options);
        return subscriptionOf(ListenerHandle(std::move(element), std::move(node)));
    }
    static Subscription subscriptionOf(ListenerHandle handle);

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

// Feeds a container its user scope's key (by calling setUserScope now and on
// every change) for as long as the returned subscription lives. Called once
// per container, when the scope is first needed; a container whose scope was
// set directly never calls it. Registered once per process by the layer that
// knows who is signed in.
using UserScopeSource = std::function<Subscription(ProviderContainer&)>;
void setUserScopeSource(UserScopeSource source);

// Process-wide caches register here to clear themselves when the global
// container is replaced by another (or removed). Returns an id for removal.
std::uint64_t addGlobalContainerReplacedHook(std::function<void()> hook);
void removeGlobalContainerReplacedHook(std::uint64_t id);

}  // namespace engine
