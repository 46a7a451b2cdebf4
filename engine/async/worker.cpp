#include "engine/async/worker.h"

#include "engine/async/scheduler.h"
#include "engine/async/thread_priority.h"

#include <glib.h>

#include <algorithm>
#include <atomic>
#include <deque>
#include <mutex>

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
        // As many threads as the cores the process may run on (its affinity, not the machine's count),
        // each behind the UI thread: decoding a reply must not take the turn that paints the next frame.
        // The pool is exclusive, so the lowered priority stays with these threads and never reaches
        // threads GLib lends to other pools.
        const int threads = static_cast<int>(std::max(2u, g_get_num_processors()));
        return g_thread_pool_new(
            [](gpointer, gpointer) {
                thread_local const bool behind = [] {
                    putThreadBehindUi(5);
                    return true;
                }();
                (void)behind;
                Job job;
                {
                    std::lock_guard lock(jobs().mutex);
                    job = std::move(jobs().waiting.front());
                    jobs().waiting.pop_front();
                }
                job.job();
                // What the work holds goes before its caller hears it is done.
                job.job = nullptr;
                postTaskFromAnyThread(std::move(job.done));
                // Only once the result waits on the loop, so a look at both never sees neither.
                endBackgroundWork();
            },
            nullptr, threads, TRUE, nullptr);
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
    // A thread's own niceness, by its id; lowering it needs no privilege.
    (void)setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), getpriority(PRIO_PROCESS, 0) + niceness);
}

}  // namespace engine
