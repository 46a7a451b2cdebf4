/*
 * Supplies the time and one-shot timers, from GLib in SystemClock or from a counter moved by hand
 * in VirtualClock, with the current clock held in one shared slot. Timer callbacks of both go
 * through runGuarded, so a throwing one is reported and the loop carries on. Ids start at 1 in
 * each clock, so a timer has to be cancelled on the clock that scheduled it.
 */
#include "engine/async/clock.h"

#include "engine/async/scheduler.h"
#include "engine/async/uncaught.h"

#include <glib.h>

#include <algorithm>

namespace engine {
namespace {

std::shared_ptr<Clock>& clockSlot() {
    static std::shared_ptr<Clock> clock = std::make_shared<SystemClock>();
    return clock;
}

void runGuarded(const std::function<void()>& callback) {
    try {
        callback();
    } catch (...) {
        reportUncaughtError(std::current_exception(), captureStackText());
    }
}

}  // namespace

Clock& Clock::current() { return *clockSlot(); }

std::shared_ptr<Clock> Clock::currentShared() { return clockSlot(); }

void Clock::setCurrent(std::shared_ptr<Clock> clock) {
    clockSlot() = clock ? std::move(clock) : std::make_shared<SystemClock>();
}

// --- SystemClock ---

struct SystemClock::Pending {
    SystemClock* clock;
    TimerId id;
    std::function<void()> callback;
};

Duration SystemClock::monotonicNow() const { return Duration(g_get_monotonic_time()); }

std::int64_t SystemClock::wallNowMicros() const { return g_get_real_time(); }

Clock::TimerId SystemClock::schedule(Duration delay, std::function<void()> callback) {
    TimerId id = nextId_++;
    auto* pending = new Pending{this, id, std::move(callback)};
    // Round up so a timer never fires before its delay has passed; a delay past
    // what GLib can hold (about 49 days, or Duration::max() meaning "never") waits that long.
    constexpr std::int64_t maxMicros = std::int64_t{G_MAXUINT} * 1000;
    const std::int64_t micros = std::clamp<std::int64_t>(delay.count(), 0, maxMicros);
    // 999 is added before dividing: 1 microsecond waits 1 ms, 1000 also wait 1 ms and 1001 wait 2
    // ms.
    auto ms = static_cast<guint>((micros + 999) / 1000);
    guint source = g_timeout_add_full(
        G_PRIORITY_DEFAULT, ms,
        [](gpointer data) -> gboolean {
            auto* p = static_cast<Pending*>(data);
            // The entry goes before the callback runs, so a callback that cancels its own id finds
            // nothing and leaves the source being dispatched alone.
            p->clock->sources_.erase(p->id);
            runGuarded(p->callback);
            return G_SOURCE_REMOVE;
        },
        pending, [](gpointer data) { delete static_cast<Pending*>(data); });
    sources_[id] = source;
    return id;
}

void SystemClock::cancel(TimerId id) {
    auto it = sources_.find(id);
    if (it == sources_.end()) return;
    g_source_remove(it->second);
    sources_.erase(it);
}

SystemClock::~SystemClock() {
    // Each Pending holds a bare pointer to this clock, so no source may outlive it.
    for (auto& [id, source] : sources_) g_source_remove(source);
}

// --- VirtualClock ---

VirtualClock::VirtualClock(std::int64_t wallStartMicros) : wallStart_(wallStartMicros) {}

Clock::TimerId VirtualClock::schedule(Duration delay, std::function<void()> callback) {
    TimerId id = nextId_++;
    // Saturate: now_ + Duration::max() would wrap into the past and fire at once.
    Duration due = delay >= Duration::max() - now_ ? Duration::max() : now_ + std::max(delay, Duration(0));
    timers_.emplace(std::make_pair(due, id), std::move(callback));
    dueById_[id] = due;
    return id;
}

void VirtualClock::cancel(TimerId id) {
    auto it = dueById_.find(id);
    if (it == dueById_.end()) return;
    timers_.erase({it->second, id});
    dueById_.erase(it);
}

void VirtualClock::fireDue(Duration until) {
    runLoopUntilIdle();
    // The first timer is looked up anew on each pass, so one scheduled by a callback fires too if
    // it is due by then. Advancing 10 ms from 0 with a timer at 4 ms that schedules another 3 ms
    // ahead fires them at 4 and 7, and advance() then sets now_ to 10.
    while (!timers_.empty() && timers_.begin()->first.first <= until) {
        // Taken out before it runs, so the callback may schedule or cancel timers without touching
        // the entry in use.
        auto node = timers_.extract(timers_.begin());
        dueById_.erase(node.key().second);
        now_ = std::max(now_, node.key().first);
        runGuarded(node.mapped());
        runLoopUntilIdle();
    }
}

void VirtualClock::advance(Duration by) {
    Duration target = now_ + by;
    fireDue(target);
    now_ = target;
    runLoopUntilIdle();
}

bool VirtualClock::advanceToNextTimer() {
    runLoopUntilIdle();
    if (timers_.empty()) return false;
    fireDue(timers_.begin()->first.first);
    return true;
}

ScopedVirtualClock::ScopedVirtualClock() : clock_(std::make_shared<VirtualClock>()) { Clock::setCurrent(clock_); }

ScopedVirtualClock::~ScopedVirtualClock() { Clock::setCurrent(nullptr); }

void runLoopUntilIdle() {
    GMainContext* context = g_main_context_default();
    // Bounded so a task that endlessly requeues itself cannot hang a test.
    for (int i = 0; i < 100000; ++i) {
        // Stops once the context has dispatched nothing and no task is pending; either one alone
        // is not enough.
        if (!g_main_context_iteration(context, FALSE) && pendingTaskCount() == 0) break;
    }
}

}  // namespace engine
