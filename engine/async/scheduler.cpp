#include "engine/async/scheduler.h"

#include "engine/async/future.h"
#include "engine/async/uncaught.h"

#include <glib.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <deque>
#include <mutex>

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

// Drains what is queued now and what those tasks queue, so a chain of
// continuations completes within one loop turn, before timers and I/O.
void runQueued(TaskQueue& q) {
    // A nested loop run from a coroutine's code (a modal dialog, a test pumping) runs these as
    // the loop itself would: outside that coroutine.
    detail::OutsideTasks outside;
    while (!q.tasks.empty()) {
        auto task = std::move(q.tasks.front());
        q.tasks.pop_front();
        try {
            task();
        } catch (...) {
            reportUncaughtError(std::current_exception(), captureStackText());
        }
    }
}

gboolean drain(gpointer) {
    auto& q = queue();
    runQueued(q);
    // A nested run may have ended this source and queued work under a new one.
    if (q.sourceId == g_source_get_id(g_main_current_source())) q.sourceId = 0;
    return G_SOURCE_REMOVE;
}

// Tasks handed over by other threads, oldest first.
struct CrossThreadTasks {
    std::mutex mutex;
    std::deque<std::function<void()>> tasks;
};

CrossThreadTasks& crossThreadTasks() {
    // Never destroyed: a worker may still hand over work while the program exits.
    static auto* handoff = new CrossThreadTasks();
    return *handoff;
}

}  // namespace

void postTask(std::function<void()> task) {
    if (!onMainThread()) {
        postTaskFromAnyThread(std::move(task));
        return;
    }
    auto& q = queue();
    q.tasks.push_back(std::move(task));
    if (q.sourceId == 0) {
        GSource* source = g_idle_source_new();
        g_source_set_priority(source, G_PRIORITY_DEFAULT);
        // A task that runs a nested loop (a modal dialog, a test pumping) must
        // still see the tasks queued meanwhile, or it waits on them forever.
        g_source_set_can_recurse(source, TRUE);
        g_source_set_callback(source, drain, nullptr, nullptr);
        q.sourceId = g_source_attach(source, nullptr);
        g_source_unref(source);
    }
}

void runPostedTasks() { runQueued(queue()); }

// The thread that started the process: its thread id is the process id. Not the thread
// that ran the static initialisers: the runner loads the application library on a worker.
bool onMainThread() {
    static thread_local const bool isMain = syscall(SYS_gettid) == getpid();
    return isMain;
}

void postTaskFromAnyThread(std::function<void()> task) {
    if (onMainThread()) {
        postTask(std::move(task));
        return;
    }
    // The task goes over under a mutex the thread sanitizer sees (GLib's own
    // locks it cannot); an idle source of its own per task (adding one to the
    // default context is thread-safe) moves it to the queue in order.
    auto& handoff = crossThreadTasks();
    {
        std::lock_guard lock(handoff.mutex);
        handoff.tasks.push_back(std::move(task));
    }
    g_idle_add_full(
        G_PRIORITY_DEFAULT,
        [](gpointer) -> gboolean {
            auto& handoff = crossThreadTasks();
            std::function<void()> next;
            {
                std::lock_guard lock(handoff.mutex);
                if (handoff.tasks.empty()) return G_SOURCE_REMOVE;
                next = std::move(handoff.tasks.front());
                handoff.tasks.pop_front();
            }
            postTask(std::move(next));
            return G_SOURCE_REMOVE;
        },
        nullptr, nullptr);
}

std::size_t pendingTaskCount() { return queue().tasks.size(); }

}  // namespace engine
