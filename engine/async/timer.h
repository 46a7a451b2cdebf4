#pragma once

#include "engine/async/abort.h"
#include "engine/async/clock.h"
#include "engine/async/future.h"

#include <functional>
#include <memory>

namespace engine {

// A one-shot timer on the current Clock. It is cancelled when destroyed, so an
// owner that goes away never gets a late callback.
class Timer {
public:
    Timer() = default;
    Timer(Duration delay, std::function<void()> callback);
    Timer(Timer&& other) noexcept;
    Timer& operator=(Timer&& other) noexcept;
    Timer(const Timer&) = delete;
    Timer& operator=(const Timer&) = delete;
    ~Timer();

    void cancel();
    bool isActive() const;
    // Starts the same delay and callback again from now, cancelling a pending run.
    void restart();
    // Starts a new delay and callback (a debounce re-arms this way).
    void start(Duration delay, std::function<void()> callback);

private:
    struct State;
    std::shared_ptr<State> state_;
};

// Fires every period until cancelled or destroyed. The callback gets the tick count, from 1.
class PeriodicTimer {
public:
    PeriodicTimer() = default;
    PeriodicTimer(Duration period, std::function<void(int tick)> callback);
    PeriodicTimer(PeriodicTimer&& other) noexcept;
    PeriodicTimer& operator=(PeriodicTimer&& other) noexcept;
    PeriodicTimer(const PeriodicTimer&) = delete;
    PeriodicTimer& operator=(const PeriodicTimer&) = delete;
    ~PeriodicTimer();

    void cancel();
    bool isActive() const;

private:
    struct State;
    std::shared_ptr<State> state_;
};

// Completes after delay; fails with AbortedError when signal aborts first.
// Without a signal it takes the running coroutine's (taskSignal()).
Future<void> delay(Duration delay, AbortSignal signal = {});

class TimeoutError : public std::runtime_error {
public:
    explicit TimeoutError(const std::string& message = "timed out") : std::runtime_error(message) {}
};

// Runs work with a signal that is aborted when the limit passes first; then the
// result fails with TimeoutError (the work's own outcome is dropped). The
// value type is the one of the Future that work returns.
template <typename F, typename R = std::invoke_result_t<F&, AbortSignal>>
R withTimeout(Duration limit, F work, std::string message = "timed out") {
    using T = typename R::ValueType;
    auto controller = std::make_shared<AbortController>();
    Completer<T> completer;
    auto timer = std::make_shared<Timer>(limit, [controller, completer, message] {
        if (completer.isCompleted()) return;
        completer.completeError(TimeoutError(message));
        controller->abort("timeout");
    });
    // A coroutine lambda's captures live in the function object: keep it until the work is done.
    auto held = std::make_shared<F>(std::move(work));
    Future<T> inner = (*held)(controller->signal());
    inner.onComplete([inner, completer, timer, held, controller] {
        timer->cancel();
        if (completer.isCompleted()) {
            inner.ignoreError();
            return;
        }
        completer.completeFrom(inner);
    });
    return completer.future();
}

}  // namespace engine
