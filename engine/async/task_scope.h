#pragma once

#include "engine/async/abort.h"
#include "engine/async/future.h"

#include <cstddef>
#include <memory>

namespace engine {

// Owns the coroutines started through it. Closing it (or destroying it)
// aborts its signal, so requests and delays started with signal() end, and
// destroys the suspended coroutines of each task (the task and the coroutines
// it awaits that nobody else awaits), so no code of theirs runs afterwards;
// the requests their code started without a signal end with them
// (taskSignal()). A coroutine running at that moment (the scope ends from
// code it called) is never destroyed under its own feet: it goes at its next
// co_await, and never resumes. One exception: a task whose resumption with
// the user's answer (a dialog's button) is on its way when the scope closes
// acts on it, each coroutine of its chain up to its next co_await, and ends
// there (finishing()).
//
// A task's failure goes to the uncaught-error handler, unless the scope
// closed first.
class TaskScope {
public:
    TaskScope();
    // endRequests false: closing leaves the requests its coroutines started
    // to run out (a provider's builds), aborting only those given signal().
    explicit TaskScope(bool endRequests);
    TaskScope(const TaskScope&) = delete;
    TaskScope& operator=(const TaskScope&) = delete;
    ~TaskScope();

    // Pass this to the requests, delays and streams a task starts.
    AbortSignal signal() const;

    template <typename T>
    void spawn(const Future<T>& task) {
        adopt(task.state(), true);
    }
    // Ends the work with the scope like spawn, but leaves its failure to whoever awaits it.
    void own(std::shared_ptr<detail::FutureStateBase> task) { adopt(std::move(task), false); }

    // Ends every task now; later spawns are cancelled at once.
    void close();
    bool closed() const;
    // Tasks not yet finished.
    std::size_t activeCount() const;
    // Whether a task's code (or code it awaits) is running now, below on the stack.
    bool running() const;
    // Whether a task of the closed scope still has its step on the user's answer to run.
    bool finishing() const;

    // A handle to see, after the scope may be gone, whether it still runs.
    std::weak_ptr<const void> liveness() const;

private:
    struct State;
    void adopt(std::shared_ptr<detail::FutureStateBase> task, bool reportFailure);
    std::shared_ptr<State> state_;
};

namespace detail {
// Destroys the suspended frames of task and of what it alone awaits, and with
// endRequests the requests their code started (taskSignal()); true when it let
// the chain finish its step on the user's answer instead.
bool cancelTaskChain(FutureStateBase& task, bool endRequests);
}  // namespace detail

// The scope of work that belongs to the application rather than a view
// (saves and uploads that finish after their view closed). Lives for the run.
TaskScope& applicationTasks();

namespace detail {
template <typename T>
Future<void> awaitQuietly(Future<T> work) {
    try {
        co_await work;
    } catch (...) {
        // The caller reports the failure, or has gone.
    }
}
}  // namespace detail

namespace detail {
[[noreturn]] void refuseOutlivingViewMember();
}

// Keeps work running in applicationTasks() when its caller goes away first,
// without reporting its failure there; gives the work back to await. The
// work touches no widget: a coroutine of the state holder (a notifier
// method), of an object that keeps itself alive (enable_shared_from_this), or
// a free coroutine given what it needs. A member coroutine of a helper held
// any other way (by value or unique_ptr in the screen) reads the helper freed
// once the screen goes: C++ cannot tell it from a free coroutine taking a
// reference, so nothing refuses it; make such a helper with make_shared. A
// view's own member coroutine ends with its view, and its members with it:
// given one, this throws std::logic_error saying so, and the work stays the
// view's (C++ cannot refuse it when compiled: its Future is like any other).
template <typename T>
Future<T> outlivingTheCaller(Future<T> work) {
    if (work.valid() && work.state()->endsWithItsView) detail::refuseOutlivingViewMember();
    applicationTasks().spawn(detail::awaitQuietly(work));
    return work;
}

}  // namespace engine
