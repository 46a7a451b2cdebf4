#include "testing/loop.h"

#include "engine/async/scheduler.h"
#include "engine/async/worker.h"

#include <glib.h>

namespace testing_support {

bool pumpUntil(const std::function<bool()>& pred, std::chrono::milliseconds limit) {
    const gint64 deadline = g_get_monotonic_time() + limit.count() * 1000;
    GMainContext* context = g_main_context_default();
    while (!pred()) {
        if (g_get_monotonic_time() >= deadline) return false;
        // Block briefly so real I/O and timers can arrive without spinning.
        if (!g_main_context_iteration(context, FALSE)) {
            g_usleep(200);
        }
    }
    return true;
}

bool loopHasReadyWork() { return g_main_context_pending(g_main_context_default()); }

bool loopIsQuiet() { return engine::backgroundWorkInFlight() == 0 && !loopHasReadyWork(); }

}  // namespace testing_support
