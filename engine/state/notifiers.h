#pragma once

// Notifiers: state holders with methods that change their state. The
// container keeps one instance per provider (or family member) across rebuilds.

#include "engine/async/future.h"
#include "engine/async/task_scope.h"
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


}  // namespace detail
}  // namespace engine
