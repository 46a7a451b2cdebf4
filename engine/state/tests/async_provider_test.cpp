// Asynchronous providers: AsyncValue states through loads and reloads,
// failures, `.future`, async notifiers and their lifetime, retry.
#include "engine/state/state.h"
#include "testing/loop.h"

#include <gtest/gtest.h>

using namespace engine;
using testing_support::pumpUntilIdle;
using testing_support::runUntilComplete;

namespace {

// A type of its own lets the tests check that the very exception a load threw comes back out of
// futures and states.
struct LoadError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Hands out one completer per build so a test decides when each load ends.
struct Loads {
    // The index is the order of builds, so pending[n] belongs to the n-th call of next(), counting
    // from 0. Finished entries stay, which keeps the indices stable and makes size() the number of
    // builds so far.
    std::vector<Completer<int>> pending;
    Future<int> next() {
        pending.emplace_back();
        return pending.back().future();
    }
};

// Loading, value and error are checked independently because they can occur together: a refresh
// over 1 gives "loading value=1", and a failed reload after 2 gives "done value=2 error".
std::string describe(const AsyncValue<int>& v) {
    std::string text = v.isLoading() ? "loading" : "done";
    if (v.hasValue()) text += " value=" + std::to_string(v.value());
    if (v.hasError()) text += " error";
    return text;
}

// Records one entry per reported failure, in order. The provider's text includes the family key,
// as in "failsLater(q)".
struct Observer : ProviderObserver {
    std::vector<std::string> failed;
    void providerDidFail(const ProviderObserverContext& context, const std::exception_ptr&,
                         const std::string&) override {
        failed.push_back(context.provider.toString());
    }
};

}  // namespace

TEST(AsyncProvider, ReloadKeepsThePreviousValueUntilTheNewOneArrives) {
    // Build lambdas capture locals such as this one by reference, so these are declared before the
    // container and destroyed after it.
    Loads loads;
    const auto total = futureProvider("total", [&](Ref&) { return loads.next(); });
    ProviderContainer container;
    std::vector<std::string> seen;
    // Listening runs the first build, so pending[0] exists straight away. Without fireImmediately
    // the initial "loading" would be missing from seen, since it is the current state and not a
    // change.
    auto sub = container.listen(total, [&](const AsyncValue<int>& v) { seen.push_back(describe(v)); },
                                {.fireImmediately = true});
    loads.pending[0].complete(1);
    pumpUntilIdle();

    container.invalidate(total);
    // With a listener present, the invalidated provider is rebuilt on the next loop turn.
    // pending[1] exists only after this pump.
    pumpUntilIdle();
    EXPECT_TRUE(container.read(total).isRefreshing());
    loads.pending[1].complete(2);
    pumpUntilIdle();

    // refresh, then a failed reload: the last value stays beside the error.
    container.refresh(total);
    // No pump is needed before this line: refresh builds on the spot, so pending[2] is already
    // there.
    loads.pending[2].completeError(LoadError("offline"));
    pumpUntilIdle();
    EXPECT_EQ(seen, (std::vector<std::string>{"loading", "done value=1", "loading value=1", "done value=2",
                                              "loading value=2", "done value=2 error"}));
    const auto& state = container.read(total);
    // value() returns the kept 2 even though the state also carries an error. It throws that error
    // only when there is no earlier value to give.
    EXPECT_EQ(state.value(), 2);
    EXPECT_THROW(std::rethrow_exception(state.error()), LoadError);
}

TEST(AsyncProvider, FailuresBecomeErrorStatesAndReachObservers) {
    auto observer = std::make_shared<Observer>();
    // Not a coroutine, so the exception leaves the build call itself before any Future exists. It
    // must still end up as an error state and a failed future.
    const auto throwsAtOnce = futureProvider("throwsAtOnce", [](Ref&) -> Future<int> { throw LoadError("sync"); });
    // A coroutine that fails after its await, so this failure arrives through the returned Future
    // once the provider is already loading.
    const auto failsLater = futureProviderFamily<std::string>("failsLater", [](Ref&, const std::string&) -> Future<int> {
        co_await delay(milliseconds(1));
        throw LoadError("async");
    });
    ProviderContainer container({.observers = {observer}});
    EXPECT_TRUE(container.read(throwsAtOnce).hasError());
    EXPECT_THROW(runUntilComplete(container.read(throwsAtOnce.future())), LoadError);

    auto future = container.read(failsLater("q").future());
    EXPECT_THROW(runUntilComplete(future), LoadError);
    const auto& state = container.read(failsLater("q"));
    EXPECT_FALSE(state.isLoading());
    EXPECT_FALSE(state.hasValue());
    // This load never had a value, so value() rethrows the load's own exception.
    EXPECT_THROW(state.value(), LoadError);
    EXPECT_EQ(state.errorText().find("async") != std::string::npos, true);
    // throwsAtOnce was read twice but appears once: the second read uses the stored failure and
    // does not build again.
    EXPECT_EQ(observer->failed, (std::vector<std::string>{"throwsAtOnce", "failsLater(q)"}));
}

TEST(AsyncProvider, FutureFollowsTheCurrentLoadAndDependentsAwaitIt) {
    Loads loads;
    const auto client = futureProvider("client", [&](Ref&) { return loads.next(); });
    // Like a provider that hands out the shared client: its value is the upstream future.
    const auto user = futureProvider("user", [&](Ref& ref) -> Future<std::string> {
        // The watch is on the future, not on the AsyncValue. It is registered before the coroutine
        // suspends, and a new upstream load, which brings a new future, makes this build run
        // again.
        int id = co_await ref.watch(client.future());
        co_return "user" + std::to_string(id);
    });
    ProviderContainer container;
    // Listening to user builds it, and its watch builds client in turn, which is what creates
    // pending[0].
    auto sub = container.listen(user, [](const AsyncValue<std::string>&) {});
    auto first = container.read(client.future());
    EXPECT_FALSE(first.isDone());
    loads.pending[0].complete(1);
    EXPECT_EQ(runUntilComplete(first), 1);
    // The line before waits for client only. This pump lets the user coroutine resume with the id
    // and publish its own result.
    pumpUntilIdle();
    EXPECT_EQ(container.read(user).value(), "user1");

    // A new load upstream gives a new future, and the dependent builds again.
    container.invalidate(client);
    pumpUntilIdle();
    // user is loading because its second build waits for client's second load. Its previous
    // "user1" stays readable meanwhile.
    EXPECT_TRUE(container.read(user).isRefreshing());
    EXPECT_EQ(container.read(user).value(), "user1");
    loads.pending[1].complete(2);
    pumpUntilIdle();
    EXPECT_EQ(container.read(user).value(), "user2");
    EXPECT_EQ(runUntilComplete(container.read(user.future())), "user2");
}

TEST(AsyncProvider, AnOvertakenLoadIsIgnored) {
    Loads loads;
    const auto slow = futureProvider("slow", [&](Ref&) { return loads.next(); });
    ProviderContainer container;
    auto sub = container.listen(slow, [](const AsyncValue<int>&) {});
    // Taken during the first load, which never gets to deliver its result. The last check shows
    // which load this future ends with.
    auto awaited = container.read(slow.future());
    container.invalidate(slow);
    pumpUntilIdle();
    // An ASSERT, because the lines below index pending[1] and would read past the end if the
    // second build had not run.
    ASSERT_EQ(loads.pending.size(), 2u);
    // The older load finishes while the newer one is running. Its 1 must neither become the value
    // nor end the loading state.
    loads.pending[0].complete(1);
    pumpUntilIdle();
    EXPECT_TRUE(container.read(slow).isLoading());
    loads.pending[1].complete(2);
    pumpUntilIdle();
    EXPECT_EQ(container.read(slow).value(), 2);
    EXPECT_EQ(runUntilComplete(awaited), 2);  // a load still pending carries on into the next one
}

TEST(AsyncProvider, ARefreshFromTheLoadingListenerOvertakesTheInterruptedLoad) {
    Loads loads;
    const auto slow = futureProvider("slow", [&](Ref&) { return loads.next(); });
    ProviderContainer container;
    auto sub = container.listen(slow, [&](const AsyncValue<int>& v) {
        // Refreshes from inside the notification of the second load. That adds a third completer,
        // so any loading notification that follows sees a size of 3 and the listener cannot
        // recurse.
        if (v.isLoading() && loads.pending.size() == 2) container.refresh(slow);  // once, on the second load
    });
    loads.pending[0].complete(1);
    pumpUntilIdle();
    container.invalidate(slow);
    pumpUntilIdle();
    // One build from listen, one from the invalidation and one from the refresh inside the
    // listener.
    ASSERT_EQ(loads.pending.size(), 3u);
    loads.pending[1].complete(2);  // overtaken by the refresh
    pumpUntilIdle();
    EXPECT_TRUE(container.read(slow).isLoading());
    loads.pending[2].complete(3);
    pumpUntilIdle();
    EXPECT_EQ(container.read(slow).value(), 3);
}

// The override's lambda goes with the container; its coroutine build, which
// reads the lambda's captures after its await, ends at that await instead.
TEST(AsyncProvider, ACoroutineBuildEndsAtItsAwaitWhenTheContainerGoesFirst) {
    const auto name = futureProvider("name", [](Ref&) { return makeReadyFuture(std::string("real")); });
    Completer<void> reply;
    auto token = std::make_shared<std::string>("fake");
    // Tells when the lambda's capture is destroyed without keeping it alive. The token is moved
    // into the lambda, so no owner stays behind in the test.
    std::weak_ptr<std::string> watch = token;
    std::string seen;
    {
        // An override, as tests write them: the override lives in the container.
        ProviderContainer container({.overrides = {name.overrideWith(
                                         [reply, &seen, token = std::move(token)](Ref&) -> Future<std::string> {
                                             co_await reply.future();
                                             // Captures live in the lambda object and not in the
                                             // coroutine frame, so this read is valid only while
                                             // the container still holds the lambda.
                                             seen = *token;
                                             co_return seen;
                                         })}});
        // Starts the build, which runs as far as its co_await and stays suspended there when the
        // container is destroyed.
        container.read(name);
    }
    EXPECT_TRUE(watch.expired());
    // Completes the awaited reply after the lambda is gone. Nothing behind the await may run now,
    // so seen must stay unwritten.
    reply.complete();
    pumpUntilIdle();
    EXPECT_EQ(seen, "");
}

TEST(AsyncProvider, FailedLoadsAreNotReportedAsUncaught) {
    std::vector<std::string> uncaught;
    // The handler is global and captures a local by reference, so it has to be removed before
    // uncaught goes out of scope.
    setUncaughtErrorHandler(
        [&](std::exception_ptr e, const std::string&) { uncaught.push_back(describeException(e)); });
    {
        Loads loads;
        const auto flaky = futureProvider("flaky", [&](Ref&) { return loads.next(); });
        ProviderContainer container;
        auto awaited = container.read(flaky.future());
        loads.pending[0].completeError(LoadError("awaited"));
        EXPECT_THROW(runUntilComplete(awaited), LoadError);
        // Two refreshes in a row start loads 1 and 2, so load 1 is overtaken before it fails. The
        // refresh further down starts load 3, which is still running when the container is
        // disposed.
        container.refresh(flaky);
        container.refresh(flaky);
        loads.pending[1].completeError(LoadError("overtaken"));
        loads.pending[2].completeError(LoadError("never awaited"));
        pumpUntilIdle();
        container.refresh(flaky);
        container.dispose();
        loads.pending[3].completeError(LoadError("after disposal"));
        pumpUntilIdle();
    }
    // Pumped again once the container, future and completers are gone, so that anything still
    // queued would reach the handler before it is removed.
    pumpUntilIdle();
    setUncaughtErrorHandler(nullptr);
    EXPECT_TRUE(uncaught.empty());
}

TEST(AsyncProvider, ABuildThatIsAlreadyDoneGivesDataAtOnce) {
    // The build returns a completed future, so the first read already has the data: there is no
    // loading state to see and no loop turn to wait for.
    const auto ready = futureProvider("ready", [](Ref&) { return makeReadyFuture(5); });
    ProviderContainer container;
    EXPECT_FALSE(container.read(ready).isLoading());
    EXPECT_EQ(container.read(ready).value(), 5);
}

TEST(AsyncProvider, AwaitingAnAutoDisposeProviderKeepsItUntilTheResult) {
    Loads loads;
    const auto client = futureProvider("httpClientProvider", [&](Ref&) { return loads.next(); }).autoDispose();
    ProviderContainer container;
    auto future = container.read(client.future());
    // Gives auto-dispose its chance to run. Nobody listens, so the pending future alone keeps the
    // provider here. Once it completes, the next pump removes the provider.
    pumpUntilIdle();
    EXPECT_TRUE(container.exists(client));
    loads.pending[0].complete(1);
    EXPECT_EQ(runUntilComplete(future), 1);
    pumpUntilIdle();
    EXPECT_FALSE(container.exists(client));

    // Disposed while loading (the container goes): the awaiting caller hears of it.
    auto again = container.read(client.future());
    // The read above built the provider afresh, as its earlier state was disposed. Its load is
    // pending[1], and disposing the container fails the waiting future instead of leaving it open
    // forever.
    container.dispose();
    EXPECT_THROW(runUntilComplete(again), ProviderDisposedError);
    loads.pending[1].complete(2);  // a late result changes nothing
    pumpUntilIdle();
}

namespace {

struct TodoList {
    std::vector<std::string> done;
};

// A keyed async notifier as features write them.
class TodosNotifier : public AsyncNotifier<TodoList, std::string> {
public:
    explicit TodosNotifier(Loads* api) : api_(api) {}
    int builds = 0;
    std::vector<std::string> log;

    Future<void> decide(std::string todoId) {
        // Keeps the notifier alive inside the coroutine frame, so members can still be used after
        // the await even if the provider has let go of it.
        auto self = shared_from_this();
        co_await api_->next();
        // The provider may have been disposed during the await, so this check has to come before
        // the state is read or set.
        if (!mounted()) {
            log.push_back("unmounted");
            co_return;
        }
        // The list is taken after the await, so changes made during the wait are carried over. A
        // copy taken earlier would overwrite them.
        TodoList next = state().value();
        next.done.push_back(todoId);
        setData(std::move(next));
    }

private:
    Future<TodoList> build(const std::string& assessmentId) override {
        ++builds;
        log.push_back("build " + assessmentId);
        co_return TodoList{};
    }

    // Not owned; the Loads must outlive every notifier and any decide() still running.
    Loads* api_;
};

}  // namespace

TEST(AsyncNotifier, KeyedNotifierChangesStateAndSeesUnmountAfterDispose) {
    Loads api;
    const auto todos =
        asyncNotifierFamily<TodosNotifier, std::string>("assessmentTodosProvider", [&api] {
            return std::make_shared<TodosNotifier>(&api);
        }).autoDispose();
    ProviderContainer container;
    auto sub = container.listen(todos("as-1"), [](const AsyncValue<TodoList>&) {});
    auto notifier = container.read(todos("as-1").notifier());
    EXPECT_EQ(notifier->key(), "as-1");

    auto decided = notifier->decide("t1");
    // decide() runs up to its first await as soon as it is called, so its completer is already
    // here. The 0 is only a signal, as decide() ignores the result.
    api.pending[0].complete(0);
    runUntilComplete(decided);
    EXPECT_EQ(container.read(todos("as-1")).value().done, (std::vector<std::string>{"t1"}));

    // The same instance is built again after invalidation.
    container.invalidate(todos("as-1"));
    pumpUntilIdle();
    EXPECT_EQ(container.read(todos("as-1").notifier()).get(), notifier.get());
    EXPECT_EQ(notifier->builds, 2);
    // The second build returned a new empty list, so "t1" is gone.
    EXPECT_TRUE(container.read(todos("as-1")).value().done.empty());

    // Disposed while a method waits: it finds itself unmounted when it resumes.
    auto late = notifier->decide("t2");
    // Closes the only subscription. The running decide() waits on the api and not on the provider,
    // so it does not keep the provider from being disposed.
    sub.close();
    pumpUntilIdle();
    EXPECT_FALSE(container.exists(todos("as-1")));
    api.pending[1].complete(0);
    runUntilComplete(late);
    EXPECT_EQ(notifier->log.back(), "unmounted");
    EXPECT_FALSE(notifier->mounted());
    EXPECT_EQ(todos("as-1").toString(), "assessmentTodosProvider(as-1)");
}

TEST(AsyncNotifier, SettingStateNotifiesAndSettlesThePendingFuture) {
    // The load is a public member so the test can finish it by hand, and build() merely hands out
    // its future.
    struct Profile : AsyncNotifier<std::string> {
        Completer<std::string> load;

    protected:
        Future<std::string> build() override { return load.future(); }
    };
    const auto profile = asyncNotifierProvider<Profile>("profile");
    ProviderContainer container;
    std::vector<std::string> seen;
    auto sub = container.listen(profile, [&](const AsyncValue<std::string>& v) {
        // The order of the checks matters: a value is kept through loading and errors, so testing
        // for it first would hide both states.
        seen.push_back(v.isLoading() ? "loading" : v.hasError() ? "error" : v.value());
    });
    auto notifier = container.read(profile.notifier());
    auto future = container.read(profile.future());
    // The build's load is still open. Setting data settles the future handed out for it, so
    // callers waiting on it do not depend on that load.
    notifier->setData("set by hand");
    EXPECT_EQ(runUntilComplete(future), "set by hand");
    // Setting an equal value notifies again, which is why "set by hand" appears twice in seen. The
    // initial loading state is absent because the listener does not fire immediately.
    notifier->setData("set by hand");
    notifier->setLoading();
    EXPECT_EQ(container.read(profile).value(), "set by hand");
    notifier->setError(std::make_exception_ptr(LoadError("bad")));
    EXPECT_EQ(seen, (std::vector<std::string>{"set by hand", "set by hand", "loading", "error"}));
    EXPECT_EQ(container.read(profile).value(), "set by hand");
    notifier->load.complete("loaded");  // the build's own result still lands
    pumpUntilIdle();
    EXPECT_EQ(container.read(profile).value(), "loaded");
}

TEST(Retry, IsOptInAndRunsOnTheClock) {
    // Time moves only through advance(), so the retry delays can be checked to the millisecond.
    ScopedVirtualClock clock;
    int attempts = 0;
    auto build = [&](Ref&) -> Future<int> {
        ++attempts;
        // Attempts 1 and 2 throw and attempt 3 returns 3.
        if (attempts < 3) throw LoadError("flaky");
        return makeReadyFuture(attempts);
    };
    std::vector<int> retryCounts;
    const auto withRetry = futureProvider("withRetry", build).retry(
        [&](int retryCount, const std::exception_ptr&) -> std::optional<Duration> {
            retryCounts.push_back(retryCount);
            if (retryCount >= 5) return std::nullopt;
            // The count starts at 0 and the delay doubles: 200 ms after the first failure, 400 ms
            // after the second. From a count of 5 the policy gives up by returning nullopt.
            return milliseconds(200) * (1 << retryCount);
        });
    ProviderContainer container;
    auto future = container.read(withRetry.future());
    // Between attempts the state shows the error, while the future taken above stays pending.
    EXPECT_TRUE(container.read(withRetry).hasError());
    // One millisecond short of the first delay. The next step reaches 200 ms and runs attempt 2,
    // and another 400 ms runs attempt 3.
    clock->advance(milliseconds(199));
    EXPECT_EQ(attempts, 1);
    clock->advance(milliseconds(1));
    EXPECT_EQ(attempts, 2);
    clock->advance(milliseconds(400));
    EXPECT_EQ(attempts, 3);
    EXPECT_EQ(container.read(withRetry).value(), 3);
    EXPECT_EQ(retryCounts, (std::vector<int>{0, 1}));
    EXPECT_EQ(runUntilComplete(future), 3);  // the future waited through the retries

    // Without a policy a failure stays.
    attempts = 0;
    const auto plain = futureProvider("plain", build);
    container.read(plain);
    clock->advance(seconds(60));
    EXPECT_EQ(attempts, 1);

    // A container-wide policy covers providers without their own; a give-up ends with the error.
    int plainAttempts = 0;
    // A synchronous provider has no AsyncValue to hold the failure, so reading it throws.
    const auto alwaysFails = provider("alwaysFails", [&](Ref&) -> int {
        ++plainAttempts;
        throw LoadError("down");
    });
    // Counts 0 and 1 allow a retry after one second each and count 2 gives up. With the first read
    // that makes 3 attempts, and ten seconds leave ample time for more if the policy were ignored.
    ProviderContainer retrying({.retry = [](int n, const std::exception_ptr&) -> std::optional<Duration> {
        return n < 2 ? std::optional<Duration>(seconds(1)) : std::nullopt;
    }});
    EXPECT_THROW(retrying.read(alwaysFails), LoadError);
    clock->advance(seconds(10));
    EXPECT_EQ(plainAttempts, 3);
}

// The task that awaited an auto-dispose provider's load ended (its view
// went): nothing holds the provider any more, so it goes now, not when the
// load it no longer waits for arrives. A second awaiter still keeps it. The
// same for a member of an auto-dispose family.
TEST(AsyncProvider, AnAutoDisposeProviderGoesWhenItsLastAwaiterEnds) {
    Loads loads;
    int disposed = 0;
    const auto slow = futureProvider("slowLoad", [&](Ref& ref) {
                          ref.onDispose([&] { ++disposed; });
                          return loads.next();
                      }).autoDispose();
    const auto slowMember = futureProviderFamily<int>("slowMember", [&](Ref& ref, const int&) {
                                ref.onDispose([&] { ++disposed; });
                                return loads.next();
                            }).autoDispose();
    const auto check = [&](const auto& provider) {
        // Both runs share these counters, so they are reset to make pending[0] and disposed refer
        // to the current run.
        loads.pending.clear();
        disposed = 0;
        using P = std::decay_t<decltype(provider)>;
        // The container pointer and the provider are parameters, not captures, so they are copied
        // into the coroutine frame and stay valid after the call returns.
        const auto awaitIt = [](ProviderContainer* container, P provider) -> Future<void> {
            co_await container->read(provider.future());
        };
        ProviderContainer container;
        // Each scope owns one task, so resetting a scope ends its awaiter while the load itself is
        // still open.
        auto first = std::make_unique<TaskScope>();
        auto second = std::make_unique<TaskScope>();
        first->spawn(awaitIt(&container, provider));
        second->spawn(awaitIt(&container, provider));
        pumpUntilIdle();

        first.reset();
        pumpUntilIdle();
        EXPECT_TRUE(container.exists(provider)) << "the other task still waits";
        second.reset();
        pumpUntilIdle();
        EXPECT_FALSE(container.exists(provider));
        EXPECT_EQ(disposed, 1);
        // Both awaiters shared a single load, and disposal did not start another.
        ASSERT_EQ(loads.pending.size(), 1u);
        loads.pending[0].complete(1);  // arrives for nobody
        pumpUntilIdle();
    };
    {
        // Names the run in failure messages, as both go through the same lines of check.
        SCOPED_TRACE("a provider");
        check(slow);
    }
    {
        SCOPED_TRACE("a family member");
        check(slowMember(7));
    }
}

TEST(AsyncProvider, AWatchedChangeReloadsWhereAnInvalidationRefreshes) {
    Loads loads;
    const auto base = stateProvider<int>("base", [](Ref&) { return 1; });
    const auto total = futureProvider("total", [&](Ref& ref) {
        // The value is not used; the watch only makes a change of base trigger a new load.
        ref.watch(base);
        return loads.next();
    });
    ProviderContainer container;
    std::vector<std::pair<bool, bool>> seen;  // refreshing, reloading, for each loading state
    auto sub = container.listen(total, [&](const AsyncValue<int>& v) {
        if (v.isLoading()) seen.emplace_back(v.isRefreshing(), v.isReloading());
    }, {.fireImmediately = true});
    loads.pending[0].complete(1);
    pumpUntilIdle();

    // No watched provider changed, so the new load counts as refreshing but not as reloading.
    container.invalidate(total);
    pumpUntilIdle();
    EXPECT_FALSE(container.read(total).isReloading());
    loads.pending[1].complete(2);
    pumpUntilIdle();

    container.read(base.notifier())->setState(5);
    pumpUntilIdle();
    const auto& reloading = container.read(total);
    EXPECT_TRUE(reloading.isRefreshing());
    // Both flags hold together: the old value 2 is still there, and the load was caused by a
    // change of base from 1 to 5.
    EXPECT_TRUE(reloading.isReloading());
    EXPECT_EQ(reloading.value(), 2);
    // A mapped state says the same.
    EXPECT_TRUE(reloading.whenData([](int v) { return v + 1; }).isReloading());
    loads.pending[2].complete(3);
    pumpUntilIdle();
    EXPECT_FALSE(container.read(total).isReloading());

    // An invalidation while a watched change is pending still reloads; a refresh after it does not.
    container.read(base.notifier())->setState(6);
    // Both requests come before the pump and lead to one rebuild, whose load is pending[3]. The
    // watched change decides how it is classed.
    container.invalidate(total);
    pumpUntilIdle();
    EXPECT_TRUE(container.read(total).isReloading());
    loads.pending[3].complete(4);
    pumpUntilIdle();
    container.refresh(total);
    pumpUntilIdle();
    EXPECT_FALSE(container.read(total).isReloading());
    // In order: first load, invalidation, base set to 5, base set to 6 together with an
    // invalidation, and the final refresh, whose load is left open.
    EXPECT_EQ(seen, (std::vector<std::pair<bool, bool>>{
                        {false, false}, {true, false}, {true, true}, {true, true}, {true, false}}));
}
