// The user scope: user-scoped providers end when the key changes or goes,
// nothing of them is built without a key, and the registered source feeds it.
#include "engine/async/clock.h"
#include "engine/async/stream.h"
#include "engine/async/task_scope.h"
#include "engine/async/timer.h"
#include "engine/async/uncaught.h"
#include "engine/state/state.h"
#include "testing/loop.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using namespace engine;
using testing_support::pumpUntilIdle;

namespace {

// Tallies are kept by label, and looking up a label that was never counted gives 0, so a test can
// expect zero builds directly. Providers hold it by reference, so it is declared before the
// container whose end may still run a cleanup.
struct Seen {
    std::map<std::string, int> builds;
    std::map<std::string, int> disposals;
};

// A value that names the scope it was built in.
Provider<std::string> scopedValue(Seen& seen) {
    // The built string carries the key of its build, so a value left over from Ann reads "for ann"
    // where "for bob" is expected. A build with no key would show as "for ?".
    return provider("scopedValue", [&seen](Ref& ref) {
                       ++seen.builds["value"];
                       ref.onDispose([&seen] { ++seen.disposals["value"]; });
                       return "for " + ref.container().userScope().value_or("?");
                   })
        .userScoped();
}

class UserScope : public ::testing::Test {
protected:
    // The source is set outside any container, and a test's source captures that test's locals by
    // reference. Clearing it here keeps it from being called after they are gone, even when an
    // assertion ends the test early.
    void TearDown() override { setUserScopeSource(nullptr); }
};

TEST_F(UserScope, ASwitchEndsScopedProvidersAndTheirListenersAndRebuildsWhatWatchedThem) {
    Seen seen;
    const auto value = scopedValue(seen);
    // The result depends on the argument alone, 2 giving 20 for either user, so only the build
    // count can tell a rebuilt member from a kept one.
    const auto member = providerFamily<int>("scopedMember", [&seen](Ref&, const int& key) {
                            ++seen.builds["member"];
                            return key * 10;
                        }).userScoped();
    // The control: it is not user-scoped, so it has to come through the switch with its single
    // build.
    const auto shared = provider("shared", [&seen](Ref&) {
        ++seen.builds["shared"];
        return 1;
    });
    // Not user-scoped itself, but it watches something that is, so the switch must rebuild it
    // rather than end it.
    const auto derived = provider("derived", [&](Ref& ref) { return ref.watch(value) + "!"; });
    ProviderContainer container;
    container.setUserScope("ann");

    std::vector<std::string> heard;
    // Neither listener asks for the current value at once, so heard stays empty until something
    // changes.
    auto listener = container.listen(value, [&](const std::string& v) { heard.push_back(v); });
    auto derivedListener = container.listen(derived, [&](const std::string& v) { heard.push_back("derived " + v); });
    EXPECT_EQ(container.read(derived), "for ann!");
    EXPECT_EQ(container.read(member(2)), 20);
    EXPECT_EQ(container.read(shared), 1);

    container.setUserScope("bob");
    // These checks come before any pump: the old user's providers are gone by the time
    // setUserScope returns, while the rebuild of what watched them waits for the loop.
    EXPECT_FALSE(container.exists(value));
    EXPECT_FALSE(container.exists(member(2)));
    EXPECT_TRUE(container.exists(shared));
    EXPECT_EQ(seen.disposals["value"], 1);
    EXPECT_FALSE(listener.active());
    // What watched it is built again, for the new user.
    pumpUntilIdle();
    // One entry only: the listener on value ended with Ann's provider, so "for bob" is never heard
    // from it, while the listener on derived lived on.
    EXPECT_EQ(heard, std::vector<std::string>{"derived for bob!"});
    EXPECT_EQ(container.read(value), "for bob");
    EXPECT_EQ(container.read(member(2)), 20);
    // One build for Ann and one for Bob, though both asked for the same member, 2.
    EXPECT_EQ(seen.builds["member"], 2);
    EXPECT_EQ(seen.builds["shared"], 1);

    // The same key again changes nothing.
    container.setUserScope("bob");
    EXPECT_TRUE(container.exists(value));
    EXPECT_EQ(seen.disposals["value"], 1);
}

TEST_F(UserScope, WithoutAKeyEveryUseFailsWithOneErrorAndBuildsNothing) {
    Seen seen;
    const auto value = scopedValue(seen);
    ProviderContainer container;
    EXPECT_EQ(container.userScope(), std::nullopt);
    EXPECT_THROW(container.read(value), SignedOutError);
    EXPECT_THROW((void)container.listen(value, [](const std::string&) {}), SignedOutError);
    // The watcher is user-scoped too, so reading it must fail with the same error and never reach
    // a build of value.
    const auto watcher = provider("watcher", [&](Ref& ref) { return ref.watch(value); }).userScoped();
    EXPECT_THROW(container.read(watcher), SignedOutError);
    EXPECT_EQ(seen.builds["value"], 0);

    container.setUserScope("ann");
    // The failed reads above leave nothing behind: the same container builds normally once it has
    // a key.
    EXPECT_EQ(container.read(watcher), "for ann");
    container.setUserScope(std::nullopt);
    // Caught by hand to compare the message, which names the provider that was asked for.
    try {
        container.read(value);
        ADD_FAILURE() << "read while signed out";
    } catch (const SignedOutError& error) {
        EXPECT_STREQ(error.what(), "scopedValue belongs to the signed-in user, and nobody is signed in");
    }
    // The one build is Ann's; the read after signing out added none.
    EXPECT_EQ(seen.builds["value"], 1);
}

TEST_F(UserScope, AReplyForThePreviousUserIsDropped) {
    // Each build adds one completer, so index 0 is Ann's load and index 1 is Bob's.
    std::vector<Completer<std::string>> pending;
    const auto list = futureProvider("scopedList", [&](Ref&) {
                          pending.emplace_back();
                          return pending.back().future();
                      }).userScoped();
    ProviderContainer container;
    container.setUserScope("ann");
    std::vector<std::string> heard;
    auto annListener = container.listen(list, [&](const AsyncValue<std::string>& v) {
        if (v.hasValue()) heard.push_back("ann saw " + v.value());
    });
    // Taken before the switch and held across it, to see how an awaited load ends when its
    // provider does.
    Future<std::string> annLoad = container.read(list.future());

    container.setUserScope("bob");
    auto bobListener = container.listen(list, [&](const AsyncValue<std::string>& v) {
        if (v.hasValue()) heard.push_back("bob saw " + v.value());
    });
    // Bob's listen has started his load without a pump. The assertion is fatal because pending[1]
    // is used below.
    ASSERT_EQ(pending.size(), 2u);
    pending[0].complete("ann's list");
    pumpUntilIdle();
    EXPECT_TRUE(heard.empty());
    // Bob's provider is still waiting for its own reply, so Ann's did not complete it either.
    EXPECT_TRUE(container.read(list).isLoading());
    // Whoever awaited the previous user's load hears that it ended.
    ASSERT_TRUE(annLoad.isDone());
    EXPECT_THROW(annLoad.value(), ProviderDisposedError);

    pending[1].complete("bob's list");
    pumpUntilIdle();
    EXPECT_EQ(heard, std::vector<std::string>{"bob saw bob's list"});
}

TEST_F(UserScope, TheRegisteredSourceIsBoundOnFirstNeedAndEndsWithTheContainer) {
    int bound = 0;
    bool ended = false;
    ProviderContainer* fed = nullptr;
    // The source sets the key during its own call, so the read that caused the binding already
    // finds a user. The returned Subscription runs its callback when the container ends.
    setUserScopeSource([&](ProviderContainer& container) {
        ++bound;
        fed = &container;
        container.setUserScope("ann");
        return Subscription([&] { ended = true; });
    });
    Seen seen;
    const auto value = scopedValue(seen);
    {
        ProviderContainer container;
        // Building a container does not ask the source; the read on the next line does.
        EXPECT_EQ(bound, 0);
        EXPECT_EQ(container.read(value), "for ann");
        EXPECT_EQ(fed, &container);
        // Signing out through the bound source is a known state, not an unbound one: the next read
        // throws instead of asking the source again, and bound stays at 1.
        fed->setUserScope(std::nullopt);
        EXPECT_THROW(container.read(value), SignedOutError);
        EXPECT_EQ(bound, 1);
        EXPECT_FALSE(ended);
    }
    // The block has closed, so the container's destruction is what ended the subscription.
    EXPECT_TRUE(ended);

    // A container whose scope is set directly never asks the source.
    ProviderContainer direct;
    direct.setUserScope("bob");
    EXPECT_EQ(direct.read(value), "for bob");
    EXPECT_EQ(bound, 1);
}

// What a view's listen does: a listener scope's Ref follows the scope.
TEST_F(UserScope, AListenThroughARefWaitsWhileSignedOutAndFollowsEachUser) {
    std::vector<std::string> uncaught;
    // The handler is global and captures a local, so the test takes it down again before it
    // returns.
    setUncaughtErrorHandler(
        [&](std::exception_ptr e, const std::string&) { uncaught.push_back(describeException(e)); });
    std::map<std::string, std::vector<Completer<std::string>>> pending;
    const auto list = futureProvider("scopedList", [&](Ref& ref) {
                          // The key is dereferenced unchecked, which holds only because the
                          // provider is never built without one. Loads are kept per user since Ann
                          // gets more than one.
                          auto& loads = pending[*ref.container().userScope()];
                          loads.emplace_back();
                          return loads.back().future();
                      }).userScoped();
    ProviderContainer container;
    ListenerScope scope(container);
    std::vector<std::string> heard;
    // A listen on the container throws while signed out; this one stays active and silent, even
    // with fireImmediately.
    auto listener = scope.ref().listen(
        list,
        [&](const AsyncValue<std::string>& v) {
            heard.push_back(v.hasValue() ? v.value() : v.isLoading() ? "loading" : "failed");
        },
        {.fireImmediately = true});
    pumpUntilIdle();
    EXPECT_TRUE(listener.active());
    EXPECT_TRUE(heard.empty());
    EXPECT_TRUE(pending.empty());  // nothing built, so nothing sent
    // Only listening waits for a user. A read through the same Ref must give a value now, so it
    // still throws.
    EXPECT_THROW(scope.ref().read(list), SignedOutError);

    container.setUserScope("ann");
    pumpUntilIdle();
    // The pump before this is needed: it builds the provider for Ann, and back() on an empty list
    // would be undefined.
    pending["ann"].back().complete("ann's list");
    pumpUntilIdle();
    EXPECT_EQ(heard, (std::vector<std::string>{"loading", "ann's list"}));

    // Ann's late reply after the switch never reaches the listener.
    container.invalidate(list);
    pumpUntilIdle();
    heard.clear();
    container.setUserScope("bob");
    pending["ann"].back().complete("ann's second list");
    pumpUntilIdle();
    pending["bob"].back().complete("bob's list");
    pumpUntilIdle();
    EXPECT_EQ(heard, (std::vector<std::string>{"loading", "bob's list"}));

    // Signed out it goes quiet again; closing it ends it for good.
    heard.clear();
    container.setUserScope(std::nullopt);
    pumpUntilIdle();
    // Closed while there is no provider to listen to, so the next sign-in must not revive it.
    listener.close();
    EXPECT_FALSE(listener.active());
    container.setUserScope("ann");
    pumpUntilIdle();
    EXPECT_TRUE(heard.empty());
    // The streamed message is evaluated only when the check fails, so front() is never called on
    // an empty list.
    EXPECT_TRUE(uncaught.empty()) << uncaught.front();
    setUncaughtErrorHandler(nullptr);
}

// A cleanup of the previous user's data may end the container itself.
TEST_F(UserScope, ACleanupThatEndsTheContainerDuringASwitchLeavesNothingBehind) {
    auto container = std::make_shared<ProviderContainer>();
    const auto value = provider("endsTheContainer", [&container](Ref& ref) {
                           // Drops the last reference, so the container is destroyed while its own
                           // setUserScope is still running.
                           ref.onDispose([&container] { container.reset(); });
                           return 1;
                       }).userScoped();
    container->setUserScope("ann");
    ListenerScope scope(*container);
    int heard = 0;
    auto listener = scope.ref().listen(value, [&](const int&) { ++heard; });
    EXPECT_EQ(container->read(value), 1);

    // The shared pointer is emptied during the call, so the object is named by a raw pointer,
    // which must not be used after it.
    auto* switching = container.get();
    switching->setUserScope("bob");
    EXPECT_EQ(container, nullptr);
    pumpUntilIdle();
    EXPECT_EQ(heard, 0);
    // Both the handle and its scope outlast the container here, and ending them must not reach
    // into it.
    listener.close();
}

// The owner holds a handle, so a throw on the new user's first call is
// reported and the listener still hears that user's later changes.
TEST_F(UserScope, AFollowingListenerThatThrowsOnItsFirstCallForANewUserKeepsListening) {
    std::vector<std::string> uncaught;
    setUncaughtErrorHandler(
        [&](std::exception_ptr e, const std::string&) { uncaught.push_back(describeException(e)); });
    // The state starts at 0, so the value 0 marks the first call for a user and 5 a later change.
    const auto count = stateProvider<int>("scopedCount", [](Ref&) { return 0; }).userScoped();
    ProviderContainer container;
    ListenerScope scope(container);
    std::vector<int> heard;
    auto listener = scope.ref().listen(count, [&](const int& v) {
        if (v == 0) throw std::runtime_error("not ready");
        heard.push_back(v);
    });
    container.setUserScope("ann");
    pumpUntilIdle();
    // Exactly one report: the throw went to the handler and did not come out of setUserScope or
    // the pump.
    EXPECT_EQ(uncaught, std::vector<std::string>{"std::runtime_error: not ready"});
    container.read(count.notifier())->setState(5);
    pumpUntilIdle();
    EXPECT_TRUE(listener.active());
    EXPECT_EQ(heard, std::vector<int>{5});
    setUncaughtErrorHandler(nullptr);
}

// A listener may end its own handle from its first call for a new user.
TEST_F(UserScope, AFollowingListenerClosedFromItsFirstCallForANewUserHearsNoMore) {
    const auto count = stateProvider<int>("scopedCount", [](Ref&) { return 0; }).userScoped();
    ProviderContainer container;
    ListenerScope scope(container);
    std::vector<int> heard;
    // Declared ahead of the listen because the callback closes it by reference. Nobody is signed
    // in yet, so the callback cannot run before the assignment.
    ListenerHandle listener;
    listener = scope.ref().listen(count, [&](const int& v) {
        heard.push_back(v);
        listener.close();
    });
    container.setUserScope("ann");
    pumpUntilIdle();
    // Would add a 5 to heard if the handle closed during its first call were still connected.
    container.read(count.notifier())->setState(5);
    pumpUntilIdle();
    EXPECT_FALSE(listener.active());
    EXPECT_EQ(heard, std::vector<int>{0});
}


// Work that began for Ann and whose reply comes in after Bob signed in, in the
// forms screen code takes: the reply lands in nobody's holder, the work fails
// with the signed-out error, and Bob's own work (or a sign-in begun while
// nobody was signed in) writes as before.
namespace notes {

using Notes = std::vector<std::string>;
// The provider is shared by the whole file but its state lives in a container, so each new
// container starts with no notes.
const auto userNotes = stateProvider<Notes>("userNotes", [](Ref&) { return Notes{}; }).userScoped();

// The holder is looked up here, at the moment of writing. After a switch that lookup is what fails
// for work begun under Ann, and the error ends the coroutine that called.
void addNote(const Ref& ref, const std::string& note) {
    ref.read(userNotes.notifier())->update([&](const Notes& all) {
        Notes more = all;
        more.push_back(note);
        return more;
    });
}

// Reads the holder after the wait, as most screen code does.
Future<void> addWhenReplied(Ref ref, Future<std::string> reply) {
    std::string note = co_await reply;
    addNote(ref, note);
}

// The awaited event is an argument, so addNote and its lookup of the holder run only after the
// event has come.
Future<void> copyNextEvent(Ref ref, Stream<std::string> events) { addNote(ref, co_await events.first()); }

// The Ref and the note are taken by value, so the coroutine owns them across the wait; references
// could outlive what they name.
Future<void> retryAfterAWait(Ref ref, std::string note) {
    co_await delay(std::chrono::seconds(5));
    addNote(ref, note);
}

// Started work: the future that ends with it, and what delivers its reply.
struct Started {
    // Stays readable after the switch, so the test can check that the work failed rather than just
    // stopped.
    Future<void> work;
    std::function<void()> deliver;
};

}  // namespace notes

// A user-scoped provider waiting out its retry when the user switches: the
// retry goes with Ann's provider, and Bob's is built for Bob when read.
TEST_F(UserScope, AProvidersRetryWaitingAtASwitchBuildsNothingMoreForThePreviousUser) {
    ScopedVirtualClock clock;
    std::vector<std::string> builtFor;
    const auto flaky = futureProvider("flakyForUser", [&](Ref& ref) -> Future<int> {
                           builtFor.push_back(ref.container().userScope().value_or("?"));
                           return makeErrorFuture<int>(std::runtime_error("offline"));
                       })
                           .userScoped()
                           .retry([](int retries, const std::exception_ptr&) -> std::optional<Duration> {
                               if (retries >= 3) return std::nullopt;
                               return std::chrono::seconds(5);
                           });
    ProviderContainer container;
    container.setUserScope("ann");
    container.read(flaky);
    pumpUntilIdle();
    ASSERT_EQ(clock->pendingTimers(), 1u) << "Ann's retry waits";
    container.setUserScope("bob");
    // Thirty seconds spans several of the five-second waits, so a retry that survived the switch
    // would show up in builtFor.
    clock->advance(std::chrono::seconds(30));
    pumpUntilIdle();
    // There is no entry for Bob yet: nothing listens to the provider, so the switch alone does not
    // build it.
    EXPECT_EQ(builtFor, std::vector<std::string>{"ann"});
    container.read(flaky);
    pumpUntilIdle();
    EXPECT_EQ(builtFor, (std::vector<std::string>{"ann", "bob"}));
}

TEST_F(UserScope, WorkThatBeganForAUserWritesNothingForTheNextOne) {
    using namespace notes;
    ScopedVirtualClock clock;
    // Shared by the forms that wait on a reply. Each start puts a fresh completer here and deliver
    // completes whichever is current, so Ann's must be delivered before Bob's work starts.
    Completer<std::string> reply;
    StreamController<std::string> events;
    const std::vector<std::pair<const char*, std::function<Started(Ref, std::string)>>> forms = {
        {"a task that reads the holder after its await",
         [&](Ref ref, std::string note) {
             reply = {};
             return Started{addWhenReplied(ref, reply.future()), [&reply, note] { reply.complete(note); }};
         }},
        {"a save handed to outlivingTheCaller whose screen closed before the switch",
         [&](Ref ref, std::string note) {
             reply = {};
             Future<void> work;
             {
                 TaskScope screen;
                 // The lambda captures nothing and takes all it needs as parameters, which are
                 // kept in the coroutine's frame; captures would die with the temporary lambda. It
                 // must have set work before the block closes and ends the screen's scope.
                 screen.spawn([](Ref ref, Future<std::string> r, Future<void>* out) -> Future<void> {
                     *out = outlivingTheCaller(addWhenReplied(ref, r));
                     co_await *out;
                 }(ref, reply.future(), &work));
             }
             return Started{work, [&reply, note] { reply.complete(note); }};
         }},
        {"a stream read", [&](Ref ref, std::string note) {
             return Started{copyNextEvent(ref, events.stream()), [&events, note] { events.add(note); }};
         }},
        {"a retry waiting out its delay", [&](Ref ref, std::string note) {
             return Started{retryAfterAWait(ref, note), [&clock] { clock->advance(std::chrono::seconds(5)); }};
         }},
    };
    for (const auto& [name, start] : forms) {
        SCOPED_TRACE(name);
        ProviderContainer container;
        ListenerScope root(container);
        container.setUserScope("ann");
        Started anns = start(root.ref(), "ann's note");
        // Lets Ann's work reach its wait before the switch; the delay form needs this for its
        // timer to be running when the clock advances.
        pumpUntilIdle();
        container.setUserScope("bob");
        anns.deliver();
        pumpUntilIdle();
        EXPECT_EQ(container.read(userNotes), Notes{}) << "Bob's holder";
        // Fatal, because the next line asks for the outcome of work that has to be finished.
        ASSERT_TRUE(anns.work.isDone());
        EXPECT_THROW(anns.work.value(), SignedOutError);

        Started bobs = start(root.ref(), "bob's note");
        pumpUntilIdle();
        bobs.deliver();
        pumpUntilIdle();
        // Just Bob's note: Ann's was not held back and written later.
        EXPECT_EQ(container.read(userNotes), Notes{"bob's note"});
    }

    // Begun while nobody was signed in (a sign-in), work reads the user it signed in.
    ProviderContainer container;
    ListenerScope root(container);
    reply = {};
    auto signingIn = addWhenReplied(root.ref(), reply.future());
    // The key is set before the reply is completed, so the lookup after the wait finds Ann's
    // holder.
    container.setUserScope("ann");
    reply.complete("welcome");
    pumpUntilIdle();
    EXPECT_EQ(container.read(userNotes), Notes{"welcome"});
}

}  // namespace
