// The sign-in session: tokens, user load, events and sign-out.
#include "vondi_common/session/auth_controller.h"

#include "vondi_common/logging/app_logging_service.h"
#include "vondi_common/models/user.h"
#include "vondi_common/session/tests/session_fixture.h"

#include <gtest/gtest.h>

using namespace vondi;
using namespace vondi::session_testing;

namespace {

using Auth = SessionTest;

// Follows the sign-in session from tokens through user load to sign-out, with a scripted identity
// client, a fake backend and a virtual clock. Token tests count fetches and refreshes to tell a
// cached token from a renewed one; load tests start from the identity's events and look at the
// backend's requests and the controller's user. The store outlives endRun and startRun, which lets
// a test play the next start of the app. The fault built here is the kind getAccessToken retries,
// in contrast to SignedOutException, which ends the call at once.
IdentityException serviceFault() { return IdentityException("InternalErrorException", "try again"); }

// --- tokens --------------------------------------------------------------------

TEST_F(Auth, CachedTokenIsGivenOutUntilItFallsDueThenRenewedOnce) {
    struct Case {
        const char* name;
        engine::Duration lifetime;
        bool withExp;
        int fetchesForSecondCall;
        engine::Duration dueAfter;  // zero: never renewed
    };
    // A token falls due in its last 10 minutes or its last half, whichever is shorter. For 60
    // minutes that is 10, so it is due after 50; for 11 minutes it is half, 5.5 minutes, so after
    // 330 seconds; for 9 minutes after 270. Without exp there is no due time to work out, so the
    // second call has to fetch again.
    const Case cases[] = {
        {"an hour: due in its last 10 minutes", engine::minutes(60), true, 0, engine::minutes(50)},
        {"11 minutes: due in its last half", engine::minutes(11), true, 0, engine::seconds(330)},
        {"9 minutes: due in its last half", engine::minutes(9), true, 0, engine::seconds(270)},
        {"no exp: fetched plainly each time", engine::minutes(60), false, 1, engine::Duration(0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        identity->tokenLifetime = c.lifetime;
        identity->tokensWithoutExp = !c.withExp;
        identity->signIn(account("cognito-ann", "ann@example.com"));
        // The identity's counters run on across the cases, so each case measures differences from
        // its own start.
        const int refreshesBefore = identity->refreshes;
        auto refreshes = [&] { return identity->refreshes - refreshesBefore; };
        auto controller = auth();
        const std::string first = settle(controller->getAccessToken());
        const int before = identity->fetches;
        const std::string second = settle(controller->getAccessToken());
        EXPECT_EQ(identity->fetches - before, c.fetchesForSecondCall);
        // A plain fetch may hand back the same token: taken as it comes.
        EXPECT_EQ(second, first);
        EXPECT_EQ(refreshes(), 0);
        if (c.dueAfter > engine::Duration(0)) {
            // Checks both sides of the limit. For the hour-long token the first step lands at
            // 49:59, where the cached token is still given out, and the second at 50:01, where it
            // is due.
            clock->advance(c.dueAfter - engine::seconds(1));
            EXPECT_EQ(settle(controller->getAccessToken()), first);
            EXPECT_EQ(refreshes(), 0);
            clock->advance(engine::seconds(2));
            // Due: callers at the same moment share one renewal.
            auto a = controller->getAccessToken();
            // Started before the first call is settled, so both are in flight together. The
            // differing quiet argument must not lead to a second renewal.
            auto b = controller->getAccessToken(false, true);
            const std::string renewed = settle(a);
            EXPECT_EQ(settle(b), renewed);
            EXPECT_NE(renewed, first);
            EXPECT_EQ(settle(controller->getAccessToken()), renewed);
            EXPECT_EQ(refreshes(), 1);
        }
        endRun();
        startRun();
    }
}

TEST_F(Auth, ForcedFetchAsksForRefreshOnTheFirstAttemptOnlyAndWaitsBetweenAttempts) {
    identity->signIn(account("cognito-ann", "ann@example.com"));
    auto controller = auth();
    settle(controller->getAccessToken());  // a valid cached token: forcing still fetches
    // Drops what the first, unforced call recorded, so that the lists below hold the forced call's
    // attempts alone.
    identity->fetchTimes.clear();
    identity->forceFlags.clear();
    // Each fetch uses up one fault: attempts one to three fail and the fourth succeeds.
    for (int i = 0; i < 3; ++i) identity->fetchFaults.push_back(std::make_exception_ptr(serviceFault()));

    const std::string token = settle(controller->getAccessToken(true));
    EXPECT_EQ(identity->forceFlags, (std::vector<bool>{true, false, false, false}));
    ASSERT_EQ(identity->fetchTimes.size(), 4u);
    std::vector<engine::Duration> waits;
    for (std::size_t i = 1; i < identity->fetchTimes.size(); ++i) {
        waits.push_back(identity->fetchTimes[i] - identity->fetchTimes[i - 1]);
    }
    // The wait grows by 500 ms with each failed attempt, so four fetches have three gaps. Fetching
    // again without a pause would make these zero.
    EXPECT_EQ(waits, (std::vector<engine::Duration>{engine::milliseconds(500), engine::milliseconds(1000),
                                                     engine::milliseconds(1500)}));
    EXPECT_EQ(token, store->accessToken);
    // The plain attempt after the faults gives the stored tokens: no refresh was made.
    EXPECT_EQ(identity->refreshes, 0);
}

TEST_F(Auth, RevokedSessionFailsAtOnceWithTheSignedOutErrorAndIsCleared) {
    knowUser("u1", "ann@example.com");
    signIn(account("cognito-ann", "ann@example.com"));
    identity->refreshRevoked = true;
    const int before = identity->fetches;

    auto forced = auth()->getAccessToken(true);
    try {
        settle(forced);
        FAIL() << "a revoked session gives no token";
    } catch (const SignedOutException&) {
    }
    // One fetch means no retry: a revoked refresh token cannot recover, so the ten attempts a
    // service fault gets would be pointless.
    EXPECT_EQ(identity->fetches - before, 1);
    EXPECT_TRUE(record("🚫 User is signed out (refresh token expired), skipping retries"));
    // Being signed out is an expected outcome and must not show up in the log as a token error.
    EXPECT_FALSE(loggedStartingWith("Error getting access token"));
    EXPECT_EQ(std::count(identity->events.begin(), identity->events.end(), "SESSION_EXPIRED"), 1);

    // The event's own refresh fails too, and the session is cleared.
    ASSERT_TRUE(testing_support::pumpUntil([&] { return !auth()->isAuthenticated(); }));
    EXPECT_FALSE(auth()->hasAuthenticatedApiSession());
    EXPECT_TRUE(loggedStartingWith("Error refreshing token: "));
}

TEST_F(Auth, QuietFailuresLeaveNoWarningOrError) {
    identity->signIn(account("cognito-ann", "ann@example.com"));
    auto controller = auth();
    // Ten faults match the ten attempts exactly. None is left over, so the next call meets the
    // revoked session and not another service fault.
    for (int i = 0; i < 10; ++i) identity->fetchFaults.push_back(std::make_exception_ptr(serviceFault()));
    EXPECT_EQ(failureOf(controller->getAccessToken(true, true)),
              "Failed to get access token: Failed to get access token after 10 retry attempts");
    EXPECT_EQ(identity->fetches, 10);

    identity->refreshRevoked = true;
    EXPECT_EQ(failureOf(controller->getAccessToken(true, true)), "SignedOutException: Refresh Token has been revoked");
    // Covers both quiet failures above, the exhausted retries and the revoked session.
    EXPECT_TRUE(records("warn").empty());
    EXPECT_TRUE(records("error").empty());
    EXPECT_TRUE(records("critical").empty());

    // Without quiet the same run is logged.
    for (int i = 0; i < 10; ++i) identity->fetchFaults.push_back(std::make_exception_ptr(serviceFault()));
    // Called for its log record; the returned text was already checked in the quiet run. The
    // session is still marked revoked, but the queued faults are met first, which is why the token
    // error is logged at all.
    failureOf(controller->getAccessToken(true));
    // (The record's redaction takes the word after "token:" for a secret.)
    EXPECT_TRUE(loggedStartingWith("Error getting access token: "));
}

// --- user load -------------------------------------------------------------------

TEST_F(Auth, UnknownEmailCreatesTheUserFromTheAttributes) {
    struct Case {
        const char* name;
        std::vector<AuthUserAttribute> extra;
        const char* body;
    };
    // An attribute that is present but empty counts as missing: in the second case neither country
    // nor telephone becomes a key, while postCode is still sent. The body is compared as text, so
    // the key order is part of the check.
    const Case cases[] = {
        {"every attribute",
         {{"phone_number", "+6421555"}, {"address", "1 Queen St"}, {"custom:country", "NZ"},
          {"custom:postCode", "1010"}, {"custom:taxNumber", "123-456"}},
         R"({"cognitoId":"cognito-ann","email":"ann@example.com","firstName":"Ann","lastName":"Lee",)"
         R"("telephone":"+6421555","address":"1 Queen St","country":"NZ","postCode":"1010",)"
         R"("taxNumber":"123-456","userType":"CONTRACTOR"})"},
        {"empty country",
         {{"custom:country", ""}, {"custom:postCode", "1010"}, {"phone_number", ""}},
         R"({"cognitoId":"cognito-ann","email":"ann@example.com","firstName":"Ann","lastName":"Lee",)"
         R"("postCode":"1010","userType":"CONTRACTOR"})"},
    };
    std::size_t done = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // With nobody known, the lookup by email finds no user and the controller has to create
        // one.
        knownUsers.clear();
        ScriptedAccount who = account("cognito-ann", "ann@example.com");
        for (const auto& attribute : c.extra) who.attributes.push_back(attribute);
        signIn(who);
        auto posts = requests("POST", "/go-api/users");
        // The request log carries on over both runs, so the count must rise by exactly one per
        // sign-in. A second POST for the same sign-in would leave a duplicate user.
        ASSERT_EQ(posts.size(), ++done);
        EXPECT_EQ(posts.back().body, c.body);
        ASSERT_TRUE(auth()->currentUser());
        EXPECT_EQ(auth()->currentUser()->id, "created-" + std::to_string(createdUsers));
        // The run ends before the store is emptied, so no live controller sees its account vanish.
        // The next case then starts with nobody signed in.
        endRun();
        *store = ScriptedStore{};
        startRun();
    }
}

TEST_F(Auth, GatewayNotFoundIsAnErrorAndCreatesNoUser) {
    // A 404 from the gateway says nothing about whether the user exists. Reading it as "unknown
    // email" would create a second user for an existing account.
    gatewayNotFound = true;
    auth()->setupAuthListener();
    identity->signIn(account("cognito-ann", "ann@example.com"));
    // The load is started by the sign-in event and hands the test no future, so the test pumps
    // until the error reaches the provider.
    ASSERT_TRUE(testing_support::pumpUntil([&] { return container->read(authControllerProvider).hasError(); }));
    EXPECT_TRUE(requests("POST", "/go-api/users").empty());
    EXPECT_TRUE(loggedStartingWith("Error refreshing user from Cognito: "));
}

TEST_F(Auth, SignedInEventLoadsTheUserThenRunsTheLoginCallbackWithAMaskedEmail) {
    knowUser("u1", "ann@example.com");
    int logins = 0;
    auth()->setLoginTrackingCallback([&] { ++logins; });
    signIn(account("cognito-ann", "ann@example.com"));
    // The login callback runs after the user load and may come later than the sign-in helper's
    // return, hence the wait before the count is checked.
    ASSERT_TRUE(testing_support::pumpUntil([&] { return logins == 1; }));
    EXPECT_EQ(auth()->currentUser()->id, "u1");
    EXPECT_TRUE(auth()->hasAuthenticatedApiSession());
    EXPECT_EQ(auth()->name(), "Ann Lee");
    auto line = record("Hub SIGNED_IN: User logged in successfully");
    ASSERT_TRUE(line);
    EXPECT_EQ(line->value("email", ""), "a***@example.com");
    EXPECT_EQ(line->value("source", ""), "hub_event");
    EXPECT_EQ(record("User data loaded successfully")->value("email", ""), "a***@example.com");
    EXPECT_TRUE(requests("POST", "/go-api/users").empty());
}

TEST_F(Auth, NamesFallBackToTheUserName) {
    knowUser("u1", "ann@example.com");
    ScriptedAccount who = account("cognito-ann", "ann@example.com");
    who.username = "ann.lee";
    // Replaces the whole attribute list, so neither a given nor a family name is left and both
    // getters have to use the user name.
    who.attributes = {{"email", "ann@example.com"}};
    signIn(who);
    EXPECT_EQ(auth()->firstName(), "ann.lee");
    EXPECT_EQ(auth()->name(), "ann.lee");
    settle(auth()->signOut());

    who.attributes = {{"email", "ann@example.com"}, {"family_name", "Lee"}};
    signIn(who);
    // One name part is enough to keep the user name out, and the missing first name must not leave
    // a leading space.
    EXPECT_EQ(auth()->name(), "Lee");
}

TEST_F(Auth, RestoreOnANewRunRecordsTheRestoreWithoutSignedInEvent) {
    knowUser("u1", "ann@example.com");
    identity->signIn(account("cognito-ann", "ann@example.com"));
    endRun();

    // The next start: a new client over the same store.
    identity = std::make_shared<ScriptedIdentity>(store);
    // Set before the run starts, so that the new controller works with this client. It has seen no
    // sign-in, so the session can come from the store alone.
    IdentityClient::setInstance(identity);
    startRun();
    auth()->setupAuthListener();
    settle(auth()->initializeFromSession());
    ASSERT_TRUE(auth()->currentUser());
    EXPECT_EQ(auth()->currentUser()->id, "u1");
    EXPECT_TRUE(identity->events.empty());
    // The activity may reach the backend after initializeFromSession has finished, so the test
    // waits for the request before reading the log.
    ASSERT_TRUE(backend.waitForRequests(2));
    auto activities = requests("POST", "/go-api/account/activities");
    ASSERT_EQ(activities.size(), 1u);
    EXPECT_EQ(activities[0].body,
              R"({"action":"USER_LOGGED_IN","description":"User session restored from existing Cognito session"})");
}

TEST_F(Auth, SignOutRecordsTheLogoutOnlyWithAUserAndEmptiesTheStore) {
    knowUser("u1", "ann@example.com");
    signIn(account("cognito-ann", "ann@example.com"));
    int cleanups = 0;
    auth()->setSignOutCleanupCallback([&] {
        ++cleanups;
        return engine::makeReadyFuture();
    });
    settle(auth()->signOut());
    auto activities = requests("POST", "/go-api/account/activities");
    ASSERT_EQ(activities.size(), 1u);
    EXPECT_EQ(activities[0].body, R"({"action":"USER_LOGGED_OUT","description":"User logged out"})");
    EXPECT_TRUE(record("Logout activity saved through Go API"));
    EXPECT_FALSE(store->account);
    EXPECT_FALSE(auth()->isAuthenticated());
    // A lower bound, because the identity's own sign-out event goes through the same clearing step
    // and can run the clean-up again.
    EXPECT_GE(cleanups, 1);

    // Nobody loaded: no activity, the identity still signs out.
    store->account = account("cognito-ann", "ann@example.com");
    // The account was written straight into the store, so there is an identity session but no
    // loaded user. The sign-out must still reach the identity service, while the activity count
    // stays at one.
    const int signOuts = identity->signOuts;
    settle(auth()->signOut());
    EXPECT_EQ(requests("POST", "/go-api/account/activities").size(), 1u);
    EXPECT_EQ(identity->signOuts, signOuts + 1);
    EXPECT_FALSE(store->account);
}

TEST_F(Auth, SignOutClearsTheUserOnlyAfterThePushCleanupFinished) {
    knowUser("u1", "ann@example.com");
    signIn(account("cognito-ann", "ann@example.com"));
    // Stays open until complete() is called. The callback hands out this same completer's future
    // each time, so one call releases every waiter.
    engine::Completer<void> cleanup;
    int cleanups = 0;
    auth()->setSignOutCleanupCallback([&] {
        ++cleanups;
        return cleanup.future();
    });
    auto signedOut = auth()->signOut();
    // The logout activity and the identity's sign-out run on first, on virtual time.
    for (int i = 0; i < 200 && cleanups == 0; ++i) {
        testing_support::pumpUntil([&] { return cleanups > 0; }, engine::milliseconds(20));
        clock->advance(engine::milliseconds(100));
    }
    // The identity's sign-out event clears through the same step: both wait for it.
    ASSERT_GE(cleanups, 1) << "the clean-up never ran";
    // Gives a timeout of up to 30 seconds the chance to fire: the sign-out must go on waiting for
    // the clean-up, not give up on it.
    clock->advance(engine::seconds(30));
    testing_support::pumpUntilIdle();
    EXPECT_FALSE(signedOut.isDone());
    EXPECT_TRUE(auth()->currentUser()) << "cleared before the clean-up finished";
    cleanup.complete();
    settle(signedOut);
    EXPECT_FALSE(auth()->currentUser());
    EXPECT_FALSE(auth()->isAuthenticated());
}

TEST_F(Auth, FailedIdentitySignOutKeepsTheSession) {
    knowUser("u1", "ann@example.com");
    signIn(account("cognito-ann", "ann@example.com"));
    // The credentials are still in the store, so reporting the user as signed out would be wrong:
    // the next start would find the session again.
    identity->removeFails = true;
    EXPECT_EQ(failureOf(auth()->signOut()), "StoreError: The credentials could not be removed");
    EXPECT_TRUE(auth()->isAuthenticated());
}

TEST(EmailMask, KeepsTheFirstCharacterAndTheDomain) {
    EXPECT_EQ(maskEmailForLog("ann@example.com"), "a***@example.com");
    // A one-character name gets the same three stars as a longer one, so the mask does not give
    // away the length.
    EXPECT_EQ(maskEmailForLog("x@y.nz"), "x***@y.nz");
    // In UTF-8 this first character takes two bytes and the one in the next check three. Cutting
    // after one byte would put broken text into the log.
    EXPECT_EQ(maskEmailForLog("\u00e9lise@example.fr"), "\u00e9***@example.fr");  // a whole character
    EXPECT_EQ(maskEmailForLog("\u6771\u4eac@example.jp"), "\u6771***@example.jp");
    // Without an at sign there is no domain to keep, so the rest of the text is dropped. Empty
    // input stays empty and gets no stars.
    EXPECT_EQ(maskEmailForLog("no-at-sign"), "n***");
    EXPECT_EQ(maskEmailForLog(""), "");
}

}  // namespace
