#include "engine/async/async.h"
#include "testing/loop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

using namespace engine;
using testing_support::pumpUntilIdle;
using testing_support::runUntilComplete;

namespace {

struct TestError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

Future<int> awaitPlusOne(Future<int> f, std::vector<std::string>* log) {
    int v = co_await f;
    log->push_back("resumed");
    co_return v + 1;
}

Future<int> throwsAfterAwait(Future<int> f) {
    co_await f;
    throw TestError("boom");
}

Future<std::string> catchesFrom(Future<int> f) {
    try {
        co_await throwsAfterAwait(f);
        co_return "no error";
    } catch (const TestError& e) {
        co_return std::string("caught ") + e.what();
    }
}

}  // namespace

TEST(Future, ContinuationRunsFromLoopNotInlineInCompleter) {
    Completer<int> c;
    std::vector<std::string> log;
    auto f = awaitPlusOne(c.future(), &log);
    c.complete(41);
    log.push_back("after complete");
    EXPECT_FALSE(f.isDone());
    pumpUntilIdle();
    ASSERT_TRUE(f.isDone());
    EXPECT_EQ(f.value(), 42);
    EXPECT_EQ(log, (std::vector<std::string>{"after complete", "resumed"}));
}

TEST(Future, EagerAndMultiAwait) {
    int started = 0;
    auto make = [&]() -> Future<int> {
        ++started;
        co_return 7;
    };
    auto f = make();
    EXPECT_EQ(started, 1);  // runs before anyone awaits
    std::vector<std::string> log;
    auto a = awaitPlusOne(f, &log);
    auto b = awaitPlusOne(f, &log);
    EXPECT_EQ(runUntilComplete(a), 8);
    EXPECT_EQ(runUntilComplete(b), 8);
}

TEST(Future, ExceptionKeepsItsTypeAcrossAwaitsAndCarriesStackText) {
    Completer<int> c;
    auto caught = catchesFrom(c.future());
    auto raw = throwsAfterAwait(c.future());
    c.complete(1);
    EXPECT_EQ(runUntilComplete(caught), "caught boom");
    EXPECT_THROW(runUntilComplete(raw), TestError);
    EXPECT_FALSE(raw.stackText().empty());
}

TEST(Future, ErrorFutureFromACaughtExceptionKeepsItsType) {
    Future<int> failed;
    try {
        throw TestError("refused");
    } catch (...) {
        failed = makeErrorFuture<int>(std::current_exception());
    }
    EXPECT_THROW(runUntilComplete(failed), TestError);
    EXPECT_THROW(runUntilComplete(makeErrorFuture<int>(TestError("direct"))), TestError);
}

TEST(Future, UnawaitedFailureReachesUncaughtHandler) {
    std::vector<std::string> seen;
    std::vector<ErrorOrigin> origins;
    setUncaughtErrorHandler(UncaughtErrorHandler([&](std::exception_ptr e, const std::string&, ErrorOrigin origin) {
        seen.push_back(describeException(e));
        origins.push_back(origin);
    }));
    Completer<int> c;
    unawaited(throwsAfterAwait(c.future()));
    c.complete(1);
    pumpUntilIdle();
    setUncaughtErrorHandler(nullptr);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_NE(seen[0].find("boom"), std::string::npos);
    EXPECT_EQ(origins, std::vector<ErrorOrigin>{ErrorOrigin::zone});
}

TEST(Future, WhenAllKeepsOrderAndReportsFirstFailure) {
    Completer<int> a, b;
    auto all = whenAll(std::vector<Future<int>>{a.future(), b.future()});
    b.complete(2);
    a.complete(1);
    EXPECT_EQ(runUntilComplete(all), (std::vector<int>{1, 2}));

    Completer<int> c, d;
    auto failing = whenAll(std::vector<Future<int>>{c.future(), d.future()});
    d.completeError(TestError("second"));
    c.completeError(TestError("first"));
    try {
        runUntilComplete(failing);
        FAIL() << "expected an error";
    } catch (const TestError& e) {
        EXPECT_STREQ(e.what(), "first");
    }
}

TEST(Future, FailuresThatAreHandledAreNotReportedAsUncaught) {
    std::vector<std::string> seen;
    setUncaughtErrorHandler([&](std::exception_ptr e, const std::string&) { seen.push_back(describeException(e)); });
    {
        ScopedVirtualClock clock;
        Completer<int> a, b;
        auto all = whenAll(std::vector<Future<int>>{a.future(), b.future()});
        b.completeError(TestError("b"));
        a.completeError(TestError("a"));
        EXPECT_THROW(runUntilComplete(all), TestError);

        // Timed out, then the dropped work fails as well.
        Completer<int> slow;
        auto timed = withTimeout(seconds(1), [&](AbortSignal) { return slow.future(); });
        clock->advance(seconds(2));
        EXPECT_THROW(runUntilComplete(timed), TimeoutError);
        slow.completeError(TestError("late"));
        pumpUntilIdle();

        // first() takes one error; the next one is no longer its business.
        StreamController<int> controller;
        auto failed = controller.stream().first();
        controller.addError(std::make_exception_ptr(TestError("one")));
        controller.addError(std::make_exception_ptr(TestError("two")));
        EXPECT_THROW(runUntilComplete(failed), TestError);
        auto closed = controller.stream().first();
        controller.close();
        EXPECT_THROW(runUntilComplete(closed), std::runtime_error);
    }
    pumpUntilIdle();
    setUncaughtErrorHandler(nullptr);
    EXPECT_TRUE(seen.empty());
}

TEST(Future, CompletingTwiceIsAnError) {
    Completer<void> c;
    c.complete();
    EXPECT_THROW(c.complete(), FutureAlreadyCompletedError);
}

TEST(Scheduler, ATaskRunningANestedLoopStillSeesTasksQueuedMeanwhile) {
    // As a modal dialog run from a continuation does: without this every
    // continuation waits until the dialog closes.
    std::vector<std::string> log;
    postTask([&] {
        postTask([&] { log.push_back("inner"); });
        runLoopUntilIdle();
        log.push_back("outer done");
    });
    postTask([&] { log.push_back("next"); });
    pumpUntilIdle();
    EXPECT_EQ(log, (std::vector<std::string>{"next", "inner", "outer done"}));
    EXPECT_EQ(pendingTaskCount(), 0u);
}

TEST(Worker, ResultArrivesOnMainLoop) {
    auto mainThread = std::this_thread::get_id();
    std::thread::id workerThread;
    auto f = runOnWorker([&] {
        workerThread = std::this_thread::get_id();
        return 6 * 7;
    });
    auto resumedOn = [](Future<int> f) -> Future<std::thread::id> {
        co_await f;
        co_return std::this_thread::get_id();
    }(f);
    EXPECT_TRUE(runUntilComplete(resumedOn) == mainThread);
    EXPECT_EQ(f.value(), 42);
    EXPECT_TRUE(workerThread != mainThread);
}

// A decoding job must give way to the UI thread when both want a core.
TEST(Worker, JobsRunBehindTheUiThread) {
    const int uiPriority = getpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)));
    auto jobPriority = runOnWorker([] { return getpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid))); });
    const int job = runUntilComplete(jobPriority);
    // At the weakest priority there is nothing behind to go to.
    EXPECT_EQ(job, std::min(uiPriority + 5, 19));
}

// What the work captured is gone by the time its result arrives: a lock or a
// file it held is free to the code that continues.
TEST(Worker, CapturesAreReleasedBeforeTheResultArrives) {
    struct SlowToRelease {
        explicit SlowToRelease(std::atomic<bool>* flag) : released(flag) {}
        std::atomic<bool>* released;
        ~SlowToRelease() {
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
            released->store(true);
        }
    };
    std::atomic<bool> released{false};
    auto held = std::make_shared<SlowToRelease>(&released);
    auto f = runOnWorker([held = std::move(held)] { return 7; });
    EXPECT_EQ(runUntilComplete(f), 7);
    EXPECT_TRUE(released.load());
}

// A worker that gives up without completing: the future fails on the main loop,
// as a completion from the worker would arrive, while the main thread awaits it.
TEST(Completer, DroppedOnAnotherThreadFailsTheFutureOnTheMainLoop) {
    auto held = std::make_unique<Completer<int>>();
    auto future = held->future();
    auto awaiting = [](Future<int> f) -> Future<std::string> {
        try {
            co_await f;
            co_return "value";
        } catch (const BrokenPromiseError&) {
            co_return "broken promise";
        }
    }(future);
    std::atomic<bool> dropped = false;
    std::thread worker([&] {
        held.reset();
        dropped = true;
    });
    // The main thread keeps looking at the future while the worker drops it;
    // the loop does not run meanwhile, so nothing may have completed it yet.
    while (!dropped) {
        EXPECT_FALSE(future.isDone());
        std::this_thread::yield();
    }
    worker.join();
    EXPECT_FALSE(future.isDone());
    EXPECT_EQ(runUntilComplete(awaiting), "broken promise");

    // Handed to the loop, not failed on the worker.
    auto handedOver = std::make_unique<Completer<int>>();
    auto later = handedOver->future();
    std::thread([&] { handedOver.reset(); }).join();
    EXPECT_FALSE(later.isDone());
    pumpUntilIdle();
    EXPECT_TRUE(later.hasError());

    // Nobody holds the future: the drop is quiet.
    auto unheld = std::make_unique<Completer<void>>();
    std::thread([&] { unheld.reset(); }).join();
    pumpUntilIdle();
}

// A completion asked for on a worker counts at once on every thread, although
// awaiters get it on the loop: the main thread's usual guard sees it, and the
// first value is the one awaiters get.
TEST(Completer, ACompletionAskedForOnAWorkerIsSeenAtOnceOnTheMainThread) {
    std::vector<std::string> reported;
    setUncaughtErrorHandler([&](std::exception_ptr e, const std::string&) { reported.push_back(describeException(e)); });
    for (int round = 0; round < 20; ++round) {
        Completer<int> completer;
        std::thread([completer] { completer.complete(1); }).join();
        EXPECT_TRUE(completer.isCompleted());
        if (!completer.isCompleted()) completer.complete(2);
        EXPECT_EQ(runUntilComplete(completer.future()), 1) << round;
    }
    pumpUntilIdle();
    setUncaughtErrorHandler(nullptr);
    EXPECT_TRUE(reported.empty()) << reported.front();
}

// Two threads racing to complete: the flag is read and set by both while the
// main thread completes (the thread sanitizer watches), and tryComplete tells
// exactly one of them that it won.
TEST(Completer, ThreadsRacingToCompleteAgreeOnOneWinner) {
    for (int round = 0; round < 200; ++round) {
        Completer<int> completer;
        std::atomic<bool> go = false;
        std::atomic<int> seenByWorker = 0;
        bool workerWon = false;
        std::thread worker([&, completer] {
            while (!go) std::this_thread::yield();
            workerWon = completer.tryComplete(1);
            while (!completer.isCompleted()) std::this_thread::yield();
            seenByWorker = 1;
        });
        go = true;
        const bool mainWon = completer.tryComplete(2);
        worker.join();
        EXPECT_NE(mainWon, workerWon) << round;
        EXPECT_EQ(seenByWorker, 1);
        EXPECT_THROW(completer.complete(3), FutureAlreadyCompletedError);
        EXPECT_EQ(runUntilComplete(completer.future()), mainWon ? 2 : 1) << round;
    }
}
