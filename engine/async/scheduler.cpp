#include "engine/async/scheduler.h"

#include "engine/async/uncaught.h"

#include <glib.h>

#include <deque>
#include <thread>

namespace engine {
namespace {

struct TaskQueue {
    std::deque<std::function<void()>> tasks;
    guint sourceId = 0;
};

// Static initialisation runs on the thread that starts the program.
const std::thread::id mainThreadId = std::this_thread::get_id();

TaskQueue& queue() {
    static TaskQueue q;
    return q;
}

// Drains what is queued now and what those tasks queue, so a chain of
// continuations completes within one loop turn, before timers and I/O.
void runQueued(TaskQueue& q) {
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

bool onMainThread() { return std::this_thread::get_id() == mainThreadId; }

void postTaskFromAnyThread(std::function<void()> task) {
    if (onMainThread()) {
        postTask(std::move(task));
        return;
    }
    // An idle source of its own: adding one to the default context is thread-safe, the queue is not.
    g_idle_add_full(
        G_PRIORITY_DEFAULT,
        [](gpointer data) -> gboolean {
            postTask(std::move(*static_cast<std::function<void()>*>(data)));
            return G_SOURCE_REMOVE;
        },
        new std::function<void()>(std::move(task)),
        [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

std::size_t pendingTaskCount() { return queue().tasks.size(); }

}  // namespace engine
