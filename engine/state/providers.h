/*
 * Turns build functions and notifier classes into provider handles and families. A factory has
 * newCore create a core, fills in its name, build function and family flag through a mutable
 * reference, and then moves it as a pointer to const into the handle or family it returns. From
 * then on configuration and overrides go through modified(), which leaves the handle's own core
 * alone and works on a replacement. Computed and future providers store a function that builds the
 * value, whereas notifier providers store a factory for the notifier, whose own build() makes the
 * state. Plain state and counters are notifier providers over StateController.
 */
#pragma once

// Provider kinds and their families.
//
//   provider(name, build)              computed value: T build(Ref&)
//   futureProvider(name, build)        computed future: Future<T> build(Ref&); state AsyncValue<T>
//   notifierProvider<N>(name)          N : Notifier<S>: S build(); methods change the state
//   asyncNotifierProvider<N>(name)     N : AsyncNotifier<S>: Future<S> build(); state AsyncValue<S>
//   stateProvider(name, init)          plain state: StateController<T> with setState / update
//   counterProvider(name)              an int that views bump and watch
//
// Each has a family form keyed by a value (providerFamily<Key>(name, build)
// with build(Ref&, const Key&), notifierFamily<N, Key>, ...) called as
// family(key). Providers are kept for the container's life unless made
// .autoDispose(); .retry(policy) rebuilds after a failure.

#include "engine/async/future.h"
#include "engine/state/computed.h"
#include "engine/state/container.h"
#include "engine/state/families.h"
#include "engine/state/listenables.h"
#include "engine/state/notifiers.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

namespace engine {

// Key is NoKey for a provider that stands alone. One member of a family cannot be given
// updateShouldNotify, but it can be overridden by itself, because overrideBy records the member's
// key beside the core.
template <typename T, typename Key = NoKey>
class Provider : public detail::ConfigurableHandle<Provider<T, Key>, detail::ComputedCore<T, Key>, Key> {
    using Base = detail::ConfigurableHandle<Provider<T, Key>, detail::ComputedCore<T, Key>, Key>;

public:
    using Base::Base;

    // Watchers are told of a rebuilt value only when shouldNotify(previous, next) is true.
    Provider updateShouldNotify(std::function<bool(const T&, const T&)> shouldNotify) const
        requires std::is_same_v<Key, NoKey>
    {
        return {this->modified([&](auto& c) { c.shouldNotify = std::move(shouldNotify); }), {}};
    }

    // The value is copied into the build function and copied out again on each build, so T must be
    // copyable. The Ref goes unused, so the override depends on no other provider.
    Override overrideWithValue(T value) const {
        return this->overrideBy(
            this->modified([&](auto& c) { c.build = [value](Ref&, const Key&) { return value; }; }));
    }
    // The core calls its build with a Ref and a key, so the function is wrapped and the key
    // dropped. When a family member is overridden, the function is not told which member it
    // builds.
    Override overrideWith(std::function<T(Ref&)> build) const {
        return this->overrideBy(this->modified([&](auto& c) {
            c.build = [build = std::move(build)](Ref& ref, const Key&) { return build(ref); };
        }));
    }
};

// Watching the handle itself gives the AsyncValue, with its loading and error states, while
// watching future() gives something to await.
template <typename T, typename Key = NoKey>
class FutureProvider : public detail::ConfigurableHandle<FutureProvider<T, Key>, detail::FutureCore<T, Key>, Key> {
    using Base = detail::ConfigurableHandle<FutureProvider<T, Key>, detail::FutureCore<T, Key>, Key>;

public:
    using Base::Base;

    // The outcome of the current load; watching it rebuilds when a new load starts.
    detail::FutureListenable<FutureProvider> future() const { return detail::FutureListenable<FutureProvider>(*this); }

    // Each build returns a new future that is already complete, so the override never waits for a
    // load.
    Override overrideWithValue(T value) const {
        return this->overrideBy(
            this->modified([&](auto& c) { c.build = [value](Ref&, const Key&) { return makeReadyFuture(value); }; }));
    }
    Override overrideWith(std::function<Future<T>(Ref&)> build) const {
        return this->overrideBy(this->modified([&](auto& c) {
            c.build = [build = std::move(build)](Ref& ref, const Key&) { return build(ref); };
        }));
    }
};

// The key type comes from N, so the two cannot disagree. The core and element depend only on N's
// state and key types, and notifiers with the same pair share them. N itself matters only to the
// factory and to the cast in notifier().
template <typename N>
class NotifierProvider : public detail::ConfigurableHandle<NotifierProvider<N>, detail::NotifierCore<N>,
                                                           detail::ElementKey<typename N::KeyType>> {
    using Key = detail::ElementKey<typename N::KeyType>;
    using Base = detail::ConfigurableHandle<NotifierProvider<N>, detail::NotifierCore<N>, Key>;

public:
    using Base::Base;

    // The notifier itself (the same instance across rebuilds).
    detail::NotifierListenable<NotifierProvider, N> notifier() const {
        // The listenable casts the stored NotifierBase pointer to N with no runtime check. That
        // holds because the factories accepted here and in overrideWith are typed to return a
        // shared_ptr to N.
        return detail::NotifierListenable<NotifierProvider, N>(*this);
    }

    // Builds with another notifier (usually a subclass).
    Override overrideWith(std::function<std::shared_ptr<N>()> create) const {
        // Replaces the factory, not the build: the new notifier's own build() still makes the
        // state. The factory runs on an element's first build, and rebuilds reuse the instance.
        // Unlike in notifierProvider, an empty function is not replaced by a default one.
        return this->overrideBy(this->modified([&](auto& c) { c.build = std::move(create); }));
    }
};

template <typename N>
class AsyncNotifierProvider
    : public detail::ConfigurableHandle<AsyncNotifierProvider<N>, detail::AsyncNotifierCore<N>,
                                        detail::ElementKey<typename N::KeyType>> {
    using Key = detail::ElementKey<typename N::KeyType>;
    using Base = detail::ConfigurableHandle<AsyncNotifierProvider<N>, detail::AsyncNotifierCore<N>, Key>;

public:
    using Base::Base;

    detail::NotifierListenable<AsyncNotifierProvider, N> notifier() const {
        return detail::NotifierListenable<AsyncNotifierProvider, N>(*this);
    }
    // With autoDispose, a future that is still pending keeps the provider alive until it completes
    // or, where its value can be copied, until the last holder lets go of it.
    detail::FutureListenable<AsyncNotifierProvider> future() const {
        return detail::FutureListenable<AsyncNotifierProvider>(*this);
    }

    Override overrideWith(std::function<std::shared_ptr<N>()> create) const {
        return this->overrideBy(this->modified([&](auto& c) { c.build = std::move(create); }));
    }
};

template <typename T, typename Key>
using ProviderFamily = Family<Provider<T, Key>>;
template <typename T, typename Key>
using FutureProviderFamily = Family<FutureProvider<T, Key>>;
// Only N is named here, since the family's key type is the notifier's KeyType.
template <typename N>
using NotifierFamily = Family<NotifierProvider<N>>;
template <typename N>
using AsyncNotifierFamily = Family<AsyncNotifierProvider<N>>;

// --- plain state and counters ---

// The notifier of a plain state provider: the state is set from outside.
template <typename T, typename K = void>
class StateController : public Notifier<T, K> {
public:
    using Init = std::function<T(Ref&, const detail::ElementKey<K>&)>;
    explicit StateController(Init init) : init_(std::move(init)) {}

    // Reads the current state, so it rethrows the error of a failed build and throws
    // ProviderDisposedError after disposal. With state 2 and a change that adds 3, it calls
    // setState(5). Listeners are told even if the result equals the old state.
    void update(const std::function<T(const T&)>& change) { this->setState(change(this->state())); }

protected:
    // Runs on the first build and on every rebuild, so a rebuild replaces whatever setState or
    // update stored with a fresh initial value.
    T build(const K& key) override {
        // ref() returns a const reference and init takes a mutable one, hence the copy. The Ref is
        // already set, because the notifier is attached to its element before build runs.
        Ref ref = this->ref();
        return init_(ref, key);
    }

private:
    Init init_;
};

// Without a key the inherited build() takes no argument, so the override needs another signature.
// NoKey fills the key's place, which keeps Init the same shape in both forms.
template <typename T>
class StateController<T, void> : public Notifier<T> {
public:
    using Init = std::function<T(Ref&, const NoKey&)>;
    explicit StateController(Init init) : init_(std::move(init)) {}

    void update(const std::function<T(const T&)>& change) { this->setState(change(this->state())); }

protected:
    T build() override {
        Ref ref = this->ref();
        return init_(ref, NoKey{});
    }

private:
    Init init_;
};

// These two are not instantiated implicitly by the files that include this header, so one source
// file must hold an explicit instantiation of each or linking fails.
extern template class StateController<bool>;
extern template class StateController<int>;

// A version counter: views watch it, changes bump it.
class Counter : public StateController<int> {
public:
    using StateController::StateController;
    void increment(int by = 1);
};

// Not a kind of its own: reading the handle gives the plain T, and changes go through notifier(),
// which gives the StateController.
template <typename T, typename K = void>
using StateProvider = NotifierProvider<StateController<T, K>>;
template <typename T, typename Key>
using StateProviderFamily = Family<NotifierProvider<StateController<T, Key>>>;
using CounterProvider = NotifierProvider<Counter>;

// --- factories ---

template <typename T = void, typename F>
auto provider(std::string name, F build) {
    using R = std::conditional_t<std::is_void_v<T>, std::decay_t<std::invoke_result_t<F&, Ref&>>, T>;
    // newCore sets this pointer and returns the same core as mutable. The fields must be filled in
    // before the pointer is moved into the handle, which sees the core as const.
    std::shared_ptr<const detail::CoreBase> core;
    auto& c = detail::newCore<detail::ComputedCore<R, NoKey>, NoKey>(core);
    c.name = detail::nameOrType<R>(std::move(name));
    // The result is converted to R. Called as provider<std::string>, a build that returns a string
    // literal gives a std::string; with T left out, R is the decayed return type, so a const int&
    // becomes int.
    c.build = [build = std::move(build)](Ref& ref, const NoKey&) -> R { return build(ref); };
    return Provider<R>(std::move(core), NoKey{});
}

// Key comes first because it cannot be deduced from the build function. In
// providerFamily<int>(name, build), T stays void and R is found by calling build with a Ref and a
// const int&.
template <typename Key, typename T = void, typename F>
auto providerFamily(std::string name, F build) {
    using R = std::conditional_t<std::is_void_v<T>, std::decay_t<std::invoke_result_t<F&, Ref&, const Key&>>, T>;
    std::shared_ptr<const detail::CoreBase> core;
    auto& c = detail::newCore<detail::ComputedCore<R, Key>, Key>(core);
    c.name = detail::nameOrType<R>(std::move(name));
    c.isFamily = true;
    // No wrapper is needed, as the function already takes the Ref and the key. All members share
    // this one function, so anything it captures is shared between them too.
    c.build = std::move(build);
    return ProviderFamily<R, Key>(std::move(core));
}

// T is taken from the ValueType of what build returns, so a build that returns a plain value
// instead of a Future does not compile.
template <typename F>
auto futureProvider(std::string name, F build) {
    using T = typename std::decay_t<std::invoke_result_t<F&, Ref&>>::ValueType;
    std::shared_ptr<const detail::CoreBase> core;
    auto& c = detail::newCore<detail::FutureCore<T, NoKey>, NoKey>(core);
    c.name = detail::nameOrType<T>(std::move(name));
    c.build = [build = std::move(build)](Ref& ref, const NoKey&) -> Future<T> { return build(ref); };
    return FutureProvider<T>(std::move(core), NoKey{});
}

template <typename Key, typename F>
auto futureProviderFamily(std::string name, F build) {
    using T = typename std::decay_t<std::invoke_result_t<F&, Ref&, const Key&>>::ValueType;
    std::shared_ptr<const detail::CoreBase> core;
    auto& c = detail::newCore<detail::FutureCore<T, Key>, Key>(core);
    c.name = detail::nameOrType<T>(std::move(name));
    c.isFamily = true;
    c.build = std::move(build);
    return FutureProviderFamily<T, Key>(std::move(core));
}

namespace detail {
// A given factory wins, then N's default constructor. A class with neither still compiles, because
// a factory might have been passed at run time.
template <typename N>
std::function<std::shared_ptr<N>()> defaultFactory(std::function<std::shared_ptr<N>()> create) {
    if (create) return create;
    if constexpr (std::is_default_constructible_v<N>) {
        return [] { return shareNew<N>(); };
    } else {
        // Thrown while the provider is being created, not at its first build. For a provider at
        // namespace scope that is during static initialisation, where the exception ends the
        // program.
        throw StateError(demangledTypeName(typeid(N)) + " needs a factory");
    }
}

template <typename Core, typename N>
std::shared_ptr<const CoreBase> notifierCore(std::string name, std::function<std::shared_ptr<N>()> create,
                                             bool isFamily) {
    std::shared_ptr<const CoreBase> core;
    auto& c = newCore<Core, ElementKey<typename N::KeyType>>(core);
    c.name = nameOrType<N>(std::move(name));
    c.isFamily = isFamily;
    // The assignment turns a factory of N into one of NotifierParts, which takes the pointer to
    // the KeyedBuild base while the concrete type is still known.
    c.build = defaultFactory<N>(std::move(create));
    return core;
}
}  // namespace detail

template <typename N>
NotifierProvider<N> notifierProvider(std::string name, std::function<std::shared_ptr<N>()> create = nullptr) {
    static_assert(std::is_void_v<typename N::KeyType>, "a keyed notifier belongs in notifierFamily");
    auto core = detail::notifierCore<detail::NotifierCore<N>>(std::move(name), std::move(create), false);
    return NotifierProvider<N>(std::move(core), NoKey{});
}

template <typename N, typename Key = typename N::KeyType>
NotifierFamily<N> notifierFamily(std::string name, std::function<std::shared_ptr<N>()> create = nullptr) {
    static_assert(std::is_same_v<Key, typename N::KeyType>, "the family key is the notifier's key");
    // Needed beside the check above: for a notifier without a key, Key defaults to void as well,
    // and the two types would match.
    static_assert(!std::is_void_v<Key>, "a notifier family needs a keyed notifier");
    auto core = detail::notifierCore<detail::NotifierCore<N>>(std::move(name), std::move(create), true);
    return NotifierFamily<N>(std::move(core));
}

template <typename N>
AsyncNotifierProvider<N> asyncNotifierProvider(std::string name,
                                               std::function<std::shared_ptr<N>()> create = nullptr) {
    static_assert(std::is_void_v<typename N::KeyType>, "a keyed notifier belongs in asyncNotifierFamily");
    auto core = detail::notifierCore<detail::AsyncNotifierCore<N>>(std::move(name), std::move(create), false);
    return AsyncNotifierProvider<N>(std::move(core), NoKey{});
}

template <typename N, typename Key = typename N::KeyType>
AsyncNotifierFamily<N> asyncNotifierFamily(std::string name, std::function<std::shared_ptr<N>()> create = nullptr) {
    static_assert(std::is_same_v<Key, typename N::KeyType>, "the family key is the notifier's key");
    static_assert(!std::is_void_v<Key>, "a notifier family needs a keyed notifier");
    auto core = detail::notifierCore<detail::AsyncNotifierCore<N>>(std::move(name), std::move(create), true);
    return AsyncNotifierFamily<N>(std::move(core));
}

template <typename T = void, typename F>
auto stateProvider(std::string name, F init) {
    using R = std::conditional_t<std::is_void_v<T>, std::decay_t<std::invoke_result_t<F&, Ref&>>, T>;
    using C = StateController<R>;
    typename C::Init wrapped = [init = std::move(init)](Ref& ref, const NoKey&) -> R { return init(ref); };
    // The name is settled here with the state type R, before notifierCore would do so with the
    // controller class.
    return notifierProvider<C>(detail::nameOrType<R>(std::move(name)),
                               [wrapped] { return detail::shareNew<C>(wrapped); });
}

template <typename Key, typename T = void, typename F>
auto stateProviderFamily(std::string name, F init) {
    using R = std::conditional_t<std::is_void_v<T>, std::decay_t<std::invoke_result_t<F&, Ref&, const Key&>>, T>;
    using C = StateController<R, Key>;
    typename C::Init wrapped = std::move(init);
    // The factory copies wrapped into each controller it makes, so every member has its own init
    // function and its own copy of what that captured by value.
    return notifierFamily<C>(detail::nameOrType<R>(std::move(name)),
                             [wrapped] { return detail::shareNew<C>(wrapped); });
}

// Counter has no default constructor, since the one it inherits takes an Init, so
// notifierProvider<Counter>(name) without a factory throws StateError.
CounterProvider counterProvider(std::string name, int initial = 0);

}  // namespace engine
