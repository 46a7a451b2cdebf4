// The remote log relay, the crash hooks and the small loggers.
#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/session/frontend_log_relay.h"

#include "engine/async/uncaught.h"
#include "vondi_common/api/api_error.h"
#include "vondi_common/logging/app_logging_initializer.h"
#include "vondi_common/logging/user_notification_logger.h"
#include "vondi_common/providers/http_client_provider.h"
#include "vondi_common/session/auth_controller.h"
#include "vondi_common/session/tests/session_fixture.h"

#include <glibmm/main.h>
#include <gtest/gtest.h>

#include <set>
#include <stdexcept>

using namespace vondi;
using namespace vondi::session_testing;

namespace {

// Holds a live subscription to the relay provider during the whole test, so the sender is attached
// and detached by changes of the client's state, not by the tests. The backend knows u1
// beforehand, so a sign-in with that address finds a user and creates none.
class LogRelay : public SessionTest {
protected:
    std::optional<engine::ProviderSubscription> relay;

    void SetUp() override {
        SessionTest::SetUp();
        knowUser("u1", "ann@example.com");
        listenToRelay();
    }
    void TearDown() override {
        // The subscription belongs to the container, so it goes before the base class disposes of
        // that.
        relay.reset();
        SessionTest::TearDown();
    }
    // As the application shell does for the container's whole life.
    void listenToRelay() { relay.emplace(container->listen(frontendLogRelayProvider, [](bool) {})); }

    void logEntries(int count) {
        // Numbers start at 0: a count of 250 logs "entry 0" to "entry 249".
        for (int i = 0; i < count; ++i) logInfo("entry " + std::to_string(i));
    }
    // Virtual time moves on while the flush is pending, so waits between retries pass without real
    // delay.
    void flush() { settle(logs->flush()); }

    // The messages of every relayed record, in the order they were posted.
    std::vector<std::string> relayedMessages() const {
        std::vector<std::string> out;
        for (const Json& batch : relayBatches()) {
            for (const Json& record : batch) out.push_back(record.value("message", ""));
        }
        return out;
    }
};

TEST_F(LogRelay, WaitingRecordsLeaveInBatchesOfAHundredOnceSignedIn) {
    // Logged before any sign-in, while no sender is attached, so all of them have to wait in the
    // buffer.
    logEntries(250);
    EXPECT_FALSE(logs->hasRelaySender());
    signIn(account("cognito-ann", "ann@example.com"));
    // 250 records at 100 a batch need at least three posts. The third may also carry records that
    // the sign-in itself logged, so only the first two sizes are checked exactly.
    ASSERT_TRUE(testing_support::pumpUntil([&] { return relayBatches().size() >= 3; }));
    flush();

    auto batches = relayBatches();
    ASSERT_GE(batches.size(), 3u);
    EXPECT_EQ(batches[0].size(), 100u);
    EXPECT_EQ(batches[1].size(), 100u);
    auto messages = relayedMessages();
    ASSERT_GE(messages.size(), 250u);
    for (int i = 0; i < 250; ++i) EXPECT_EQ(messages[i], "entry " + std::to_string(i));  // oldest first
    for (const auto& request : requests("POST", "/go-api/logs/frontend")) {
        // Each request is compared with the token now in the store, which holds only as long as no
        // renewal happens during these posts.
        EXPECT_EQ(request.header("Authorization"), "Bearer " + store->accessToken);
        EXPECT_EQ(request.header("Content-Type"), "application/json");
        EXPECT_FALSE(request.header("Cookie"));
    }

    // Signed out: detached, nothing more is posted.
    settle(auth()->signOut());
    testing_support::pumpUntilIdle();
    EXPECT_FALSE(logs->hasRelaySender());
    // Counted once the loop is idle, so a post still under way at the sign-out cannot be mistaken
    // for a later one.
    const std::size_t posted = relayBatches().size();
    logInfo("after sign-out");
    // Gives a timed flush the chance to run; without it an unchanged count would prove little.
    clock->advance(engine::seconds(12));
    testing_support::pumpUntilIdle();
    EXPECT_EQ(relayBatches().size(), posted);

    // Signing in again flushes what waited.
    signIn(account("cognito-ann", "ann@example.com"));
    // There is no explicit flush here: the waiting record must leave because of the sign-in alone.
    ASSERT_TRUE(testing_support::pumpUntil([&] {
        auto all = relayedMessages();
        return std::find(all.begin(), all.end(), "after sign-out") != all.end();
    }));
}

TEST_F(LogRelay, RejectedBatchIsDroppedAndTheNextIsSent) {
    // Two batches: entries 0 to 99 meet the single scripted 413, and the batch that starts with
    // entry 100 gets the default 200.
    logEntries(150);
    relayReplies.push_back(Reply::json(413, Json::object({{"error", "too large"}})));
    signIn(account("cognito-ann", "ann@example.com"));
    ASSERT_TRUE(testing_support::pumpUntil([&] { return relayBatches().size() >= 2; }));
    flush();
    auto messages = relayedMessages();
    EXPECT_EQ(std::count(messages.begin(), messages.end(), "entry 0"), 1);  // never again after the 413
    EXPECT_EQ(std::count(messages.begin(), messages.end(), "entry 149"), 1);
    // A dropped batch must not be back in the buffer either, where a later flush would pick it up.
    for (const Json& record : logs->bufferedRecords()) EXPECT_NE(record.value("message", ""), "entry 0");
}

TEST_F(LogRelay, GatewayNotFoundDetachesUntilTheClientStateChanges) {
    // The reply is the gateway's HTML page. A 404 with a JSON body is treated differently, as the
    // next test shows.
    relayReplies.push_back(Reply::text(404, "<h1>V1 API - Unified API Gateway</h1>", "text/html"));
    signIn(account("cognito-ann", "ann@example.com"));
    // Both conditions are needed: no sender is attached before the sign-in either, so its absence
    // alone would not show that a post caused the detaching.
    ASSERT_TRUE(testing_support::pumpUntil([&] { return !relayTimes.empty() && !logs->hasRelaySender(); }));
    EXPECT_EQ(relayTimes.size(), 1u);  // no retries either

    // The user stays the same; setting the state again is enough to attach the sender once more.
    auth()->setData(auth()->currentUser());  // any change of the client provider's state
    ASSERT_TRUE(testing_support::pumpUntil([&] { return logs->hasRelaySender(); }));
}

TEST_F(LogRelay, PlainNotFoundIsTriedThreeTimesThenTheBatchGoesBack) {
    // One reply for each try of the first batch. The fourth post finds the queue empty and gets
    // 200.
    for (int i = 0; i < 3; ++i) relayReplies.push_back(Reply::json(404, Json::object({{"error", "no route"}})));
    logEntries(5);
    signIn(account("cognito-ann", "ann@example.com"));
    ASSERT_TRUE(testing_support::pumpUntil([&] { return !relayTimes.empty(); }));
    flush();
    ASSERT_GE(relayTimes.size(), 3u);
    // The waits are 200 ms and then 1000 ms, so the third try comes 1200 ms after the first. Exact
    // equality is possible because the arrival times are read from the virtual clock.
    EXPECT_EQ(relayTimes[1] - relayTimes[0], engine::milliseconds(200));
    EXPECT_EQ(relayTimes[2] - relayTimes[0], engine::milliseconds(1200));
    auto batches = relayBatches();
    // Three tries of the same batch and at least one later post.
    ASSERT_GE(batches.size(), 4u);
    EXPECT_EQ(batches[1], batches[0]);
    EXPECT_EQ(batches[2], batches[0]);
    EXPECT_EQ(batches[0][0].value("message", ""), "entry 0");
    // Put back, not dropped: the next flush sends it again.
    EXPECT_EQ(batches[3][0].value("message", ""), "entry 0");
}

TEST_F(LogRelay, RelayedRecordsHoldNoSecretOrFullEmail) {
    // With no known user the look-up answers 404 and the user is created by a POST, so the records
    // of that path are searched too.
    knownUsers.clear();  // the load creates the user
    ScriptedAccount who = account("cognito-ann", "ann@example.com");
    who.attributes.push_back({"phone_number", "+6421555"});
    signIn(who);
    // A forced refresh issues a second pair of tokens; the search below covers both pairs.
    settle(auth()->getAccessToken(true));                       // refresh
    // The account's password is the default "Correct-horse-1", so the client refuses the change
    // and both passwords given here could end up in an error record.
    failureOf(auth()->changePassword("Wrong-pass-9", "N3w-pass-9"));  // a refused change
    settle(auth()->signOut());
    signIn(who);  // what waited is posted now
    flush();

    ASSERT_FALSE(relayBatches().empty());
    std::string everything;
    for (const auto& request : requests("POST", "/go-api/logs/frontend")) everything += request.body + "\n";
    // Records not yet posted are searched as well, since they would leave with a later flush.
    for (const Json& record : logs->bufferedRecords()) everything += record.dump() + "\n";
    EXPECT_EQ(everything.find("ann@example.com"), std::string::npos);
    EXPECT_EQ(everything.find("Correct-horse-1"), std::string::npos);
    EXPECT_EQ(everything.find("Wrong-pass-9"), std::string::npos);
    EXPECT_EQ(everything.find("N3w-pass-9"), std::string::npos);
    // This relies on the second sign-in: a sign-out resets the store, and an empty text is found
    // at position 0 of any string, which would fail the check.
    EXPECT_EQ(everything.find(store->refreshToken), std::string::npos);
    for (const auto& token : identity->issuedTokens()) {
        EXPECT_EQ(everything.find(token), std::string::npos);
        // The 20 characters after the first dot begin the token's payload, so a token that was
        // logged only in part is found too.
        EXPECT_EQ(everything.find(token.substr(token.find('.') + 1, 20)), std::string::npos);
    }
    // The masked address must be there; otherwise the checks above could pass simply because no
    // address was ever logged.
    EXPECT_NE(everything.find("a***@example.com"), std::string::npos);
}

// Ann signs out and Bo signs in on the same device: what was logged for Ann
// (while she was signed in, and by her sign-out) goes with Ann's token or not
// at all; Bo's token carries only Bo's records.
TEST_F(LogRelay, AfterAUserSwitchEachRecordGoesOnlyWithItsOwnUsersToken) {
    knowUser("u2", "bo@example.com");
    signIn(account("cognito-ann", "ann@example.com"));
    // Sends the records of Ann's sign-in while the relay still works. The check below compares
    // texts, and Bo's sign-in may log the same ones, so they must not count among Ann's waiting
    // records.
    flush();
    // The relay fails while Ann is signed in, so her records are still waiting when she leaves.
    for (int i = 0; i < 60; ++i) relayReplies.push_back(Reply::json(500, Json::object()));
    logEntries(3);
    settle(auth()->signOut());
    testing_support::pumpUntilIdle();
    std::set<std::string> anns;
    for (const Json& record : logs->bufferedRecords()) anns.insert(record.value("message", ""));
    ASSERT_TRUE(anns.count("entry 0"));
    // Three entries were logged by the test, so more than three texts means that the sign-out
    // added at least one.
    ASSERT_GT(anns.size(), 3u) << "the sign-out logs records of its own";

    // From here on each post is answered with 200, so nothing keeps Bo's records back.
    relayReplies.clear();
    signIn(account("cognito-bo", "bo@example.com"));
    logInfo("bo was here");
    flush();
    // Leaves time for delayed posts and then flushes again, so that a late delivery of Ann's
    // records would be among the requests examined below.
    clock->advance(engine::seconds(6));
    flush();

    bool boSent = false;
    for (const auto& request : requests("POST", "/go-api/logs/frontend")) {
        // The owner is read from the token each request really carried, not from who was signed in
        // at the time.
        const std::string who = subjectOf(request.header("Authorization"));
        for (const Json& record : Json::parse(request.body)) {
            const std::string message = record.value("message", "");
            if (who == "cognito-bo") {
                EXPECT_FALSE(anns.count(message)) << "Ann's record under Bo's token: " << message;
                boSent = boSent || message == "bo was here";
            } else {
                EXPECT_EQ(who, "cognito-ann") << message;
            }
        }
    }
    // Without this the loop would also pass if nothing had been posted for Bo at all.
    EXPECT_TRUE(boSent);
    // What could not go with Ann's token is discarded, not kept for some later user.
    for (const Json& record : logs->bufferedRecords()) EXPECT_FALSE(anns.count(record.value("message", "")));
}

// --- crash hooks and small loggers ------------------------------------------------------

class CrashHooks : public SessionTest {
protected:
    // Counts calls of the sender below, one for each batch it is handed.
    int flushes = 0;
    std::vector<Json> sent;

    void SetUp() override {
        SessionTest::SetUp();
        AppLoggingInitializer::enableCrashReporting(nullptr);
        // Collects batches in memory in place of the HTTP relay and reports success at once. It
        // captures the fixture, so it has to be detached before the fixture goes away.
        logs->attachRelaySender([this](const std::vector<Json>& batch) {
            ++flushes;
            sent.insert(sent.end(), batch.begin(), batch.end());
            return engine::makeReadyFuture(RelayLogSendResult::success);
        });
        // Records from the setup are sent first and only then are the counter and the list
        // cleared. In the other order they would show up in the tests that expect no records.
        testing_support::pumpUntilIdle();
        settle(logs->flush());
        flushes = 0;
        sent.clear();
    }
    void TearDown() override {
        // The hook is global to the process and would otherwise stay in place for the tests that
        // follow.
        engine::setUncaughtErrorHandler(nullptr);
        logs->detachRelaySender();
        SessionTest::TearDown();
    }
    // Sent or still waiting.
    std::vector<Json> all() const {
        // A fatal error flushes, others may stay in the buffer, so a search has to cover both
        // places.
        std::vector<Json> out = sent;
        out.insert(out.end(), logs->bufferedRecords().begin(), logs->bufferedRecords().end());
        return out;
    }
    std::vector<Json> exceptions() const {
        std::vector<Json> out;
        for (const Json& record : all()) {
            if (record.value("kind", "") == "exception") out.push_back(record);
        }
        return out;
    }
    std::optional<Json> find(const std::string& message) const {
        for (const Json& record : all()) {
            if (record.value("message", "") == message) return record;
        }
        return std::nullopt;
    }
};

TEST_F(CrashHooks, ThrowingSignalHandlerLeavesOneNonFatalRecordAndTheProgramGoesOn) {
    bool after = false;
    // Idle handlers of equal priority run in the order they were added, so "after" becomes true
    // only if the loop goes on past the exception.
    Glib::signal_idle().connect_once([] { throw std::runtime_error("handler failed"); });
    Glib::signal_idle().connect_once([&] { after = true; });
    ASSERT_TRUE(testing_support::pumpUntil([&] { return after; }));
    auto records = exceptions();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].value("level", ""), "error");
    EXPECT_EQ(records[0].value("exception.message", ""), "handler failed");
    EXPECT_EQ(records[0].value("prop_platform", ""), "linux");
    EXPECT_EQ(records[0].value("buildMode", ""), "release");
    // The error came from a signal handler and must not be reported a second time as a zone error.
    EXPECT_FALSE(find("Uncaught zone error: std::runtime_error: handler failed"));
}

TEST_F(CrashHooks, FailingUnawaitedFutureIsAFatalZoneErrorAndFlushes) {
    engine::unawaited(engine::makeErrorFuture<void>(std::runtime_error("lost work")));
    // The test never flushes itself, so a count above 0 comes from the fatal error.
    ASSERT_TRUE(testing_support::pumpUntil([&] { return flushes > 0; }));
    // One failure leaves two records: this trace, whose text names the exception's type, and one
    // of kind "exception".
    auto trace = find("Uncaught zone error: std::runtime_error: lost work");
    ASSERT_TRUE(trace);
    EXPECT_EQ(trace->value("level", ""), "critical");
    EXPECT_TRUE(trace->contains("stackTrace"));
    auto records = exceptions();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].value("level", ""), "critical");
}

TEST_F(CrashHooks, PlatformErrorsAreCriticalExceptTheIgnoredChecks) {
    // These two are recognised by their text and reported from different origins, platform and
    // toolkit; neither may leave a record or cause a flush.
    engine::reportUncaughtError(std::make_exception_ptr(std::runtime_error("Failed _assertEventIsRegular(event)")),
                                {}, engine::ErrorOrigin::platform);
    engine::reportUncaughtError(
        std::make_exception_ptr(std::runtime_error("hardware_keyboard.dart: A physical key is already pressed")), {},
        engine::ErrorOrigin::toolkit);
    testing_support::pumpUntilIdle();
    EXPECT_TRUE(all().empty());
    EXPECT_EQ(flushes, 0);

    engine::reportUncaughtError(std::make_exception_ptr(std::runtime_error("channel broke")), "#0 here",
                                engine::ErrorOrigin::platform);
    // Searched without running the loop first, so the record must exist as soon as the report
    // returns.
    auto trace = find("Uncaught platform error: std::runtime_error: channel broke");
    ASSERT_TRUE(trace);
    EXPECT_EQ(trace->value("stackTrace", ""), "#0 here");
    EXPECT_EQ(exceptions().size(), 1u);
}

TEST_F(CrashHooks, ProviderFailuresAreLoggedExceptAMissingSignIn) {
    // Nobody is signed in, so the provider fails with the one error that is expected in normal use
    // and is not logged.
    EXPECT_THROW(settle(container->read(httpClientProvider.future())), AuthRequiredException);
    EXPECT_FALSE(loggedStartingWith("Provider failed"));

    const auto broken = engine::futureProvider("brokenProvider", [](engine::Ref&) -> engine::Future<int> {
        return engine::makeErrorFuture<int>(std::runtime_error("no data"));
    });
    EXPECT_THROW(settle(container->read(broken.future())), std::runtime_error);
    auto line = record("Provider failed: brokenProvider");
    ASSERT_TRUE(line);
    EXPECT_EQ(line->value("provider", ""), "brokenProvider");
    // Only the exception's message is kept here, without the type name that the uncaught error
    // lines carry.
    EXPECT_EQ(line->value("error", ""), "no data");
}

TEST_F(CrashHooks, UserNotificationsAreLoggedFromWarningsUp) {
    UserNotificationLogger::log("Saved", UserNotificationSeverity::success, "quillory.toast");
    UserNotificationLogger::log("Heads up", UserNotificationSeverity::info, "quillory.toast");
    // Success and info messages leave no record at all, not even one of a lower level.
    EXPECT_TRUE(logs->bufferedRecords().empty());
    UserNotificationLogger::log("Could not save", UserNotificationSeverity::error, "project_management.toast");
    // The severity appears twice, as a word in the message and as the record's level.
    auto line = record("User-visible error: Could not save");
    ASSERT_TRUE(line);
    EXPECT_EQ(line->value("level", ""), "error");
    EXPECT_EQ(line->value("source", ""), "project_management.toast");
    // The flag is stored as the text "true", not as a JSON boolean.
    EXPECT_EQ(line->value("visibleToUser", ""), "true");
}

}  // namespace
