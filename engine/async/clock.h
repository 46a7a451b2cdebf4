#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace engine {

using Duration = std::chrono::microseconds;
using std::chrono::hours;
using std::chrono::milliseconds;
using std::chrono::minutes;
using std::chrono::seconds;

// The one source of time for the application. Timers, delays, retries and
// debounces all read it, so tests can swap in a VirtualClock.
class Clock {
public:
    using TimerId = std::uint64_t;

    virtual ~Clock() = default;
    // Monotonic time since an arbitrary start.
    virtual Duration monotonicNow() const = 0;
    // Wall-clock time in microseconds since the Unix epoch (UTC).
    virtual std::int64_t wallNowMicros() const = 0;
    // Runs callback on the main loop once delay has passed.
    virtual TimerId schedule(Duration delay, std::function<void()> callback) = 0;
    virtual void cancel(TimerId id) = 0;

    static Clock& current();
    static std::shared_ptr<Clock> currentShared();
    // Replaces the clock; pass nullptr to go back to the system clock.
    static void setCurrent(std::shared_ptr<Clock> clock);
};

class SystemClock final : public Clock {
public:
    Duration monotonicNow() const override;
    std::int64_t wallNowMicros() const override;
    TimerId schedule(Duration delay, std::function<void()> callback) override;
    void cancel(TimerId id) override;
    ~SystemClock() override;

private:
    struct Pending;
    std::map<TimerId, unsigned> sources_;
    TimerId nextId_ = 1;
};

// Time that moves only when a test advances it. Advancing fires due timers in
// time order and runs the main loop after each, so continuations they start
// (and timers those schedule) happen within the same advance.
class VirtualClock final : public Clock {
public:
    explicit VirtualClock(std::int64_t wallStartMicros = 1767225600000000);  // 2026-01-01T00:00:00Z

    Duration monotonicNow() const override { return now_; }
    std::int64_t wallNowMicros() const override { return wallStart_ + now_.count(); }
    TimerId schedule(Duration delay, std::function<void()> callback) override;
    void cancel(TimerId id) override;

    void advance(Duration by);
    // Advances to the next pending timer and fires it; false when none is pending.
    bool advanceToNextTimer();
    std::size_t pendingTimers() const { return timers_.size(); }
    // When the earliest pending timer is due; none when nothing is pending.
    std::optional<Duration> nextDue() const {
        if (timers_.empty()) return std::nullopt;
        return timers_.begin()->first.first;
    }

private:
    void fireDue(Duration until);

    Duration now_{0};
    std::int64_t wallStart_;
    // Ordered by (due, id): equal deadlines fire in scheduling order.
    std::map<std::pair<Duration, TimerId>, std::function<void()>> timers_;
    std::map<TimerId, Duration> dueById_;
    TimerId nextId_ = 1;
};

// Installs a VirtualClock for the lifetime of this object.
class ScopedVirtualClock {
public:
    ScopedVirtualClock();
    ~ScopedVirtualClock();
    VirtualClock& operator*() { return *clock_; }
    VirtualClock* operator->() { return clock_.get(); }

private:
    std::shared_ptr<VirtualClock> clock_;
};

// Runs pending main-loop work without blocking until nothing is ready.
void runLoopUntilIdle();

}  // namespace engine
