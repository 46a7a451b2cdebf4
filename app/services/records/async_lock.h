#pragma once

// Orders the file operations of one queue store inside this process: actions
// run one at a time in call order, and a failing action never blocks those
// behind it. Not re-entrant: an action must not wait for another action of
// the same lock. Other processes are kept out by the folder lock
// (queue_files.h), which the actions take themselves.

#include "engine/async/future.h"

#include <type_traits>
#include <utility>

namespace quillory {

class AsyncLock {
public:
    AsyncLock() : last_(engine::makeReadyFuture()) {}
    AsyncLock(const AsyncLock&) = delete;
    AsyncLock& operator=(const AsyncLock&) = delete;

    // Runs action() (which returns an engine::Future) once every action handed
    // over before it has finished; gives its result or rethrows its error.
    template <typename F, typename R = std::invoke_result_t<F&>>
    R synchronized(F action) {
        engine::Completer<void> mine;
        engine::Future<void> previous = std::exchange(last_, mine.future());
        return run<typename R::ValueType>(std::move(previous), std::move(mine), std::move(action));
    }

    // Whether an action is waiting or running.
    bool busy() const { return !last_.isDone(); }

private:
    // Completes the action's slot however its frame ends (also when destroyed unfinished).
    struct Release {
        engine::Completer<void> slot;
        ~Release() {
            if (!slot.isCompleted()) slot.complete();
        }
    };

    template <typename T, typename F>
    static engine::Future<T> run(engine::Future<void> previous, engine::Completer<void> mine, F action) {
        Release release{std::move(mine)};
        co_await previous;  // never fails: slots are only ever completed with a value
        if constexpr (std::is_void_v<T>) {
            co_await action();
        } else {
            co_return co_await action();
        }
    }

    engine::Future<void> last_;
};

}  // namespace quillory
