// Keep-alive links, the per-build check and the update filter of computed providers.
#include "engine/state/state.h"
#include "testing/loop.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

using namespace engine;
using testing_support::pumpUntilIdle;

TEST(KeepAliveLink, HoldsAnUnwatchedAutoDisposeProviderUntilClosed) {
    int disposals = 0;
    std::optional<KeepAliveLink> link;
    const auto held = provider("held", [&](Ref& ref) {
        ref.onDispose([&] { ++disposals; });
        link.emplace(ref.keepAlive());
        return 1;
    }).autoDispose();
    ProviderContainer container;
    container.read(held);
    for (int i = 0; i < 3; ++i) pumpUntilIdle();
    EXPECT_TRUE(container.exists(held));

    // Moving the link keeps the hold; the moved-from link releases nothing.
    KeepAliveLink moved = std::move(*link);
    link.reset();
    pumpUntilIdle();
    EXPECT_TRUE(container.exists(held));

    moved.close();
    EXPECT_FALSE(moved.open());
    pumpUntilIdle();
    EXPECT_FALSE(container.exists(held));
    EXPECT_EQ(disposals, 1);
}

TEST(KeepAliveLink, ALinkOfADisposedContainerClosesQuietly) {
    KeepAliveLink link;
    const auto held = provider("held", [&](Ref& ref) {
        link = ref.keepAlive();
        return 1;
    }).autoDispose();
    {
        ProviderContainer container;
        container.read(held);
    }
    link.close();
    EXPECT_FALSE(link.open());

    // Closed by a listener of the member after it destroyed the container: the
    // member is still being told, its container is gone.
    const auto told = stateProvider<int>("told", [&](Ref& ref) {
        link = ref.keepAlive();
        return 1;
    }).autoDispose();
    auto container = std::make_shared<ProviderContainer>();
    auto notifier = container->read(told.notifier());
    auto sub = container->listen(told, [&](const int&) {
        container.reset();
        link.close();
    });
    notifier->setState(2);
    EXPECT_EQ(container, nullptr);
    EXPECT_FALSE(link.open());
    pumpUntilIdle();
}

TEST(BuildCheck, TurnsFalseOnRebuildInvalidationAndDisposalButMountedStays) {
    std::vector<BuildCheck> checks;
    std::vector<Ref> refs;
    const auto source = stateProvider<int>("source", [](Ref&) { return 0; });
    const auto built = provider("built", [&](Ref& ref) {
        checks.push_back(ref.currentBuild());
        refs.push_back(ref);
        return ref.watch(source);
    }).autoDispose();
    ProviderContainer container;
    auto sub = container.listen(built, [](const int&) {});
    ASSERT_EQ(checks.size(), 1u);
    EXPECT_TRUE(checks[0].current());

    container.read(source.notifier())->setState(1);
    pumpUntilIdle();
    ASSERT_EQ(checks.size(), 2u);
    EXPECT_FALSE(checks[0].current());
    EXPECT_TRUE(checks[1].current());
    EXPECT_TRUE(refs[0].mounted());

    container.invalidate(built);  // stale at once, before the rebuild
    EXPECT_FALSE(checks[1].current());
    pumpUntilIdle();
    ASSERT_EQ(checks.size(), 3u);
    EXPECT_TRUE(checks[2].current());

    sub.close();
    pumpUntilIdle();
    EXPECT_FALSE(container.exists(built));
    EXPECT_FALSE(checks[2].current());
    EXPECT_FALSE(refs[2].mounted());
}

TEST(UpdateShouldNotify, WatchersWakeOnlyWhenTheFilterSays) {
    struct Item {
        int id;
        int revision;
    };
    const auto source = stateProvider<Item>("source", [](Ref&) { return Item{1, 0}; });
    const auto selected = provider("selected", [&](Ref& ref) { return ref.watch(source); })
                              .updateShouldNotify([](const Item& previous, const Item& next) {
                                  return previous.id != next.id;
                              });
    int watcherBuilds = 0;
    const auto watcher = provider("watcher", [&](Ref& ref) {
        ++watcherBuilds;
        return ref.watch(selected).id;
    });
    ProviderContainer container;
    std::vector<int> heard;
    auto sub = container.listen(selected, [&](const Item& item) { heard.push_back(item.revision); });
    auto watch = container.listen(watcher, [](const int&) {});
    EXPECT_EQ(watcherBuilds, 1);

    container.read(source.notifier())->setState(Item{1, 5});  // same id: untold, but stored
    pumpUntilIdle();
    EXPECT_TRUE(heard.empty());
    EXPECT_EQ(watcherBuilds, 1);
    EXPECT_EQ(container.read(selected).revision, 5);

    container.read(source.notifier())->setState(Item{2, 6});
    pumpUntilIdle();
    EXPECT_EQ(heard, (std::vector<int>{6}));
    EXPECT_EQ(watcherBuilds, 2);

    const auto keyed = providerFamily<int>("keyed", [&](Ref& ref, const int& key) { return ref.watch(source).id + key; })
                           .updateShouldNotify([](const int&, const int&) { return false; });
    int keyedHeard = 0;
    auto keyedSub = container.listen(keyed(10), [&](const int&) { ++keyedHeard; });
    container.read(source.notifier())->setState(Item{3, 7});
    pumpUntilIdle();
    EXPECT_EQ(keyedHeard, 0);
    EXPECT_EQ(container.read(keyed(10)), 13);
}

namespace {
const auto saverSource = stateProvider<int>("saverSource", [](Ref&) { return 0; });

// A save that must finish even when its view goes, and whose outcome only
// counts for the build it started in.
struct Saver : AsyncNotifier<int> {
    Completer<void>* gate = nullptr;
    std::vector<std::string> seen;

    Future<int> build() override { co_return ref().watch(saverSource); }

    Future<void> save() {
        auto keep = shared_from_this();
        const BuildCheck check = ref().currentBuild();
        KeepAliveLink link = ref().keepAlive();
        co_await gate->future();
        seen.push_back(std::string(check.current() ? "current" : "stale") + (mounted() ? " mounted" : " gone"));
    }
};
}  // namespace

// An async notifier method holds a link and a check across a wait; whatever
// happens meanwhile, the check tells a stale build and nothing dangles.
TEST(BuildCheck, AsyncNotifierMethodAfterAWaitSeesRebuildsAndDisposal) {
    const auto saver = asyncNotifierProvider<Saver>("saver").autoDispose();
    struct Row {
        const char* what;
        std::function<void(ProviderContainer&)> meanwhile;
        const char* seen;
    };
    const Row rows[] = {
        {"nothing", [](ProviderContainer&) {}, "current mounted"},
        {"invalidated", [&](ProviderContainer& c) { c.invalidate(saver); }, "stale mounted"},
        {"watched changed", [](ProviderContainer& c) { c.read(saverSource.notifier())->setState(5); }, "stale mounted"},
        {"container disposed", [](ProviderContainer& c) { c.dispose(); }, "stale gone"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        ProviderContainer container;
        std::shared_ptr<Saver> notifier;
        {
            auto sub = container.listen(saver, [](const AsyncValue<int>&) {});
            pumpUntilIdle();
            notifier = container.read(saver.notifier());
        }
        Completer<void> gate;
        notifier->gate = &gate;
        auto saving = notifier->save();
        for (int i = 0; i < 3; ++i) pumpUntilIdle();
        EXPECT_TRUE(container.exists(saver));  // the link holds it without a listener
        row.meanwhile(container);
        pumpUntilIdle();
        if (!container.disposed()) container.read(saver);  // an unlistened member rebuilds on read
        gate.complete();
        testing_support::runUntilComplete(saving);
        pumpUntilIdle();
        EXPECT_EQ(notifier->seen, std::vector<std::string>{row.seen});
        // The closed link lets the unlistened member go.
        if (!container.disposed()) EXPECT_FALSE(container.exists(saver));
    }
}

namespace {
struct Gates {
    Completer<void> build;
    Completer<void> method;
    std::vector<std::string> reached;
};
Gates* gates = nullptr;

// Written as a screen author would: no shared_from_this, no mounted() check
// between the await and the state.
struct ProbeNotifier : AsyncNotifier<int, std::string> {
    Future<int> build(const std::string& key) override {
        co_await gates->build.future();
        gates->reached.push_back("build after await: " + key);
        co_return 1;
    }
    Future<void> rename() {
        co_await gates->method.future();
        gates->reached.push_back(mounted() ? "method: mounted" : "method: disposed");
    }
};
const auto probeFamily = asyncNotifierFamily<ProbeNotifier, std::string>("probeFamily").autoDispose();
}  // namespace

// Disposed while its build awaits, a member goes at once: the build ends at its
// await, and the notifier is not kept for a load that no longer matters.
TEST(DisposedBuild, StopsAtItsAwaitAndFreesTheMemberAtOnce) {
    Gates local;
    gates = &local;
    ProviderContainer container;
    std::weak_ptr<NotifierBase> notifier;
    {
        auto sub = container.listen(probeFamily("a"), [](const AsyncValue<int>&) {});
        notifier = container.read(probeFamily("a").notifier());
    }
    pumpUntilIdle();
    EXPECT_FALSE(container.exists(probeFamily("a")));
    EXPECT_TRUE(notifier.expired());
    local.build.complete();
    pumpUntilIdle();
    EXPECT_TRUE(local.reached.empty());
    gates = nullptr;
}

// A notifier method resumed after its provider went finds its notifier alive
// (the coroutine holds it) and unmounted, then lets it go.
TEST(DisposedBuild, ANotifierMethodKeepsItsNotifierAcrossItsAwait) {
    Gates local;
    gates = &local;
    local.build.complete();
    ProviderContainer container;
    std::weak_ptr<NotifierBase> notifier;
    {
        auto sub = container.listen(probeFamily("b"), [](const AsyncValue<int>&) {});
        pumpUntilIdle();
        auto held = container.read(probeFamily("b").notifier());
        notifier = held;
        unawaited(held->rename());
    }
    pumpUntilIdle();
    EXPECT_FALSE(container.exists(probeFamily("b")));
    EXPECT_FALSE(notifier.expired());
    local.method.complete();
    pumpUntilIdle();
    EXPECT_EQ(local.reached, (std::vector<std::string>{"build after await: b", "method: disposed"}));
    EXPECT_TRUE(notifier.expired());
    gates = nullptr;
}

// A build overtaken by a newer one still runs to its end: its key and Ref stay
// alive until then, while the newer build waits.
TEST(OvertakenBuild, KeepsItsKeyUntilItEnds) {
    std::vector<Completer<void>> gatesOpen;
    std::vector<std::string> reached;
    const auto trigger = stateProvider<int>("trigger", [](Ref&) { return 0; });
    const auto overtaken = futureProviderFamily<std::string>(
        "overtaken", [&](Ref& ref, const std::string& key) -> Future<std::string> {
            const int round = ref.watch(trigger);
            gatesOpen.emplace_back();
            co_await gatesOpen.back().future();
            reached.push_back(key + " " + std::to_string(round));
            co_return key;
        });
    const std::string key(64, 'k');  // on the heap, not inside the string
    ProviderContainer container;
    auto sub = container.listen(overtaken(key), [](const AsyncValue<std::string>&) {});
    pumpUntilIdle();
    container.read(trigger.notifier())->setState(1);
    pumpUntilIdle();
    ASSERT_EQ(gatesOpen.size(), 2u);
    gatesOpen[0].complete();
    pumpUntilIdle();
    gatesOpen[1].complete();
    pumpUntilIdle();
    EXPECT_EQ(reached, (std::vector<std::string>{key + " 0", key + " 1"}));
    EXPECT_EQ(container.read(overtaken(key)).valueOrNull() ? *container.read(overtaken(key)).valueOrNull() : "", key);
}
