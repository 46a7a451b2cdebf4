/*
 * Exercises the lifetime rules of coroutines: when a TaskScope ends, its suspended tasks end with
 * it, together with what they alone await, while shared work and work given to outlivingTheCaller
 * go on. The tests hold each coroutine at an await with a Completer or a delay, end the scope
 * there, then complete the awaited future and pump the loop to see who resumes. Others check the
 * futures themselves: dropped completers, values moved out, empty futures, completion from another
 * thread and errors passing through several levels.
 */
#include "engine/async/abort.h"
#include "engine/async/clock.h"
#include "engine/async/future.h"
#include "engine/async/stream.h"
#include "engine/async/task_scope.h"
#include "engine/async/timer.h"
#include "testing/loop.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

using namespace engine;
using testing_support::pumpUntilIdle;
using testing_support::runUntilComplete;

namespace {

// What a screen does: a click starts a coroutine on `this` that waits for a
// reply while a request (here a delay) runs with the scope's signal.
class Screen {
public:
    Screen(Future<std::string> reply, std::vector<std::string>* log) : reply_(std::move(reply)), log_(log) {}

    void click() { tasks_.spawn(save()); }
    Future<void> request;
    std::weak_ptr<int> frameToken;

private:
    Future<void> save() {
        auto token = std::make_shared<int>(1);  // lives in the frame
        frameToken = token;
        // save never awaits this delay, so it is the scope's signal, not the end of the frame,
        // that has to stop it.
        request = delay(seconds(30), tasks_.signal());
        auto text = co_await reply_;
        log_->push_back("resumed with " + text);
        status_ = text;  // a member: freed memory once the screen is gone
    }

    Future<std::string> reply_;
    std::vector<std::string>* log_;
    std::string status_;
    // Declared last and so destroyed first: the frames end while reply_, log_ and status_, which
    // they use through this, still exist.
    TaskScope tasks_;
};

// Awaits itself down to depth 0, where the throw comes after a suspension. The error therefore
// travels up through resumed coroutines, not through the nested first calls, and the + 1 is never
// reached.
Future<int> level(int depth) {
    if (depth == 0) {
        co_await delay(Duration(0));
        throw std::runtime_error("deep failure");
    }
    co_return co_await level(depth - 1) + 1;
}

struct Options {
    std::string operationName;
    int attempts = 1;
};

// Both parameters are taken by value, so the frame owns them across the delay and does not depend
// on the caller's temporaries.
Future<std::string> fetchLike(std::string url, Options options) {
    co_await delay(Duration(0));
    co_return url + ":" + options.operationName + ":" + std::to_string(options.attempts);
}

}  // namespace

TEST(TaskScope, AScreenDestroyedWhileItsCoroutineAwaitsNeverResumesAndAbortsItsRequest) {
    ScopedVirtualClock clock;
    Completer<std::string> reply;
    std::vector<std::string> log;
    auto screen = std::make_unique<Screen>(reply.future(), &log);
    screen->click();
    // Both handles are members of the screen, so they are copied out before the reset destroys it.
    auto request = screen->request;
    auto token = screen->frameToken;
    ASSERT_FALSE(token.expired());

    screen.reset();
    EXPECT_TRUE(token.expired());  // the frame and what it held are gone
    // The reply still arrives after the screen is gone. A coroutine left waiting would now append
    // to the log and write to a destroyed status_.
    reply.complete("saved");
    pumpUntilIdle();
    EXPECT_TRUE(log.empty());
    ASSERT_TRUE(request.isDone());
    EXPECT_THROW(request.value(), AbortedError);
    // The 30-second entry must have left the clock too; a failed future alone would not show that.
    EXPECT_EQ(clock->pendingTimers(), 0u);
}

TEST(TaskScope, EndsTheCoroutinesTheTaskAloneAwaitsButNotSharedOnes) {
    Completer<int> inner;
    Completer<int> shared;
    std::vector<std::string> log;
    auto child = [&]() -> Future<int> {
        int v = co_await inner.future();
        log.push_back("child resumed");
        co_return v;
    };
    auto sharedWork = [&]() -> Future<int> {
        int v = co_await shared.future();
        log.push_back("shared resumed");
        co_return v;
    };
    // Started once and awaited by both other and secondTask, whereas the future from child() is a
    // temporary that task alone waits for.
    auto sharedFuture = sharedWork();
    // Named: a coroutine lambda's captures live in the lambda object.
    auto other = [&]() -> Future<void> {
        co_await sharedFuture;
        log.push_back("other resumed");
    };
    auto task = [&]() -> Future<void> {
        co_await child();
        log.push_back("task resumed");
    };
    auto secondTask = [&]() -> Future<void> {
        co_await sharedFuture;
        log.push_back("second task resumed");
    };
    auto otherAwaiter = other();
    {
        TaskScope scope;
        scope.spawn(task());
        scope.spawn(secondTask());
        EXPECT_EQ(scope.activeCount(), 2u);
    }
    inner.complete(1);
    shared.complete(2);
    pumpUntilIdle();
    // Completing inner resumes nobody, as child ended together with task. Completing shared
    // resumes sharedWork and then other; secondTask is absent because its scope ended, though the
    // work it waited for went on.
    EXPECT_EQ(log, (std::vector<std::string>{"shared resumed", "other resumed"}));
}

TEST(TaskScope, ATaskThatEndsItsOwnScopeStopsAtItsNextAwait) {
    std::vector<std::string> log;
    auto scope = std::make_unique<TaskScope>();
    Completer<void> first;
    Completer<void> later;
    auto task = [&]() -> Future<void> {
        co_await first.future();
        log.push_back("closing");
        scope.reset();  // e.g. the handler closes the window that owns the scope
        co_await later.future();
        log.push_back("after await");
    };
    scope->spawn(task());
    first.complete();
    // Even with later completed, the task must not reach its second push: the scope it reset from
    // inside its own frame has ended, and the next await is where it stops.
    later.complete();
    pumpUntilIdle();
    EXPECT_EQ(log, std::vector<std::string>{"closing"});
}

// The scope ends from inside a coroutine the task has called but not yet
// awaited: that one stops at its next await as well, not only the task.
TEST(TaskScope, ACoroutineCalledByTheTaskThatEndsTheScopeStopsAtItsNextAwait) {
    std::vector<std::string> log;
    auto scope = std::make_unique<TaskScope>();
    Completer<void> first;
    Completer<void> later;
    auto step = [&]() -> Future<void> {
        scope.reset();
        co_await later.future();
        log.push_back("step resumed after its scope ended");
    };
    auto task = [&]() -> Future<void> {
        co_await first.future();
        co_await step();
        log.push_back("task resumed after its scope ended");
    };
    scope->spawn(task());
    first.complete();
    // The first pump takes task into step, which ends the scope. Completing later only after that
    // means a step still waiting would be resumed, and would log, in the second pump.
    pumpUntilIdle();
    later.complete();
    pumpUntilIdle();
    EXPECT_TRUE(log.empty()) << log.front();
}

// What a view asks before it frees itself: whether code of its tasks (or
// of what they await) is running below on the stack right now.
TEST(TaskScope, RunningIsTrueOnlyWhileATasksCodeIsOnTheStack) {
    TaskScope scope;
    Completer<void> reply;
    std::vector<bool> seen;
    auto inner = [&]() -> Future<void> {
        seen.push_back(scope.running());  // started by the task, before its first await
        co_await reply.future();
        seen.push_back(scope.running());  // resumed from the loop
    };
    auto task = [&]() -> Future<void> {
        co_await inner();
        seen.push_back(scope.running());
    };
    scope.spawn(task());
    EXPECT_FALSE(scope.running());  // both suspended
    // This one completion gives the last two entries: the loop resumes inner, and the end of inner
    // resumes task.
    reply.complete();
    pumpUntilIdle();
    EXPECT_FALSE(scope.running());
    // The first look ran before spawn adopted the task; the resumed inner one is the task's.
    EXPECT_EQ(seen, (std::vector<bool>{false, true, true}));
}

TEST(TaskScope, AFailingTaskReachesTheUncaughtHandlerAndACancelledOneDoesNot) {
    std::vector<std::string> reported;
    setUncaughtErrorHandler([&](std::exception_ptr e, const std::string&) { reported.push_back(describeException(e)); });
    // Declared outside the block so that it outlives the scope: dropping it earlier would fail
    // waits with a broken promise, and the test would no longer be about cancellation.
    Completer<void> never;
    {
        TaskScope scope;
        // This lambda captures nothing, so it can be called as a temporary; waits and sleeps
        // capture and therefore need names that live as long as their frames.
        scope.spawn([]() -> Future<void> {
            co_await delay(Duration(0));
            throw std::runtime_error("save failed");
        }());
        auto waits = [&]() -> Future<void> { co_await never.future(); };
        scope.spawn(waits());
        // The scope's own abort fails this delay; nobody is left to care.
        auto sleeps = [&scope]() -> Future<void> { co_await delay(seconds(30), scope.signal()); };
        scope.spawn(sleeps());
        pumpUntilIdle();
    }
    // Pumped once more after the scope's end, so that the count of one also covers whatever ending
    // waits and sleeps sets off.
    pumpUntilIdle();
    setUncaughtErrorHandler(nullptr);
    ASSERT_EQ(reported.size(), 1u) << reported[0] << " / " << reported[1];
    EXPECT_NE(reported[0].find("save failed"), std::string::npos);
}

TEST(TaskScope, WorkOutlivingTheCallerRunsToItsEndAndItsFailureStaysQuiet) {
    std::vector<std::string> reported;
    setUncaughtErrorHandler([&](std::exception_ptr e, const std::string&) { reported.push_back(describeException(e)); });
    Completer<int> saved;
    Completer<void> failed;
    bool finished = false;
    auto save = [&]() -> Future<int> {
        int value = co_await saved.future();
        finished = true;
        co_return value;
    };
    auto fail = [&]() -> Future<void> {
        co_await failed.future();
        throw std::runtime_error("upload failed");
    };
    std::optional<int> seen;
    {
        TaskScope view;
        // The pointer and the future go in as parameters because they are stored in the frame;
        // captures would go away with the temporary lambda while the task is still suspended.
        view.spawn([](std::optional<int>* seen, Future<int> save) -> Future<void> {
            *seen = co_await outlivingTheCaller(std::move(save));
        }(&seen, save()));
        view.spawn([](Future<void> fail) -> Future<void> { co_await outlivingTheCaller(std::move(fail)); }(fail()));
        pumpUntilIdle();
    }
    // Both pieces of work are still suspended here although view has ended, so they finish with no
    // caller left to take the value or the error.
    saved.complete(7);
    failed.complete();
    pumpUntilIdle();
    setUncaughtErrorHandler(nullptr);
    EXPECT_TRUE(finished);
    // save produced its 7, but the task that would have stored it ended with view, so the optional
    // stays empty.
    EXPECT_FALSE(seen.has_value());
    EXPECT_TRUE(reported.empty()) << reported[0];
    // Work that was kept past its caller must not stay registered once it has ended, whether it
    // succeeded or failed.
    EXPECT_EQ(applicationTasks().activeCount(), 0u);
}

TEST(AbortController, DestroyingItAbortsItsSignal) {
    ScopedVirtualClock clock;
    // Lives outside the block so that the result can be read after the controller's destructor has
    // run.
    Future<void> waiting;
    {
        AbortController controller;
        waiting = delay(seconds(5), controller.signal());
    }
    pumpUntilIdle();
    ASSERT_TRUE(waiting.isDone());
    EXPECT_THROW(waiting.value(), AbortedError);
    EXPECT_EQ(clock->pendingTimers(), 0u);
}

TEST(Completer, DroppedUncompletedFailsItsAwaitersWithABrokenPromise) {
    auto held = std::make_shared<int>(0);
    std::weak_ptr<int> watch = held;
    std::optional<Completer<int>> completer(std::in_place);
    // held is moved in, which leaves the frame as the only owner. When watch expires, the frame
    // itself has been freed, even though the waiter future still exists.
    auto waiter = [](Future<int> f, std::shared_ptr<int> keep) -> Future<int> { co_return co_await f + *keep; }(
        completer->future(), std::move(held));
    completer.reset();
    pumpUntilIdle();
    ASSERT_TRUE(waiter.isDone());
    EXPECT_THROW(waiter.value(), BrokenPromiseError);
    EXPECT_TRUE(watch.expired());  // nothing the waiter held stays behind
}

TEST(Completer, StreamFirstFailsWhenItsControllerIsDroppedWithoutClose) {
    std::optional<StreamController<int>> controller(std::in_place);
    auto first = controller->stream().first();
    // No event, error or close came before the drop, so first() has nothing to deliver and must
    // fail instead of staying pending forever.
    controller.reset();
    pumpUntilIdle();
    ASSERT_TRUE(first.isDone());
    EXPECT_THROW(first.value(), BrokenPromiseError);
}

TEST(Completer, CompletionFromAnotherThreadIsHandedToTheLoop) {
    Completer<std::vector<int>> completer;
    Completer<void> done;
    // The worker gets copies of the completers, yet it completes the futures taken from the
    // originals below: copies share one result.
    std::thread worker([completer, done] {
        completer.complete(std::vector<int>(1000, 7));
        done.complete();
    });
    EXPECT_EQ(runUntilComplete(completer.future()).size(), 1000u);
    runUntilComplete(done.future());
    // Destroying a std::thread that is still joinable terminates the program, so the join is
    // needed even though both results have arrived.
    worker.join();
}

TEST(Future, AwaitingMovesTheValueOutWhenNothingElseHoldsIt) {
    Completer<std::vector<int>> completer;
    std::vector<int> big(100000, 1);
    // Moving a vector hands over its buffer and copying allocates a new one, so comparing data()
    // with this address tells the two apart.
    const int* data = big.data();
    completer.complete(std::move(big));
    auto source = completer.future();
    auto reader = [](Future<std::vector<int>> f, const int* expected) -> Future<bool> {
        auto v = co_await std::move(f);
        co_return v.data() == expected;
    };
    // Another holder (source, the completer) keeps it shared: a copy.
    EXPECT_FALSE(runUntilComplete(reader(source, data)));
    // The copying read must leave the value in place for the holder that remains.
    EXPECT_EQ(source.value().size(), 100000u);
    // The last holder: moved.
    completer = Completer<std::vector<int>>();
    // The assignment above dropped the completer's hold on the result and std::move gives up
    // source, so the reader's own future is the last one.
    EXPECT_TRUE(runUntilComplete(reader(std::move(source), data)));
}

TEST(Future, MoveOnlyValuesAndEmptyFutures) {
    auto make = []() -> Future<std::unique_ptr<int>> {
        co_await delay(Duration(0));
        co_return std::make_unique<int>(5);
    };
    auto use = [&]() -> Future<int> {
        auto p = co_await make();
        co_return *p;
    };
    EXPECT_EQ(runUntilComplete(use()), 5);

    // A unique_ptr cannot be copied, so the first await takes the value although f is still held.
    // The second must throw; a null result would be dereferenced by *b.
    auto twice = [](Future<std::unique_ptr<int>> f) -> Future<int> {
        auto a = co_await f;
        auto b = co_await f;  // taken already
        co_return *a + *b;
    };
    EXPECT_THROW(runUntilComplete(twice(makeReadyFuture(std::make_unique<int>(1)))), FutureValueTakenError);

    auto awaitEmpty = []() -> Future<int> { co_return co_await Future<int>(); };
    EXPECT_THROW(runUntilComplete(awaitEmpty()), EmptyFutureError);
    EXPECT_THROW(Future<int>().value(), EmptyFutureError);
}

TEST(Future, BracedTemporaryInACoAwaitArgument) {
    auto caller = []() -> Future<std::string> {
        // The Options temporary is built inside the co_await expression, and the callee reads it
        // only after its delay. Getting 3 rather than the default 1 shows that the braced fields
        // arrived.
        co_return co_await fetchLike("/records", {.operationName = "getRecords", .attempts = 3});
    };
    EXPECT_EQ(runUntilComplete(caller()), "/records:getRecords:3");
}

TEST(Future, AFailureThroughSixLevelsKeepsWhereItStartedInItsText) {
    auto f = level(6);
    pumpUntilIdle();
    ASSERT_TRUE(f.hasError());
    const std::string& text = f.stackText();
    std::size_t suspensions = 0;
    // Each search starts one past the last hit, so every marker is counted once.
    for (auto at = text.find("<asynchronous suspension>"); at != std::string::npos;
         at = text.find("<asynchronous suspension>", at + 1)) {
        ++suspensions;
    }
    // level(6) down to level(1) each await the level below, which makes six; the throw in level(0)
    // adds none.
    EXPECT_EQ(suspensions, 6u);
    EXPECT_THROW(f.value(), std::runtime_error);
}

namespace {

// A helper a screen holds, as screens write them: no marker, only shared_from_this.
class NotesSaver : public std::enable_shared_from_this<NotesSaver> {
public:
    explicit NotesSaver(std::vector<std::string>* log) : log_(log) {}
    Future<void> save(Future<std::string> reply) {
        std::string text = co_await reply;
        saved_.push_back(text);  // a member: freed memory once nobody kept the saver
        log_->push_back("saved " + saved_.back());
    }

private:
    std::vector<std::string>* log_;
    std::vector<std::string> saved_;
};

// Gives no signal, so delay falls back to the one from taskSignal().
Future<void> fetchAfterAWait() { co_await delay(seconds(30)); }

}  // namespace

// The screen closes mid-write and lets go of its helper: the helper's save
// keeps it until the save ends, with nothing declared in the helper.
TEST(TaskScope, AnObjectSharingItselfIsKeptByItsCoroutinesUntilTheyEnd) {
    Completer<std::string> reply;
    std::vector<std::string> log;
    std::weak_ptr<NotesSaver> watch;
    {
        TaskScope screen;
        auto saver = std::make_shared<NotesSaver>(&log);
        watch = saver;
        // saver is moved into this task's frame, which goes when the screen does. After the block
        // only the suspended save can be what keeps the object.
        screen.spawn([](std::shared_ptr<NotesSaver> saver, Future<std::string> reply) -> Future<void> {
            co_await outlivingTheCaller(saver->save(std::move(reply)));
        }(std::move(saver), reply.future()));
        pumpUntilIdle();
    }
    EXPECT_FALSE(watch.expired()) << "its save keeps it";
    reply.complete("draft");
    pumpUntilIdle();
    EXPECT_EQ(log, std::vector<std::string>{"saved draft"});
    EXPECT_TRUE(watch.expired()) << "and lets go once done";
}

// Requests given no signal take their coroutine's: those the ended task alone
// waited for end with it, those others wait for too go on.
TEST(TaskScope, RequestsEndWithTheWorkThatAloneWaitsForThem) {
    ScopedVirtualClock clock;
    // Started outside the screen and awaited by otherAwaiter as well, so neither of the screen's
    // tasks waits for it alone.
    Future<void> shared = fetchAfterAWait();
    auto otherAwaiter = [](Future<void> shared) -> Future<void> { co_await shared; }(shared);
    Future<void> own;
    {
        TaskScope screen;
        // own is filled in through a pointer so that the test can inspect the request later.
        // Holding that copy does not count as waiting, and the request still ends with the task.
        screen.spawn([](Future<void> shared, Future<void>* own) -> Future<void> {
            *own = fetchAfterAWait();
            co_await *own;
            co_await shared;
        }(shared, &own));
        screen.spawn([](Future<void> shared) -> Future<void> { co_await shared; }(shared));
        pumpUntilIdle();
        // One entry belongs to shared and one to own. Two tasks and otherAwaiter wait for shared,
        // but they add no timers.
        EXPECT_EQ(clock->pendingTimers(), 2u);
    }
    pumpUntilIdle();
    EXPECT_EQ(clock->pendingTimers(), 1u) << "the shared one";
    ASSERT_TRUE(own.isDone());
    // Only the shared request is left on the clock; reaching its 30 seconds must finish
    // otherAwaiter without an error.
    clock->advance(seconds(30));
    pumpUntilIdle();
    ASSERT_TRUE(otherAwaiter.isDone());
    EXPECT_NO_THROW(otherAwaiter.value());
}
