#include "testing/loop.h"

#include "engine/async/clock.h"
#include "engine/async/scheduler.h"
#include "engine/async/worker.h"

#include <glib.h>

#include <algorithm>
#include <memory>
#include <optional>

namespace testing_support {

namespace {

// Longest a quiet loop sleeps before the predicate is looked at again: a
// condition that changes without waking the loop (a file, another process)
// is seen this late at most.
constexpr gint64 kLongestSleepUs = 10'000;

// Sleeps until the loop has work (a reply, a frame, a worker's result, a
// child's exit) or the wake-up comes, and runs that work.
void waitForWork(GMainContext* context, gint64 untilUs) {
    const gint64 left = std::clamp<gint64>(untilUs - g_get_monotonic_time(), 0, kLongestSleepUs);
    GSource* wake = g_timeout_source_new(guint((left + 999) / 1000));
    g_source_set_callback(wake, [](gpointer) { return gboolean(G_SOURCE_REMOVE); }, nullptr, nullptr);
    g_source_attach(wake, context);
    g_main_context_iteration(context, TRUE);
    g_source_destroy(wake);
    g_source_unref(wake);
}

// Virtual time now, when a virtual clock is current.
std::optional<engine::Duration> virtualNow() {
    const auto clock = std::dynamic_pointer_cast<engine::VirtualClock>(engine::Clock::currentShared());
    return clock ? std::optional(clock->monotonicNow()) : std::nullopt;
}

}  // namespace

bool pumpUntil(const std::function<bool()>& pred, std::chrono::milliseconds limit) {
    const gint64 deadline = g_get_monotonic_time() + limit.count() * 1000;
    GMainContext* context = g_main_context_default();
    for (;;) {
        const auto before = virtualNow();
        if (pred()) return true;
        if (g_get_monotonic_time() >= deadline) return false;
        if (g_main_context_iteration(context, FALSE)) continue;
        // A condition that moves virtual time on is what drives the test: it
        // is asked again at once. Otherwise a quiet loop blocks rather than spins.
        if (const auto after = virtualNow(); after && after != before) {
            g_usleep(200);
        } else {
            waitForWork(context, deadline);
        }
    }
}

bool loopHasReadyWork() { return g_main_context_pending(g_main_context_default()); }

bool loopIsQuiet() { return engine::backgroundWorkInFlight() == 0 && !loopHasReadyWork(); }

}  // namespace testing_support
