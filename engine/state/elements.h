#pragma once

// The state an element holds for each provider kind: a value (or the failure
// of its build) for synchronous providers, an AsyncValue and its `.future` for
// asynchronous ones. Internal to the container.

#include "engine/async/future.h"
#include "engine/async/task_scope.h"
#include "engine/state/async_value.h"
#include "engine/state/element.h"
#include "engine/state/keys.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace engine {

namespace detail {

template <typename K>
using ElementKey = std::conditional_t<std::is_void_v<K>, NoKey, K>;

template <typename T>
std::string nameOrType(std::string name) {
    return name.empty() ? demangledTypeName(typeid(T)) : name;
}

// A typed listener with its type erased: the event handler made of it is
// compiled once (state.cpp), not once per value type.
struct ErasedListener {
    std::shared_ptr<const void> onChange;  // the listener's std::function
    void (*call)(const void* onChange, const void* previous, const void* next);
    std::function<void(const std::exception_ptr&, const std::string&)> onError;
};
std::function<void(const Event&)> eventHandler(EventKind kind, ErasedListener listener);

template <typename V>
std::function<void(const Event&)> eventHandler(EventKind kind, Listener<V> listener) {
    using OnChange = std::function<void(const V* previous, const V& next)>;
    return eventHandler(kind, ErasedListener{shareAs<const void, const OnChange>(std::move(listener.onChange)),
                                             [](const void* onChange, const void* previous, const void* next) {
                                                 (*static_cast<const OnChange*>(onChange))(
                                                     static_cast<const V*>(previous), *static_cast<const V*>(next));
                                             },
                                             std::move(listener.onError)});
}

// The key, the name and the build source of an element.
template <typename Base, typename Core, typename Key>
class MemberElement : public Base {
public:
    MemberElement(ContainerState& container, std::shared_ptr<const CoreBase> identity,
                  std::shared_ptr<const CoreBase> builder, const Key& key)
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
    const Core& builder() const { return static_cast<const Core&>(*builder_); }

    std::shared_ptr<const CoreBase> identity_;
    std::shared_ptr<const CoreBase> builder_;  // the identity, or its override; a Core
    Key key_;
};

// A call of a callable the caller keeps alive for the call's length: how the
// typed layer hands its build to the type-independent code without a std::function.
template <typename R, typename... Args>
class CallRef {
public:
    template <typename F>
        requires(!std::is_same_v<std::remove_cv_t<F>, CallRef>)
    CallRef(F& f) : object_(&f), call_([](void* o, Args... args) -> R { return (*static_cast<F*>(o))(args...); }) {}
    R operator()(Args... args) const { return call_(object_, args...); }

private:
    void* object_;
    R (*call_)(void*, Args...);
};

// State of a synchronous provider: a value, or the failure of its build. The
// bookkeeping is the same for every state type and lives in state.cpp; the
// typed layer (SyncElement) only makes and reads values.
class SyncElementBase : public ElementBase {
public:
    using ElementBase::ElementBase;

protected:
    // The value, or the failure of the last build rethrown.
    const void* currentValue() const;
    // Every assignment notifies, equal or not.
    void assignValue(std::shared_ptr<const void> next);
    // differs, when given, decides whether a new value (after an earlier one)
    // is told to listeners; an untold value still replaces the old one.
    void buildValue(CallRef<std::shared_ptr<const void>> compute,
                    const CallRef<bool, const void*, const void*>* differs);

private:
    void failed(std::exception_ptr error, std::string stackText);

    std::shared_ptr<const void> value_;
    std::exception_ptr error_;
    std::string stackText_;
};

template <typename S>
class SyncElement : public SyncElementBase {
public:
    using SyncElementBase::SyncElementBase;

    const S& value() const { return *static_cast<const S*>(currentValue()); }
    void setValue(S next) { assignValue(shareAs<const void, const S>(std::move(next))); }

    std::shared_ptr<ListenerNode> subscribeState(Listener<S> listener) {
        return subscribe(eventHandler(EventKind::state, std::move(listener)));
    }

protected:
    // shouldNotify, when given, decides whether a new value (after an earlier
    // one) is told to listeners; an untold value still replaces the old one.
    template <typename F>
    void runBuild(F&& compute, const std::function<bool(const S&, const S&)>* shouldNotify = nullptr) {
        auto make = [&compute]() -> std::shared_ptr<const void> { return shareAs<const void, const S>(compute()); };
        if (!shouldNotify || !*shouldNotify) {
            buildValue(make, nullptr);
            return;
        }
        auto differs = [shouldNotify](const void* previous, const void* next) {
            return (*shouldNotify)(*static_cast<const S*>(previous), *static_cast<const S*>(next));
        };
        const CallRef<bool, const void*, const void*> differsRef(differs);
        buildValue(make, &differsRef);
    }
};

// What the type-independent code of an asynchronous element does with the
// values and futures of one state type. Its `.future` is completed, failed or
// dropped by that code (state.cpp); only making values and storing one is typed.
struct AsyncOps {
    // What listeners are handed: the state as the AsyncValue it is.
    const void* (*address)(const AsyncValueBase& state);
    std::shared_ptr<const AsyncValueBase> (*loading)();
    std::shared_ptr<const AsyncValueBase> (*asLoading)(const AsyncValueBase& state, bool reloading);
    // The data of a future that completed without an error.
    std::shared_ptr<const AsyncValueBase> (*dataOf)(const FutureStateBase& done);
    // An error that keeps the value of previous beside it.
    std::shared_ptr<const AsyncValueBase> (*errorAfter)(std::exception_ptr error, std::string stackText,
                                                        const AsyncValueBase& previous);
    // A future of the state type, not yet completed.
    std::shared_ptr<FutureStateBase> (*newFuture)();
    // Completes a future that newFuture made with the value of a state that has one.
    void (*complete)(FutureStateBase& future, const AsyncValueBase& state);
    // A future of the state type over that future state, for the listeners of `.future`.
    std::shared_ptr<const void> (*holdFuture)(std::shared_ptr<FutureStateBase> state);
};

template <typename S>
struct AsyncOpsOf {
    using Value = AsyncValue<S>;
    static const Value& of(const AsyncValueBase& state) { return static_cast<const Value&>(state); }
    static const void* address(const AsyncValueBase& state) { return &of(state); }
    static std::shared_ptr<const AsyncValueBase> loading() { return shareAs<const AsyncValueBase, const Value>(); }
    static std::shared_ptr<const AsyncValueBase> asLoading(const AsyncValueBase& state, bool reloading) {
        return shareAs<const AsyncValueBase, const Value>(reloading ? of(state).asReloading() : of(state).asLoading());
    }
    static std::shared_ptr<const AsyncValueBase> dataOf(const FutureStateBase& done) {
        return shareAs<const AsyncValueBase, const Value>(
            Value::data(static_cast<const FutureState<S>&>(done).value()));
    }
    static std::shared_ptr<const AsyncValueBase> errorAfter(std::exception_ptr error, std::string stackText,
                                                            const AsyncValueBase& previous) {
        return shareAs<const AsyncValueBase, const Value>(
            Value::error(std::move(error), std::move(stackText)).copyWithPrevious(of(previous)));
    }
    // The same kind of state a coroutine of Future<S> makes.
    static std::shared_ptr<FutureStateBase> newFuture() { return std::make_shared<FutureState<S>>(); }
    static void complete(FutureStateBase& future, const AsyncValueBase& state) {
        static_cast<FutureState<S>&>(future).setValue(of(state).value());
    }
    static std::shared_ptr<const void> holdFuture(std::shared_ptr<FutureStateBase> state) {
        return shareAs<const void, const Future<S>>(std::static_pointer_cast<FutureState<S>>(std::move(state)));
    }
    static constexpr AsyncOps ops{&address,   &loading,   &asLoading, &dataOf,
                                  &errorAfter, &newFuture, &complete,  &holdFuture};
};

// The pending `.future`. Dropped while somebody else holds it, it fails as the
// future of a dropped completer does.
struct PendingFuture {
    PendingFuture() = default;
    PendingFuture(const PendingFuture&) = delete;
    PendingFuture& operator=(const PendingFuture&) = delete;
    ~PendingFuture();
    std::shared_ptr<FutureStateBase> state;
};

// State of an asynchronous provider, and its `.future`: the outcome of the
// current load, replaced when a new load starts or the state is set directly.
// As for synchronous state, only making values is typed (AsyncElement).
class AsyncElementBase : public ElementBase {
public:
    AsyncElementBase(ContainerState& container, const CoreBase& core, const AsyncOps& ops);
    ~AsyncElementBase() override;

    // Every assignment notifies. A loading state opens a new `.future` unless
    // one is pending; data or an error settles the pending one (unless a retry
    // follows) or replaces it with a settled one.
    void assignState(std::shared_ptr<const AsyncValueBase> next, bool settlePending = true);

protected:
    const AsyncValueBase& currentState() const { return *state_; }
    const std::shared_ptr<FutureStateBase>& currentFuture() const { return future_; }
    // Starts a build: start gives the future state of the build's future (null
    // when it made none); keepAlive lives until it completes or the provider is disposed.
    void startBuild(CallRef<std::shared_ptr<FutureStateBase>> start, const std::shared_ptr<void>& keepAlive);
    void onDisposed() override;

private:
    void releaseKeepAlive(std::uint64_t token);
    // Completes the pending `.future` with a settled state (its value, or its error).
    void settle(FutureStateBase& future, const AsyncValueBase& state);
    void settleBuild(const std::shared_ptr<FutureStateBase>& future);
    void failed(std::exception_ptr error, std::string stackText);

    const AsyncOps& ops_;
    std::shared_ptr<const AsyncValueBase> state_;
    bool hasState_ = false;
    std::shared_ptr<FutureStateBase> future_;
    PendingFuture pending_;
    // A build's requests run out when the provider goes: only its code ends.
    TaskScope builds_{false};
    std::uint64_t keepAliveToken_ = 0;
    std::vector<std::pair<std::uint64_t, std::shared_ptr<void>>> buildKeepAlives_;
};

template <typename S>
class AsyncElement : public AsyncElementBase {
public:
    AsyncElement(ContainerState& container, const CoreBase& core)
        : AsyncElementBase(container, core, AsyncOpsOf<S>::ops) {}

    const AsyncValue<S>& value() const { return static_cast<const AsyncValue<S>&>(currentState()); }
    Future<S> future() const { return Future<S>(std::static_pointer_cast<FutureState<S>>(currentFuture())); }

    void assign(AsyncValue<S> next, bool settlePending = true) {
        assignState(shareAs<const AsyncValueBase, const AsyncValue<S>>(std::move(next)), settlePending);
    }

    std::shared_ptr<ListenerNode> subscribeState(Listener<AsyncValue<S>> listener) {
        return subscribe(eventHandler(EventKind::state, std::move(listener)));
    }
    std::shared_ptr<ListenerNode> subscribeFuture(Listener<Future<S>> listener) {
        return subscribe(eventHandler(EventKind::future, std::move(listener)));
    }

protected:
    template <typename F>
    void runBuild(F&& start, const std::shared_ptr<void>& keepAlive) {
        auto state = [&start]() -> std::shared_ptr<FutureStateBase> { return start().state(); };
        startBuild(state, keepAlive);
    }
};

extern template class SyncElement<bool>;
extern template class SyncElement<int>;

}  // namespace detail
}  // namespace engine
