// Lifetimes: auto-dispose and keep-alive, invalidation of members and
// families, onDispose, container disposal, listener scopes, the global container.
#include "engine/state/state.h"
#include "testing/loop.h"

#include <gtest/gtest.h>

#include <map>

using namespace engine;
using testing_support::pumpUntilIdle;

namespace {

// Counts builds and disposals per key.
struct Tracker {
    // Tests look counts up with operator[], so a key that was never built or disposed reads as
    // zero.
    std::map<std::string, int> builds;
    std::map<std::string, int> disposals;
};

// The callbacks hold the tracker by reference, so it has to outlive every container that builds
// these members. The tests declare it before the container for that reason.
ProviderFamily<std::string, std::string> trackedFamily(Tracker& t, const std::string& name) {
    return providerFamily<std::string>(name, [&t](Ref& ref, const std::string& key) {
        // Counted before the value is made, so the value names its build: the first gives "v1", a
        // rebuild "v2".
        ++t.builds[key];
        // The key is captured by copy because the cleanup runs long after the builder's reference
        // parameter has gone.
        ref.onDispose([&t, key] { ++t.disposals[key]; });
        return "v" + std::to_string(t.builds[key]);
    });
}

}  // namespace

TEST(Lifecycle, AutoDisposeDropsTheStateAfterTheLastListenerGoes) {
    Tracker t;
    const auto member = trackedFamily(t, "member").autoDispose();
    ProviderContainer container;

    auto sub = container.listen(member("a"), [](const std::string&) {});
    sub.close();
    EXPECT_TRUE(container.exists(member("a")));  // deferred to the next loop turn
    pumpUntilIdle();
    EXPECT_FALSE(container.exists(member("a")));
    EXPECT_EQ(t.disposals["a"], 1);
    EXPECT_EQ(container.read(member("a")), "v2");  // built afresh

    // Dropped and taken up again in the same turn: kept.
    auto first = container.listen(member("b"), [](const std::string&) {});
    // No loop turn passes between closing and listening again, so the deferred drop finds a
    // listener when its turn comes.
    first.close();
    auto second = container.listen(member("b"), [](const std::string&) {});
    pumpUntilIdle();
    EXPECT_TRUE(container.exists(member("b")));
    EXPECT_EQ(t.disposals["b"], 0);

    // Only read, never listened to: goes on the next turn too.
    container.read(member("c"));
    pumpUntilIdle();
    EXPECT_FALSE(container.exists(member("c")));
    EXPECT_EQ(t.disposals["c"], 1);
}

TEST(Lifecycle, AutoDisposeCascadesThroughWatchersAndKeepAliveStays) {
    Tracker t;
    // A tracker counts by key alone, and leaf and kept are both built under "x", so each family
    // needs its own.
    Tracker k;
    const auto leaf = trackedFamily(t, "leaf").autoDispose();
    const auto kept = trackedFamily(k, "kept");
    int viewBuilds = 0;
    const auto view = providerFamily<std::string>("view", [&](Ref& ref, const std::string& key) {
        ++viewBuilds;
        // The view is the only watcher of both members. Once it goes neither has one left, and
        // only the auto-dispose leaf may follow it.
        return ref.watch(leaf(key)) + ref.watch(kept(key));
    }).autoDispose();
    ProviderContainer container;
    {
        // The subscription ends with this block, with no explicit close().
        auto sub = container.listen(view("x"), [](const std::string&) {});
        EXPECT_EQ(container.read(view("x")), "v1v1");
    }
    pumpUntilIdle();
    EXPECT_FALSE(container.exists(view("x")));
    EXPECT_FALSE(container.exists(leaf("x")));
    EXPECT_EQ(t.disposals["x"], 1);
    EXPECT_EQ(k.disposals["x"], 0);
    EXPECT_TRUE(container.exists(kept("x")));
}

TEST(Lifecycle, ListeningKeepsAnAutoDisposeProviderAlive) {
    Tracker t;
    const auto member = trackedFamily(t, "member").autoDispose();
    ProviderContainer container;
    auto sub = container.listen(member("a"), [](const std::string&) {});
    // Several idle rounds would expose a late drop. The build count of 1 then shows that this is
    // still the first state and not a rebuilt one.
    for (int i = 0; i < 3; ++i) pumpUntilIdle();
    EXPECT_TRUE(container.exists(member("a")));
    EXPECT_EQ(t.builds["a"], 1);
}

TEST(Lifecycle, InvalidatingAMemberOrTheWholeFamily) {
    Tracker t;
    Tracker u;
    const auto member = trackedFamily(t, "member");
    const auto loose = trackedFamily(u, "loose").autoDispose();
    ProviderContainer container;
    std::vector<std::string> heard;
    auto a = container.listen(member("a"), [&](const std::string& v) { heard.push_back("a=" + v); });
    auto b = container.listen(member("b"), [&](const std::string& v) { heard.push_back("b=" + v); });
    // Built by a read alone, so "c" has no listener when the whole family is invalidated below.
    container.read(member("c"));

    container.invalidate(member("a"));
    EXPECT_EQ(t.disposals["a"], 1);  // the old build's cleanup runs at once
    pumpUntilIdle();
    EXPECT_EQ(heard, (std::vector<std::string>{"a=v2"}));

    heard.clear();
    container.invalidate(member);
    pumpUntilIdle();
    // The order in which a family's members are rebuilt is not being tested, so the messages are
    // sorted before comparing.
    std::sort(heard.begin(), heard.end());
    // "a" was already invalidated once on its own, so this is its third build but only the second
    // of "b".
    EXPECT_EQ(heard, (std::vector<std::string>{"a=v3", "b=v2"}));
    EXPECT_EQ(t.disposals["c"], 1);
    EXPECT_EQ(t.builds["c"], 1);  // nobody listens: rebuilt when next read
    EXPECT_EQ(container.read(member("c")), "v2");

    // refresh rebuilds at once.
    EXPECT_EQ(container.refresh(member("b")), "v3");

    // An auto-dispose family with nobody listening is dropped.
    auto held = container.listen(loose("p"), [](const std::string&) {});
    container.read(loose("q"));
    container.invalidate(loose);
    pumpUntilIdle();
    // "p" was built when listened to and again after the invalidation, since its listener still
    // wants it. "q" had only been read.
    EXPECT_EQ(u.builds["p"], 2);
    EXPECT_FALSE(container.exists(loose("q")));
}

TEST(Lifecycle, RebuildEndsTheListenersAndCleanupOfTheLastBuild) {
    const auto source = stateProvider("source", [](Ref&) { return 0; });
    const auto trigger = counterProvider("trigger");
    std::vector<std::string> log;
    const auto watcher = provider("watcher", [&](Ref& ref) {
        // The watch is what causes a rebuild, and the counter's value doubles as the generation: 0
        // in the first build, 1 after the increment.
        int generation = ref.watch(trigger);
        // The generation is captured by value, so a listener left over from the first build would
        // give itself away by logging "g0 saw 2". Listening, unlike watching, does not rebuild the
        // watcher when the source changes.
        ref.listen(source, [&log, generation](const int& v) {
            log.push_back("g" + std::to_string(generation) + " saw " + std::to_string(v));
        });
        ref.onDispose([&log, generation] { log.push_back("dispose g" + std::to_string(generation)); });
        return generation;
    });
    ProviderContainer container;
    // Without a listener the watcher would not be rebuilt by the pump below but only at its next
    // read.
    auto keep = container.listen(watcher, [](const int&) {});
    container.read(source.notifier())->setState(1);
    container.read(trigger.notifier())->increment();
    // The rebuild runs here, so the new generation's listener is in place before the source
    // changes again.
    pumpUntilIdle();
    container.read(source.notifier())->setState(2);
    EXPECT_EQ(log, (std::vector<std::string>{"g0 saw 1", "dispose g0", "g1 saw 2"}));
}

TEST(Lifecycle, DisposingTheContainerDisposesEverythingDependentsFirst) {
    std::vector<std::string> log;
    const auto base = provider("base", [&](Ref& ref) {
        ref.onDispose([&] { log.push_back("base"); });
        return 1;
    });
    const auto middle = provider("middle", [&](Ref& ref) {
        ref.onDispose([&] { log.push_back("middle"); });
        return ref.watch(base) + 1;
    });
    const auto top = provider("top", [&](Ref& ref) {
        ref.onDispose([&] { log.push_back("top"); });
        return ref.watch(middle) + 1;
    });
    struct Holder : Notifier<int> {
        // Hands out the notifier's Ref so that the test can hold one past the container's
        // disposal.
        Ref kept() const { return ref(); }

    protected:
        int build() override { return 0; }
    };
    const auto holder = notifierProvider<Holder>("holder");

    auto container = std::make_unique<ProviderContainer>();
    container->read(base);  // created first, so creation order alone would dispose it first
    // Builds middle on the way through the watch, while base already exists. Disposal then has to
    // follow the dependencies: top, middle, base.
    container->read(top);
    auto notifier = container->read(holder.notifier());
    Ref ref = notifier->kept();
    container->dispose();
    EXPECT_EQ(log, (std::vector<std::string>{"top", "middle", "base"}));
    EXPECT_FALSE(notifier->mounted());
    EXPECT_FALSE(ref.mounted());
    // A Ref kept past disposal throws instead of reaching into state that is gone.
    EXPECT_THROW(ref.read(base), ProviderDisposedError);
    EXPECT_THROW(container->read(base), ProviderDisposedError);
    // Disposal and destruction are separate steps. The notifier handle must stay usable after both
    // and report itself unmounted.
    container.reset();
    EXPECT_FALSE(notifier->mounted());
}

TEST(Lifecycle, ListenerScopeWatchesForAViewAndLetsGoOfWhatItNoLongerWatches) {
    Tracker t;
    const auto member = trackedFamily(t, "member").autoDispose();
    const auto selected = stateProvider("selected", [](Ref&) { return std::string("a"); });
    ProviderContainer container;
    int changes = 0;
    // The callback only reports that something watched has changed. Building again is the view's
    // job, done by hand through buildView below.
    auto scope = std::make_unique<ListenerScope>(container, [&] { ++changes; });

    // A view's build: watch what it shows.
    std::string shown;
    auto buildView = [&] {
        // Watches made between beginBuild and endBuild replace those of the previous build. One
        // that is not repeated, such as member "a" after the selection moves to "b", is let go.
        scope->beginBuild();
        Ref ref = scope->ref();
        // The inner watch supplies the key for the outer one, so the scope depends on both the
        // selection and the member it picks.
        shown = ref.watch(member(ref.watch(selected)));
        scope->endBuild();
    };
    buildView();
    EXPECT_EQ(shown, "v1");

    container.read(selected.notifier())->setState("b");
    // The scope is told during setState, with no loop turn needed.
    EXPECT_EQ(changes, 1);
    buildView();
    // Again "v1", because this is the first build of "b" and not a second build of "a".
    EXPECT_EQ(shown, "v1");
    pumpUntilIdle();
    EXPECT_FALSE(container.exists(member("a")));  // no longer watched
    EXPECT_TRUE(container.exists(member("b")));

    // Listening through the scope lasts across builds until the scope ends.
    std::vector<std::string> heard;
    scope->ref().listen(selected, [&](const std::string& v) { heard.push_back(v); });
    buildView();
    // The state is already "b", yet the listener hears it: assigning an equal value still counts
    // as a change here.
    container.read(selected.notifier())->setState("b");
    EXPECT_EQ(heard, (std::vector<std::string>{"b"}));

    // A child view's scope on the same container.
    ListenerScope child(scope->ref());
    EXPECT_EQ(child.ref().read(selected), "b");

    // Ending the scope drops its watches and its listener together, so "c" goes unheard and member
    // "b" loses its last watcher.
    scope.reset();
    container.read(selected.notifier())->setState("c");
    EXPECT_EQ(heard.size(), 1u);
    pumpUntilIdle();
    EXPECT_FALSE(container.exists(member("b")));
}

TEST(Lifecycle, GlobalContainerAndItsReplacedHook) {
    // The global container is shared by the whole process, so start from none, whatever ran
    // before.
    initializeGlobalProviderContainer(nullptr);
    try {
        requireGlobalProviderContainer();
        FAIL() << "expected StateError";
    } catch (const StateError& e) {
        EXPECT_STREQ(e.what(),
                     "Global provider container not initialized. Call initializeGlobalProviderContainer() first.");
    }
    int cleared = 0;
    auto hook = addGlobalContainerReplacedHook([&] { ++cleared; });
    const auto client = provider("client", [](Ref&) { return 7; });

    auto first = std::make_shared<ProviderContainer>();
    initializeGlobalProviderContainer(first);
    // The hook reports a container being replaced. Filling an empty slot does not count, nor does
    // setting the same container again below.
    EXPECT_EQ(cleared, 0);
    EXPECT_EQ(requireGlobalProviderContainer().read(client), 7);
    initializeGlobalProviderContainer(first);
    EXPECT_EQ(cleared, 0);

    auto second = std::make_shared<ProviderContainer>();
    initializeGlobalProviderContainer(second);
    EXPECT_EQ(cleared, 1);
    EXPECT_EQ(globalProviderContainer(), second);

    // The hook refers to a local counter, so it must be removed before the test returns. Clearing
    // the container afterwards leaves the count at 1.
    removeGlobalContainerReplacedHook(hook);
    initializeGlobalProviderContainer(nullptr);
    EXPECT_EQ(cleared, 1);
    EXPECT_EQ(globalProviderContainer(), nullptr);
}

namespace {
// An async notifier, so that its state can be set to an error in the first block below.
struct Profile : AsyncNotifier<int> {
protected:
    Future<int> build() override { co_return 1; }
};
}  // namespace

// A backend-environment switch replaces the global container from a listener of
// a provider in it: the container goes away in the middle of telling.
TEST(Lifecycle, AListenerMayDisposeOrReplaceTheContainerItListensTo) {
    const auto profile = asyncNotifierProvider<Profile>("profile");
    const auto source = stateProvider("source", [](Ref&) { return 1; });
    const auto doubled = provider("doubled", [&](Ref& ref) { return ref.watch(source) * 2; });

    {
        // Replaced (and so destroyed) while an error state is told.
        initializeGlobalProviderContainer(std::make_shared<ProviderContainer>());
        auto notifier = requireGlobalProviderContainer().read(profile.notifier());
        auto sub = requireGlobalProviderContainer().listen(profile, [&](const AsyncValue<int>& v) {
            // The global slot holds the only reference to the old container, so this assignment
            // destroys it while setError is still running.
            if (v.hasError()) initializeGlobalProviderContainer(std::make_shared<ProviderContainer>());
        });
        notifier->setError(std::make_exception_ptr(std::runtime_error("environment gone")));
        EXPECT_FALSE(notifier->mounted());
        initializeGlobalProviderContainer(nullptr);
    }
    {
        // Disposed by a listener while a read brings the provider up to date.
        ProviderContainer container;
        // doubled starts at 1 * 2 = 2. After setState(2) it becomes 4, and the listener disposes
        // the container in the middle of the read, which must then throw instead of returning 4.
        auto sub = container.listen(doubled, [&](const int& v) {
            if (v == 4) container.dispose();
        });
        container.read(source.notifier())->setState(2);
        EXPECT_THROW(container.read(doubled), ProviderDisposedError);
    }
    {
        // Disposed by a listener called at once.
        ProviderContainer container;
        // The listener runs inside listen(), before there is a subscription to return, so the one
        // handed back is already inactive.
        auto sub = container.listen(source, [&](const int&) { container.dispose(); }, {.fireImmediately = true});
        EXPECT_TRUE(container.disposed());
        EXPECT_FALSE(sub.active());
    }
    {
        // Destroyed by the cleanup of a provider while it disposes the rest.
        auto container = std::make_shared<ProviderContainer>();
        const auto holder = provider("holder", [&](Ref& ref) {
            // Drops the last reference while dispose() is still working through the providers.
            ref.onDispose([&] { container.reset(); });
            return 0;
        });
        container->read(holder);
        container->read(source);
        container->read(doubled);
        // The shared pointer is emptied during the call, so the call goes through a raw one, which
        // dangles afterwards and must not be used again.
        ProviderContainer* raw = container.get();
        raw->dispose();
        EXPECT_EQ(container, nullptr);
    }
    // Lets work still queued on the loop run now that the containers are gone.
    pumpUntilIdle();
}
