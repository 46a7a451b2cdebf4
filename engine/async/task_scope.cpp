#include "engine/async/task_scope.h"

#include <algorithm>
#include <stdexcept>
#include <vector>

namespace engine {

struct TaskScope::State {
    struct Task {
        std::shared_ptr<detail::FutureStateBase> state;
        bool reportFailure;
    };
    AbortController controller;
    std::vector<Task> tasks;
    // Tasks that were acting on the user's answer when the scope closed: each runs that step.
    std::vector<std::shared_ptr<detail::FutureStateBase>> finishing;
    bool closed = false;
    bool endRequests = true;
};

namespace detail {

bool cancelTaskChain(FutureStateBase& task, bool endRequests) {
    // The chain of coroutines working for the task, outermost first. Each is
    // kept alive by its own frame until destroyed, so the links stay valid.
    std::vector<FutureStateBase*> chain;
    for (FutureStateBase* link = &task; link && link->frame; link = link->awaiting) {
        chain.push_back(link);
        FutureStateBase* next = link->awaiting;
        // A future that others await too is not this task's to end.
        if (next && next->waiterCount() > 1) break;
    }
    // The user answered what the innermost one awaits, and its resumption is on its way: the
    // chain acts on the answer, each coroutine up to its next co_await, as it would have done
    // had the scope ended a moment later. Destroyed now, the answer would be lost unsaid.
    if (!chain.empty()) {
        const FutureStateBase* awaited = chain.back()->awaiting;
        if (awaited && awaited->answersTheUser && awaited->done() && !awaited->hasError()) {
            for (FutureStateBase* link : chain) {
                link->cancelled = true;
                link->finishing = true;
                link->endsItsRequests = endRequests;
            }
            return true;
        }
    }
    for (FutureStateBase* link : chain) {
        link->endsItsRequests = endRequests;
        // A frame that is running (below on the stack) is never destroyed here.
        if (link->awaiting && !link->executing) {
            // What the frame awaited fails with the scope's abort (or later); its
            // other awaiters, if any, still see the error.
            link->awaiting->markErrorObserved();
            std::coroutine_handle<> frame = link->frame;
            frame.destroy();
        } else {
            link->cancelled = true;  // running now: it ends at its next co_await
        }
    }
    return false;
}

}  // namespace detail

TaskScope::TaskScope() : state_(std::make_shared<State>()) {}

TaskScope::TaskScope(bool endRequests) : TaskScope() { state_->endRequests = endRequests; }

TaskScope::~TaskScope() { close(); }

AbortSignal TaskScope::signal() const { return state_->controller.signal(); }

bool TaskScope::closed() const { return state_->closed; }

std::size_t TaskScope::activeCount() const {
    return static_cast<std::size_t>(
        std::count_if(state_->tasks.begin(), state_->tasks.end(), [](const auto& t) { return !t.state->done(); }));
}

std::weak_ptr<const void> TaskScope::liveness() const { return state_; }

bool TaskScope::running() const {
    for (const auto& task : state_->tasks) {
        for (const detail::FutureStateBase* link = task.state.get(); link && link->frame; link = link->awaiting) {
            if (link->executing) return true;
        }
    }
    return false;
}

bool TaskScope::finishing() const {
    // A finishing task's outermost frame goes last: while it is there, a step is still to run.
    std::erase_if(state_->finishing, [](const auto& task) { return !task->frame; });
    return !state_->finishing.empty();
}

void TaskScope::adopt(std::shared_ptr<detail::FutureStateBase> task, bool reportFailure) {
    if (!task) throw EmptyFutureError();
    if (state_->closed) {
        task->markErrorObserved();
        detail::cancelTaskChain(*task, state_->endRequests);
        return;
    }
    if (task->done()) {
        if (reportFailure && task->hasError()) reportUncaughtError(task->error(), task->stackText());
        return;
    }
    detail::FutureStateBase* raw = task.get();
    auto& tasks = state_->tasks;
    // A view's member coroutine is owned from its start; spawning it later only adds the report.
    auto known = std::find_if(tasks.begin(), tasks.end(), [raw](const auto& t) { return t.state.get() == raw; });
    if (known != tasks.end()) {
        known->reportFailure = known->reportFailure || reportFailure;
        return;
    }
    tasks.push_back({task, reportFailure});
    std::weak_ptr<State> weak = state_;
    task->addWaiter([weak, raw] {
        auto state = weak.lock();
        if (!state || state->closed) return;
        auto it = std::find_if(state->tasks.begin(), state->tasks.end(),
                               [raw](const auto& t) { return t.state.get() == raw; });
        if (it == state->tasks.end()) return;
        auto done = std::move(*it);
        state->tasks.erase(it);
        if (done.reportFailure && done.state->hasError()) {
            reportUncaughtError(done.state->error(), done.state->stackText());
        }
    });
}

void TaskScope::close() {
    auto state = state_;  // a task's cleanup may destroy the owner of this scope
    if (state->closed) return;
    state->closed = true;
    state->controller.abort("the task scope ended");
    auto tasks = std::move(state->tasks);
    state->tasks.clear();
    for (auto& task : tasks) {
        task.state->markErrorObserved();
        if (detail::cancelTaskChain(*task.state, state->endRequests)) state->finishing.push_back(task.state);
    }
}

TaskScope& applicationTasks() {
    // Never destroyed: tasks may still be queued when static destruction runs.
    static auto* scope = new TaskScope();
    return *scope;
}

}  // namespace engine

namespace engine::detail {

void refuseOutlivingViewMember() {
    throw std::logic_error(
        "outlivingTheCaller was given a member coroutine of a view, which ends with its view: run the write in its "
        "state holder (a notifier method, or a free coroutine given the Ref and the values it needs) and pass that");
}

}  // namespace engine::detail
