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
// shared_ptr; a coroutine method keeps it alive by being one (the coroutine
// holds it) and checks mounted() after each co_await before touching the state.
class NotifierBase : public std::enable_shared_from_this<NotifierBase> {
public:
    NotifierBase() = default;
    NotifierBase(const NotifierBase&) = delete;
    NotifierBase& operator=(const NotifierBase&) = delete;
    virtual ~NotifierBase() = default;

    // Its member coroutines hold it (shared_from_this, engine/async/future.h)
    // until they end, so a method resumed after disposal finds it alive, with
    // mounted() false.

    // False once the provider was disposed. A rebuild keeps the same notifier.
    bool mounted() const { return element_ != nullptr && element_->mounted(); }

    // Work that must finish even when the view that asked for it closes (a
    // save, an upload): it keeps this provider alive until it is done and runs
    // in the application's task scope, so it touches no widget of the view.
    template <typename T>
    void runToCompletion(const Future<T>& work) {
        work.onComplete(element().holdUntilCalled());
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

// A notifier as its element sees it: the instance, and the base that declares
// its build. Elements depend only on the state and key types, not on the
// notifier class, so every notifier with the same state shares them.
template <typename R, typename K>
struct NotifierParts {
    NotifierParts() = default;
    template <typename N>
    NotifierParts(std::shared_ptr<N> made)  // implicit: a factory returns the notifier itself
        : keyed(made.get()), instance(std::move(made)) {}

    KeyedBuild<R, K>* keyed = nullptr;
    std::shared_ptr<NotifierBase> instance;
};

struct NotifierAccess {
    template <typename R, typename K, typename Key>
    static void attach(NotifierBase& base, KeyedBuild<R, K>& keyed, ElementBase& element, const Key& key) {
        base.element_ = &element;
        base.ref_ = Ref(element.weak_from_this());
        if constexpr (!std::is_void_v<K>) keyed.key_.emplace(key);
    }
    static void detach(NotifierBase& notifier) { notifier.element_ = nullptr; }

    template <typename R, typename K>
    static R build(KeyedBuild<R, K>& keyed) {
        if constexpr (std::is_void_v<K>) {
            return keyed.build();
        } else {
            return keyed.build(*keyed.key_);
        }
    }
};

// Creates the notifier on first build and keeps it through rebuilds.
template <typename R, typename K, typename Base, typename Core>
class NotifierHolder : public MemberElement<Base, Core, ElementKey<K>> {
public:
    using MemberElement<Base, Core, ElementKey<K>>::MemberElement;
    ~NotifierHolder() override {
        if (notifier_) NotifierAccess::detach(*notifier_);
    }

    std::shared_ptr<NotifierBase> notifier() {
        if (notifier_) return notifier_;
        if (createError_) std::rethrow_exception(createError_);
        throw StateError(this->toString() + " has no notifier yet");
    }

protected:
    KeyedBuild<R, K>& ensureNotifier() {
        if (!notifier_) {
            try {
                NotifierParts<R, K> created = this->builder().build();
                if (!created.instance) throw StateError(this->toString() + ": the notifier factory returned nothing");
                NotifierAccess::attach(*created.instance, *created.keyed, *this, this->key_);
                notifier_ = std::move(created.instance);
                keyed_ = created.keyed;
                createError_ = nullptr;
            } catch (...) {
                createError_ = std::current_exception();
                throw;
            }
        }
        return *keyed_;
    }

    void onDisposed() override {
        Base::onDisposed();
        if (notifier_) NotifierAccess::detach(*notifier_);
    }

    std::shared_ptr<NotifierBase> notifier_;
    KeyedBuild<R, K>* keyed_ = nullptr;
    std::exception_ptr createError_;
};

template <typename S, typename K> class NotifierElement;
template <typename S, typename K> class AsyncNotifierElement;

template <template <typename, typename> class E, typename S, typename K, typename V, typename R>
struct NotifierCoreOf : CoreBase {
    using Value = V;
    using Element = E<S, K>;
    using BuildFn = std::function<NotifierParts<R, K>()>;
    BuildFn build;
};

template <typename S, typename K>
using SyncNotifierCore = NotifierCoreOf<NotifierElement, S, K, S, S>;
template <typename S, typename K>
using AsyncNotifierCoreOf = NotifierCoreOf<AsyncNotifierElement, S, K, AsyncValue<S>, Future<S>>;
template <typename N>
using NotifierCore = SyncNotifierCore<typename N::StateType, typename N::KeyType>;
template <typename N>
using AsyncNotifierCore = AsyncNotifierCoreOf<typename N::StateType, typename N::KeyType>;

template <typename S, typename K>
class NotifierElement final : public NotifierHolder<S, K, SyncElement<S>, SyncNotifierCore<S, K>> {
public:
    using NotifierHolder<S, K, SyncElement<S>, SyncNotifierCore<S, K>>::NotifierHolder;

private:
    void performBuild() override {
        this->runBuild([&] { return NotifierAccess::build(this->ensureNotifier()); });
    }
};

template <typename S, typename K>
class AsyncNotifierElement final
    : public NotifierHolder<Future<S>, K, AsyncElement<S>, AsyncNotifierCoreOf<S, K>> {
public:
    using NotifierHolder<Future<S>, K, AsyncElement<S>, AsyncNotifierCoreOf<S, K>>::NotifierHolder;

private:
    void performBuild() override {
        // The notifier stays alive until its build completes.
        std::shared_ptr<void> keepAlive;
        this->runBuild(
            [&] {
                auto& keyed = this->ensureNotifier();
                keepAlive = this->notifier_;
                return NotifierAccess::build(keyed);
            },
            keepAlive);
    }
};

// The elements of plain bool and int state (toggles, counters) are made once, in state.cpp.
extern template class NotifierElement<bool, void>;
extern template class NotifierElement<int, void>;
extern template struct NotifierCoreOf<NotifierElement, bool, void, bool, bool>;
extern template struct NotifierCoreOf<NotifierElement, int, void, int, int>;

}  // namespace detail
}  // namespace engine
