#include "engine/async/worker.h"

#include <glib.h>

#include <atomic>
#include <thread>

namespace engine::detail {
namespace {

struct Job {
    std::function<void()> job;
    std::function<void()> done;
};

std::atomic<int> inFlight{0};

GThreadPool* pool() {
    static GThreadPool* p = [] {
        int threads = std::max(2u, std::thread::hardware_concurrency());
        return g_thread_pool_new(
            [](gpointer data, gpointer) {
                auto* job = static_cast<Job*>(data);
                job->job();
                // Back to the main loop; the done callback owns the job from here.
                g_idle_add_full(
                    G_PRIORITY_DEFAULT,
                    [](gpointer d) -> gboolean {
                        auto* j = static_cast<Job*>(d);
                        j->done();
                        return G_SOURCE_REMOVE;
                    },
                    job, [](gpointer d) { delete static_cast<Job*>(d); });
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
    g_thread_pool_push(pool(), new Job{std::move(job), std::move(done)}, nullptr);
}

}  // namespace engine::detail

namespace engine {

void beginBackgroundWork() { detail::inFlight.fetch_add(1, std::memory_order_relaxed); }
void endBackgroundWork() { detail::inFlight.fetch_sub(1, std::memory_order_release); }
int backgroundWorkInFlight() { return detail::inFlight.load(std::memory_order_acquire); }

}  // namespace engine
