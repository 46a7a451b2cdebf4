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
#include "engine/async/task_scope.h"
#include "engine/state/container.h"

#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

namespace engine {

namespace detail {

template <typename K>
using ElementKey = std::conditional_t<std::is_void_v<K>, NoKey, K>;

template <typename T>
std::string nameOrType(std::string name) {
    return name.empty() ? demangledTypeName(typeid(T)) : name;
}

template <typename V>
std::shared_ptr<ListenerNode> makeNode(EventKind kind, Listener<V> listener) {
    auto node = std::make_shared<ListenerNode>();
    node->onEvent = [kind, listener = std::move(listener)](const Event& event) {
        if (event.kind != kind) return;
        if (event.error) {
            if (listener.onError) listener.onError(event.error, event.stackText);
            return;
        }
        listener.onChange(static_cast<const V*>(event.previous), *static_cast<const V*>(event.next));
    };
    return node;
}

// The key, the name and the build source of an element.
template <typename Base, typename Core, typename Key>
class MemberElement : public Base {
public:
    MemberElement(ContainerState& container, std::shared_ptr<const Core> identity, std::shared_ptr<const Core> builder,
                  const Key& key)
        : Base(container, *identity), identity_(std::move(identity)), builder_(std::move(builder)), key_(key) {}

    std::string toString() const override {
        if constexpr (std::is_same_v<Key, NoKey>) {
            return identity_->name;
        } else {
            return identity_->name + "(" + keyText(key_) + ")";
        }
    }
    void removeFromContainer() override { this->container_.template erase<Key>(identity_.get(), key_, this); }

protected:
    std::shared_ptr<const Core> identity_;
    std::shared_ptr<const Core> builder_;  // the identity, or its override
    Key key_;
};

// State of a synchronous provider: a value, or the failure of its build.
template <typename S>
class SyncElement : public ElementBase {
public:
    using ElementBase::ElementBase;

    const S& value() const {
        if (error_) std::rethrow_exception(error_);
        if (!value_) throw StateError(toString() + " has no value yet");
        return *value_;
    }

    // Every assignment notifies, equal or not.
    void setValue(S next) {
        std::shared_ptr<const S> previous = std::move(value_);
        value_ = std::make_shared<const S>(std::move(next));
        error_ = nullptr;
        stackText_.clear();
        Event event;
        event.previous = previous.get();
        event.next = value_.get();
        event.holdPrevious = std::move(previous);
        event.holdNext = value_;
        notify(std::move(event));
    }

    std::shared_ptr<ListenerNode> subscribeState(Listener<S> listener) {
        auto node = makeNode(EventKind::state, std::move(listener));
        addListenerNode(node);
        return node;
    }

protected:
    template <typename F>
    void runBuild(F&& compute) {
        std::optional<S> result;
        std::exception_ptr error;
        std::string stackText;
        try {
            result.emplace(compute());
        } catch (...) {
            error = std::current_exception();
            stackText = stackTextForCurrentException();
        }
        endBuilding();
        if (error) {
            failed(error, std::move(stackText));
        } else {
            setValue(std::move(*result));
        }
    }

    void failed(std::exception_ptr error, std::string stackText) {
        value_.reset();
        error_ = error;
        stackText_ = stackText;
        Event event;
        event.error = error;
        event.stackText = stackText;
        notify(std::move(event));
        reportToObservers(error, stackText);
        scheduleRetry(error);
    }

    std::shared_ptr<const S> value_;
    std::exception_ptr error_;
    std::string stackText_;
};

// State of an asynchronous provider, and its `.future`: the outcome of the
// current load, replaced when a new load starts or the state is set directly.
template <typename S>
class AsyncElement : public ElementBase {
public:
    using ElementBase::ElementBase;

    const AsyncValue<S>& value() const { return *state_; }
    const Future<S>& future() const { return future_; }

    // Every assignment notifies. A loading state opens a new `.future` unless
    // one is pending; data or an error settles the pending one (unless a retry
    // follows) or replaces it with a settled one.
    void assign(AsyncValue<S> next, bool settlePending = true) {
        auto keep = self();  // a listener may dispose the container, and this with it
        std::optional<Future<S>> previousFuture;
        if (next.isLoading() || (!settlePending && !pending_)) {
            if (!pending_) {
                pending_.emplace();
                previousFuture = std::exchange(future_, pending_->future());
            }
        } else if (settlePending) {
            if (pending_) {
                Completer<S> completer = std::move(*pending_);
                pending_.reset();
                settle(completer, next);
            } else {
                Completer<S> completer;
                settle(completer, next);
                previousFuture = std::exchange(future_, completer.future());
            }
        }
        std::shared_ptr<const AsyncValue<S>> previous = std::move(state_);
        const bool hadState = std::exchange(hasState_, true);
        state_ = std::make_shared<const AsyncValue<S>>(std::move(next));
        std::exception_ptr error = state_->isLoading() ? nullptr : state_->error();
        std::string stackText = error ? state_->stackText() : std::string();
        if (previousFuture) {
            Event event;
            event.kind = EventKind::future;
            if (previousFuture->valid()) {
                auto held = std::make_shared<const Future<S>>(std::move(*previousFuture));
                event.previous = held.get();
                event.holdPrevious = std::move(held);
            }
            auto current = std::make_shared<const Future<S>>(future_);
            event.next = current.get();
            event.holdNext = std::move(current);
            notify(std::move(event));
        }
        Event event;
        if (hadState) event.previous = previous.get();
        event.next = state_.get();
        event.holdPrevious = std::move(previous);
        event.holdNext = state_;
        notify(std::move(event));
        if (error) reportToObservers(error, stackText);
    }

    std::shared_ptr<ListenerNode> subscribeState(Listener<AsyncValue<S>> listener) {
        auto node = makeNode(EventKind::state, std::move(listener));
        addListenerNode(node);
        return node;
    }
    std::shared_ptr<ListenerNode> subscribeFuture(Listener<Future<S>> listener) {
        auto node = makeNode(EventKind::future, std::move(listener));
        addListenerNode(node);
        return node;
    }

protected:
    // Starts a build; keepAlive lives until the build's future completes.
    template <typename F>
    void runBuild(F&& start, const std::shared_ptr<void>& keepAlive) {
        Future<S> future;
        std::exception_ptr error;
        std::string stackText;
        try {
            future = start();
            if (!future.valid()) throw StateError(toString() + " built no future");
        } catch (...) {
            error = std::current_exception();
            stackText = stackTextForCurrentException();
        }
        endBuilding();
        if (error) {
            failed(error, std::move(stackText));
            return;
        }
        if (future.isDone()) {
            settleBuild(future);
            return;
        }
        // Taken before the loading state is told: a listener may start a newer build.
        const auto generation = buildGeneration_;
        assign(hasState_ ? state_->asLoading() : AsyncValue<S>::loading());
        std::weak_ptr<RefTarget> weak = weak_from_this();
        future.onComplete([weak, generation, future, keepAlive] {
            auto target = weak.lock();
            auto* self = target ? static_cast<AsyncElement*>(target->asElement()) : nullptr;
            if (!self || !self->mounted() || self->buildGeneration_ != generation) {
                // Overtaken by a newer build or disposed: the outcome no longer matters.
                future.ignoreError();
                return;
            }
            self->settleBuild(future);
        });
    }

    void onDisposed() override {
        if (!pending_) return;
        Completer<S> completer = std::move(*pending_);
        pending_.reset();
        completer.completeError(ProviderDisposedError(toString() + " was disposed before it finished loading"));
        completer.future().ignoreError();
    }

private:
    void settleBuild(const Future<S>& future) {
        if (future.hasError()) {
            failed(future.error(), future.stackText());
        } else {
            assign(AsyncValue<S>::data(future.value()));
        }
    }

    void failed(std::exception_ptr error, std::string stackText) {
        const bool retrying = scheduleRetry(error);
        assign(AsyncValue<S>::error(error, std::move(stackText)).copyWithPrevious(*state_), !retrying);
    }

    static void settle(const Completer<S>& completer, const AsyncValue<S>& value) {
        if (value.hasError()) {
            completer.completeError(value.error(), value.stackText());
            // Observers hear of it; awaiting it still throws.
            completer.future().ignoreError();
        } else {
            completer.complete(value.value());
        }
    }

    std::shared_ptr<const AsyncValue<S>> state_ = std::make_shared<const AsyncValue<S>>();
    bool hasState_ = false;
    Future<S> future_;
    std::optional<Completer<S>> pending_;
};

// --- computed value ---

template <typename T, typename Key> class ComputedElement;

template <typename T, typename Key>
struct ComputedCore : CoreBase {
    using Value = T;
    using Element = ComputedElement<T, Key>;
    using BuildFn = std::function<T(Ref&, const Key&)>;
    BuildFn build;

    std::shared_ptr<Element> createElement(ContainerState& c, const std::shared_ptr<const ComputedCore>& identity,
                                           std::shared_ptr<const ComputedCore> builder, const Key& key) const {
        return std::make_shared<Element>(c, identity, std::move(builder), key);
    }
};

template <typename T, typename Key>
class ComputedElement final : public MemberElement<SyncElement<T>, ComputedCore<T, Key>, Key> {
public:
    using MemberElement<SyncElement<T>, ComputedCore<T, Key>, Key>::MemberElement;

private:
    void performBuild() override {
        Ref ref(this->weak_from_this());
        this->runBuild([&] { return this->builder_->build(ref, this->key_); });
    }
};

// --- computed future ---

template <typename T, typename Key> class FutureElement;

template <typename T, typename Key>
struct FutureCore : CoreBase {
    using Value = AsyncValue<T>;
    using Element = FutureElement<T, Key>;
    using BuildFn = std::function<Future<T>(Ref&, const Key&)>;
    BuildFn build;

    std::shared_ptr<Element> createElement(ContainerState& c, const std::shared_ptr<const FutureCore>& identity,
                                           std::shared_ptr<const FutureCore> builder, const Key& key) const {
        return std::make_shared<Element>(c, identity, std::move(builder), key);
    }
};

template <typename T, typename Key>
class FutureElement final : public MemberElement<AsyncElement<T>, FutureCore<T, Key>, Key> {
public:
    using MemberElement<AsyncElement<T>, FutureCore<T, Key>, Key>::MemberElement;

private:
    void performBuild() override {
        // The Ref, the key and the build function (a coroutine lambda's captures live
        // in it) stay alive until the build completes, even past the container.
        struct Frame {
            Ref ref;
            Key key;
            std::shared_ptr<const FutureCore<T, Key>> builder;
        };
        auto frame = std::make_shared<Frame>(Frame{Ref(this->weak_from_this()), this->key_, this->builder_});
        this->runBuild([&] { return frame->builder->build(frame->ref, frame->key); }, frame);
    }
};

// --- notifiers ---

struct NotifierAccess;

template <typename R, typename K>
class KeyedBuild {
public:
    // The family key this notifier was built for.
    const K& key() const { return *key_; }

protected:
    virtual R build(const K& key) = 0;

private:
    friend struct NotifierAccess;
    std::optional<K> key_;
};

template <typename R>
class KeyedBuild<R, void> {
protected:
    virtual R build() = 0;

private:
    friend struct NotifierAccess;
};

}  // namespace detail

// What every notifier shares. The container owns a notifier through a
// shared_ptr; a coroutine method keeps it alive with shared_from_this() and
// checks mounted() after each co_await before touching the state.
class NotifierBase : public std::enable_shared_from_this<NotifierBase> {
public:
    NotifierBase() = default;
    NotifierBase(const NotifierBase&) = delete;
    NotifierBase& operator=(const NotifierBase&) = delete;
    virtual ~NotifierBase() = default;

    // False once the provider was disposed. A rebuild keeps the same notifier.
    bool mounted() const { return element_ != nullptr && element_->mounted(); }

    // Work that must finish even when the view that asked for it closes (a
    // save, an upload): it keeps this provider alive until it is done and runs
    // in the application's task scope, so it touches no widget of the view.
    template <typename T>
    void runToCompletion(const Future<T>& work) {
        auto& e = element();
        auto hold = e.subscribeNone();
        std::weak_ptr<detail::ElementBase> weak = e.self();
        work.onComplete([weak, hold] {
            if (auto held = weak.lock()) held->removeListenerNode(hold);
        });
        applicationTasks().spawn(work);
    }

protected:
    // The provider's Ref: watch inside build; read, listen, invalidate and onDispose anywhere.
    const Ref& ref() const { return ref_; }

    detail::ElementBase& element() const {
        if (!mounted()) throw ProviderDisposedError("notifier used after its provider was disposed");
        return *element_;
    }

private:
    friend struct detail::NotifierAccess;
    detail::ElementBase* element_ = nullptr;
    Ref ref_;
};

// A notifier with synchronous state. Subclasses implement build() (or
// build(key) in a family) and change the state with setState.
template <typename S, typename K = void>
class Notifier : public NotifierBase, public detail::KeyedBuild<S, K> {
public:
    using StateType = S;
    using KeyType = K;

    // The state; rethrows the failure of the last build.
    const S& state() const { return element().value(); }
    // Notifies every listener, even when the new state equals the old one.
    void setState(S value) { element().setValue(std::move(value)); }

private:
    detail::SyncElement<S>& element() const { return static_cast<detail::SyncElement<S>&>(NotifierBase::element()); }
};

// A notifier whose state is an AsyncValue, built by a Future.
template <typename S, typename K = void>
class AsyncNotifier : public NotifierBase, public detail::KeyedBuild<Future<S>, K> {
public:
    using StateType = S;
    using KeyType = K;

    const AsyncValue<S>& state() const { return element().value(); }
    void setState(AsyncValue<S> value) { element().assign(std::move(value)); }
    void setData(S value) { setState(AsyncValue<S>::data(std::move(value))); }
    // An error that keeps the current value beside it.
    void setError(std::exception_ptr error, std::string stackText = {}) {
        setState(AsyncValue<S>::error(std::move(error), std::move(stackText)).copyWithPrevious(state()));
    }
    // Loading again, keeping the current value.
    void setLoading() { setState(state().asLoading()); }
    // Completes with the current load's outcome (at once when settled).
    Future<S> future() const { return element().future(); }

private:
    detail::AsyncElement<S>& element() const {
        return static_cast<detail::AsyncElement<S>&>(NotifierBase::element());
    }
};

namespace detail {

struct NotifierAccess {
    // What build() returns for notifier N.
    template <typename N>
    using BuildResult =
        std::conditional_t<std::is_base_of_v<AsyncNotifier<typename N::StateType, typename N::KeyType>, N>,
                           Future<typename N::StateType>, typename N::StateType>;

    template <typename N, typename Key>
    static void attach(N& notifier, ElementBase& element, const Key& key) {
        NotifierBase& base = notifier;
        base.element_ = &element;
        base.ref_ = Ref(element.weak_from_this());
        if constexpr (!std::is_same_v<Key, NoKey>) {
            static_cast<KeyedBuild<BuildResult<N>, Key>&>(notifier).key_.emplace(key);
        }
    }
    static void detach(NotifierBase& notifier) { notifier.element_ = nullptr; }

    template <typename N>
    static BuildResult<N> build(N& notifier) {
        using K = typename N::KeyType;
        auto& keyed = static_cast<KeyedBuild<BuildResult<N>, K>&>(notifier);
        if constexpr (std::is_void_v<K>) {
            return keyed.build();
        } else {
            return keyed.build(*keyed.key_);
        }
    }
};

// Creates the notifier on first build and keeps it through rebuilds.
template <typename N, typename Base, typename Core, typename Key>
class NotifierHolder : public MemberElement<Base, Core, Key> {
public:
    using MemberElement<Base, Core, Key>::MemberElement;
    ~NotifierHolder() override {
        if (notifier_) NotifierAccess::detach(*notifier_);
    }

    std::shared_ptr<N> notifier() {
        if (notifier_) return notifier_;
        if (createError_) std::rethrow_exception(createError_);
        throw StateError(this->toString() + " has no notifier yet");
    }

protected:
    N& ensureNotifier() {
        if (!notifier_) {
            try {
                auto created = this->builder_->build();
                if (!created) throw StateError(this->toString() + ": the notifier factory returned nothing");
                NotifierAccess::attach(*created, *this, this->key_);
                notifier_ = std::move(created);
                createError_ = nullptr;
            } catch (...) {
                createError_ = std::current_exception();
                throw;
            }
        }
        return *notifier_;
    }

    void onDisposed() override {
        Base::onDisposed();
        if (notifier_) NotifierAccess::detach(*notifier_);
    }

    std::shared_ptr<N> notifier_;
    std::exception_ptr createError_;
};

template <typename N> class NotifierElement;
template <typename N> class AsyncNotifierElement;

template <typename N, template <typename> class E, typename V>
struct NotifierCoreOf : CoreBase {
    using Value = V;
    using Element = E<N>;
    using BuildFn = std::function<std::shared_ptr<N>()>;
    BuildFn build;

    std::shared_ptr<Element> createElement(ContainerState& c, const std::shared_ptr<const NotifierCoreOf>& identity,
                                           std::shared_ptr<const NotifierCoreOf> builder,
                                           const ElementKey<typename N::KeyType>& key) const {
        return std::make_shared<Element>(c, identity, std::move(builder), key);
    }
};

template <typename N>
using NotifierCore = NotifierCoreOf<N, NotifierElement, typename N::StateType>;
template <typename N>
using AsyncNotifierCore = NotifierCoreOf<N, AsyncNotifierElement, AsyncValue<typename N::StateType>>;

template <typename N>
class NotifierElement final : public NotifierHolder<N, SyncElement<typename N::StateType>, NotifierCore<N>,
                                                    ElementKey<typename N::KeyType>> {
public:
    using NotifierHolder<N, SyncElement<typename N::StateType>, NotifierCore<N>,
                         ElementKey<typename N::KeyType>>::NotifierHolder;

private:
    void performBuild() override {
        this->runBuild([&] { return NotifierAccess::build(this->ensureNotifier()); });
    }
};

template <typename N>
class AsyncNotifierElement final : public NotifierHolder<N, AsyncElement<typename N::StateType>, AsyncNotifierCore<N>,
                                                         ElementKey<typename N::KeyType>> {
public:
    using NotifierHolder<N, AsyncElement<typename N::StateType>, AsyncNotifierCore<N>,
                         ElementKey<typename N::KeyType>>::NotifierHolder;

private:
    void performBuild() override {
        // The notifier stays alive until its build completes.
        std::shared_ptr<void> keepAlive;
        this->runBuild(
            [&] {
                auto& notifier = this->ensureNotifier();
                keepAlive = this->notifier_;
                return NotifierAccess::build(notifier);
            },
            keepAlive);
    }
};

// --- listenables ---

template <typename Base, typename F>
class SelectListenable {
public:
    using Element = typename Base::Element;
    using Source = typename Base::Value;
    using Value = std::decay_t<std::invoke_result_t<const F&, const Source&>>;
    static constexpr int watchKind = 0;

    SelectListenable(Base base, F selector) : base_(std::move(base)), selector_(std::move(selector)) {}

    Element& obtain(ContainerState& state) const { return base_.obtain(state); }
    Value get(Element& element) const { return selector_(base_.get(element)); }

    // Tells the listener only when the selected part changes (compared with ==).
    std::shared_ptr<ListenerNode> subscribe(Element& element, Listener<Value> listener) const {
        auto last = std::make_shared<std::optional<Value>>();
        try {
            last->emplace(get(element));
        } catch (...) {
            // No value yet: the first one that comes is a change.
        }
        auto onSource = [last, selector = selector_, onChange = listener.onChange,
                         onError = listener.onError](const Source*, const Source& next) {
            std::optional<Value> selected;
            try {
                selected.emplace(selector(next));
            } catch (...) {
                // Not a failure of the provider, so the observers never hear of it.
                if (onError) {
                    onError(std::current_exception(), captureStackText());
                } else {
                    reportUncaughtError(std::current_exception(), captureStackText());
                }
                return;
            }
            if (*last && **last == *selected) return;
            std::optional<Value> previous = std::exchange(*last, std::move(selected));
            onChange(previous ? &*previous : nullptr, **last);
        };
        return base_.subscribe(element, Listener<Source>{std::move(onSource), listener.onError});
    }

private:
    Base base_;
    F selector_;
};

template <typename Handle>
class FutureListenable {
public:
    using Element = typename Handle::Element;
    using Value = Future<typename Handle::Value::ValueType>;
    static constexpr int watchKind = 2;

    explicit FutureListenable(Handle handle) : handle_(std::move(handle)) {}

    Element& obtain(ContainerState& state) const { return handle_.obtain(state); }
    // Whoever takes a pending future keeps an auto-dispose provider until it completes.
    Value get(Element& element) const {
        Value future = element.future();
        if (element.autoDispose() && !future.isDone()) {
            auto hold = element.subscribeNone();
            std::weak_ptr<ElementBase> weak = element.self();
            future.onComplete([weak, hold] {
                if (auto e = weak.lock()) e->removeListenerNode(hold);
            });
        }
        return future;
    }
    std::shared_ptr<ListenerNode> subscribe(Element& element, Listener<Value> listener) const {
        return element.subscribeFuture(std::move(listener));
    }
    void invalidateIn(ContainerState& state) const { handle_.invalidateIn(state); }
    bool existsIn(const ContainerState& state) const { return handle_.existsIn(state); }

private:
    Handle handle_;
};

template <typename Handle, typename N>
class NotifierListenable {
public:
    using Element = typename Handle::Element;
    using Value = std::shared_ptr<N>;
    static constexpr int watchKind = 3;

    explicit NotifierListenable(Handle handle) : handle_(std::move(handle)) {}

    Element& obtain(ContainerState& state) const { return handle_.obtain(state); }
    Value get(Element& element) const { return element.notifier(); }
    // The notifier outlives rebuilds, so there is nothing to tell; watching keeps the provider alive.
    std::shared_ptr<ListenerNode> subscribe(Element& element, Listener<Value>) const {
        return element.subscribeNone();
    }
    void invalidateIn(ContainerState& state) const { handle_.invalidateIn(state); }
    bool existsIn(const ContainerState& state) const { return handle_.existsIn(state); }

private:
    Handle handle_;
};

// --- handles ---

// A provider, or one member of a family: the core it is built from and its key.
template <typename Core, typename Key>
class ProviderHandle {
public:
    using CoreType = Core;
    using KeyType = Key;
    using Element = typename Core::Element;
    using Value = typename Core::Value;
    static constexpr int watchKind = 1;

    ProviderHandle(std::shared_ptr<const Core> core, Key key) : core_(std::move(core)), key_(std::move(key)) {}

    Element& obtain(ContainerState& state) const { return state.obtain<Core, Key>(core_, key_); }
    const Value& get(Element& element) const { return element.value(); }
    std::shared_ptr<ListenerNode> subscribe(Element& element, Listener<Value> listener) const {
        return element.subscribeState(std::move(listener));
    }
    void invalidateIn(ContainerState& state) const {
        if (auto* element = state.find<Key>(core_.get(), key_)) element->markDirty();
    }
    bool existsIn(const ContainerState& state) const { return state.find<Key>(core_.get(), key_) != nullptr; }

    // A part of the state: watchers and listeners hear only of changes of that part.
    template <typename F>
    SelectListenable<ProviderHandle, F> select(F selector) const {
        return {*this, std::move(selector)};
    }

    const std::string& name() const { return core_->name; }
    std::string toString() const {
        if constexpr (std::is_same_v<Key, NoKey>) {
            return core_->name;
        } else {
            return core_->name + "(" + keyText(key_) + ")";
        }
    }
    const Key& key() const { return key_; }

protected:
    template <typename F>
    std::shared_ptr<const Core> modified(F&& change) const {
        auto copy = std::make_shared<Core>(*core_);
        change(*copy);
        return copy;
    }
    Override overrideBy(std::shared_ptr<const Core> replacement) const {
        auto o = std::make_shared<TypedOverride<Core, Key>>();
        o->identity = core_;
        o->replacement = std::move(replacement);
        if constexpr (!std::is_same_v<Key, NoKey>) {
            o->key = key_;
            o->hasKey = true;
        }
        return Override(std::move(o));
    }

    std::shared_ptr<const Core> core_;
    [[no_unique_address]] Key key_;
};

// Configuration shared by every provider kind; a family configures its members instead.
template <typename Self, typename Core, typename Key>
class ConfigurableHandle : public ProviderHandle<Core, Key> {
public:
    using ProviderHandle<Core, Key>::ProviderHandle;

    Self autoDispose() const
        requires std::is_same_v<Key, NoKey>
    {
        return {this->modified([](auto& c) { c.autoDispose = true; }), {}};
    }
    Self retry(RetryPolicy policy) const
        requires std::is_same_v<Key, NoKey>
    {
        return {this->modified([&](auto& c) { c.retry = std::move(policy); }), {}};
    }
};

}  // namespace detail

template <typename T, typename Key = NoKey>
class Provider : public detail::ConfigurableHandle<Provider<T, Key>, detail::ComputedCore<T, Key>, Key> {
    using Base = detail::ConfigurableHandle<Provider<T, Key>, detail::ComputedCore<T, Key>, Key>;

public:
    using Base::Base;

    Override overrideWithValue(T value) const {
        return this->overrideBy(
            this->modified([&](auto& c) { c.build = [value](Ref&, const Key&) { return value; }; }));
    }
    Override overrideWith(std::function<T(Ref&)> build) const {
        return this->overrideBy(this->modified([&](auto& c) {
            c.build = [build = std::move(build)](Ref& ref, const Key&) { return build(ref); };
        }));
    }
};

template <typename T, typename Key = NoKey>
class FutureProvider : public detail::ConfigurableHandle<FutureProvider<T, Key>, detail::FutureCore<T, Key>, Key> {
    using Base = detail::ConfigurableHandle<FutureProvider<T, Key>, detail::FutureCore<T, Key>, Key>;

public:
    using Base::Base;

    // The outcome of the current load; watching it rebuilds when a new load starts.
    detail::FutureListenable<FutureProvider> future() const { return detail::FutureListenable<FutureProvider>(*this); }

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

template <typename N>
class NotifierProvider : public detail::ConfigurableHandle<NotifierProvider<N>, detail::NotifierCore<N>,
                                                           detail::ElementKey<typename N::KeyType>> {
    using Key = detail::ElementKey<typename N::KeyType>;
    using Base = detail::ConfigurableHandle<NotifierProvider<N>, detail::NotifierCore<N>, Key>;

public:
    using Base::Base;

    // The notifier itself (the same instance across rebuilds).
    detail::NotifierListenable<NotifierProvider, N> notifier() const {
        return detail::NotifierListenable<NotifierProvider, N>(*this);
    }

    // Builds with another notifier (usually a subclass).
    Override overrideWith(std::function<std::shared_ptr<N>()> create) const {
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
    detail::FutureListenable<AsyncNotifierProvider> future() const {
        return detail::FutureListenable<AsyncNotifierProvider>(*this);
    }

    Override overrideWith(std::function<std::shared_ptr<N>()> create) const {
        return this->overrideBy(this->modified([&](auto& c) { c.build = std::move(create); }));
    }
};

// A family: one provider per key, made on first use and told apart by ==.
template <typename Member>
class Family {
public:
    using Core = typename Member::CoreType;
    using Key = typename Member::KeyType;
    static_assert(OwningKey<Key>,
                  "a family key must own its data: use std::string, not std::string_view, a C string, a span "
                  "or a pointer");

    explicit Family(std::shared_ptr<const Core> core) : core_(std::move(core)) {}

    Member operator()(Key key) const { return Member(core_, std::move(key)); }

    Family autoDispose() const { return Family(modified([](Core& c) { c.autoDispose = true; })); }
    Family retry(RetryPolicy policy) const { return Family(modified([&](Core& c) { c.retry = std::move(policy); })); }
    // Builds every member with build instead (a factory for notifier families).
    Override overrideWith(typename Core::BuildFn build) const {
        auto o = std::make_shared<detail::TypedOverride<Core, Key>>();
        o->identity = core_;
        o->replacement = modified([&](Core& c) { c.build = std::move(build); });
        return Override(std::move(o));
    }

    const std::string& name() const { return core_->name; }
    std::string toString() const { return core_->name; }

    // Invalidating a family invalidates every member.
    void invalidateIn(detail::ContainerState& state) const {
        for (auto& element : state.membersOf(core_.get())) element->markDirty();
    }
    bool existsIn(const detail::ContainerState& state) const { return !state.membersOf(core_.get()).empty(); }

private:
    template <typename F>
    std::shared_ptr<const Core> modified(F&& change) const {
        auto copy = std::make_shared<Core>(*core_);
        change(*copy);
        return copy;
    }

    std::shared_ptr<const Core> core_;
};

template <typename T, typename Key>
using ProviderFamily = Family<Provider<T, Key>>;
template <typename T, typename Key>
using FutureProviderFamily = Family<FutureProvider<T, Key>>;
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

    void update(const std::function<T(const T&)>& change) { this->setState(change(this->state())); }

protected:
    T build(const K& key) override {
        Ref ref = this->ref();
        return init_(ref, key);
    }

private:
    Init init_;
};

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

// A version counter: views watch it, changes bump it.
class Counter : public StateController<int> {
public:
    using StateController::StateController;
    void increment(int by = 1) { setState(state() + by); }
};

template <typename T, typename K = void>
using StateProvider = NotifierProvider<StateController<T, K>>;
template <typename T, typename Key>
using StateProviderFamily = Family<NotifierProvider<StateController<T, Key>>>;
using CounterProvider = NotifierProvider<Counter>;

// --- factories ---

template <typename T = void, typename F>
auto provider(std::string name, F build) {
    using R = std::conditional_t<std::is_void_v<T>, std::decay_t<std::invoke_result_t<F&, Ref&>>, T>;
    auto core = std::make_shared<detail::ComputedCore<R, NoKey>>();
    core->name = detail::nameOrType<R>(std::move(name));
    core->build = [build = std::move(build)](Ref& ref, const NoKey&) -> R { return build(ref); };
    return Provider<R>(std::move(core), NoKey{});
}

template <typename Key, typename T = void, typename F>
auto providerFamily(std::string name, F build) {
    using R = std::conditional_t<std::is_void_v<T>, std::decay_t<std::invoke_result_t<F&, Ref&, const Key&>>, T>;
    auto core = std::make_shared<detail::ComputedCore<R, Key>>();
    core->name = detail::nameOrType<R>(std::move(name));
    core->isFamily = true;
    core->build = std::move(build);
    return ProviderFamily<R, Key>(std::move(core));
}

template <typename F>
auto futureProvider(std::string name, F build) {
    using T = typename std::decay_t<std::invoke_result_t<F&, Ref&>>::ValueType;
    auto core = std::make_shared<detail::FutureCore<T, NoKey>>();
    core->name = detail::nameOrType<T>(std::move(name));
    core->build = [build = std::move(build)](Ref& ref, const NoKey&) -> Future<T> { return build(ref); };
    return FutureProvider<T>(std::move(core), NoKey{});
}

template <typename Key, typename F>
auto futureProviderFamily(std::string name, F build) {
    using T = typename std::decay_t<std::invoke_result_t<F&, Ref&, const Key&>>::ValueType;
    auto core = std::make_shared<detail::FutureCore<T, Key>>();
    core->name = detail::nameOrType<T>(std::move(name));
    core->isFamily = true;
    core->build = std::move(build);
    return FutureProviderFamily<T, Key>(std::move(core));
}

namespace detail {
template <typename N>
std::function<std::shared_ptr<N>()> defaultFactory(std::function<std::shared_ptr<N>()> create) {
    if (create) return create;
    if constexpr (std::is_default_constructible_v<N>) {
        return [] { return std::make_shared<N>(); };
    } else {
        throw StateError(demangledTypeName(typeid(N)) + " needs a factory");
    }
}

template <typename Core, typename N>
std::shared_ptr<Core> notifierCore(std::string name, std::function<std::shared_ptr<N>()> create, bool isFamily) {
    auto core = std::make_shared<Core>();
    core->name = nameOrType<N>(std::move(name));
    core->isFamily = isFamily;
    core->build = defaultFactory<N>(std::move(create));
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
    return notifierProvider<C>(detail::nameOrType<R>(std::move(name)),
                               [wrapped] { return std::make_shared<C>(wrapped); });
}

template <typename Key, typename T = void, typename F>
auto stateProviderFamily(std::string name, F init) {
    using R = std::conditional_t<std::is_void_v<T>, std::decay_t<std::invoke_result_t<F&, Ref&, const Key&>>, T>;
    using C = StateController<R, Key>;
    typename C::Init wrapped = std::move(init);
    return notifierFamily<C>(detail::nameOrType<R>(std::move(name)),
                             [wrapped] { return std::make_shared<C>(wrapped); });
}

inline CounterProvider counterProvider(std::string name, int initial = 0) {
    return notifierProvider<Counter>(std::move(name), [initial] {
        return std::make_shared<Counter>([initial](Ref&, const NoKey&) { return initial; });
    });
}

}  // namespace engine
