#include "engine/async/scheduler.h"

#include "engine/async/uncaught.h"

#include <glib.h>

#include <deque>

namespace engine {
namespace {

struct TaskQueue {
    std::deque<std::function<void()>> tasks;
    guint sourceId = 0;
};

TaskQueue& queue() {
    static TaskQueue q;
    return q;
}

gboolean drain(gpointer) {
    auto& q = queue();
    // Drain what is queued now and what those tasks queue, so a chain of
    // continuations completes within one loop turn, before timers and I/O.
    while (!q.tasks.empty()) {
        auto task = std::move(q.tasks.front());
        q.tasks.pop_front();
        try {
            task();
        } catch (...) {
            reportUncaughtError(std::current_exception(), captureStackText());
        }
    }
    q.sourceId = 0;
    return G_SOURCE_REMOVE;
}

}  // namespace

void postTask(std::function<void()> task) {
    auto& q = queue();
    q.tasks.push_back(std::move(task));
    if (q.sourceId == 0) {
        q.sourceId = g_idle_add_full(G_PRIORITY_DEFAULT, drain, nullptr, nullptr);
    }
}

std::size_t pendingTaskCount() { return queue().tasks.size(); }

}  // namespace engine
