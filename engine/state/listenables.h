#pragma once

// What can be watched, read or listened to: a provider handle (a provider or
// one family member), `select`, `.future()` and `.notifier()`.

#include "engine/async/future.h"
#include "engine/state/elements.h"
#include "engine/state/ref.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

namespace engine {
namespace detail {

// --- listenables ---

// Runs release once: when the future completes, or when the last copy of it goes unawaited.
struct ReleaseOnce {
    std::function<void()> release;
    ReleaseOnce(const ReleaseOnce&) = delete;
    explicit ReleaseOnce(std::function<void()> f) : release(std::move(f)) {}
    ~ReleaseOnce() {
        if (release) release();
    }
};

// A copy of source that holds release while it is pending and somebody holds it: a caller
// whose task ended (its frame, and the copy in it, gone) no longer keeps what release keeps.
template <typename T>
Future<T> heldWhileAwaited(const Future<T>& source, std::function<void()> release) {
    auto copy = shareNew<FutureState<T>>();
    copy->keptUntilDone = std::make_shared<ReleaseOnce>(std::move(release));
    std::weak_ptr<FutureState<T>> weak = copy;
    source.onComplete([weak, source] {
        auto held = weak.lock();
        if (!held || held->done()) return;
        if (source.hasError()) {
            held->setError(source.error(), source.state()->trace());
            // As the provider's own future: whoever awaits it still gets the failure.
            held->markErrorObserved();
        } else if constexpr (std::is_void_v<T>) {
            held->setValue();
        } else {
            held->setValue(source.value());
        }
    });
    return Future<T>(std::move(copy));
}

template <typename Base, typename F>
class SelectListenable {
public:
    using Element = typename Base::Element;
    using Source = typename Base::Value;
    using Value = std::decay_t<std::invoke_result_t<const F&, const Source&>>;
    static constexpr int watchKind = 0;

    SelectListenable(Base base, F selector) : base_(std::move(base)), selector_(std::move(selector)) {}

    Element& obtain(ContainerState& state) const { return base_.obtain(state); }
    bool isUserScoped() const { return base_.isUserScoped(); }
    Value get(Element& element) const { return selector_(base_.get(element)); }

    // Tells the listener only when the selected part changes (compared with ==).
    std::shared_ptr<ListenerNode> subscribe(Element& element, Listener<Value> listener) const {
        auto last = shareNew<std::optional<Value>>();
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
    // Its subscribe tells of every future event.
    static constexpr EventKind changeKind = EventKind::future;

    explicit FutureListenable(Handle handle) : handle_(std::move(handle)) {}

    Element& obtain(ContainerState& state) const { return handle_.obtain(state); }
    bool isUserScoped() const { return handle_.isUserScoped(); }
    // Whoever holds a pending future keeps an auto-dispose provider until it completes, or
    // until it lets go of the future (a task awaiting it ended).
    Value get(Element& element) const {
        Value future = element.future();
        if (!element.autoDispose() || future.isDone()) return future;
        using T = typename Value::ValueType;
        if constexpr (!std::is_void_v<T> && takesByMove<T>) {
            // A value only one can take: the provider's own future, held until it completes.
            future.onComplete(element.holdUntilCalled());
            return future;
        } else {
            return heldWhileAwaited(future, element.holdUntilCalled());
        }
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
    bool isUserScoped() const { return handle_.isUserScoped(); }
    Value get(Element& element) const { return std::static_pointer_cast<N>(element.notifier()); }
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
    // Its subscribe tells of every state event.
    static constexpr EventKind changeKind = EventKind::state;

    ProviderHandle(std::shared_ptr<const CoreBase> core, Key key) : core_(std::move(core)), key_(std::move(key)) {}

    Element& obtain(ContainerState& state) const { return state.obtain<Core, Key>(core_, key_); }
    bool isUserScoped() const { return core_->userScoped; }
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
    std::shared_ptr<const CoreBase> modified(F&& change) const {
        return modifiedCore<Core>(*core_, std::forward<F>(change));
    }
    Override overrideBy(std::shared_ptr<const CoreBase> replacement) const {
        auto o = std::make_shared<TypedOverride<Key>>();
        o->identity = core_;
        o->replacement = std::move(replacement);
        if constexpr (!std::is_same_v<Key, NoKey>) {
            o->key = key_;
            o->hasKey = true;
        }
        return Override(std::move(o));
    }

    std::shared_ptr<const CoreBase> core_;  // a Core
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
    // Holds one user's data: ends with the user scope (container.h).
    Self userScoped() const
        requires std::is_same_v<Key, NoKey>
    {
        return {this->modified([](auto& c) { c.userScoped = true; }), {}};
    }
};

}  // namespace detail
}  // namespace engine
