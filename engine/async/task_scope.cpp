#include "engine/async/task_scope.h"

#include <algorithm>
#include <vector>

namespace engine {

struct TaskScope::State {
    AbortController controller;
    std::vector<std::shared_ptr<detail::FutureStateBase>> tasks;
    bool closed = false;
};

namespace detail {

void cancelTaskChain(FutureStateBase& task) {
    // The chain of coroutines working for the task, outermost first. Each is
    // kept alive by its own frame until destroyed, so the links stay valid.
    std::vector<FutureStateBase*> chain;
    for (FutureStateBase* link = &task; link && link->frame; link = link->awaiting) {
        chain.push_back(link);
        FutureStateBase* next = link->awaiting;
        // A future that others await too is not this task's to end.
        if (next && next->waiterCount() > 1) break;
    }
    for (FutureStateBase* link : chain) {
        if (link->awaiting) {
            // What the frame awaited fails with the scope's abort (or later); its
            // other awaiters, if any, still see the error.
            link->awaiting->markErrorObserved();
            std::coroutine_handle<> frame = link->frame;
            frame.destroy();
        } else {
            link->cancelled = true;  // running now: it ends at its next co_await
        }
    }
}

}  // namespace detail

TaskScope::TaskScope() : state_(std::make_shared<State>()) {}

TaskScope::~TaskScope() { close(); }

AbortSignal TaskScope::signal() const { return state_->controller.signal(); }

bool TaskScope::closed() const { return state_->closed; }

std::size_t TaskScope::activeCount() const {
    return static_cast<std::size_t>(
        std::count_if(state_->tasks.begin(), state_->tasks.end(), [](const auto& t) { return !t->done(); }));
}

std::weak_ptr<const void> TaskScope::liveness() const { return state_; }

void TaskScope::adopt(std::shared_ptr<detail::FutureStateBase> task) {
    if (!task) throw EmptyFutureError();
    if (state_->closed) {
        task->markErrorObserved();
        detail::cancelTaskChain(*task);
        return;
    }
    if (task->done()) {
        if (task->hasError()) reportUncaughtError(task->error(), task->stackText());
        return;
    }
    state_->tasks.push_back(task);
    std::weak_ptr<State> weak = state_;
    detail::FutureStateBase* raw = task.get();
    task->addWaiter([weak, raw] {
        auto state = weak.lock();
        if (!state || state->closed) return;
        auto it = std::find_if(state->tasks.begin(), state->tasks.end(), [raw](const auto& t) { return t.get() == raw; });
        if (it == state->tasks.end()) return;
        auto done = std::move(*it);
        state->tasks.erase(it);
        if (done->hasError()) reportUncaughtError(done->error(), done->stackText());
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
        task->markErrorObserved();
        detail::cancelTaskChain(*task);
    }
}

TaskScope& applicationTasks() {
    // Never destroyed: tasks may still be queued when static destruction runs.
    static auto* scope = new TaskScope();
    return *scope;
}

}  // namespace engine
