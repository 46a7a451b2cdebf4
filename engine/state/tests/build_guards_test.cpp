// Keep-alive links, the per-build check and the update filter of computed providers.
#include "engine/state/state.h"
#include "testing/loop.h"

#include <gtest/gtest.h>

#include <optional>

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
