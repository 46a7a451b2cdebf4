// Synchronous providers: dependencies, notification, select, notifiers,
// failures and observers, circular dependencies, overrides, family keys.
#include "engine/state/state.h"
#include "testing/loop.h"

#include <gtest/gtest.h>

using namespace engine;
using testing_support::pumpUntilIdle;

namespace {

// A type of its own, so that EXPECT_THROW(..., Boom) proves the original exception came through a
// dependent provider and was not replaced or wrapped on the way.
struct Boom : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Rethrowing is the way to look inside an exception_ptr. An exception not derived from
// std::exception is not caught here and leaves the function, and the pointer must not be null.
std::string message(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    }
}

// Keeps the failures in the order they are reported, so a test can check which provider failed
// first as well as how often.
struct RecordingObserver : ProviderObserver {
    std::vector<std::string> failures;  // "provider: error"
    void providerDidFail(const ProviderObserverContext& context, const std::exception_ptr& error,
                         const std::string&) override {
        failures.push_back(context.provider.toString() + ": " + message(error));
    }
};

// A record compared by id only, as records are: == says nothing about change.
struct Item {
    std::string id;
    int quantity = 0;
    bool operator==(const Item& other) const { return id == other.id; }
};

class ItemNotifier : public Notifier<Item> {
public:
    int builds = 0;
    // Keeps the id, so by == the new Item equals the old one whatever the quantity. If setState()
    // skipped equal values, even a change from 2 to 3 would go unheard.
    void setQuantity(int q) { setState(Item{state().id, q}); }

protected:
    Item build() override {
        ++builds;
        return Item{"a", 1};
    }
};

}  // namespace

TEST(Container, EveryAssignmentNotifiesEvenWhenEqual) {
    const auto items = notifierProvider<ItemNotifier>("items");
    ProviderContainer container;
    std::vector<int> seen;
    std::vector<int> previous;
    // The previous value arrives as a pointer that may be null; -1 stands for null in the record,
    // as no quantity used here is negative.
    auto sub = container.listen(items, [&](const Item* prev, const Item& next) {
        seen.push_back(next.quantity);
        previous.push_back(prev ? prev->quantity : -1);
    });
    auto notifier = container.read(items.notifier());
    notifier->setQuantity(2);
    notifier->setQuantity(2);
    notifier->setQuantity(3);
    // Checked without pumping the loop: a notifier's listener is called during setState() itself.
    // The quantity goes 1, 2, 2, 3, so there are three events, and the repeated 2 has 2 as its
    // previous value.
    EXPECT_EQ(seen, (std::vector<int>{2, 2, 3}));
    EXPECT_EQ(previous, (std::vector<int>{1, 2, 2}));
    EXPECT_EQ(container.read(items).quantity, 3);

    // Plain state and counters behave the same.
    const auto flag = stateProvider("flag", [](Ref&) { return false; });
    const auto version = counterProvider("version");
    int flagEvents = 0;
    int versionEvents = 0;
    auto s1 = container.listen(flag, [&](const bool&) { ++flagEvents; });
    auto s2 = container.listen(version, [&](const int&) { ++versionEvents; });
    // Assigning false over false is the first flag event. The update then flips it to true for the
    // second, which makes two events and a final value of true.
    container.read(flag.notifier())->setState(false);
    container.read(flag.notifier())->update([](bool v) { return !v; });
    container.read(version.notifier())->increment();
    container.read(version.notifier())->increment();
    EXPECT_EQ(flagEvents, 2);
    EXPECT_TRUE(container.read(flag));
    EXPECT_EQ(versionEvents, 2);
    EXPECT_EQ(container.read(version), 2);
}

TEST(Container, DependentsRebuildWhenAWatchedProviderChanges) {
    const auto base = stateProvider("base", [](Ref&) { return 1; });
    int doubledBuilds = 0;
    const auto doubled = provider("doubled", [&](Ref& ref) {
        ++doubledBuilds;
        return ref.watch(base) * 2;
    });
    int readerBuilds = 0;
    const auto reader = provider("reader", [&](Ref& ref) {
        ++readerBuilds;
        return ref.read(base) * 10;  // read does not make a dependency
    });
    ProviderContainer container;
    EXPECT_EQ(container.read(doubled), 2);
    EXPECT_EQ(container.read(reader), 10);

    // Read right after the change: brought up to date on the spot.
    container.read(base.notifier())->setState(5);
    // No loop turn has passed since the change, so this read has to do the rebuild itself: 5 * 2 =
    // 10. Together with the first read that makes two builds.
    EXPECT_EQ(container.read(doubled), 10);
    EXPECT_EQ(doubledBuilds, 2);

    // A listener hears of it on the next loop turn.
    std::vector<int> heard;
    auto sub = container.listen(doubled, [&](const int& v) { heard.push_back(v); });
    container.read(base.notifier())->setState(7);
    // Unlike the listener of a notifier, that of a computed provider is not called during
    // setState(): the new value, 7 * 2 = 14, first has to be built.
    EXPECT_TRUE(heard.empty());
    pumpUntilIdle();
    EXPECT_EQ(heard, (std::vector<int>{14}));
    // Still 1 * 10 from the first build although base is now 7, since reader never subscribed to
    // it.
    EXPECT_EQ(container.read(reader), 10);
    EXPECT_EQ(readerBuilds, 1);
}

TEST(Container, DiamondBuildsOnceWithConsistentInputs) {
    const auto source = stateProvider("source", [](Ref&) { return 1; });
    const auto left = provider("left", [&](Ref& ref) { return ref.watch(source) + 1; });
    const auto right = provider("right", [&](Ref& ref) { return ref.watch(source) * 10; });
    std::vector<std::pair<int, int>> builds;
    // Records the pair of inputs that each build saw. Building after just one side had been
    // updated would leave a mixed pair such as {3, 10} in the list.
    const auto sink = provider("sink", [&](Ref& ref) {
        builds.emplace_back(ref.watch(left), ref.watch(right));
        return 0;
    });
    ProviderContainer container;
    auto sub = container.listen(sink, [](const int&) {});
    container.read(source.notifier())->setState(2);
    pumpUntilIdle();
    // Source 1 gives {1 + 1, 1 * 10} and source 2 gives {2 + 1, 2 * 10}. One entry for each source
    // value shows that sink ran once per change, although two of its inputs changed.
    EXPECT_EQ(builds, (std::vector<std::pair<int, int>>{{2, 10}, {3, 20}}));
}

TEST(Container, SelectNotifiesOnlyWhenTheSelectedPartChanges) {
    struct Filter {
        std::string customer;
        int page = 0;
    };
    const auto filter = stateProvider("filter", [](Ref&) { return Filter{"acme", 0}; });
    ProviderContainer container;
    std::vector<std::string> heard;
    // Listens to the customer alone. The "-" would show up only if the listener were called
    // without a previous value.
    auto sub = container.listen(filter.select([](const Filter& f) { return f.customer; }),
                                [&](const std::string* prev, const std::string& next) {
                                    heard.push_back((prev ? *prev : "-") + ">" + next);
                                });
    int watcherBuilds = 0;
    const auto watcher = provider("watcher", [&](Ref& ref) {
        ++watcherBuilds;
        return ref.watch(filter.select([](const Filter& f) { return f.customer; }));
    });
    auto keep = container.listen(watcher, [](const std::string&) {});
    // A selection can also be read once, with neither a listener nor a dependency.
    EXPECT_EQ(container.read(filter.select([](const Filter& f) { return f.page; })), 0);

    auto controller = container.read(filter.notifier());
    // Changes the page only, so neither the listener nor the watcher may wake. The next assignment
    // changes the customer, and the last one again just the page.
    controller->setState(Filter{"acme", 1});
    pumpUntilIdle();
    controller->setState(Filter{"globex", 1});
    pumpUntilIdle();
    controller->setState(Filter{"globex", 2});
    pumpUntilIdle();
    EXPECT_EQ(heard, (std::vector<std::string>{"acme>globex"}));
    // One build when the watcher was first listened to and one for "globex"; the two page changes
    // add none.
    EXPECT_EQ(watcherBuilds, 2);
    EXPECT_EQ(container.read(watcher), "globex");
}

TEST(Container, ASelectorFailureIsNeverLost) {
    const auto text = stateProvider("text", [](Ref&) { return std::string("12"); });
    // The initial "12" converts, so both listeners below start without an error. Text without
    // digits makes std::stoi throw, and the message expected below is that exception's what().
    const auto number = [](const std::string& s) { return std::stoi(s); };
    ProviderContainer container;
    std::vector<std::string> uncaught;
    // The handler holds a reference to the local vector, so it has to be removed again before the
    // vector goes out of scope.
    setUncaughtErrorHandler([&](std::exception_ptr e, const std::string&) { uncaught.push_back(message(e)); });
    std::vector<std::string> errors;
    auto withHandler = container.listen(text.select(number), [](const int&) {},
                                        {.onError = [&](const std::exception_ptr& e, const std::string&) {
                                            errors.push_back(message(e));
                                        }});
    // The same selection without onError: its failure has to reach the uncaught error handler
    // instead, while the listener above receives its own.
    auto without = container.listen(text.select(number), [](const int&) {});
    container.read(text.notifier())->setState("not a number");
    // Removing the handler straight after the assignment works because the selectors run inside
    // setState(), not on a later loop turn.
    setUncaughtErrorHandler(nullptr);
    EXPECT_EQ(errors, (std::vector<std::string>{"stoi"}));
    EXPECT_EQ(uncaught, (std::vector<std::string>{"stoi"}));  // not a provider failure: no observer hears it
}

TEST(Container, NotifierInstanceSurvivesInvalidation) {
    class Tally : public Notifier<int> {
    public:
        // Counted in the object itself, so a notifier replaced on invalidation would show 1 here,
        // not 2.
        int builds = 0;
        void bump() { setState(state() + 1); }

    protected:
        int build() override {
            ++builds;
            return 200;
        }
    };
    const auto tally = notifierProvider<Tally>("tally");
    ProviderContainer container;
    auto first = container.read(tally.notifier());
    first->bump();
    EXPECT_EQ(container.read(tally), 201);
    container.invalidate(tally);
    // Invalidation discards the bumped 201, and the read runs build() again, which starts over
    // from 200.
    EXPECT_EQ(container.read(tally), 200);
    auto second = container.read(tally.notifier());
    // The pointer taken before the invalidation is still the provider's notifier, so callers may
    // hold on to it across rebuilds.
    EXPECT_EQ(first.get(), second.get());
    EXPECT_EQ(second->builds, 2);
    EXPECT_TRUE(second->mounted());
}

TEST(Container, WatchedDependencyChangeRebuildsTheSameNotifier) {
    const auto rate = stateProvider("rate", [](Ref&) { return 3; });
    // Gets the provider it watches through its constructor, so it has no default constructor and
    // needs the factory passed to notifierProvider below.
    struct Priced : Notifier<int> {
        explicit Priced(StateProvider<int> rate) : rate_(std::move(rate)) {}
        int builds = 0;

    protected:
        int build() override {
            ++builds;
            return ref().watch(rate_) * 10;
        }

    private:
        StateProvider<int> rate_;
    };
    const auto priced = notifierProvider<Priced>("priced", [rate] { return std::make_shared<Priced>(rate); });
    ProviderContainer container;
    auto notifier = container.read(priced.notifier());
    EXPECT_EQ(container.read(priced), 30);
    container.read(rate.notifier())->setState(4);
    // The watch inside build() makes the notifier depend on rate, so the read rebuilds it: 4 * 10
    // = 40. The checks that follow show that build() ran a second time on the same object.
    EXPECT_EQ(container.read(priced), 40);
    EXPECT_EQ(container.read(priced.notifier()).get(), notifier.get());
    EXPECT_EQ(notifier->builds, 2);
}

TEST(Container, BuildFailureBecomesTheStateAndReachesObservers) {
    auto observer = std::make_shared<RecordingObserver>();
    // Captured by reference, so the test can switch the outcome between builds. Changing it has no
    // effect by itself; fragile has to be invalidated to build again.
    bool fail = true;
    const auto fragile = provider("fragile", [&](Ref&) -> int {
        if (fail) throw Boom("no data");
        return 5;
    });
    const auto dependent = provider("dependent", [&](Ref& ref) { return ref.watch(fragile) + 1; });
    ProviderContainer container({.observers = {observer}});
    // Watching a failed provider rethrows its error inside the watcher's build, so dependent fails
    // with the same Boom.
    EXPECT_THROW(container.read(dependent), Boom);
    EXPECT_THROW(container.read(fragile), Boom);  // the stored failure, not a new build
    // The inner build fails first, hence fragile comes before dependent. The second read adds no
    // entry, since it built nothing.
    EXPECT_EQ(observer->failures, (std::vector<std::string>{"fragile: no data", "dependent: no data"}));

    std::vector<std::string> errors;
    // At this point dependent already holds a failure. The single entry expected at the end shows
    // that onError is not called for that stored one, only for the failure that comes later.
    auto sub = container.listen(dependent, [](const int&) {},
                                {.onError = [&](const std::exception_ptr& e, const std::string&) {
                                    errors.push_back(message(e));
                                }});
    fail = false;
    // Only fragile is invalidated; dependent follows because it watches it, and recovers to 5 + 1
    // = 6.
    container.invalidate(fragile);
    pumpUntilIdle();
    EXPECT_EQ(container.read(dependent), 6);
    fail = true;
    container.invalidate(fragile);
    pumpUntilIdle();
    EXPECT_EQ(errors, (std::vector<std::string>{"no data"}));
}

TEST(Container, CircularDependencyIsAnErrorNotAHang) {
    auto observer = std::make_shared<RecordingObserver>();
    ProviderContainer container({.observers = {observer}});

    // Direct: a provider that watches itself.
    Provider<int> self = provider("self", [](Ref&) { return 0; });
    // Assigned over a placeholder so that the lambda can refer to its own provider. The capture
    // must be by reference: a copy would hold the placeholder, and the read would give 0 + 1
    // instead of a cycle.
    self = provider("self", [&self](Ref& ref) { return ref.watch(self) + 1; });
    EXPECT_THROW(container.read(self), CircularDependencyError);

    // Through another provider, found while building.
    Provider<int> a = provider("a", [](Ref&) { return 0; });
    // Takes a by reference because a is replaced on the next line. Reading a then builds b, which
    // watches a while a is still being built.
    const auto b = provider("b", [&a](Ref& ref) { return ref.watch(a) + 1; });
    a = provider("a", [&b](Ref& ref) { return ref.watch(b) + 1; });
    EXPECT_THROW(container.read(a), CircularDependencyError);

    // Closed later by a rebuild: x watches y; y starts watching x once switched.
    const auto switched = stateProvider("switch", [](Ref&) { return false; });
    Provider<int> x = provider("x", [](Ref&) { return 0; });
    // While the switch is off, y never touches x, so there is no cycle and x is 1 + 1 = 2. The
    // dependency on x appears only in the rebuild after the switch.
    const auto y = provider("y", [&](Ref& ref) { return ref.watch(switched) ? ref.watch(x) : 1; });
    x = provider("x", [&](Ref& ref) { return ref.watch(y) + 1; });
    EXPECT_EQ(container.read(x), 2);
    container.read(switched.notifier())->setState(true);
    EXPECT_THROW(container.read(x), CircularDependencyError);
    // Both ends of the loop must report it, not just the one that was read first.
    EXPECT_THROW(container.read(y), CircularDependencyError);
    // Cycles reach observers like other build failures. Only their presence is checked, which
    // leaves their number and order open.
    EXPECT_FALSE(observer->failures.empty());
}

TEST(Container, OverridesApplyPerContainer) {
    const auto apiUrl = provider("apiUrl", [](Ref&) { return std::string("https://real"); });
    const auto endpoint = provider("endpoint", [&](Ref& ref) { return ref.watch(apiUrl) + "/go-api"; });
    const auto label = providerFamily<std::string>("label", [](Ref&, const std::string& id) { return "real " + id; });
    const auto loaded = futureProvider("loaded", [](Ref&) { return makeReadyFuture(1); });
    struct Greeter : Notifier<std::string> {
    protected:
        std::string build() override { return "hello"; }
    };
    // Derives from Greeter because the overriding factory has to supply something usable as the
    // provider's own notifier type.
    struct FakeGreeter : Greeter {
    protected:
        std::string build() override { return "fake"; }
    };
    const auto greeter = notifierProvider<Greeter>("greeter");

    ProviderContainer real;
    // An override for a single member wins over one for its whole family: label("special") gets
    // the fixed value, while label("x") goes through the replaced function and gives "fake x".
    ProviderContainer test({.overrides = {
                                apiUrl.overrideWithValue("http://127.0.0.1:8080"),
                                label.overrideWith([](Ref&, const std::string& id) { return "fake " + id; }),
                                label("special").overrideWithValue("one of a kind"),
                                loaded.overrideWithValue(42),
                                greeter.overrideWith([] { return std::make_shared<FakeGreeter>(); }),
                            }});
    EXPECT_EQ(real.read(endpoint), "https://real/go-api");
    // endpoint itself is not overridden. It runs its normal build, but its watch resolves apiUrl
    // in the container it is built in.
    EXPECT_EQ(test.read(endpoint), "http://127.0.0.1:8080/go-api");
    EXPECT_EQ(real.read(label("x")), "real x");
    EXPECT_EQ(test.read(label("x")), "fake x");
    EXPECT_EQ(test.read(label("special")), "one of a kind");
    // The override makes the future provider hold data at once: value() works without pumping the
    // loop, where a loading state would throw.
    EXPECT_EQ(test.read(loaded).value(), 42);
    EXPECT_EQ(test.read(greeter), "fake");
    EXPECT_EQ(real.read(greeter), "hello");
}

TEST(Container, FamiliesKeyByValueAndNameMembersByKey) {
    struct Filter {
        std::string customer;
        int page = 0;
        using OwnsItsData = void;
        bool operator==(const Filter&) const = default;
        // Has to agree with ==: both use customer and page, so equal filters always hash alike and
        // find the same member.
        std::size_t hash() const {
            std::size_t seed = std::hash<std::string>{}(customer);
            hashCombine(seed, std::hash<int>{}(page));
            return seed;
        }
        // Serves as the key's text in the member's name, giving "priceListsProvider(acme#1)".
        std::string toString() const { return customer + "#" + std::to_string(page); }
    };
    int builds = 0;
    const auto lists = providerFamily<Filter>("priceListsProvider", [&](Ref&, const Filter& f) {
        ++builds;
        return f.customer;
    });
    const auto pairs = providerFamily<std::pair<std::string, std::string>>(
        "lineItemGroupSummaryProvider", [](Ref&, const auto& key) { return key.first + "/" + key.second; });
    const auto numbers = providerFamily<int>("page", [](Ref&, const int& n) { return n; });

    ProviderContainer container;
    // Each call makes a new Filter, so sharing a member depends on the value and not on the
    // object. Page 2 is a different key and causes the second build, even though the result is
    // again "acme".
    EXPECT_EQ(container.read(lists(Filter{"acme", 1})), "acme");
    EXPECT_EQ(container.read(lists(Filter{"acme", 1})), "acme");
    EXPECT_EQ(container.read(lists(Filter{"acme", 2})), "acme");
    EXPECT_EQ(builds, 2);  // equal filters share one member
    EXPECT_EQ(container.read(pairs({"a1", "li7"})), "a1/li7");

    EXPECT_EQ(lists(Filter{"acme", 1}).toString(), "priceListsProvider(acme#1)");
    // The outer parentheses belong to the member's name, the inner ones to the text of the pair.
    EXPECT_EQ(pairs({"a1", "li7"}).toString(), "lineItemGroupSummaryProvider((a1, li7))");
    EXPECT_EQ(numbers(12).toString(), "page(12)");
    // The family itself has no key, so its text is the bare name.
    EXPECT_EQ(lists.toString(), "priceListsProvider");
    const auto byId = providerFamily<std::string>("priceListDetailProvider", [](Ref&, const std::string& id) {
        return id;
    });
    EXPECT_EQ(byId("pl-9").toString(), "priceListDetailProvider(pl-9)");
}

TEST(Container, ListenFiresImmediatelyWhenAsked) {
    const auto value = stateProvider("value", [](Ref&) { return 3; });
    ProviderContainer container;
    std::vector<std::string> heard;
    // With fireImmediately the listener is called once while subscribing, with a null previous
    // value: "none3". The change to 4 then brings a previous value, and the change to 5 comes
    // after close() and is not heard.
    auto sub = container.listen(
        value, [&](const int* prev, const int& next) { heard.push_back((prev ? "prev" : "none") + std::to_string(next)); },
        {.fireImmediately = true});
    container.read(value.notifier())->setState(4);
    sub.close();
    container.read(value.notifier())->setState(5);
    EXPECT_EQ(heard, (std::vector<std::string>{"none3", "prev4"}));
}

TEST(Container, KeyedStateAndNotifierFamilies) {
    const auto selectedLineItemId = stateProviderFamily<std::string>(
        "selectedLineItemIdProvider", [](Ref&, const std::string&) { return std::optional<std::string>(); });
    // The second template argument is the key type. The key is passed to build() and stays
    // available through key().
    struct Jump : Notifier<std::optional<int>, std::string> {
        void request(int page) { setState(page); }

    protected:
        std::optional<int> build(const std::string&) override { return std::nullopt; }
    };
    const auto jump = notifierFamily<Jump, std::string>("takeoffDetailJumpProvider");
    ProviderContainer container;
    // Each key has a state of its own: setting "a1" leaves "a2" at the nullopt it was built with.
    // The jump notifiers below follow the same rule.
    container.read(selectedLineItemId("a1").notifier())->setState("li-3");
    EXPECT_EQ(container.read(selectedLineItemId("a1")), "li-3");
    EXPECT_EQ(container.read(selectedLineItemId("a2")), std::nullopt);
    container.read(jump("a1").notifier())->request(4);
    EXPECT_EQ(container.read(jump("a1")), 4);
    EXPECT_EQ(container.read(jump("a1").notifier())->key(), "a1");
    EXPECT_EQ(container.read(jump("a2")), std::nullopt);
}
