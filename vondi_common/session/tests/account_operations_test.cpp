// Profile update, password change, account deletion and the administrator status.
#include "vondi_common/session/auth_controller.h"

#include "vondi_common/api/api_error.h"
#include "vondi_common/models/user.h"
#include "vondi_common/session/tests/session_fixture.h"

#include <gtest/gtest.h>

#include <functional>

using namespace vondi;
using namespace vondi::session_testing;

namespace {

class AccountOperations : public SessionTest {
protected:
    void SetUp() override {
        SessionTest::SetUp();
        knowUser("u1", "ann@example.com");
        // The handler reads patchStatus when a request arrives, so a test can change the outcome
        // after sign-in. A 200 reply echoes the sent fields plus the id and therefore carries no
        // email.
        backend.on("PATCH", "/go-api/users/u1", [this](const LoggedRequest& request) {
            if (patchStatus != 200) return Reply::json(patchStatus, Json::object({{"code", "BAD_PHONE"}}));
            Json reply = Json::parse(request.body);
            reply["id"] = "u1";
            return Reply::json(200, reply);
        });
    }
    // A value other than 200 becomes the reply's status, with a BAD_PHONE code. Each test gets a
    // new fixture object and so starts at 200 again.
    int patchStatus = 200;
};

TEST_F(AccountOperations, ProfileUpdateSendsOnlyWhatIsGiven) {
    signIn(account("cognito-ann", "ann@example.com"));
    struct Case {
        const char* name;
        ProfileUpdate update;
        const char* body;
    };
    // Fields left out of the initializer must not appear as keys, while a field given as an empty
    // string must: telephone "" is sent, the unset address is not. The second case shows that
    // taxRate goes out even when taxName is unset.
    const Case cases[] = {
        {"minimal", {.firstName = "Ann", .lastName = "Lee", .telephone = "+6421555"},
         R"({"firstName":"Ann","lastName":"Lee","telephone":"+6421555"})"},
        {"tax rate without tax name",
         {.firstName = "Ann", .lastName = "Lee", .telephone = "", .country = "NZ", .taxRate = 0.15},
         R"({"firstName":"Ann","lastName":"Lee","telephone":"","country":"NZ","taxRate":0.15})"},
        {"every field, in the update's key order",
         {.firstName = "Ann", .lastName = "Lee", .telephone = "+6421555", .address = "1 Queen St",
          .description = "Builder", .country = "NZ", .postCode = "1010", .taxNumber = "123", .taxName = "GST",
          .currency = "NZD", .currencySymbol = "$", .labourRate = 80, .marginRate = 0.2, .materialRate = 0.1,
          .taxRate = 0.15},
         R"({"firstName":"Ann","lastName":"Lee","telephone":"+6421555","address":"1 Queen St",)"
         R"("description":"Builder","country":"NZ","postCode":"1010","taxNumber":"123","labourRate":80.0,)"
         R"("marginRate":0.2,"materialRate":0.1,"taxRate":0.15,"taxName":"GST","currency":"NZD","currencySymbol":"$"})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        settle(auth()->updateProfile(c.update));
        // The body is compared as text, so key order and number form count too: a labourRate of 80
        // has to be written as 80.0. back() picks the PATCH of the current case, since the request
        // log grows from case to case.
        EXPECT_EQ(requests("PATCH", "/go-api/users/u1").back().body, c.body);
        ASSERT_TRUE(auth()->currentUser());  // reloaded, still signed in
        EXPECT_EQ(auth()->currentUser()->id, "u1");
    }
}

TEST_F(AccountOperations, AFailedProfileUpdateIsAnApiErrorAndKeepsTheSignedInUserAsShown) {
    // Nobody is signed in yet, so the update fails with its own message before the cases below
    // need a user.
    EXPECT_EQ(failureOf(auth()->updateProfile({.firstName = "A", .lastName = "B", .telephone = "C"})),
              "User not logged in");
    signIn(account("cognito-ann", "ann@example.com"));
    const UserPtr before = auth()->currentUser();
    ASSERT_TRUE(before);
    struct Case {
        const char* what;
        std::function<void()> fault;
    };
    // The cases run in order on one session. The first has the PATCH refused with 422; the second
    // sets it back to 200, so the write succeeds and the failure comes from reading the user
    // again.
    const Case cases[] = {
        {"the write refused", [&] { patchStatus = 422; }},
        {"written, the reload refused",
         [&] {
             patchStatus = 200;
             gatewayNotFound = true;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.fault();
        auto update = auth()->updateProfile({.firstName = "A", .lastName = "B", .telephone = "x"});
        try {
            settle(update);
            // FAIL returns from the test instead of throwing, so the catch cannot hide it. An
            // exception that is not an ApiError also gets past the catch and fails the test.
            FAIL() << "the backend refused it";
        } catch (const ApiError&) {
        }
        const auto& state = container->read(authControllerProvider);
        // The caller gets the exception, but the provider must still hold the earlier user: an
        // error state here would take the signed-in user off the screen.
        EXPECT_FALSE(state.hasError());
        ASSERT_TRUE(state.hasValue() && state.value());
        EXPECT_EQ(state.value()->id, "u1");
        EXPECT_EQ(state.value()->email, before->email);
        EXPECT_TRUE(loggedStartingWith("Error updating profile: "));
    }
}

TEST_F(AccountOperations, WrongCurrentPasswordGivesTheServiceMessage) {
    signIn(account("cognito-ann", "ann@example.com"));
    EXPECT_EQ(failureOf(auth()->changePassword("wrong", "N3w-password!")),
              "Failed to change password: Incorrect username or password.");
    EXPECT_TRUE(loggedStartingWith("Error changing password: "));
    // As with the profile update, the failure goes to the caller and the log and stays out of the
    // provider's state.
    EXPECT_TRUE(container->read(authControllerProvider).hasValue());
    EXPECT_FALSE(container->read(authControllerProvider).hasError());
    settle(auth()->changePassword("Correct-horse-1", "N3w-password!"));
    EXPECT_EQ(store->account->password, "N3w-password!");
}

TEST_F(AccountOperations, DeletionEndsSignedOutAndTheNextStartCreatesNoUser) {
    backend.on("DELETE", "/go-api/account", Reply::empty(204));
    signIn(account("cognito-ann", "ann@example.com"));
    identity->revokeFails = true;  // the credentials go first, so the sign-out holds
    settle(auth()->deleteOwnAccount());
    EXPECT_FALSE(auth()->isAuthenticated());
    EXPECT_FALSE(auth()->hasAuthenticatedApiSession());
    EXPECT_FALSE(store->account);
    auto deletes = requests("DELETE", "/go-api/account");
    ASSERT_EQ(deletes.size(), 1u);
    // The subject in the sent token shows that the request was made as the signed-in account,
    // before its credentials were removed.
    EXPECT_EQ(subjectOf(deletes[0].header("Authorization")), "cognito-ann");

    // If the next start still took someone for signed in, the lookup would find no user and the
    // controller would create one. The empty list of POSTs below rules that out.
    knownUsers.clear();  // the backend forgot the account
    endRun();
    startRun();
    auth()->setupAuthListener();
    settle(auth()->initializeFromSession());
    EXPECT_FALSE(auth()->isAuthenticated());
    EXPECT_TRUE(requests("POST", "/go-api/users").empty());
}

TEST_F(AccountOperations, FailedDeletionKeepsTheSessionAndTheToken) {
    backend.on("DELETE", "/go-api/account", Reply::json(500, Json::object({{"error", "boom"}})));
    signIn(account("cognito-ann", "ann@example.com"));
    auto deletion = auth()->deleteOwnAccount();
    try {
        settle(deletion);
        FAIL() << "the backend failed";
    } catch (const ServerError&) {
    }
    // The error is visible in the provider here, yet the stored account stays and the identity's
    // sign-out is never reached, so the user can try again with the same token.
    EXPECT_TRUE(container->read(authControllerProvider).hasError());
    EXPECT_TRUE(store->account);
    EXPECT_EQ(identity->signOuts, 0);
    EXPECT_EQ(settle(auth()->getAccessToken()), store->accessToken);
    EXPECT_TRUE(loggedStartingWith("Error deleting account: "));
}

TEST_F(AccountOperations, AdministratorStatusReadsBothTokens) {
    struct Case {
        const char* name;
        std::vector<std::string> accessGroups;
        std::vector<std::string> idGroups;
        bool admin;
    };
    // Membership in either token is enough. In the second case the group comes after another one,
    // so looking at the first entry alone would not find it.
    const Case cases[] = {
        {"access token only", {"vondi_admin"}, {}, true},
        {"id token only", {}, {"staff", "vondi_admin"}, true},
        {"neither", {"staff"}, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedAccount who = account("cognito-ann", "ann@example.com");
        who.accessGroups = c.accessGroups;
        who.idGroups = c.idGroups;
        identity->signIn(who);
        EXPECT_EQ(settle(auth()->isVondiAdmin()), c.admin);
    }
    // Failures give false.
    identity->fetchFaults.push_back(std::make_exception_ptr(IdentityException("InternalErrorException", "down")));
    // The account signed in last already gives false, so the log line is what tells the failure
    // path from a plain no.
    EXPECT_FALSE(settle(auth()->isVondiAdmin()));
    EXPECT_TRUE(loggedStartingWith("Error checking vondi_admin group: "));
}

TEST_F(AccountOperations, AdministratorStatusProviderIsFalseWhileSignedOutWithoutAsking) {
    EXPECT_FALSE(settle(container->read(vondiAdminStatusProvider.future())));
    // No fetch at all shows that the signed-out answer comes without contacting the identity
    // service.
    EXPECT_EQ(identity->fetches, 0);

    ScriptedAccount who = account("cognito-ann", "ann@example.com");
    who.accessGroups = {"vondi_admin"};
    signIn(who);
    // Same provider, same container: the false from above must not be kept once a user has signed
    // in.
    EXPECT_TRUE(settle(container->read(vondiAdminStatusProvider.future())));
}

}  // namespace
