// Listeners that throw on their first call, listeners that assign or refresh
// the provider they listen to, and family keys that must own their data.
#include "engine/state/state.h"
#include "testing/loop.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

using namespace engine;
using testing_support::pumpUntilIdle;

TEST(ListenerSafety, AListenerThrowingOnItsFirstCallLeavesNothingRegistered) {
    int disposals = 0;
    // Left uncompleted, so the provider stays in its loading state and value() throws at each
    // call.
    Completer<int> never;
    const auto autoLoading = futureProvider("autoLoading", [&](Ref& ref) -> Future<int> {
        ref.onDispose([&] { ++disposals; });
        return never.future();
    });
    ProviderContainer container;
    ListenerScope scope(container);
    int calls = 0;
    auto listener = [&](const AsyncValue<int>& v) {
        // Counted before the throw, so a total of 2 means that each listen() below reached the
        // listener once.
        ++calls;
        (void)v.value();  // throws while loading
    };
    EXPECT_THROW(scope.ref().listen(FutureProvider<int>(autoLoading), listener, {.fireImmediately = true}),
                 StateError);
    const auto disposable = autoLoading.autoDispose();
    // The provider is built before its listener throws. With nobody registered, the next pump
    // drops it and its cleanup runs.
    EXPECT_THROW((void)container.listen(disposable, listener, {.fireImmediately = true}), StateError);
    pumpUntilIdle();
    EXPECT_EQ(calls, 2);
    EXPECT_FALSE(container.exists(disposable));  // nothing keeps the auto-dispose provider alive
    EXPECT_EQ(disposals, 1);

    // Later changes reach nobody.
    container.invalidate(autoLoading);
    // A listener left behind would be told of the rebuild and push the count past 2.
    pumpUntilIdle();
    EXPECT_EQ(calls, 2);
}

TEST(ListenerSafety, AListenerAssigningTheProviderLetsEveryListenerSeeEachChangeInOrder) {
    const auto counter = stateProvider("counter", [](Ref&) { return 0; });
    ProviderContainer container;
    std::vector<std::string> first, second;
    // The previous value arrives as a pointer that can be null, shown here as -1.
    auto a = container.listen(counter, [&](const int* previous, const int& next) {
        first.push_back(std::to_string(previous ? *previous : -1) + "->" + std::to_string(next));
        // Assigns while the change to 1 is still being told and b has not heard it. Were the new
        // change passed on at once, b would see "1->2" before "0->1".
        if (next == 1) container.read(counter.notifier())->setState(2);
    });
    auto b = container.listen(counter, [&](const int* previous, const int& next) {
        second.push_back(std::to_string(previous ? *previous : -1) + "->" + std::to_string(next));
    });
    container.read(counter.notifier())->setState(1);
    const std::vector<std::string> inOrder{"0->1", "1->2"};
    EXPECT_EQ(first, inOrder);
    EXPECT_EQ(second, inOrder);
}

TEST(ListenerSafety, AListenerRefreshingTheProviderLeavesLaterListenersValidValues) {
    int generation = 0;
    // A hundred characters do not fit a string's inline buffer, so a stale reference would point
    // at freed heap memory. Successive builds start with 'a', 'b' and 'c'.
    const auto text = provider("text", [&](Ref&) { return std::string(100, static_cast<char>('a' + generation++)); });
    ProviderContainer container;
    container.read(text);
    std::vector<std::string> seen;
    auto a = container.listen(text, [&](const std::string& next) {
        // Replaces the value while b is still waiting to be told of 'b'. The condition stops the
        // listener from refreshing again on 'c'.
        if (next[0] == 'b') container.refresh(text);
    });
    auto b = container.listen(text, [&](const std::string& next) { seen.push_back(next.substr(0, 1)); });
    container.invalidate(text);
    pumpUntilIdle();
    EXPECT_EQ(seen, (std::vector<std::string>{"b", "c"}));
}

TEST(ListenerSafety, AllNaNKeysAreOneFamilyMember) {
    int builds = 0;
    // NaN compares unequal to itself, so a plain == on keys would never find the existing member
    // and would build one per read.
    const auto byRatio = providerFamily<double>("byRatio", [&](Ref&, const double& key) {
        ++builds;
        // Converting NaN to int is undefined, so it is handled before the cast.
        return std::isnan(key) ? -1 : static_cast<int>(key);
    });
    const auto byPair = providerFamily<std::pair<std::string, double>>(
        "byPair", [&](Ref&, const std::pair<std::string, double>&) { return ++builds; });
    ProviderContainer container;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(container.read(byRatio(nan)), -1);
    // The sign and payload bits may differ between NaNs, so comparing raw bits would not be enough
    // either.
    EXPECT_EQ(container.read(byRatio(-nan)), -1);
    EXPECT_EQ(container.read(byRatio(std::nan("1"))), -1);
    EXPECT_EQ(builds, 1);
    container.read(byPair({"a", nan}));
    // The same rule holds for a NaN inside a pair: two reads add one build, taking the shared
    // count from 1 to 2.
    container.read(byPair({"a", nan}));
    EXPECT_EQ(builds, 2);
    EXPECT_EQ(container.read(byRatio(2.0)), 2);
    EXPECT_EQ(builds, 3);
}
