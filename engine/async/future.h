#pragma once

#include "engine/async/scheduler.h"
#include "engine/async/uncaught.h"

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

namespace engine {

template <typename T> class Future;
template <typename T> class Completer;

class FutureNotCompleteError : public std::logic_error {
public:
    FutureNotCompleteError() : std::logic_error("future has not completed") {}
};

class FutureAlreadyCompletedError : public std::logic_error {
public:
    FutureAlreadyCompletedError() : std::logic_error("future already completed") {}
};

namespace detail {

// What every future shares, whatever its value type: completion, the error,
// its stack text and the waiters to resume once done.
class FutureStateBase {
public:
    FutureStateBase() = default;
    FutureStateBase(const FutureStateBase&) = delete;
    FutureStateBase& operator=(const FutureStateBase&) = delete;
    virtual ~FutureStateBase() {
        // An error nobody ever looked at would otherwise vanish silently.
        if (error_ && !errorObserved_) reportUncaughtError(error_, stackText_);
    }

    bool done() const { return done_; }
    bool hasError() const { return done_ && error_ != nullptr; }
    const std::exception_ptr& error() const {
        errorObserved_ = true;
        return error_;
    }
    const std::string& stackText() const { return stackText_; }

    void addWaiter(std::function<void()> waiter) {
        if (done_) {
            postTask(std::move(waiter));
        } else {
            waiters_.push_back(std::move(waiter));
        }
    }

    void markErrorObserved() const { errorObserved_ = true; }

    void setError(std::exception_ptr error, std::string stackText) {
        if (done_) throw FutureAlreadyCompletedError();
        error_ = std::move(error);
        stackText_ = std::move(stackText);
        finish();
    }

protected:
    void finish() {
        done_ = true;
        auto waiters = std::move(waiters_);
        waiters_.clear();
        for (auto& w : waiters) postTask(std::move(w));
    }

    bool done_ = false;
    std::exception_ptr error_;
    mutable bool errorObserved_ = false;
    std::string stackText_;
    std::vector<std::function<void()>> waiters_;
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
        if (!done_) throw FutureNotCompleteError();
        if (error_) {
            errorObserved_ = true;
            std::rethrow_exception(error_);
        }
        return *value_;
    }

private:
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

// The stack text travelling with the exception currently being rethrown by a
// co_await, so the coroutine it escapes next can extend it.
struct AsyncStackCarrier {
    std::exception_ptr error;
    std::string text;
};
AsyncStackCarrier& asyncStackCarrier();
std::string stackTextForCurrentException();

template <typename T>
struct PromiseBase {
    std::shared_ptr<FutureState<T>> state = std::make_shared<FutureState<T>>();

    std::suspend_never initial_suspend() noexcept { return {}; }
    std::suspend_never final_suspend() noexcept { return {}; }
    void unhandled_exception() { state->setError(std::current_exception(), stackTextForCurrentException()); }
};

}  // namespace detail

// An eager coroutine result on the GLib main loop. It can be awaited any
// number of times; awaiters resume from the loop, never inline in the code
// that completes it. Exceptions travel through co_await unchanged.
template <typename T>
class Future {
public:
    using ValueType = T;

    struct promise_type : detail::PromiseBase<T> {
        Future get_return_object() { return Future(this->state); }
        template <typename U>
        void return_value(U&& value) { this->state->setValue(T(std::forward<U>(value))); }
    };

    Future() = default;
    explicit Future(std::shared_ptr<detail::FutureState<T>> state) : state_(std::move(state)) {}

    bool valid() const { return state_ != nullptr; }
    bool isDone() const { return state_ && state_->done(); }
    bool hasError() const { return state_ && state_->hasError(); }
    std::exception_ptr error() const { return state_ ? state_->error() : nullptr; }
    const std::string& stackText() const { return state_->stackText(); }
    // The value of a completed future; rethrows its error.
    const T& value() const { return state_->value(); }

    // Runs callback from the loop once the future is done (at once if it already is, still from the loop).
    void onComplete(std::function<void()> callback) const { state_->addWaiter(std::move(callback)); }
    // Marks an error as handled without rethrowing it.
    void ignoreError() const { state_->markErrorObserved(); }

    auto operator co_await() const {
        struct Awaiter {
            std::shared_ptr<detail::FutureState<T>> state;
            bool await_ready() const noexcept { return state->done(); }
            void await_suspend(std::coroutine_handle<> handle) const {
                state->addWaiter([handle] { handle.resume(); });
            }
            T await_resume() const {
                if (state->hasError()) {
                    auto& carrier = detail::asyncStackCarrier();
                    carrier.error = state->error();
                    carrier.text = state->stackText();
                }
                return state->value();
            }
        };
        return Awaiter{state_};
    }

    const std::shared_ptr<detail::FutureState<T>>& state() const { return state_; }

private:
    std::shared_ptr<detail::FutureState<T>> state_;
};

template <>
class Future<void> {
public:
    using ValueType = void;

    struct promise_type : detail::PromiseBase<void> {
        Future get_return_object() { return Future(this->state); }
        void return_void() { this->state->setValue(); }
    };

    Future() = default;
    explicit Future(std::shared_ptr<detail::FutureState<void>> state) : state_(std::move(state)) {}

    bool valid() const { return state_ != nullptr; }
    bool isDone() const { return state_ && state_->done(); }
    bool hasError() const { return state_ && state_->hasError(); }
    std::exception_ptr error() const { return state_ ? state_->error() : nullptr; }
    const std::string& stackText() const { return state_->stackText(); }
    void value() const { state_->value(); }
    void onComplete(std::function<void()> callback) const { state_->addWaiter(std::move(callback)); }
    void ignoreError() const { state_->markErrorObserved(); }

    auto operator co_await() const {
        struct Awaiter {
            std::shared_ptr<detail::FutureState<void>> state;
            bool await_ready() const noexcept { return state->done(); }
            void await_suspend(std::coroutine_handle<> handle) const {
                state->addWaiter([handle] { handle.resume(); });
            }
            void await_resume() const {
                if (state->hasError()) {
                    auto& carrier = detail::asyncStackCarrier();
                    carrier.error = state->error();
                    carrier.text = state->stackText();
                }
                state->value();
            }
        };
        return Awaiter{state_};
    }

    const std::shared_ptr<detail::FutureState<void>>& state() const { return state_; }

private:
    std::shared_ptr<detail::FutureState<void>> state_;
};

// Completes a future from callback-style code.
template <typename T>
class Completer {
public:
    Completer() : state_(std::make_shared<detail::FutureState<T>>()) {}

    Future<T> future() const { return Future<T>(state_); }
    bool isCompleted() const { return state_->done(); }

    template <typename U = T>
        requires(!std::is_void_v<U>)
    void complete(U value) const {
        state_->setValue(std::move(value));
    }
    template <typename U = T>
        requires std::is_void_v<U>
    void complete() const {
        state_->setValue();
    }
    void completeError(std::exception_ptr error, std::string stackText = {}) const {
        if (stackText.empty()) stackText = captureStackText(2);
        state_->setError(std::move(error), std::move(stackText));
    }
    template <typename E>
    void completeError(E error) const {
        completeError(std::make_exception_ptr(std::move(error)));
    }

private:
    std::shared_ptr<detail::FutureState<T>> state_;
};

template <typename T>
Future<T> makeReadyFuture(T value) {
    Completer<T> c;
    c.complete(std::move(value));
    return c.future();
}
inline Future<void> makeReadyFuture() {
    Completer<void> c;
    c.complete();
    return c.future();
}
template <typename T, typename E>
Future<T> makeErrorFuture(E error) {
    Completer<T> c;
    c.completeError(std::make_exception_ptr(std::move(error)));
    return c.future();
}

// Lets a future run on without an awaiter; its failure goes to the uncaught-error handler.
template <typename T>
void unawaited(const Future<T>& future) {
    if (!future.valid()) return;
    auto state = future.state();
    state->addWaiter([state] {
        if (state->hasError()) reportUncaughtError(state->error(), state->stackText());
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
            results.push_back(co_await f);
        } catch (...) {
            if (!firstError) firstError = std::current_exception();
        }
    }
    if (firstError) std::rethrow_exception(firstError);
    co_return results;
}

Future<void> whenAll(std::vector<Future<void>> futures);

}  // namespace engine
