#pragma once

#include "engine/async/abort.h"
#include "engine/async/scheduler.h"
#include "engine/async/uncaught.h"
#include <cstdint>

#include <atomic>
#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace Gtk {
class Widget;
}

namespace engine {

template <typename T> class Future;
template <typename T> class Completer;

namespace detail {
class FutureStateBase;
}

// Owns the member coroutines of its subclass (a view): each one is tied to the
// owner's task scope when it starts, so it never resumes once the owner ends,
// whoever awaits it or lets it run unawaited.
class MemberTaskOwner {
public:
    virtual void adoptMemberTask(std::shared_ptr<detail::FutureStateBase> task) = 0;

protected:
    ~MemberTaskOwner() = default;
};

// A class whose member coroutines keep the object alive while they run: the
// promise holds shared_from_this() until the coroutine ends. Every class that
// derives from std::enable_shared_from_this is one (a notifier, a service, a
// handler a screen holds), with nothing to declare: a save it runs outlives
// the screen that let go of it. An object not owned by a shared_ptr is kept by
// nobody: a member coroutine of a helper a screen holds by value or unique_ptr
// reads it freed once the screen goes, so such a helper derives from
// enable_shared_from_this and is made with make_shared.
template <typename T>
concept KeepsItselfAliveAcrossAwaits = requires(T& object) {
    { object.weak_from_this().lock() };
};

class FutureNotCompleteError : public std::logic_error {
public:
    FutureNotCompleteError() : std::logic_error("future has not completed") {}
};

class FutureAlreadyCompletedError : public std::logic_error {
public:
    FutureAlreadyCompletedError() : std::logic_error("future already completed") {}
};

// Awaiting, reading or completing a default-constructed Future.
class EmptyFutureError : public std::logic_error {
public:
    EmptyFutureError() : std::logic_error("the future is empty (default-constructed)") {}
};

// Every Completer of a future was destroyed before completing it.
class BrokenPromiseError : public std::logic_error {
public:
    BrokenPromiseError() : std::logic_error("broken promise: the completer was dropped without completing") {}
};

// A move-only value already taken by an earlier co_await.
class FutureValueTakenError : public std::logic_error {
public:
    FutureValueTakenError() : std::logic_error("the future's move-only value was already taken") {}
};

// The coroutine was destroyed before it finished (its task scope ended).
class TaskCancelledError : public std::runtime_error {
public:
    TaskCancelledError() : std::runtime_error("the task was cancelled") {}
};

namespace detail {

// What every future shares, whatever its value type: completion, the error,
// where it failed and the waiters to resume once done. While a coroutine
// produces it, it also knows that coroutine's frame and what it awaits, so a
// task scope can end the chain of frames working for it.
class FutureStateBase {
public:
    FutureStateBase() = default;
    FutureStateBase(const FutureStateBase&) = delete;
    FutureStateBase& operator=(const FutureStateBase&) = delete;
    virtual ~FutureStateBase() {
        // An error nobody ever looked at would otherwise vanish silently.
        if (error_ && !errorObserved_) reportUncaughtError(error_, stackText());
    }

    bool done() const { return done_; }
    bool hasError() const { return done_ && error_ != nullptr; }
    const std::exception_ptr& error() const {
        errorObserved_ = true;
        return error_;
    }
    const std::string& stackText() const {
        static const std::string none;
        return trace_ ? trace_->text() : none;
    }
    const std::shared_ptr<const StackRecord>& trace() const { return trace_; }

    void addWaiter(std::function<void()> waiter) {
        if (done_) {
            postTask(std::move(waiter));
        } else {
            waiters_.push_back(std::move(waiter));
        }
    }
    std::size_t waiterCount() const { return waiters_.size(); }

    void markErrorObserved() const { errorObserved_ = true; }

    void setError(std::exception_ptr error, std::shared_ptr<const StackRecord> trace) {
        if (done_) throw FutureAlreadyCompletedError();
        error_ = std::move(error);
        trace_ = std::move(trace);
        finish();
    }
    void setError(std::exception_ptr error, std::string stackText) {
        setError(std::move(error), stackText.empty() ? nullptr : StackRecord::fromText(std::move(stackText)));
    }

    // The producing coroutine; empty once it has finished or was destroyed.
    std::coroutine_handle<> frame;
    // What that coroutine awaits while suspended in a co_await on a Future.
    FutureStateBase* awaiting = nullptr;
    // Set by a task scope that ended while the coroutine ran: it is destroyed
    // at its next suspension instead of resuming.
    bool cancelled = false;
    // The coroutine was destroyed before it finished (its scope ended): its
    // TaskCancelledError is nobody's failure to report.
    bool destroyedUnfinished = false;
    // The coroutine's code is running now (started or resumed, and not yet
    // suspended again or ended): somewhere below on the stack, so nothing may
    // destroy its frame, and what it works on must outlive its return.
    bool executing = false;
    // Its scope ended after the user had answered what it awaits: it acts on
    // the answer (resumes once more, as do the coroutines awaiting it in turn)
    // and goes at its next co_await.
    bool finishing = false;
    // What this future carries is the user's answer (a dialog's button): a
    // coroutine awaiting it finishes its step though its scope ends first.
    bool answersTheUser = false;
    // Made by a member coroutine of a view: it ends with the view.
    bool endsWithItsView = false;
    // Made by a called lambda with captures: they live in the lambda object,
    // not the frame, and are gone once the statement that called it ends.
    bool madeByCapturingLambda = false;
    // Held while the future is pending, let go as it completes (or goes).
    std::shared_ptr<const void> keptUntilDone;

    // While the coroutine runs: the one that ran when it started or resumed.
    FutureStateBase* resumedOver = nullptr;
    // The era the coroutine's work began in: its own start, or that of the
    // coroutine that started it (detail::eraNow()).
    std::uint64_t era = 0;
    // Aborts the requests started in the coroutine's code (taskSignal()) when
    // its frame goes before it finished, taken by a scope that ends them
    // (endsItsRequests); made on first use.
    std::unique_ptr<AbortController> frameRequests;
    bool endsItsRequests = false;

protected:
    void finish() {
        done_ = true;
        keptUntilDone.reset();
        auto waiters = std::move(waiters_);
        waiters_.clear();
        for (auto& w : waiters) postTask(std::move(w));
    }

    bool done_ = false;
    std::exception_ptr error_;
    mutable bool errorObserved_ = false;
    std::shared_ptr<const StackRecord> trace_;
    std::vector<std::function<void()>> waiters_;
};

// The engine coroutine whose code runs now on this thread (the innermost one),
// or null outside any.
FutureStateBase*& runningCoroutine();

// Eras order work against scopes that end: work that began before an end is
// told apart from work that began after it (a user scope's end, state.cpp).
std::uint64_t eraNow();
// Ends the current era; gives the new one.
std::uint64_t startNewEra();
// The era the running coroutine's work began in, or none outside any coroutine.
inline const std::uint64_t* runningTaskEra() {
    const FutureStateBase* running = runningCoroutine();
    return running ? &running->era : nullptr;
}

// Code for another owner than the running coroutine (a provider's build, a
// listener, a page being built) runs as outside any task while this lives.
class OutsideTasks {
public:
    OutsideTasks() : saved_(std::exchange(runningCoroutine(), nullptr)) {}
    OutsideTasks(const OutsideTasks&) = delete;
    OutsideTasks& operator=(const OutsideTasks&) = delete;
    ~OutsideTasks() { runningCoroutine() = saved_; }

private:
    FutureStateBase* saved_;
};

template <typename T>
class FutureState : public FutureStateBase {
public:
    void setValue(T value) {
        if (done_) throw FutureAlreadyCompletedError();
        value_.emplace(std::move(value));
        finish();
    }
    const T& value() const {
        rethrowIfFailed();
        if (!value_) throw FutureValueTakenError();
        return *value_;
    }
    // Moves the value out; later reads fail with FutureValueTakenError.
    T takeValue() {
        rethrowIfFailed();
        if (!value_) throw FutureValueTakenError();
        T out = std::move(*value_);
        value_.reset();
        return out;
    }

private:
    void rethrowIfFailed() const {
        if (!done_) throw FutureNotCompleteError();
        if (error_) {
            errorObserved_ = true;
            std::rethrow_exception(error_);
        }
    }

    std::optional<T> value_;
};

template <>
class FutureState<void> : public FutureStateBase {
public:
    void setValue() {
        if (done_) throw FutureAlreadyCompletedError();
        finish();
    }
    void value() const {
        if (!done_) throw FutureNotCompleteError();
        if (error_) {
            errorObserved_ = true;
            std::rethrow_exception(error_);
        }
    }
};

// Where the exception being rethrown by a co_await went so far, so the
// coroutine it escapes next can extend the record.
struct AsyncStackCarrier {
    std::exception_ptr error;
    std::shared_ptr<const StackRecord> trace;
};
AsyncStackCarrier& asyncStackCarrier();
std::shared_ptr<const StackRecord> traceForCurrentException();
std::string stackTextForCurrentException();

// Marks the promise types of this file, so an awaiter can find its coroutine's state.
struct EnginePromise {};

template <typename T, typename = void>
struct IsCompleteType : std::false_type {};
template <typename T>
struct IsCompleteType<T, std::void_t<decltype(sizeof(T))>> : std::true_type {};

// A widget class of gtkmm itself (Gtk::Button), as opposed to an application's subclass of one.
template <typename W>
concept GtkmmOwnClass = requires { typename W::CppObjectType; } && std::is_same_v<typename W::CppObjectType, W>;

// What a coroutine learns from its first parameter (the object, for a member
// coroutine): the view whose scope it runs in, or the object it keeps alive.
// (A lambda's closure is not handed to the promise: a lambda coroutine starts
// from its own parameters, or from none; only its type is known, below.)
struct MemberTaskLink {
    MemberTaskOwner* owner = nullptr;
    std::shared_ptr<const void> keepAlive;

    template <typename Self>
    void attach(Self& self) {
        using S = std::remove_cv_t<Self>;
        // Only a complete class can be looked into (a free coroutine may take a declared-only type).
        if constexpr (!std::is_class_v<S> || !IsCompleteType<S>::value) {
            return;
        } else if constexpr (std::is_base_of_v<MemberTaskOwner, S>) {
            owner = const_cast<S*>(&self);
        } else if constexpr (std::is_base_of_v<Gtk::Widget, S> && !GtkmmOwnClass<S>) {
            static_assert(alwaysFalseType<S>,
                          "a widget's member coroutine must run in a task scope that ends with the widget: derive it "
                          "from engine::ui::View (or engine::MemberTaskOwner, adopting into a scope of its own)");
        } else if constexpr (KeepsItselfAliveAcrossAwaits<S>) {
            keepAlive = const_cast<S&>(self).weak_from_this().lock();
        }
    }

    template <typename S>
    static constexpr bool alwaysFalseType = false;
};

// Whether a promise of a coroutine whose object type is Object, made with
// First as its first argument (void: none), is a lambda's whose closure holds
// captures. The compiler names the closure as the object but does not hand it
// over: a class object type made without that object is a lambda's.
template <typename Object, typename First>
constexpr bool madeByCapturingLambda() {
    if constexpr (!std::is_class_v<Object> || std::is_same_v<std::remove_cv_t<First>, Object>) {
        return false;
    } else {
        return !std::is_empty_v<Object>;
    }
}

// Suspends the engine coroutine handle (whose state is own) on awaited; false
// when it goes on at once. Shared by every promise type.
bool suspendOn(FutureStateBase& awaited, std::coroutine_handle<> handle, std::shared_ptr<FutureStateBase> own);

template <typename T>
struct PromiseBase : EnginePromise {
    std::shared_ptr<FutureState<T>> state = std::make_shared<FutureState<T>>();

    // The body runs at once (initial_suspend never suspends), as the running coroutine.
    PromiseBase() {
        state->executing = true;
        FutureStateBase*& running = runningCoroutine();
        state->era = running ? running->era : eraNow();
        state->resumedOver = running;
        running = state.get();
    }
    PromiseBase(const PromiseBase&) = delete;
    ~PromiseBase() {
        state->frame = {};
        state->awaiting = nullptr;
        state->executing = false;
        if (runningCoroutine() == state.get()) runningCoroutine() = state->resumedOver;
        const bool unfinished = !state->done();
        // Destroyed before finishing: whoever awaits it learns so instead of waiting forever.
        if (unfinished) {
            state->destroyedUnfinished = true;
            state->setError(std::make_exception_ptr(TaskCancelledError()), std::shared_ptr<const StackRecord>());
            state->markErrorObserved();
        }
        // What it asked for is nobody's to wait for any more; what it finished with stands.
        if (auto requests = std::move(state->frameRequests)) {
            if (unfinished && state->endsItsRequests) {
                requests->abort("the task ended");
            } else {
                requests->release();
            }
        }
    }

    std::suspend_never initial_suspend() noexcept { return {}; }
    std::suspend_never final_suspend() noexcept { return {}; }
    void unhandled_exception() { state->setError(std::current_exception(), traceForCurrentException()); }
};

template <typename T>
struct ConstRefOf {
    using type = const T&;
};
template <>
struct ConstRefOf<void> {
    using type = void;
};

template <typename T>
constexpr bool takesByMove = !std::is_copy_constructible_v<T>;

// Destroys the suspended frames of task and of what it alone awaits (task_scope.cpp).
bool cancelTaskChain(FutureStateBase& task, bool endRequests = true);

template <typename T>
struct FutureAwaiter {
    std::shared_ptr<FutureState<T>> state;

    // Always through await_suspend, so a coroutine whose scope ended stops here even
    // when the future is already done.
    bool await_ready() const noexcept { return false; }

    template <typename P>
    bool await_suspend(std::coroutine_handle<P> handle) {
        if constexpr (std::is_base_of_v<EnginePromise, P>) {
            return suspendOn(*state, handle, handle.promise().state);
        } else {
            if (state->done()) return false;
            state->addWaiter([handle] { handle.resume(); });
        }
        return true;
    }

    T await_resume() {
        if (state->hasError()) {
            auto& carrier = asyncStackCarrier();
            carrier.error = state->error();
            carrier.trace = state->trace();
        }
        if constexpr (std::is_void_v<T>) {
            state->value();
        } else if constexpr (takesByMove<T>) {
            return state->takeValue();
        } else {
            // The only holder left: nobody can read the value again, so move it.
            if (state.use_count() == 1) return state->takeValue();
            return state->value();
        }
    }
};

template <typename T>
struct PromiseReturn : PromiseBase<T> {
    template <typename U>
    void return_value(U&& value) {
        this->state->setValue(T(std::forward<U>(value)));
    }
};

template <>
struct PromiseReturn<void> : PromiseBase<void> {
    void return_void() { this->state->setValue(); }
};

}  // namespace detail

// An eager coroutine result on the GLib main loop. It can be awaited any
// number of times; awaiters resume from the loop, never inline in the code
// that completes it. Exceptions travel through co_await unchanged.
//
// Awaiting a temporary (or std::move of a Future) moves the value out when no
// other Future shares it; a move-only value can be awaited once.
template <typename T>
class Future {
public:
    using ValueType = T;
    using ConstRef = typename detail::ConstRefOf<T>::type;

    // The promise of a coroutine whose first parameter is a reference to a
    // class Object (a member coroutine's object, a lambda's closure), or of any
    // other (Object void).
    template <typename Object>
    struct Promise : detail::PromiseReturn<T> {
        Promise() : byCapturingLambda(detail::madeByCapturingLambda<Object, void>()) {}
        // A member coroutine's first parameter is its object.
        template <typename Self, typename... Args>
        explicit Promise(Self& self, Args&...) : byCapturingLambda(detail::madeByCapturingLambda<Object, Self>()) {
            link.attach(self);
        }

        Future get_return_object() {
            this->state->frame = std::coroutine_handle<Promise>::from_promise(*this);
            this->state->madeByCapturingLambda = byCapturingLambda;
            // After the frame is known, so an owner that has ended stops it at its first await.
            if (link.owner) {
                this->state->endsWithItsView = true;
                link.owner->adoptMemberTask(this->state);
            }
            return Future(this->state);
        }

        detail::MemberTaskLink link;
        bool byCapturingLambda = false;
    };
    using promise_type = Promise<void>;

    Future() = default;
    explicit Future(std::shared_ptr<detail::FutureState<T>> state) : state_(std::move(state)) {}

    bool valid() const { return state_ != nullptr; }
    bool isDone() const { return state_ && state_->done(); }
    bool hasError() const { return state_ && state_->hasError(); }
    std::exception_ptr error() const { return state_ ? state_->error() : nullptr; }
    const std::string& stackText() const { return checked().stackText(); }
    // The value of a completed future; rethrows its error.
    ConstRef value() const { return checked().value(); }

    // Runs callback from the loop once the future is done (at once if it already is, still from the loop).
    void onComplete(std::function<void()> callback) const { checked().addWaiter(std::move(callback)); }
    // Marks an error as handled without rethrowing it.
    void ignoreError() const {
        if (state_) state_->markErrorObserved();
    }

    detail::FutureAwaiter<T> operator co_await() const& {
        checked();
        return {state_};
    }
    detail::FutureAwaiter<T> operator co_await() && {
        checked();
        return {std::move(state_)};
    }

    const std::shared_ptr<detail::FutureState<T>>& state() const { return state_; }

private:
    detail::FutureState<T>& checked() const {
        if (!state_) throw EmptyFutureError();
        return *state_;
    }

    std::shared_ptr<detail::FutureState<T>> state_;
};

namespace detail {
template <typename T>
struct CompleterToken {
    std::shared_ptr<FutureState<T>> state = std::make_shared<FutureState<T>>();
    // Set by the first completion asked for, on whichever thread: the future itself is
    // completed on the main loop, later when asked from elsewhere.
    std::atomic<bool> claimed = false;
    CompleterToken() = default;
    CompleterToken(const CompleterToken&) = delete;
    ~CompleterToken() {
        if (!onMainThread()) {
            // The future belongs to the main loop: it learns of the drop there, as complete() hands off.
            postTaskFromAnyThread([state = std::move(state)]() mutable { failIfAwaited(std::move(state)); });
            return;
        }
        failIfAwaited(std::move(state));
    }
    // Somebody holds or awaits the future: fail it as a dropped std::promise does.
    static void failIfAwaited(std::shared_ptr<FutureState<T>> state) {
        if (!state->done() && state.use_count() > 1) {
            state->setError(std::make_exception_ptr(BrokenPromiseError()), std::shared_ptr<const StackRecord>());
        }
    }
};
}  // namespace detail

// Completes a future from callback-style code. Copies share one future; when
// the last copy goes without completing it, the future fails with
// BrokenPromiseError. Completing from another thread hands the completion to
// the main loop (it happens there, on a later turn), but the completion counts
// at once: isCompleted() is true on every thread from then on, and a second
// completion fails with FutureAlreadyCompletedError where it is asked for.
// Where two threads may race, tryComplete says which one won.
template <typename T>
class Completer {
public:
    Completer() : token_(std::make_shared<detail::CompleterToken<T>>()) {}

    Future<T> future() const { return Future<T>(token_->state); }
    // Whether a completion was asked for (from any thread), not whether awaiters have it yet.
    bool isCompleted() const { return token_->claimed.load(std::memory_order_acquire); }

    template <typename U = T>
        requires(!std::is_void_v<U>)
    void complete(U value) const {
        if (!tryComplete(std::move(value))) throw FutureAlreadyCompletedError();
    }
    template <typename U = T>
        requires std::is_void_v<U>
    void complete() const {
        if (!tryComplete()) throw FutureAlreadyCompletedError();
    }
    // Completes unless a completion came first; whether this one did.
    template <typename U = T>
        requires(!std::is_void_v<U>)
    bool tryComplete(U value) const {
        if (!claim()) return false;
        if (!onMainThread()) {
            auto boxed = std::make_shared<T>(std::move(value));
            postTaskFromAnyThread([token = token_, boxed] { token->state->setValue(std::move(*boxed)); });
            return true;
        }
        token_->state->setValue(std::move(value));
        return true;
    }
    template <typename U = T>
        requires std::is_void_v<U>
    bool tryComplete() const {
        if (!claim()) return false;
        if (!onMainThread()) {
            postTaskFromAnyThread([token = token_] { token->state->setValue(); });
            return true;
        }
        token_->state->setValue();
        return true;
    }
    void completeError(std::exception_ptr error, std::string stackText = {}) const {
        std::shared_ptr<const StackRecord> trace =
            stackText.empty() ? StackRecord::capture(1, 16) : StackRecord::fromText(std::move(stackText));
        completeError(std::move(error), std::move(trace));
    }
    void completeError(std::exception_ptr error, std::shared_ptr<const StackRecord> trace) const {
        if (!tryCompleteError(std::move(error), std::move(trace))) throw FutureAlreadyCompletedError();
    }
    template <typename E>
        requires(!std::is_same_v<std::decay_t<E>, std::exception_ptr>)
    void completeError(E error) const {
        completeError(std::make_exception_ptr(std::move(error)), StackRecord::capture(1, 16));
    }
    bool tryCompleteError(std::exception_ptr error) const {
        return tryCompleteError(std::move(error), StackRecord::capture(1, 16));
    }
    bool tryCompleteError(std::exception_ptr error, std::shared_ptr<const StackRecord> trace) const {
        if (!claim()) return false;
        if (!onMainThread()) {
            postTaskFromAnyThread([token = token_, error, trace] { token->state->setError(error, trace); });
            return true;
        }
        token_->state->setError(std::move(error), std::move(trace));
        return true;
    }

    // Completes with the outcome of a finished future, moving its value when allowed.
    void completeFrom(const Future<T>& done) const {
        if (done.hasError()) {
            completeError(done.error(), done.state()->trace());
        } else if constexpr (std::is_void_v<T>) {
            complete();
        } else if constexpr (detail::takesByMove<T>) {
            complete(done.state()->takeValue());
        } else {
            complete(done.value());
        }
    }

private:
    bool claim() const { return !token_->claimed.exchange(true, std::memory_order_acq_rel); }

    std::shared_ptr<detail::CompleterToken<T>> token_;
};

// The signal for a request started from the code of the running coroutine:
// it aborts when that coroutine's frame goes before it finished (its task
// scope, a view's, ended and took it), so a request its work alone waits for
// ends with the work. Work that others await too is never taken, and neither
// are its requests. Requests given no signal of their own take this one
// (delay(), the HTTP client); outside any coroutine it never aborts.
AbortSignal taskSignal();
// (A provider's build is such work too, but its requests run out when the
// provider goes: whoever reads it next may want what they bring.)

template <typename T>
Future<T> makeReadyFuture(T value) {
    Completer<T> c;
    c.complete(std::move(value));
    return c.future();
}
Future<void> makeReadyFuture();
template <typename T, typename E>
Future<T> makeErrorFuture(E error) {
    Completer<T> c;
    // A caught exception is passed on as it is: wrapping its pointer would hide the message.
    if constexpr (std::is_same_v<std::decay_t<E>, std::exception_ptr>) {
        c.completeError(std::move(error));
    } else {
        c.completeError(std::make_exception_ptr(std::move(error)));
    }
    return c.future();
}

// Lets a future run on without an awaiter; its failure goes to the uncaught-error handler.
template <typename T>
void unawaited(const Future<T>& future) {
    if (!future.valid()) return;
    auto state = future.state();
    state->addWaiter([state] {
        if (state->hasError() && !state->destroyedUnfinished) reportUncaughtError(state->error(), state->stackText());
    });
}

// Waits for all; the result keeps their order. Fails with the first failure in
// list order once every future is done.
template <typename T>
    requires(!std::is_void_v<T>)
Future<std::vector<T>> whenAll(std::vector<Future<T>> futures) {
    std::vector<T> results;
    results.reserve(futures.size());
    std::exception_ptr firstError;
    for (auto& f : futures) {
        try {
            results.push_back(co_await std::move(f));
        } catch (...) {
            if (!firstError) firstError = std::current_exception();
        }
    }
    if (firstError) std::rethrow_exception(firstError);
    co_return results;
}

Future<void> whenAll(std::vector<Future<void>> futures);

}  // namespace engine

// Coroutines whose first parameter is a class reference (member coroutines,
// lambdas) get a promise that knows the class.
template <typename T, typename Object, typename... Args>
    requires std::is_class_v<Object>
struct std::coroutine_traits<engine::Future<T>, Object&, Args...> {
    using promise_type = typename engine::Future<T>::template Promise<std::remove_cv_t<Object>>;
};
