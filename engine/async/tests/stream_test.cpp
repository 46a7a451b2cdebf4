/*
 * Checks how streams and value notifiers deliver: a default controller holds its events until the
 * loop is pumped, while a notifier runs its listeners inside the setter. A listener lives as long
 * as the Subscription that listen returns, so the tests keep those handles in locals and end them
 * by cancel, scope exit or reset. UncaughtLog captures what failing callbacks throw, since the
 * code that adds events is not told.
 */
#include "engine/async/async.h"
#include "testing/loop.h"

#include <gtest/gtest.h>

using namespace engine;
using testing_support::pumpUntilIdle;
using testing_support::runUntilComplete;

TEST(Stream, BroadcastsInOrderFromTheLoop) {
    StreamController<int> controller;
    std::vector<std::string> log;
    auto a = controller.stream().listen([&](const int& v) { log.push_back("a" + std::to_string(v)); });
    auto b = controller.stream().listen([&](const int& v) { log.push_back("b" + std::to_string(v)); },
                                        nullptr, [&] { log.push_back("b done"); });
    controller.add(1);
    controller.add(2);
    // Nothing may arrive inside add. After the pump each event goes to both listeners before the
    // next one starts, so b1 comes ahead of a2.
    EXPECT_TRUE(log.empty());
    pumpUntilIdle();
    EXPECT_EQ(log, (std::vector<std::string>{"a1", "b1", "a2", "b2"}));
    a.cancel();
    controller.add(3);
    controller.close();
    pumpUntilIdle();
    EXPECT_EQ(log, (std::vector<std::string>{"a1", "b1", "a2", "b2", "b3", "b done"}));
}

TEST(Stream, SubscriptionEndsOnDestructionAndTellsController) {
    StreamController<int> controller;
    int listens = 0, cancels = 0, seen = 0;
    controller.setOnListen([&] { ++listens; });
    controller.setOnCancel([&] { ++cancels; });
    {
        auto s = controller.stream().listen([&](const int&) { ++seen; });
        EXPECT_EQ(listens, 1);
    }
    EXPECT_EQ(cancels, 1);
    controller.add(1);
    pumpUntilIdle();
    EXPECT_EQ(seen, 0);
}

TEST(Stream, FirstTakesTheNextEventOrError) {
    StreamController<std::string> controller;
    auto first = controller.stream().first();
    controller.add("x");
    controller.add("y");
    EXPECT_EQ(runUntilComplete(first), "x");

    // This future starts listening after "x" and "y" were added, and it must end with the error
    // rather than with the unused "y".
    auto failing = controller.stream().first();
    controller.addError(std::make_exception_ptr(std::runtime_error("bad")));
    EXPECT_THROW(runUntilComplete(failing), std::runtime_error);
}

TEST(Listenable, NotifiesSynchronouslyAndStopsAfterSubscriptionEnds) {
    ValueNotifier<int> signedIn(0);
    std::vector<int> seen;
    auto sub = signedIn.addListener([&] { seen.push_back(signedIn.value()); });
    signedIn.setValue(1);
    // No pump is needed here: the listener has run by the time setValue returns, and value()
    // already gave it the new number.
    EXPECT_EQ(seen, (std::vector<int>{1}));
    sub.cancel();
    signedIn.setValue(2);
    EXPECT_EQ(seen, (std::vector<int>{1}));
}

namespace {
// Collects what reaches the uncaught-error hook for the lifetime of the object.
struct UncaughtLog {
    std::vector<std::string> errors;
    UncaughtLog() {
        // The handler captures this, so the object must not be copied or moved, and the destructor
        // has to clear the hook before errors is gone.
        setUncaughtErrorHandler([this](std::exception_ptr e, const std::string&) {
            errors.push_back(describeException(e));
        });
    }
    ~UncaughtLog() { setUncaughtErrorHandler(nullptr); }
};
}  // namespace

TEST(Stream, AFailingCallbackCostsTheOthersNothingAndReachesTheHandler) {
    for (bool sync : {false, true}) {
        SCOPED_TRACE(sync ? "sync" : "async");
        UncaughtLog uncaught;
        StreamController<int> controller(sync);
        controller.setOnCancel([] { throw std::runtime_error("onCancel"); });
        std::vector<int> seen;
        auto failing = controller.stream().listen([](const int&) { throw std::runtime_error("listener"); });
        auto healthy = std::make_unique<Subscription>(
            controller.stream().listen([&](const int& v) { seen.push_back(v); }));
        EXPECT_NO_THROW(controller.add(1));  // the producer never sees a listener's failure
        controller.add(2);
        pumpUntilIdle();
        EXPECT_EQ(seen, (std::vector<int>{1, 2}));
        failing.cancel();
        healthy.reset();  // the last one: onCancel throws inside ~Subscription
        // Two events through one failing listener give the first two entries. failing.cancel()
        // adds none because healthy is still listening.
        EXPECT_EQ(uncaught.errors, (std::vector<std::string>{"std::runtime_error: listener",
                                                              "std::runtime_error: listener",
                                                              "std::runtime_error: onCancel"}));
    }
}
