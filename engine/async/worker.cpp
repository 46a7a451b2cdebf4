#include "engine/async/worker.h"

#include "engine/async/scheduler.h"
#include "engine/async/thread_priority.h"

#include <glib.h>

#include <algorithm>
#include <atomic>
#include <deque>
#include <mutex>
#include <thread>

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace engine::detail {
namespace {

struct Job {
    std::function<void()> job;
    std::function<void()> done;
};

// Jobs go to the pool threads, and back to the main loop, under a mutex the
// thread sanitizer sees (GLib's own locks it cannot), as postTaskFromAnyThread's do.
struct Jobs {
    std::mutex mutex;
    std::deque<Job> waiting;
};

Jobs& jobs() {
    // Never destroyed: a pool thread may still take a job while the program exits.
    static auto* all = new Jobs();
    return *all;
}

std::atomic<int> inFlight{0};

GThreadPool* pool() {
    static GThreadPool* p = [] {
        int threads = std::max(2u, std::thread::hardware_concurrency());
        return g_thread_pool_new(
            [](gpointer, gpointer) {
                Job job;
                {
                    std::lock_guard lock(jobs().mutex);
                    job = std::move(jobs().waiting.front());
                    jobs().waiting.pop_front();
                }
                // Behind the UI thread while it runs: decoding a reply must not take the turn that paints
                // the next frame. Put back after, as GLib may lend this thread to other pools.
                const auto self = static_cast<id_t>(syscall(SYS_gettid));
                const int priority = getpriority(PRIO_PROCESS, self);
                putThreadBehindUi(5);
                job.job();
                (void)setpriority(PRIO_PROCESS, self, priority);
                // What the work holds goes before its caller hears it is done.
                job.job = nullptr;
                postTaskFromAnyThread(std::move(job.done));
                // Only once the result waits on the loop, so a look at both never sees neither.
                endBackgroundWork();
            },
            nullptr, threads, FALSE, nullptr);
    }();
    return p;
}

}  // namespace

void runJobOnWorker(std::function<void()> job, std::function<void()> done) {
    beginBackgroundWork();
    {
        std::lock_guard lock(jobs().mutex);
        jobs().waiting.push_back(Job{std::move(job), std::move(done)});
    }
    // One pool run per job: each takes the oldest waiting.
    g_thread_pool_push(pool(), GINT_TO_POINTER(1), nullptr);
}

}  // namespace engine::detail

namespace engine {

void beginBackgroundWork() { detail::inFlight.fetch_add(1, std::memory_order_relaxed); }
void endBackgroundWork() { detail::inFlight.fetch_sub(1, std::memory_order_release); }
int backgroundWorkInFlight() { return detail::inFlight.load(std::memory_order_acquire); }

void putThreadBehindUi(int niceness) {
    // A thread's own niceness, by its id, from where it stands now; lowering it needs no privilege.
    (void)setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), getpriority(PRIO_PROCESS, 0) + niceness);
}

}  // namespace engine
