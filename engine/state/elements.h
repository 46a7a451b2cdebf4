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

// The type-erased event handler of a typed listener.
template <typename V>
std::function<void(const Event&)> eventHandler(EventKind kind, Listener<V> listener) {
    return [kind, listener = std::move(listener)](const Event& event) {
        if (event.kind != kind) return;
        if (event.error) {
            if (listener.onError) listener.onError(event.error, event.stackText);
            return;
        }
        listener.onChange(static_cast<const V*>(event.previous), *static_cast<const V*>(event.next));
    };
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
        return subscribe(eventHandler(EventKind::state, std::move(listener)));
    }

protected:
    // shouldNotify, when given, decides whether a new value (after an earlier
    // one) is told to listeners; an untold value still replaces the old one.
    template <typename F>
    void runBuild(F&& compute, const std::function<bool(const S&, const S&)>* shouldNotify = nullptr) {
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
        } else if (shouldNotify && *shouldNotify && value_ && !error_ && !(*shouldNotify)(*value_, *result)) {
            value_ = std::make_shared<const S>(std::move(*result));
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
        return subscribe(eventHandler(EventKind::state, std::move(listener)));
    }
    std::shared_ptr<ListenerNode> subscribeFuture(Listener<Future<S>> listener) {
        return subscribe(eventHandler(EventKind::future, std::move(listener)));
    }

protected:
    // Starts a build; keepAlive lives until the build's future completes or the provider is disposed.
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
        // Disposal ends the build at its next await: nothing after it runs for a provider that is gone.
        builds_.own(future.state());
        // Per build: an overtaken build still runs to its end and needs what it was given.
        const std::uint64_t keepToken = ++keepAliveToken_;
        if (keepAlive) buildKeepAlives_.emplace_back(keepToken, keepAlive);
        assign(!hasState_              ? AsyncValue<S>::loading()
               : rebuildForWatched() ? state_->asReloading()
                                     : state_->asLoading());
        std::weak_ptr<RefTarget> weak = weak_from_this();
        future.onComplete([weak, generation, keepToken, future] {
            auto target = weak.lock();
            auto* self = target ? static_cast<AsyncElement*>(target->asElement()) : nullptr;
            if (self) self->releaseKeepAlive(keepToken);
            if (!self || !self->mounted() || self->buildGeneration_ != generation) {
                // Overtaken by a newer build or disposed: the outcome no longer matters.
                future.ignoreError();
                return;
            }
            self->settleBuild(future);
        });
    }

    void onDisposed() override {
        // Closing the scope stops every build at its next await, so nothing needs what they were given.
        builds_.close();
        buildKeepAlives_.clear();
        if (!pending_) return;
        Completer<S> completer = std::move(*pending_);
        pending_.reset();
        completer.completeError(ProviderDisposedError(toString() + " was disposed before it finished loading"));
        completer.future().ignoreError();
    }

private:
    void releaseKeepAlive(std::uint64_t token) {
        for (auto it = buildKeepAlives_.begin(); it != buildKeepAlives_.end(); ++it) {
            if (it->first == token) {
                buildKeepAlives_.erase(it);
                return;
            }
        }
    }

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
    // A build's requests run out when the provider goes: only its code ends.
    TaskScope builds_{false};
    std::uint64_t keepAliveToken_ = 0;
    std::vector<std::pair<std::uint64_t, std::shared_ptr<void>>> buildKeepAlives_;
};

extern template class SyncElement<bool>;
extern template class SyncElement<int>;

}  // namespace detail
}  // namespace engine
