// The wait for a newly linked account on the virtual clock: when checks run,
// what each way of ending gives, and that nothing is left running after.
#include "vondi_common/services/integration_connection_poller.h"

#include "engine/async/async.h"
#include "testing/loop.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>

namespace vondi {
namespace {

using engine::Completer;
using engine::Future;
using testing_support::pumpUntilIdle;

// Runs a poller on a virtual clock, so that two minutes of waiting cost no real time. A test hands
// poll() a check, usually one built by checkThat that counts itself and notes its time, then steps
// the clock with advance, which also runs the loop until idle so that woken coroutines finish
// before the next expectation. The future's answer is then read together with idle() and the
// clock's pending timers, which show whether an ended poll left something behind.
class PollerTest : public ::testing::Test {
protected:
    engine::ScopedVirtualClock clock;
    int checks = 0;
    std::vector<engine::Duration> checkedAt;
    // Initialised from clock, so it must stay declared after it: members are built in declaration
    // order.
    engine::Duration start = clock->monotonicNow();

    // Answers with answer() at each check.
    std::function<Future<bool>()> checkThat(std::function<bool()> answer) {
        // The captures live in the closure and not in the coroutine frame, so the function handed
        // to poll() has to outlive a running check.
        return [this, answer]() -> Future<bool> {
            ++checks;
            checkedAt.push_back(clock->monotonicNow() - start);
            co_return answer();
        };
    }
    void advance(engine::Duration by) {
        clock->advance(by);
        pumpUntilIdle();
    }
};

TEST_F(PollerTest, ASuccessfulFirstCheckAnswersOneIntervalInAndLeavesNoTimer) {
    IntegrationConnectionPoller poller;
    auto result = poller.poll(checkThat([] { return true; }));
    // 1999 ms stops one millisecond short of the 2 s interval and the next step lands exactly on
    // it, which pins the boundary from both sides.
    advance(std::chrono::milliseconds(1999));
    EXPECT_EQ(checks, 0) << "never at once";
    advance(std::chrono::milliseconds(1));
    ASSERT_TRUE(result.isDone());
    EXPECT_TRUE(result.value());
    EXPECT_TRUE(poller.idle());
    EXPECT_EQ(clock->pendingTimers(), 0u);
}

TEST_F(PollerTest, ChecksEveryIntervalUntilTheTimeoutAndNoneAfter) {
    IntegrationConnectionPoller poller;
    auto result = poller.poll(checkThat([] { return false; }));
    // 60 steps of 2 s make up the 120 s timeout, and stepping by one interval gives each check its
    // own clock reading.
    for (int i = 0; i < 60; ++i) advance(std::chrono::seconds(2));
    ASSERT_TRUE(result.isDone());
    EXPECT_FALSE(result.value());
    // The 60th pause ends with the deadline at 120 s: 59 checks, 2 s apart.
    EXPECT_EQ(checks, 59);
    EXPECT_EQ(checkedAt.front(), std::chrono::seconds(2));
    EXPECT_EQ(checkedAt.back(), std::chrono::seconds(118));
    advance(std::chrono::seconds(10));
    EXPECT_EQ(checks, 59);
    EXPECT_TRUE(poller.idle());
    EXPECT_EQ(clock->pendingTimers(), 0u);
}

TEST_F(PollerTest, StopOrANewerPollEndsAPauseWithFalse) {
    IntegrationConnectionPoller poller;
    auto first = poller.poll(checkThat([] { return false; }));
    advance(std::chrono::seconds(1));
    poller.stop();
    pumpUntilIdle();
    ASSERT_TRUE(first.isDone());
    EXPECT_FALSE(first.value());
    EXPECT_TRUE(poller.idle());

    // A second poll during the first one's pause takes the poller over, with its own 120 s.
    auto older = poller.poll(checkThat([] { return false; }));
    advance(std::chrono::seconds(3));
    auto newer = poller.poll(checkThat([] { return false; }));
    pumpUntilIdle();
    ASSERT_TRUE(older.isDone());
    EXPECT_FALSE(older.value());
    // The older poll began 3 s earlier, so its deadline would fall 117 s into the newer one. At
    // 118 s that moment has passed and the newer poll still has 2 s left.
    advance(std::chrono::seconds(118));
    EXPECT_FALSE(newer.isDone()) << "the older poll's deadline is not the newer one's";
    advance(std::chrono::seconds(2));
    ASSERT_TRUE(newer.isDone());
    EXPECT_FALSE(newer.value());
    EXPECT_EQ(poller.idle(), true);
}

TEST_F(PollerTest, ACheckStillRunningAtTheDeadlineCountsForNothing) {
    IntegrationConnectionPoller poller;
    Completer<bool> answer;
    auto result = poller.poll([&]() -> Future<bool> {
        ++checks;
        return answer.future();
    });
    advance(std::chrono::seconds(2));
    ASSERT_EQ(checks, 1);
    // 2 s + 118 s reaches the 120 s deadline while the check still waits on answer, so the true
    // completed next comes too late.
    advance(std::chrono::seconds(118));
    answer.complete(true);
    pumpUntilIdle();
    ASSERT_TRUE(result.isDone());
    EXPECT_FALSE(result.value());
    EXPECT_TRUE(poller.idle());
}

TEST_F(PollerTest, AFailingCheckFailsThePollAndLeavesThePollerIdle) {
    IntegrationConnectionPoller poller;
    auto result = poller.poll([]() -> Future<bool> {
        // The co_return below is never reached, but it makes the lambda a coroutine, so the
        // exception is raised inside a coroutine body and not in a plain call.
        throw std::runtime_error("reload failed");
        co_return false;
    });
    advance(std::chrono::seconds(2));
    ASSERT_TRUE(result.isDone());
    ASSERT_TRUE(result.hasError());
    try {
        std::rethrow_exception(result.error());
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "reload failed");
    }
    EXPECT_TRUE(poller.idle());
    EXPECT_EQ(clock->pendingTimers(), 0u);
}

TEST_F(PollerTest, APollerDestroyedMidPollLeavesNoTimerToFire) {
    Future<bool> result;
    {
        auto poller = std::make_unique<IntegrationConnectionPoller>();
        result = poller->poll(checkThat([] { return false; }));
        // At 3 s one check has run, at 2 s, and the poller is pausing for the next when the scope
        // destroys it.
        advance(std::chrono::seconds(3));
    }
    pumpUntilIdle();
    ASSERT_TRUE(result.isDone());
    EXPECT_FALSE(result.value());
    EXPECT_EQ(clock->pendingTimers(), 0u);
    advance(std::chrono::seconds(200));
    EXPECT_EQ(checks, 1);
}

}  // namespace
}  // namespace vondi
