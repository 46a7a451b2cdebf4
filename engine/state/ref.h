#pragma once

// The Ref through which providers and views reach the container: watch, read,
// listen, invalidate, refresh, onDispose.
//
// Anything that can be watched, read or listened to is a listenable: a
// provider (or family member), `p.select(f)`, `p.future()` of an asynchronous
// provider and `p.notifier()` of a notifier provider.

#include "engine/async/subscription.h"
#include "engine/state/element.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

namespace engine {

class ProviderContainer;
namespace detail {
class UserScopeListen;
}

struct ListenOptions {
    // Calls the listener at once with the current value (no previous value).
    bool fireImmediately = false;
    // Receives failures of the provider; without it they only reach the observers.
    ErrorCallback onError = nullptr;
};

// A listener that its owner (a provider being built, or a listener scope)
// keeps; close() ends it early.
class ListenerHandle {
public:
    ListenerHandle() = default;
    ListenerHandle(std::weak_ptr<detail::ElementBase> element, std::weak_ptr<detail::ListenerNode> node)
        : element_(std::move(element)), node_(std::move(node)) {}
    explicit ListenerHandle(std::weak_ptr<detail::UserScopeListen> follow) : follow_(std::move(follow)) {}

    void close();
    bool active() const;

private:
    std::weak_ptr<detail::ElementBase> element_;
    std::weak_ptr<detail::ListenerNode> node_;
    std::weak_ptr<detail::UserScopeListen> follow_;
};

// A listener on the container that lasts as long as this object.
using ProviderSubscription = Subscription;

// Keeps an auto-dispose provider alive while open, without listening to it
// (an operation that must finish even when its last view goes).
class KeepAliveLink {
public:
    KeepAliveLink() = default;
    explicit KeepAliveLink(std::weak_ptr<detail::ElementBase> element);
    KeepAliveLink(KeepAliveLink&& other) noexcept : element_(std::move(other.element_)) { other.element_.reset(); }
    KeepAliveLink& operator=(KeepAliveLink&& other) noexcept;
    KeepAliveLink(const KeepAliveLink&) = delete;
    KeepAliveLink& operator=(const KeepAliveLink&) = delete;
    ~KeepAliveLink() { close(); }

    void close();
    bool open() const { return !element_.expired(); }

private:
    std::weak_ptr<detail::ElementBase> element_;
};

// Whether the build (or notifier state) it was taken in is still the
// provider's current one: false once the provider is rebuilt, invalidated or
// disposed. Checked after each wait, where a stale result must be dropped.
class BuildCheck {
public:
    BuildCheck() = default;
    BuildCheck(std::weak_ptr<detail::RefTarget> target, std::uint64_t generation)
        : target_(std::move(target)), generation_(generation) {}

    bool current() const {
        auto target = target_.lock();
        return target && target->buildIsCurrent(generation_);
    }

private:
    std::weak_ptr<detail::RefTarget> target_;
    std::uint64_t generation_ = 0;
};

namespace detail {

template <typename V, typename F>
std::function<void(const V*, const V&)> adaptListener(F&& f) {
    if constexpr (std::is_invocable_v<F&, const V*, const V&>) {
        return std::function<void(const V*, const V&)>(std::forward<F>(f));
    } else if constexpr (std::is_invocable_v<F&, const V&>) {
        return [f = std::forward<F>(f)](const V*, const V& next) mutable { f(next); };
    } else {
        static_assert(alwaysFalse<F>, "a listener takes (const V* previous, const V& next) or (const V& next)");
    }
}

template <typename L>
using ListenCallback = std::function<void(const typename L::Value*, const typename L::Value&)>;

// Subscribes a listener; the caller decides who owns the node. The callback
// is adapted by the caller, so this is compiled once per listenable, not once
// per listener.
template <typename L>
std::pair<std::shared_ptr<ElementBase>, std::shared_ptr<ListenerNode>> subscribe(ContainerState& state,
                                                                                 const L& listenable,
                                                                                 const ListenCallback<L>& callback,
                                                                                 const ListenOptions& options) {
    using V = typename L::Value;
    auto& element = listenable.obtain(state);
    element.flush();
    auto keep = element.self();  // an immediate call may dispose the container
    auto node = listenable.subscribe(element, Listener<V>{callback, options.onError});
    if (options.fireImmediately) {
        bool gotValue = false;
        try {
            decltype(auto) current = listenable.get(element);
            gotValue = true;
            callback(nullptr, current);
        } catch (...) {
            if (gotValue) {
                // The listener's own failure is the caller's, and it leaves nothing registered:
                // the caller never got a handle to end it with.
                if (node->active) element.removeListenerNode(node);
                throw;
            }
            // The provider's failure: like any later one, it goes to onError only.
            if (options.onError) options.onError(std::current_exception(), {});
        }
    }
    return {std::move(keep), std::move(node)};
}

// A listen through a Ref on a user-scoped provider. While nobody is signed in
// it listens to nothing and builds nothing. When the scope's key changes, the
// scope ends the listener on the previous user's provider, and at the next
// turn this listens to the new user's, calling back at once with its value.
// It lasts as long as its Ref's target (or until its handle is closed).
class UserScopeListen : public std::enable_shared_from_this<UserScopeListen> {
public:
    using Attach = std::function<ListenerHandle(RefTarget& target, bool fireImmediately)>;
    static std::shared_ptr<UserScopeListen> start(RefTarget& target, Attach attach, bool fireImmediately);
    void close();
    bool active() const { return !closed_; }

private:
    void scopeChanged();
    void attachToTheCurrentUser();

    std::weak_ptr<RefTarget> target_;
    Attach attach_;
    ListenerHandle current_;
    std::shared_ptr<std::function<void()>> onScope_;
    bool pending_ = false;
    bool closed_ = false;
};

template <typename L>
decltype(auto) readFrom(ContainerState& state, const L& listenable) {
    auto& element = listenable.obtain(state);
    element.flush();
    return listenable.get(element);
}

}  // namespace detail

// A provider's (or a view's) access to the container.
//
// Inside a build, watch makes the provider depend on what it watches: it is
// built again when that changes. In a listener scope, watch subscribes the
// scope and calls its change callback instead. read takes the current value
// without depending on it. listen calls back on every change; the listener
// lasts until the next rebuild of the provider (or the scope's end).
//
// watch and read return a reference into the container for providers: valid
// until the provider's next assignment, so copy what you keep across a co_await.
class Ref {
public:
    Ref() = default;
    explicit Ref(std::weak_ptr<detail::RefTarget> target) : target_(std::move(target)) {}

    template <typename L>
    decltype(auto) watch(const L& listenable) const {
        auto target = lock();
        auto& element = listenable.obtain(target->containerState());
        element.flush();
        if (target->needsWatch(element, L::watchKind)) {
            auto* raw = target.get();
            std::shared_ptr<detail::ListenerNode> node;
            if constexpr (requires { L::changeKind; }) {
                // Any event of the kind is a change: no typed listener to make per provider type.
                node = element.subscribeChanges(L::changeKind, raw);
            } else {
                auto changed = [raw] { raw->watchedChanged(); };
                using V = typename L::Value;
                node = listenable.subscribe(
                    element,
                    detail::Listener<V>{[changed](const V*, const V&) { changed(); },
                                        [changed](const std::exception_ptr&, const std::string&) { changed(); }});
            }
            target->addWatch(element, std::move(node), L::watchKind);
        }
        return listenable.get(element);
    }

    template <typename L>
    decltype(auto) read(const L& listenable) const {
        auto target = lock();
        return detail::readFrom(target->containerState(), listenable);
    }

    //
    // A listen on a user-scoped provider follows the user scope
    // (detail::UserScopeListen): while nobody is signed in it is quietly
    // waiting rather than a SignedOutError, and after a switch it hears the
    // new user's provider, never the previous one's.
    template <typename L, typename F>
    ListenerHandle listen(const L& listenable, F&& onChange, ListenOptions options = {}) const {
        return listenAdapted(listenable, detail::adaptListener<typename L::Value>(std::forward<F>(onChange)),
                             std::move(options));
    }

    // Marks a provider, a family member or every member of a family stale.
    template <typename P>
    void invalidate(const P& provider) const {
        provider.invalidateIn(lock()->containerState());
    }

    // Invalidates and reads at once.
    template <typename L>
    decltype(auto) refresh(const L& listenable) const {
        invalidate(listenable);
        return read(listenable);
    }

    template <typename P>
    bool exists(const P& provider) const {
        return provider.existsIn(lock()->containerState());
    }

    // Runs when the provider is rebuilt or disposed (for a scope: when it closes).
    void onDispose(std::function<void()> callback) const { lock()->addOnDispose(std::move(callback)); }

    // True for as long as the provider exists, across rebuilds; see currentBuild() for a per-build check.
    bool mounted() const {
        auto target = target_.lock();
        return target && target->alive();
    }

    BuildCheck currentBuild() const {
        auto target = lock();
        return BuildCheck(target, target->buildGeneration());
    }

    // Keeps this provider from being disposed until the link closes (a no-op for a listener scope).
    KeepAliveLink keepAlive() const;

    ProviderContainer& container() const { return lock()->containerState().owner(); }

private:
    template <typename L>
    ListenerHandle listenAdapted(const L& listenable, detail::ListenCallback<L> callback, ListenOptions options) const {
        auto target = lock();
        if (!listenable.isUserScoped()) return listenNow(*target, listenable, callback, options);
        auto attach = [listenable, callback = std::move(callback), options](detail::RefTarget& at, bool fire) {
            auto now = options;
            now.fireImmediately = fire;
            return Ref::listenNow(at, listenable, callback, now);
        };
        return ListenerHandle(detail::UserScopeListen::start(*target, std::move(attach), options.fireImmediately));
    }

    template <typename L>
    static ListenerHandle listenNow(detail::RefTarget& target, const L& listenable,
                                    const detail::ListenCallback<L>& callback, const ListenOptions& options) {
        auto [element, node] = detail::subscribe(target.containerState(), listenable, callback, options);
        ListenerHandle handle(element, node);
        target.addListen(*element, std::move(node));
        return handle;
    }

    std::shared_ptr<detail::RefTarget> lock() const;

    std::weak_ptr<detail::RefTarget> target_;
};

// An override made by a provider's overrideWith / overrideWithValue.
class Override {
public:
    explicit Override(std::shared_ptr<const detail::OverrideBase> impl) : impl_(std::move(impl)) {}
    const std::shared_ptr<const detail::OverrideBase>& impl() const { return impl_; }

private:
    std::shared_ptr<const detail::OverrideBase> impl_;
};
}  // namespace engine
