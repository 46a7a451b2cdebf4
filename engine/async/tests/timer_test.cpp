/*
 * Checks timers, delays and timeouts mostly on a clock that the tests move by hand. The
 * ScopedVirtualClock comes before the first timer, because a timer takes the current clock when it
 * is armed; advance then runs whatever falls due. Only the last test measures a real delay.
 */
#include "engine/async/async.h"
#include "testing/loop.h"

#include <gtest/gtest.h>

using namespace engine;
using testing_support::pumpUntilIdle;
using testing_support::runUntilComplete;

TEST(Timer, FiresOnceAtItsDeadlineAndNeverAfterCancel) {
    ScopedVirtualClock clock;
    int fired = 0;
    Timer t(seconds(5), [&] { ++fired; });
    EXPECT_TRUE(t.isActive());
    // One millisecond short of the deadline nothing may happen; the next one reaches 5000 exactly,
    // and that is enough to fire.
    clock->advance(milliseconds(4999));
    EXPECT_EQ(fired, 0);
    clock->advance(milliseconds(1));
    EXPECT_EQ(fired, 1);
    EXPECT_FALSE(t.isActive());

    Timer cancelled(seconds(1), [&] { ++fired; });
    cancelled.cancel();
    clock->advance(seconds(10));
    EXPECT_EQ(fired, 1);

    {
        Timer destroyed(seconds(1), [&] { ++fired; });
    }
    clock->advance(seconds(10));
    EXPECT_EQ(fired, 1);
}

TEST(Timer, RestartPushesTheDeadline) {
    ScopedVirtualClock clock;
    int fired = 0;
    Timer debounce(seconds(1), [&] { ++fired; });
    clock->advance(milliseconds(900));
    // Restarting at 900 ms moves the deadline from 1000 to 1900, so the check at 1800 still finds
    // nothing and the one at 1900 finds a single call.
    debounce.restart();
    clock->advance(milliseconds(900));
    EXPECT_EQ(fired, 0);
    clock->advance(milliseconds(100));
    EXPECT_EQ(fired, 1);
}

TEST(Timer, PeriodicTicksUntilCancelled) {
    ScopedVirtualClock clock;
    std::vector<int> ticks;
    PeriodicTimer p(seconds(5), [&](int tick) { ticks.push_back(tick); });
    // Ticks are due at 5, 10 and 15 seconds, and a single advance has to run all three although
    // each is scheduled by the one before. The next, at 20, lies beyond 16.
    clock->advance(seconds(16));
    EXPECT_EQ(ticks, (std::vector<int>{1, 2, 3}));
    p.cancel();
    clock->advance(seconds(20));
    EXPECT_EQ(ticks.size(), 3u);
}

namespace {
// A retry loop of the kind the HTTP layer runs: virtual time must drive it.
Future<int> retryThreeTimes(std::vector<std::int64_t>* attemptsAtMs) {
    Duration wait = seconds(1);
    for (int attempt = 0; attempt < 3; ++attempt) {
        attemptsAtMs->push_back(std::chrono::duration_cast<milliseconds>(Clock::current().monotonicNow()).count());
        // There is no wait after the last attempt. Waits of 1 and 2 seconds put the attempts at 0,
        // 1000 and 3000 ms.
        if (attempt < 2) {
            co_await delay(wait);
            wait *= 2;
        }
    }
    co_return 3;
}
}  // namespace

TEST(Timer, VirtualTimeDrivesAwaitedDelays) {
    ScopedVirtualClock clock;
    std::vector<std::int64_t> at;
    auto f = retryThreeTimes(&at);
    // The second delay is scheduled only once the first has fired, so this one advance must also
    // resume the coroutine and pick up its new timer.
    clock->advance(seconds(3));
    ASSERT_TRUE(f.isDone());
    EXPECT_EQ(at, (std::vector<std::int64_t>{0, 1000, 3000}));
}

TEST(Timer, DelayAbortsWithSignal) {
    ScopedVirtualClock clock;
    AbortController controller;
    auto f = delay(seconds(10), controller.signal());
    clock->advance(seconds(1));
    controller.abort();
    EXPECT_THROW(runUntilComplete(f), AbortedError);
    EXPECT_EQ(clock->pendingTimers(), 0u);
}

TEST(Timer, WithTimeoutAbortsTheWrappedWork) {
    ScopedVirtualClock clock;
    bool sawAbort = false;
    auto f = withTimeout(seconds(30), [&](AbortSignal signal) -> Future<int> {
        try {
            co_await delay(seconds(60), signal);
        } catch (const AbortedError&) {
            sawAbort = true;
            // The work sees AbortedError, but the caller of withTimeout must get TimeoutError even
            // though this one is rethrown.
            throw;
        }
        co_return 1;
    });
    clock->advance(seconds(30));
    EXPECT_THROW(runUntilComplete(f), TimeoutError);
    EXPECT_TRUE(sawAbort);

    auto fast = withTimeout(seconds(30), [](AbortSignal) -> Future<int> { co_return 5; });
    EXPECT_EQ(runUntilComplete(fast), 5);
}

TEST(Timer, WithTimeoutKeepsTheWorkClosureUntilTheWorkEnds) {
    ScopedVirtualClock clock;
    auto token = std::make_shared<std::string>("captured by the work");
    std::weak_ptr<std::string> watch = token;
    // The closure becomes the token's only owner, so watch shows whether withTimeout still keeps
    // the closure.
    auto work = [token = std::move(token)](AbortSignal signal) -> Future<std::string> {
        co_await delay(seconds(1), signal);
        co_return *token;  // read through the closure after the suspension
    };
    auto f = withTimeout(seconds(30), std::move(work));
    EXPECT_FALSE(watch.expired());
    clock->advance(seconds(1));
    EXPECT_EQ(runUntilComplete(f), "captured by the work");
    pumpUntilIdle();
    EXPECT_TRUE(watch.expired());  // and let go of it afterwards
}

TEST(Timer, AnEndlessDelayNeverFires) {
    {
        ScopedVirtualClock clock;
        clock->advance(seconds(5));  // now + max would wrap into the past
        int fired = 0;
        Timer never(Duration::max(), [&] { ++fired; });
        clock->advance(hours(24 * 365));
        EXPECT_EQ(fired, 0);
        EXPECT_TRUE(never.isActive());
    }
    // The same check again without a virtual clock.
    int fired = 0;
    Timer never(Duration::max(), [&] { ++fired; });
    pumpUntilIdle();
    EXPECT_EQ(fired, 0);
    EXPECT_TRUE(never.isActive());
}

TEST(Timer, SystemClockFiresForReal) {
    auto f = delay(milliseconds(20));
    auto start = std::chrono::steady_clock::now();
    runUntilComplete(f);
    EXPECT_GE(std::chrono::steady_clock::now() - start, milliseconds(20));
}
